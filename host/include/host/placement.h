// A placed gauge: the host's own copy of the module's header, element tree and mouse list, and
// what each element showed at the last cycle.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/records.h"
#include "host/calibration.h"

namespace host {

class Module;

union ElementRecord {
  gauge::ELEMENT_HEADER header;
  gauge::ELEMENT_STATIC_IMAGE static_image;
  gauge::ELEMENT_NEEDLE needle;
  gauge::ELEMENT_STRING string;
  gauge::ELEMENT_SLIDER slider;
  gauge::ELEMENT_ICON icon;
  gauge::ELEMENT_MOVING_IMAGE moving_image;
  gauge::ELEMENT_SPRITE sprite;
};

struct ElementState {
  // Shown at the last cycle, before scales: the callback's result or the token's value. First,
  // with the needle's polar table and then the record: what a cycle reads and writes lies on
  // few cache lines.
  double value = 0;  // needle, icon, string
  double x = 0;      // slider, moving image, sprite
  double y = 0;
  double rotation = 0;        // sprite
  std::int32_t picture = -1;  // icon
  NeedleAt pose;
  NeedleTable needle_table;  // a needle's table in polar form

  ElementRecord record;
  std::vector<const gauge::ELEMENT_HEADER*> children;  // the copies, then null
  std::vector<char> text;                              // string elements' buffer
  int parent = -1;                                     // index in the placement, -1 for the root

  gauge::ElementKind kind() const { return record.header.kind; }
};

// A parent mouse rectangle with what lies inside it, boxes in gauge pixels.
struct MouseArea {
  gauge::PIXRECT box{};
  bool whole_gauge = false;
  int record = -1;            // index of the parent record: its help id may change
  int tooltip = -1;           // index of the tooltip record in the list, or -1
  std::vector<int> children;  // indices of child records
  std::vector<gauge::PIXRECT> child_boxes;
  std::vector<MouseArea> areas;
};

// Bytes of a known pattern after every text buffer the host hands a gauge: a gauge that writes
// past its buffer changes them, and the host sees it after the call.
inline constexpr std::size_t GUARD_SIZE = 16;
inline constexpr char GUARD_BYTE = static_cast<char>(0xA5);

// A text a gauge wrote past: a string element's buffer (element 1-based), or its parameter string
// (element 0).
struct Overrun {
  int element;
  std::size_t capacity;
};

// An element the panel cycle evaluates, resolved once when the gauge is placed: a picture that
// cannot fail has nothing to evaluate and has no step.
struct CycleStep {
  ElementState* state;
  std::uint32_t index;      // 0-based, depth-first
  gauge::ElementKind kind;  // the record's, which never changes
  bool text;                // a string element: its buffer's guard is checked after its call
};

class Placement {
 public:
  Placement(std::string id, const Module& module, const gauge::GAUGEHDR& header,
            std::uint32_t window, const std::string* parameters);
  Placement(const Placement&) = delete;
  Placement& operator=(const Placement&) = delete;

  const std::string& id() const { return id_; }
  const Module& module() const { return *module_; }
  // The module's name, kept here: every module call names it for a crash report.
  const char* module_name() const { return module_name_; }
  std::uint32_t window() const { return window_; }
  gauge::GAUGEHDR& header() { return header_; }
  const gauge::GAUGEHDR& header() const { return header_; }

  // Elements in depth-first order: element N of a script is elements()[N - 1].
  std::vector<std::unique_ptr<ElementState>>& elements() { return elements_; }
  const std::vector<std::unique_ptr<ElementState>>& elements() const { return elements_; }

  // Checks the guard bytes after the parameter string and after every string element's buffer
  // (or only element `index`, 0-based), appends each overrun found, restores the guard and cuts
  // the text at its buffer.
  void check_guards(std::vector<Overrun>& found, int index = -1);
  // Whether every guard after a text still holds (after every text, with -1, or element
  // `index`'s): the quick look before check_guards, which finds and mends what does not.
  bool guards_hold(int index = -1) const {
    if (index >= 0) return guard_intact(elements_[static_cast<std::size_t>(index)]->text);
    for (const char* guard : guards_) {
      if (!guard_intact(guard)) return false;
    }
    return true;
  }
  // Whether check_guards has anything to check for that call: a text to guard.
  bool guarded(int index) const {
    if (index < 0) return !parameters_.empty() || !texts_.empty();
    return static_cast<std::size_t>(index) < elements_.size() &&
           !elements_[static_cast<std::size_t>(index)]->text.empty();
  }

  // What the panel cycle evaluates, in element order.
  const std::vector<CycleStep>& cycle_steps() const { return steps_; }

  std::vector<gauge::MOUSERECT>& mouse_rects() { return mouse_; }
  const std::vector<gauge::MOUSERECT>& mouse_rects() const { return mouse_; }
  const std::vector<MouseArea>& mouse_areas() const { return areas_; }

  // Where the panel author put the gauge on its window, and how large; a width of 0 takes the
  // root picture's, a height of 0 follows the width in the root picture's proportions.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

 private:
  static bool guard_intact(const char* guard) {
    static_assert(GUARD_SIZE == 2 * sizeof(std::uint64_t));
    constexpr std::uint64_t PATTERN =
        0x0101010101010101ull * static_cast<unsigned char>(GUARD_BYTE);
    std::uint64_t words[2];
    std::memcpy(words, guard, sizeof words);
    return words[0] == PATTERN && words[1] == PATTERN;
  }
  static bool guard_intact(const std::vector<char>& text) {
    return text.size() <= GUARD_SIZE || guard_intact(text.data() + text.size() - GUARD_SIZE);
  }
  void copy_elements(const gauge::ELEMENT_HEADER* original, int parent, int depth);
  void copy_mouse(const gauge::MOUSERECT* list);

  std::string id_;
  const Module* module_;
  std::uint32_t window_;
  gauge::GAUGEHDR header_;
  std::vector<char> parameters_;  // the text, its terminator, then the guard
  const gauge::ELEMENT_HEADER* root_list_[2] = {nullptr, nullptr};
  std::vector<std::unique_ptr<ElementState>> elements_;
  std::vector<std::size_t> texts_;  // the elements with a text buffer, in order
  std::vector<CycleStep> steps_;
  std::vector<const char*> guards_;  // where each guard starts: the parameters', the texts'
  const char* module_name_;
  std::vector<gauge::MOUSERECT> mouse_;
  std::vector<MouseArea> areas_;
};

}  // namespace host
