/*
 * Makes a writable copy of one gauge's header, parameter text, element tree and mouse list, and
 * points the copied header at the copies. The constructor copies the elements before it collects
 * guard addresses and steps, since both point into finished buffers. Guard bytes follow each
 * writable text, and check_guards reports and repairs those that a write has run over. The mouse
 * list is also unfolded into nested areas in gauge coordinates.
 */
#include "host/placement.h"

#include <cstring>
#include <stdexcept>

#include "host/module.h"

namespace host {
namespace {

// Bounds that turn a broken record chain into an error instead of a hang.
constexpr std::size_t MAX_ELEMENTS = 4096;
constexpr int MAX_DEPTH = 64;
constexpr std::size_t MAX_MOUSE_RECORDS = 4096;
// The characters a string element can hold; longer texts are cut by the module's own writes.
constexpr std::uint32_t STRING_CAPACITY = 256;

// The bytes to copy for a kind, as the tree's pointers show only the common header. 0 marks a kind
// not listed, which copy_elements turns into an error.
std::size_t record_size(gauge::ElementKind kind) {
  switch (kind) {
    case gauge::ElementKind::static_image: return sizeof(gauge::ELEMENT_STATIC_IMAGE);
    case gauge::ElementKind::needle: return sizeof(gauge::ELEMENT_NEEDLE);
    case gauge::ElementKind::string: return sizeof(gauge::ELEMENT_STRING);
    case gauge::ElementKind::slider: return sizeof(gauge::ELEMENT_SLIDER);
    case gauge::ElementKind::icon: return sizeof(gauge::ELEMENT_ICON);
    case gauge::ElementKind::moving_image: return sizeof(gauge::ELEMENT_MOVING_IMAGE);
    case gauge::ElementKind::sprite: return sizeof(gauge::ELEMENT_SPRITE);
  }
  return 0;
}

}  // namespace

Placement::Placement(std::string id, const Module& module, const gauge::GAUGEHDR& header,
                     std::uint32_t window, const std::string* parameters)
    : id_(std::move(id)),
      module_(&module),
      window_(window),
      header_(header),
      module_name_(module.name().c_str()) {
  if (parameters != nullptr) {
    // The gauge's own copy, which it may shorten in place (the registration plate cuts it at its
    // font key): writable, and never reallocated while the placement lives.
    parameters_.assign(parameters->begin(), parameters->end());
    parameters_.push_back('\0');
    parameters_.insert(parameters_.end(), GUARD_SIZE, GUARD_BYTE);
    header_.parameters = parameters_.data();
  } else {
    header_.parameters = nullptr;
  }
  if (header.elements != nullptr && header.elements[0] != nullptr) {
    copy_elements(header.elements[0], -1, 0);
    root_list_[0] = &elements_.front()->record.header;
  }
  // Taken only once the buffers have their final size, because growth could move them and leave
  // these pointers dangling.
  if (!parameters_.empty()) guards_.push_back(parameters_.data() + parameters_.size() - GUARD_SIZE);
  for (std::size_t i : texts_) {
    const std::vector<char>& text = elements_[i]->text;
    guards_.push_back(text.data() + text.size() - GUARD_SIZE);
  }
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    ElementState& state = *elements_[i];
    const gauge::ELEMENT_HEADER& element = state.record.header;
    // A static image without a failure list gets no step. Each step keeps its index in elements_,
    // so skipped elements leave gaps in the numbering.
    if (element.kind == gauge::ElementKind::static_image && element.failures == nullptr) continue;
    steps_.push_back({&state, static_cast<std::uint32_t>(i), element.kind, !state.text.empty()});
  }
  header_.elements = root_list_;
  copy_mouse(header.mouse_rects);
  header_.mouse_rects = mouse_.empty() ? nullptr : mouse_.data();
}

// Depth first: each element is stored before its children, so a child's index is the size of
// elements_ just before its call. The limits also end a tree that loops back on itself; the root
// is at depth 0, so depth 64 still passes.
void Placement::copy_elements(const gauge::ELEMENT_HEADER* original, int parent, int depth) {
  if (elements_.size() >= MAX_ELEMENTS || depth > MAX_DEPTH) {
    throw std::runtime_error(std::string("gauge ") + header_.name + ": element tree too large");
  }
  std::size_t size = record_size(original->kind);
  if (size == 0) {
    throw std::runtime_error(std::string("gauge ") + header_.name + ": element of unknown kind " +
                             std::to_string(static_cast<std::uint32_t>(original->kind)));
  }
  auto state = std::make_unique<ElementState>();
  std::memcpy(&state->record, original, size);
  state->parent = parent;
  if (original->kind == gauge::ElementKind::string) {
    // 257 bytes of text, the last for the terminator, then the guard. The capacity written to the
    // record leaves the guard out.
    state->text.assign(STRING_CAPACITY + 1, '\0');
    state->text.insert(state->text.end(), GUARD_SIZE, GUARD_BYTE);
    state->record.string.text = state->text.data();
    state->record.string.text_capacity = STRING_CAPACITY + 1;
  }
  const int index = static_cast<int>(elements_.size());
  if (!state->text.empty()) texts_.push_back(elements_.size());
  // The element lives on the heap, so this reference and the record addresses handed out stay
  // valid while elements_ grows in the recursion.
  ElementState& self = *state;
  elements_.push_back(std::move(state));
  if (original->children != nullptr) {
    for (std::size_t i = 0; original->children[i] != nullptr; ++i) {
      const std::size_t child_index = elements_.size();
      copy_elements(original->children[i], index, depth + 1);
      self.children.push_back(&elements_[child_index]->record.header);
    }
  }
  // Even a leaf gets a list, holding just the null end. The address is taken after this last push,
  // which may move the array.
  self.children.push_back(nullptr);
  self.record.header.children = self.children.data();
}

void Placement::copy_mouse(const gauge::MOUSERECT* list) {
  if (list == nullptr) return;
  for (std::size_t i = 0;; ++i) {
    if (i >= MAX_MOUSE_RECORDS) {
      throw std::runtime_error(std::string("gauge ") + header_.name +
                               ": mouse list has no end record");
    }
    mouse_.push_back(list[i]);
    if (list[i].kind == gauge::MOUSE_END_LIST) break;
  }

  // Parents nest; a parent's box is relative to its enclosing parent, a zero box covers the
  // gauge. Records outside any parent, and end records without a parent, are passed over.
  std::vector<MouseArea*> open;
  std::vector<gauge::PIXPOINT> origins;
  for (std::size_t i = 0; i < mouse_.size(); ++i) {
    const gauge::MOUSERECT& rect = mouse_[i];
    const gauge::PIXPOINT origin = origins.empty() ? gauge::PIXPOINT{0, 0} : origins.back();
    switch (rect.kind) {
      case gauge::MOUSE_PARENT: {
        std::vector<MouseArea>& siblings = open.empty() ? areas_ : open.back()->areas;
        MouseArea& area = siblings.emplace_back();
        area.whole_gauge =
            rect.box.width == 0 && rect.box.height == 0 && rect.box.x == 0 && rect.box.y == 0;
        // The enclosing origin is added: a parent at (5, 5) inside one at (10, 20) lies at (15,
        // 25), and a child at (2, 3) within it at (17, 28).
        area.box = {origin.x + rect.box.x, origin.y + rect.box.y, rect.box.width, rect.box.height};
        area.record = static_cast<int>(i);
        // `area` stays valid while it is open: a sibling list only grows while its owner is
        // the innermost open parent.
        open.push_back(&area);
        origins.push_back({area.box.x, area.box.y});
        break;
      }
      case gauge::MOUSE_TOOLTIP:
        if (!open.empty() && open.back()->tooltip < 0) open.back()->tooltip = static_cast<int>(i);
        break;
      case gauge::MOUSE_CHILD:
        if (!open.empty()) {
          open.back()->children.push_back(static_cast<int>(i));
          open.back()->child_boxes.push_back(
              {origin.x + rect.box.x, origin.y + rect.box.y, rect.box.width, rect.box.height});
        }
        break;
      case gauge::MOUSE_END_PARENT:
        if (!open.empty()) {
          open.pop_back();
          origins.pop_back();
        }
        break;
      case gauge::MOUSE_END_LIST: break;
    }
  }
}

namespace {

// Whether the guard after `capacity` bytes of `buffer` still holds; restores it when not.
bool guard_holds(char* buffer, std::size_t capacity) {
  static_assert(GUARD_SIZE == 2 * sizeof(std::uint64_t));
  // The guard byte repeated eight times, so two comparisons cover the guard whatever the byte
  // order. The unsigned cast keeps a negative char from spoiling the product.
  constexpr std::uint64_t PATTERN = 0x0101010101010101ull * static_cast<unsigned char>(GUARD_BYTE);
  std::uint64_t words[2];
  std::memcpy(words, buffer + capacity, sizeof words);
  if (words[0] == PATTERN && words[1] == PATTERN) return true;
  bool holds = true;
  for (std::size_t i = 0; i < GUARD_SIZE; ++i) {
    if (buffer[capacity + i] != GUARD_BYTE) {
      holds = false;
      // Put back so that a later check reports a new overrun, not this one again.
      buffer[capacity + i] = GUARD_BYTE;
    }
  }
  return holds;
}

}  // namespace

// A negative index checks every text, any other only that element's, if it has one. The parameters
// are reported as 0 and element i as i + 1, which keeps element 0 apart from them.
void Placement::check_guards(std::vector<Overrun>& found, int index) {
  if (!parameters_.empty() && index < 0) {
    const std::size_t capacity = parameters_.size() - GUARD_SIZE;
    if (!guard_holds(parameters_.data(), capacity)) {
      parameters_[capacity - 1] = '\0';
      found.push_back({0, capacity});
    }
  }
  auto check = [&](std::size_t i) {
    std::vector<char>& text = elements_[i]->text;
    if (text.size() <= GUARD_SIZE) return;
    const std::size_t capacity = text.size() - GUARD_SIZE;
    if (!guard_holds(text.data(), capacity)) {
      // The overrun may have replaced the terminator, so the last byte before the guard is zeroed
      // and the text ends within its capacity.
      text[capacity - 1] = '\0';
      found.push_back({static_cast<int>(i) + 1, capacity});
    }
  };
  if (index >= 0) {
    if (static_cast<std::size_t>(index) < elements_.size()) check(static_cast<std::size_t>(index));
    return;
  }
  for (std::size_t i : texts_) check(i);
}

}  // namespace host
