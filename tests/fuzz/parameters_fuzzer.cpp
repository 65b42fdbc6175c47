// Any text, as a panel author's parameter string for a toggle button: every key of the language
// runs over it. None may read outside the text (the sanitizers watch), the click sends a bounded
// number of events, and the picture key only ever chooses a picture of the range it is given,
// in each module's range.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/host_calls.h"
#include "frame/parameters.h"

namespace {

std::size_t events = 0;

std::int32_t FSAPI count_event(std::uint32_t, std::uint32_t) {
  ++events;
  return 0;
}

void* table[gauge::HOST_TABLE_ENTRIES] = {};

void require(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" {
gauge::ImportTable ImportTable = {{gauge::IMPORT_TABLE_HOST, table}, {0, nullptr}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  table[gauge::slot_entry(gauge::SLOT_TRIGGER_KEY_EVENT)] = reinterpret_cast<void*>(count_event);
  const std::string text(reinterpret_cast<const char*>(data), size);  // stops at a NUL inside
  const char* parameters = text.c_str();
  using namespace gauge::parameters;

  events = 0;
  window_actions(parameters);
  // At most one event per "o", "c" and "t", and the view steps of one "p".
  require(events <= 3 * size + static_cast<std::size_t>(MAX_VIEW_STEPS));
  auto_close(parameters);

  // Each module's pictures: Orvalen_Instr's buttons, then Zandrel_Instr's.
  constexpr struct {
    std::int32_t lowest;
    std::int32_t highest;
  } RANGES[] = {{100, 180}, {70, 190}};
  for (const auto& range : RANGES) {
    gauge::ELEMENT_STATIC_IMAGE root{
        {gauge::ElementKind::static_image, 150, {0, 0}, 3, nullptr, nullptr}};
    const gauge::ELEMENT_HEADER* elements[] = {&root.header, nullptr};
    gauge::MOUSERECT mouse[2] = {};
    gauge::GAUGEHDR gauge{};
    gauge.parameters = parameters;
    gauge.elements = elements;
    gauge.mouse_rects = mouse;
    picture_and_help_keys(&gauge, range.lowest, range.highest);
    const std::int32_t picture = root.header.bitmap_id;
    require(picture == 150 ||
            (picture >= range.lowest && picture <= range.highest && picture % 10 == 0));
    require(mouse[0].help_id == 0 || mouse[0].help_id >= 40960);
  }

  (void)find_key(parameters, "_");
  (void)window_ident(parameters);
  (void)help_id(parameters);
  return 0;
}
