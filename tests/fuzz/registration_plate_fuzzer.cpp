// Any text, as a panel author's parameter string for a registration plate, under both modules'
// rules, into a text buffer of any size: nothing may be written outside the buffer or the font
// name (the sanitizers watch), the text and the font stay terminated inside them, the colour
// stays a 24-bit colour, and the parameter string is at most shortened.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "frame/declare.h"
#include "instruments/registration_plate.h"

namespace {

void* table[gauge::HOST_TABLE_ENTRIES] = {};

void require(bool holds) {
  if (!holds) __builtin_trap();
}

constexpr instruments::PlateRules RULES[] = {
    {instruments::PlateOptions::whole_string, true, nullptr},
    {instruments::PlateOptions::after_first_space, false, "N700MS"},
};

}  // namespace

extern "C" {
gauge::ImportTable ImportTable = {{gauge::IMPORT_TABLE_HOST, table}, {0, nullptr}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte sizes the text buffer (0: none), the rest is the parameter string.
  const std::size_t capacity = data[0];
  const std::string original(reinterpret_cast<const char*>(data + 1), size - 1);
  for (const instruments::PlateRules& rules : RULES) {
    std::string parameters = original;  // the host's copy; stops at a NUL inside
    const std::string before = parameters.c_str();
    const auto buffer = std::make_unique<char[]>(capacity == 0 ? 1 : capacity);

    gauge::ELEMENT_STRING text = instruments::registration_text;
    text.text = capacity == 0 ? nullptr : buffer.get();
    text.text_capacity = static_cast<std::uint32_t>(capacity);
    const gauge::ELEMENT_HEADER* children[] = {&text.header, nullptr};
    gauge::ELEMENT_STATIC_IMAGE plate =
        gauge::declare::static_image(50, {0, 0}, gauge::declare::FLAGS_PLAIN, children);
    const gauge::ELEMENT_HEADER* root[] = {&plate.header, nullptr};
    gauge::GAUGEHDR gauge = gauge::declare::gauge_header("Registration", 150, root, nullptr);
    gauge.parameters = parameters.data();

    instruments::apply_plate_options(&gauge, rules);
    instruments::apply_plate_options(&gauge, rules);  // a second install
    instruments::write_registration(&text, gauge.parameters, rules.fallback);
    instruments::write_registration(&text, gauge.parameters, original.c_str());

    require(std::memchr(text.font_name, '\0', gauge::FONT_NAME_SIZE) != nullptr);
    require(text.text_colour <= 0xFFFFFF);
    if (capacity > 0) require(std::memchr(buffer.get(), '\0', capacity) != nullptr);
    const std::string after = gauge.parameters;
    require(before.compare(0, after.size(), after) == 0);
  }
  return 0;
}
