#include "painters.h"

#include <algorithm>
#include <array>

#include "dial.h"
#include "moving.h"

namespace art {
namespace {

struct Kind {
  std::string_view name;
  void (*paint)(const Entry&, const Manifest&, Canvas&);
  bool drawn_in_order;  // lines are drawings, added to; otherwise properties, replaced
};

// Faces, covers, discs, plates and marks differ in what they show, not in how they are drawn.
constexpr std::array<Kind, 12> KINDS = {{
    {"face", paint_dial, true},
    {"cover", paint_dial, true},
    {"disc", paint_dial, true},
    {"plate", paint_dial, true},
    {"mark", paint_dial, true},
    {"needle", paint_needle, false},
    {"knob", paint_knob, false},
    {"lever", paint_lever, false},
    {"card", paint_card, false},
    {"strip", paint_strip, false},
    {"ball", paint_ball, false},
    {"aircraft", paint_aircraft, false},
}};

const Kind* find_kind(std::string_view name) {
  const auto found =
      std::find_if(KINDS.begin(), KINDS.end(), [&](const Kind& k) { return k.name == name; });
  return found == KINDS.end() ? nullptr : &*found;
}

}  // namespace

bool is_picture_kind(std::string_view kind) { return find_kind(kind) != nullptr; }

bool replaces_key(std::string_view kind, std::string_view key) {
  if (const Kind* k = find_kind(kind)) return !k->drawn_in_order;
  // Sounds: the parts of a click add up, its format is given once.
  return key != "strike" && key != "resonance" && key != "noise";
}

void paint(const Entry& entry, const Manifest& manifest, Canvas& canvas) {
  const Kind* kind = find_kind(entry.kind);
  if (kind == nullptr) {
    std::string list;
    for (const Kind& k : KINDS) list += (list.empty() ? "" : ", ") + std::string(k.name);
    throw ManifestError(entry.where, "unknown kind of picture '" + entry.kind + "' (" + list + ")");
  }
  kind->paint(entry, manifest, canvas);
}

}  // namespace art
