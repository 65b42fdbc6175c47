#include "instruments/registration_plate.h"

#include <cstddef>

#include "frame/parameters.h"

namespace instruments {
namespace {

using gauge::parameters::find_key;

// Copies `source` into `out`, cut to `size` bytes with the terminator.
void copy_cut(char* out, std::size_t size, const char* source) {
  if (size == 0) return;
  std::size_t n = 0;
  for (; n + 1 < size && source[n] != '\0'; ++n) out[n] = source[n];
  out[n] = '\0';
}

// In the module's own buffer, where a key that is found may be changed.
char* find_in(char* text, const char* key) { return const_cast<char*>(find_key(text, key)); }

// A colour component: the number after its key, when the key stands before `end` (null: no
// bound); otherwise the current one. Anything outside 0..255 becomes 255.
std::uint32_t component(const char* options, const char* end, const char* key,
                        std::uint32_t current) {
  std::int32_t value = static_cast<std::int32_t>(current);
  const char* at = find_key(options, key);
  if (at != nullptr && (end == nullptr || at < end))
    value = gauge::parameters::read_decimal(at + 1);
  return value >= 0 && value <= 255 ? static_cast<std::uint32_t>(value) : 255;
}

}  // namespace

gauge::ELEMENT_STRING* plate_text(gauge::GAUGEHDR* gauge) {
  if (gauge == nullptr || gauge->elements == nullptr || gauge->elements[0] == nullptr) {
    return nullptr;
  }
  const gauge::ELEMENT_HEADER* const* children = gauge->elements[0]->children;
  if (children == nullptr || children[0] == nullptr ||
      children[0]->kind != gauge::ElementKind::string) {
    return nullptr;
  }
  // The elements are the host's copies for this placement, made for the gauge to change; the
  // header is the first member of the string record.
  return reinterpret_cast<gauge::ELEMENT_STRING*>(const_cast<gauge::ELEMENT_HEADER*>(children[0]));
}

void apply_plate_options(gauge::GAUGEHDR* gauge, const PlateRules& rules) {
  gauge::ELEMENT_STRING* plate = plate_text(gauge);
  if (plate == nullptr || gauge->parameters == nullptr || *gauge->parameters == '\0') return;
  const char* options = gauge->parameters;
  if (rules.options == PlateOptions::after_first_space) {
    const char* space = find_key(options, " ");
    if (space == nullptr) return;
    options = space + 1;
  }

  // The font's name runs to the end of the string, spaces included, so the colour keys count
  // only before it.
  const char* end = nullptr;
  if (const char* font = find_key(options, "f")) {
    copy_cut(plate->font_name, gauge::FONT_NAME_SIZE, font + 1);
    if (rules.font_cuts_parameters) {
      // The parameter string is the host's copy for this placement, which the gauge may shorten.
      *const_cast<char*>(font) = '\0';
    } else {
      end = font;
    }
  }

  const std::uint32_t colour = plate->text_colour;
  const std::uint32_t red = component(options, end, "r", colour & 0xFF);
  const std::uint32_t green = component(options, end, "g", colour >> 8 & 0xFF);
  const std::uint32_t blue = component(options, end, "b", colour >> 16 & 0xFF);
  plate->text_colour = red | green << 8 | blue << 16;
}

double FSAPI registration_value(gauge::ELEMENT_STRING* text) { return text->sources[0].value; }

void write_registration(gauge::ELEMENT_STRING* text, const char* parameters, const char* fallback) {
  if (text == nullptr || text->text == nullptr || text->text_capacity == 0) return;
  const char* registration = fallback != nullptr ? fallback : "";
  if (parameters != nullptr && find_key(parameters, "t") == parameters) {
    registration = parameters + 1;
  }
  copy_cut(text->text, text->text_capacity, registration);
  if (char* space = find_in(text->text, " ")) *space = '\0';
  for (char* blank = find_in(text->text, "_"); blank != nullptr; blank = find_in(blank, "_")) {
    *blank = ' ';
  }
}

}  // namespace instruments
