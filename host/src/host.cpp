/*
 * Runs gauge modules as a simulator would: it loads them, places their gauges in windows, calls
 * their callbacks, and answers the calls they make back through a function table. Service, update,
 * mouse and tooltip calls all pass through module_call, which names the call in progress, sets the
 * calling gauge and checks the text guards afterwards. Calls in the other direction enter through
 * the table functions, which forward to the current host. A window toggle asked for during a call
 * is queued and applied only once the gauges' calls are over. A cycle is update, which evaluates
 * the gauges of open windows, then applies queued window changes, then advances simulated time.
 */
#include "host/host.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "frame/maths.h"
#include "host/calibration.h"
#include "host/fault.h"
#include "host/numbers.h"
#include "host/platform_link.h"
#include "host/simulation.h"
#include "host/tooltip.h"

namespace host {
namespace {

// The table's functions carry no host argument, so this pointer tells them where to go. The
// constructor sets it, which makes the host built last the one that answers; a host must exist
// whenever a module calls.
Host* current_host = nullptr;

// The function table's operations: every module call reaches the current host.
std::int32_t FSAPI table_panel_window_toggle(std::uint32_t ident) {
  return Host::current()->panel_window_toggle(ident);
}
std::int32_t FSAPI table_trigger_key_event(std::uint32_t event, std::uint32_t value) {
  return Host::current()->trigger_key_event(event, value);
}
void FSAPI table_lookup_var(gauge::MODULE_VAR* var) { Host::current()->lookup_var(var); }
std::int32_t FSAPI table_execute_calculator_code(const char* code, double* number,
                                                 std::int32_t* integer, const char** text) {
  return Host::current()->execute_calculator_code(code, number, integer, text);
}
std::int32_t FSAPI table_get_units_enum(const char* unit) {
  return Host::current()->get_units_enum(unit);
}
double FSAPI table_aircraft_varget(std::uint32_t variable, std::int32_t unit, std::uint32_t index) {
  return Host::current()->aircraft_varget(variable, unit, index);
}

// Functions of different signatures share one table of untyped pointers, so the module must call
// each slot with the signature of the function stored there.
template <typename Fn>
void* table_entry(Fn fn) {
  return reinterpret_cast<void*>(fn);
}

// Unit names the host knows; a unit's code is its place here.
constexpr std::string_view UNITS[] = {"bool",    "number",  "percent", "feet",   "knots",
                                      "degrees", "radians", "psi",     "volts",  "amperes",
                                      "rpm",     "inHg",    "celsius", "gallons"};

// Kept out of line and marked cold so that the set insertion does not bloat the inlined fetch,
// which normally runs without token tracking.
[[gnu::noinline, gnu::cold]] void note_read(std::set<std::uint32_t>& reads, std::uint32_t token) {
  reads.insert(token);
}

// Inline: the panel cycle fetches every variable of every element.
inline void fetch(const Aircraft& aircraft, gauge::MODULE_VAR& var,
                  std::set<std::uint32_t>* reads) {
  // Token 0 means no variable: the record keeps the value it already had, and that value is still
  // what evaluate uses when the element has no callback.
  if (var.token == 0) return;
  if (reads != nullptr) note_read(*reads, var.token);
  var.value = aircraft.token(var.token);
  // The value is stored a second time in its integer form, so both members must be refreshed
  // together or a module would read two different cycles.
  var.bits = integer_member(var.value);
}

// Walks a list that ends at kind 0 and returns the first entry whose failure is active. The order
// of the list is therefore a priority: with two active failures, only the action of the earlier
// one counts.
const gauge::FAILURE_RECORD* active_failure(const Aircraft& aircraft,
                                            const gauge::ELEMENT_HEADER& header) {
  if (header.failures == nullptr) return nullptr;
  for (const gauge::FAILURE_RECORD* f = header.failures; f->kind != 0; ++f) {
    if (aircraft.failed(f->kind)) return f;
  }
  return nullptr;
}

// The right and bottom edges are outside: x = 10 with width 5 covers 10 to 14, so touching boxes
// never both claim a point, and a box of width or height 0 covers nothing.
bool covers(const gauge::PIXRECT& box, int x, int y) {
  return x >= box.x && y >= box.y && x < box.x + box.width && y < box.y + box.height;
}

bool covers(const MouseArea& area, int x, int y) {
  return area.whole_gauge || covers(area.box, x, y);
}

// A record of -1 means nothing was hit; otherwise it indexes the placement's mouse rectangles. The
// box travels along because click measures the pointer from its corner.
struct Hit {
  int record = -1;
  gauge::PIXRECT box{};
};

// The innermost child rectangle under the point that takes this kind of click.
Hit find_click(const std::vector<MouseArea>& areas, const std::vector<gauge::MOUSERECT>& rects,
               int x, int y, std::uint32_t flag) {
  for (const MouseArea& area : areas) {
    if (!covers(area, x, y)) continue;
    // Nested areas are asked before this area's own children, so the deepest match wins. An area
    // that covers the point but has no taker does not end the search: the loop goes on to its next
    // sibling.
    Hit inner = find_click(area.areas, rects, x, y, flag);
    if (inner.record >= 0) return inner;
    for (std::size_t i = 0; i < area.children.size(); ++i) {
      const gauge::MOUSERECT& rect = rects[static_cast<std::size_t>(area.children[i])];
      // The flag is part of the match, so a right click passes over a child that takes only left
      // clicks and can reach another one beneath it. children and child_boxes run in parallel,
      // hence the shared index.
      if ((rect.click_flags & flag) != 0 && covers(area.child_boxes[i], x, y)) {
        return {area.children[i], area.child_boxes[i]};
      }
    }
  }
  return {};
}

// The parents under the point, outermost first.
void areas_at(const std::vector<MouseArea>& areas, int x, int y,
              std::vector<const MouseArea*>& chain) {
  for (const MouseArea& area : areas) {
    if (covers(area, x, y)) {
      chain.push_back(&area);
      areas_at(area.areas, x, y, chain);
      // Only the first covering sibling is followed, so the chain is one path down the tree. With
      // overlapping areas this can differ from find_click, which tries later siblings too.
      return;
    }
  }
}

std::string service_trace(const Placement& placement, std::int32_t service_id) {
  return "-> service " + placement.id() + " " + std::to_string(service_id);
}

}  // namespace

// The text form of an event: key 5 with value 0 gives "5", key 5 with value 3 gives "5=3", and
// window 7 gives "window:7". A key's zero value is left out.
std::string to_string(const Event& event) {
  switch (event.kind) {
    case Event::Kind::key:
      return event.value == 0 ? std::to_string(event.id)
                              : std::to_string(event.id) + "=" + std::to_string(event.value);
    case Event::Kind::window: return "window:" + std::to_string(event.id);
    case Event::Kind::sound: return "play:" + std::to_string(event.id);
  }
  return {};
}

// Starts with every entry null and fills the operations the host offers. Modules are given the
// address of this table's storage, so the vector must not be resized once one is loaded.
Host::Host() : table_(gauge::HOST_TABLE_ENTRIES, nullptr) {
  using gauge::slot_entry;
  table_[slot_entry(gauge::SLOT_PANEL_WINDOW_TOGGLE)] = table_entry(table_panel_window_toggle);
  table_[slot_entry(gauge::SLOT_TRIGGER_KEY_EVENT)] = table_entry(table_trigger_key_event);
  table_[slot_entry(gauge::SLOT_LOOKUP_VAR)] = table_entry(table_lookup_var);
  table_[slot_entry(gauge::SLOT_EXECUTE_CALCULATOR_CODE)] =
      table_entry(table_execute_calculator_code);
  table_[slot_entry(gauge::SLOT_GET_UNITS_ENUM)] = table_entry(table_get_units_enum);
  table_[slot_entry(gauge::SLOT_AIRCRAFT_VARGET)] = table_entry(table_aircraft_varget);
  connect_platform(*this);
  current_host = this;
}

// Closing windows calls into modules, so it comes first, while the gauges, their modules and the
// current host are all still there. The raw pointers in by_id_ and window_of_ go before the
// placements they point to, and the placements go before the modules whose gauge headers they use.
Host::~Host() {
  // Windows still open go away as they would when the simulator closes the panel.
  for (auto& [ident, window] : windows_) {
    if (window.open) close_window(ident);
  }
  by_id_.clear();
  window_of_.clear();
  placements_.clear();
  modules_.clear();
  // A host built later may have taken over as current, and destroying this one must not cut that
  // one off.
  if (current_host == this) current_host = nullptr;
}

Host* Host::current() { return current_host; }

// Returns the module already loaded from this path, if there is one. Paths are compared as plain
// text, so two spellings of one file count as two modules. The list holds owning pointers, so
// returned references survive its growth.
Module& Host::load_module(const std::string& path) {
  for (auto& module : modules_) {
    if (module->path() == path) return *module;
  }
  modules_.push_back(std::make_unique<Module>(path, table_.data()));
  return *modules_.back();
}

// Both checks come before the first change, so a duplicate id or an unknown gauge name throws with
// the lists untouched.
Placement& Host::place(const std::string& id, Module& module, std::string_view gauge_name,
                       std::uint32_t window, const std::string* parameters) {
  if (find(id) != nullptr) throw std::invalid_argument("gauge instance " + id + " placed twice");
  const gauge::GAUGEHDR* header = module.find(gauge_name);
  if (header == nullptr) {
    throw std::invalid_argument("module " + module.name() + " has no gauge " +
                                std::string(gauge_name));
  }
  placements_.push_back(std::make_unique<Placement>(id, module, *header, window, parameters));
  Placement& placement = *placements_.back();
  by_id_.emplace(id, &placement);
  // An unknown window number gets its entry here. Its address is stored for update, so windows_
  // must keep its elements in place as it grows.
  Window& panel = windows_[window];
  // window_of_ runs parallel to placements_: entry p is the window of placement p. Whatever adds
  // to or removes from one must do the same to the other.
  window_of_.push_back(&panel);
  panel.placements.push_back(&placement);
  // A gauge that joins a window already open missed the calls open_window made, so it gets the
  // same two here, in the same order.
  if (panel.open) {
    service(placement, gauge::SERVICE_PRE_INSTALL, module.resource_handle());
    service(placement, gauge::SERVICE_CONNECT_WINDOW, 0);
  }
  return placement;
}

bool Host::remove(std::string_view id) {
  Placement* placement = find(id);
  if (placement == nullptr) return false;
  // Removal destroys the placement, and a module call in progress still uses its header and
  // restores state through it on return.
  if (calling_ != nullptr) throw std::logic_error("a gauge removed during a module call");
  Window& window = windows_[placement->window()];
  // The gauge hears of its end while it is still fully registered; only afterwards is it taken out
  // of the drag, the window and the lists.
  if (window.open) service(*placement, gauge::SERVICE_PRE_KILL, 0);
  if (drag_.placement == placement) drag_ = {};
  std::erase(window.placements, placement);
  const auto at = std::find_if(placements_.begin(), placements_.end(),
                               [&](const auto& p) { return p.get() == placement; });
  // The position is worked out while placements_ is still whole, and the matching window entry
  // goes first. The placement itself is destroyed last, after the final use of id, which may be a
  // view of the placement's own name.
  window_of_.erase(window_of_.begin() + (at - placements_.begin()));
  by_id_.erase(by_id_.find(id));
  placements_.erase(at);
  return true;
}

// Changes the order in which a window's gauges are called and drawn. Other windows' gauges stay
// put: with A1 B1 A2 in the list, reordering window A to A2, A1 gives A2 B1 A1.
void Host::reorder(std::uint32_t ident, const std::vector<Placement*>& order) {
  Window& window = windows_[ident];
  // Comparing sorted copies proves that order holds exactly the window's gauges, with none
  // missing, foreign or repeated. The ownership shuffle below depends on it: a repeated pointer
  // would end up with two owners.
  std::vector<Placement*> sorted = order, had = window.placements;
  std::sort(sorted.begin(), sorted.end());
  std::sort(had.begin(), had.end());
  if (sorted != had) throw std::invalid_argument("not a reordering of the window's gauges");
  // The window's places in the host's list stay its own; what stands in them changes.
  std::size_t next = 0;
  for (auto& owned : placements_) {
    if (owned->window() != ident) continue;
    (void)owned.release();  // still owned: by the slot it moves to
    // Each slot lets go of its old gauge before taking the new one, so nothing is deleted on the
    // way. Slots keep their window, which is why window_of_ needs no change.
    owned.reset(order[next++]);
  }
  window.placements = order;
}

Placement* Host::find(std::string_view id) {
  const auto found = by_id_.find(id);
  return found == by_id_.end() ? nullptr : found->second;
}

template <typename Call>
auto Host::module_call(Placement& placement, ModuleCall& call, int element, bool guarded,
                       Call&& run) {
  // The guards are checked when the call returns, whatever it returns.
  struct Check {
    Host& host;
    Placement& placement;
    const ModuleCall& call;
    int element;
    bool guarded;
    ~Check() {
      // The quick test comes first, and the vector of findings is built only when a guard has been
      // damaged.
      if (!guarded || placement.guards_hold(element)) return;
      std::vector<Overrun> found;
      placement.check_guards(found, element);
      for (const Overrun& o : found) host.report_overrun(placement, o, call.call, call.number);
    }
  };
  // The three locals unwind in reverse: calling_ is restored first, then the guards are checked,
  // and the scope that names this call ends last. Their order of declaration matters.
  const ModuleCallScope scope(call);
  const Check check{*this, placement, call, element, guarded};
  // What the call sends is the gauge's, for an observer.
  struct Calling {
    Placement*& calling;
    // The earlier caller is remembered rather than assumed to be null, so a call made inside
    // another one gives calling_ back correctly.
    Placement* outer;
    ~Calling() { calling = outer; }
  };
  const Calling calling{calling_, calling_};
  calling_ = &placement;
  return run();
}

// For single calls: builds the call record on the spot and asks the placement whether this element
// needs a guard check. An element of -1 stands for a call that belongs to no single element.
template <typename Call>
auto Host::module_call(Placement& placement, const char* call, int number, int element,
                       Call&& run) {
  ModuleCall record{placement.module_name(), placement.header().name, placement.id().c_str(), call,
                    number};
  return module_call(placement, record, element, placement.guarded(element),
                     std::forward<Call>(run));
}

void Host::report_overrun(const Placement& placement, const Overrun& overrun, const char* call,
                          int number) {
  // Element 0 in an overrun means the parameter string, so the text elements are numbered from 1
  // here, as they are in update calls.
  std::string what = overrun.element == 0
                         ? std::string("its parameter string")
                         : "the text of element " + std::to_string(overrun.element);
  std::string in = call;
  if (number >= 0) in += " " + std::to_string(number);
  overruns_.push_back(placement.module().name() + "!" + placement.header().name + " (instance " +
                      placement.id() + ") wrote past " + what + " (" +
                      std::to_string(overrun.capacity) + " bytes) in " + in);
}

// Hands over the collected messages and leaves the list empty, so each one is delivered once.
std::vector<std::string> Host::take_overruns() {
  std::vector<std::string> taken;
  taken.swap(overruns_);
  return taken;
}

void Host::service(Placement& placement, std::int32_t service_id, std::uintptr_t extra) {
  ModuleCall call{placement.module_name(), placement.header().name, placement.id().c_str(),
                  "service", service_id};
  service(placement, service_id, extra, call);
}

// Reuses the caller's record, which saves update from building one per call; it must describe this
// same placement. A gauge without a callback is skipped before tracing, so neither the trace nor
// the observer sees a service that did not happen.
void Host::service(Placement& placement, std::int32_t service_id, std::uintptr_t extra,
                   ModuleCall& call) {
  gauge::GAUGEHDR& header = placement.header();
  if (header.callback == nullptr) return;
  if (tracing()) trace(service_trace(placement, service_id));
  if (observer_ != nullptr) observer_->service(placement, service_id);
  call.call = "service";
  call.number = service_id;
  module_call(placement, call, -1, placement.guarded(-1),
              [&] { header.callback(&header, service_id, extra); });
}

void Host::open_window(std::uint32_t ident) {
  Window& window = windows_[ident];
  if (window.open) return;
  // Marked open before the calls, so a repeated request returns early and the callbacks already
  // find the window open.
  window.open = true;
  for (Placement* placement : window.placements) {
    service(*placement, gauge::SERVICE_PRE_INSTALL, placement->module().resource_handle());
  }
  // A second pass, so that every gauge of the window has had its pre-install call before the first
  // one is connected.
  for (Placement* placement : window.placements) {
    service(*placement, gauge::SERVICE_CONNECT_WINDOW, 0);
  }
}

void Host::close_window(std::uint32_t ident) {
  auto found = windows_.find(ident);
  if (found == windows_.end() || !found->second.open) return;
  // Marked closed before the calls, which makes a second close do nothing. A drag held in this
  // window ends too, or a later drag would go on in a gauge no longer shown.
  found->second.open = false;
  if (drag_.placement != nullptr && drag_.placement->window() == ident) drag_ = {};
  for (Placement* placement : found->second.placements) {
    service(*placement, gauge::SERVICE_PRE_KILL, 0);
  }
}

// Looks the window up without creating it; a number never seen counts as closed.
bool Host::window_open(std::uint32_t ident) const {
  auto found = windows_.find(ident);
  return found != windows_.end() && found->second.open;
}

// Runs one cycle: each gauge in an open window gets pre-update, its elements in step order, then
// pre-draw. A toggle requested on the way waits until all gauges are done, so the set of open
// windows holds still during the loop.
void Host::update() {
  for (std::size_t p = 0; p < placements_.size(); ++p) {
    if (!window_of_[p]->open) continue;
    Placement& placement = *placements_[p];
    if (p + 1 < placements_.size()) __builtin_prefetch(&placements_[p + 1]->header());
    // One record of the call in progress for the gauge's cycle, of which each call changes only
    // what it is and its number.
    ModuleCall call{placement.module_name(), placement.header().name, placement.id().c_str(),
                    "service", 0};
    service(placement, gauge::SERVICE_PRE_UPDATE, 0, call);
    const std::vector<CycleStep>& steps = placement.cycle_steps();
    for (std::size_t i = 0; i < steps.size(); ++i) {
      // The next elements' records are on their way while this one's calls run.
      if (i + 3 < steps.size()) {
        const ElementState* ahead = steps[i + 3].state;
        __builtin_prefetch(ahead);
        __builtin_prefetch(&ahead->record);
        __builtin_prefetch(reinterpret_cast<const char*>(&ahead->record) + 64);
      }
      evaluate(placement, steps[i], call);
    }
    service(placement, gauge::SERVICE_PRE_DRAW, 0, call);
  }
  apply_window_changes();
  // Time moves on only after the window changes, so a gauge installed at the end of this cycle
  // sees the same aircraft state the others just used.
  if (simulation_) advance_time(aircraft_);
}

// Plays the simulator's part for an event. For the three window events the value is the window
// number, queued with 1 for open, -1 for close and 0 for toggle; other events act on the aircraft
// at once.
void Host::simulate(std::uint32_t event, std::uint32_t value) {
  if (!simulation_) return;
  constexpr std::uint32_t OPEN = 66507, CLOSE = 66508, TOGGLE = 66506;
  if (event == OPEN || event == CLOSE || event == TOGGLE) {
    window_changes_.emplace_back(value, event == OPEN ? 1 : event == CLOSE ? -1 : 0);
  } else {
    apply_event(aircraft_, event, value);
  }
}

// Windows change between module calls, never inside one: opening a window installs gauges.
void Host::apply_window_changes() {
  while (!window_changes_.empty()) {
    // Copied and removed before it is acted on, because the service calls below can queue further
    // changes and move the vector's storage. Those late changes are handled by this same loop.
    const auto [ident, change] = window_changes_.front();
    window_changes_.erase(window_changes_.begin());
    // A toggle is decided when it is applied, not when it was queued: two toggles of a closed
    // window open it and then close it again.
    const bool open = change > 0 || (change == 0 && !window_open(ident));
    if (open) {
      open_window(ident);
    } else {
      close_window(ident);
    }
  }
}

void Host::trace_update(const Placement& placement, const CycleStep& step, double result) {
  trace("-> update " + placement.id() + " " + std::to_string(step.index + 1) + " = " +
        format_number(result));
}

// Returns true when an active failure replaces the element's normal evaluation; the caller then
// skips its fetches and callbacks.
bool Host::failed(ElementState& state) const {
  ElementRecord& r = state.record;
  const gauge::FAILURE_RECORD* failure = active_failure(aircraft_, r.header);
  if (failure == nullptr || failure->action == gauge::FAIL_ACTION_NONE) return false;
  // Frozen and undrawn elements keep what they showed; a zeroed one shows zero.
  if (failure->action == gauge::FAIL_ACTION_ZERO) {
    // A needle also needs its pose recomputed for value 0, since the pose, not the value alone,
    // follows from its table. An icon goes to its first picture.
    state.value = state.x = state.y = state.rotation = 0;
    if (r.header.kind == gauge::ElementKind::icon) state.picture = 0;
    if (r.header.kind == gauge::ElementKind::needle) {
      state.needle_table.use(r.needle.table, r.needle.table_size, r.header.position);
      state.pose = state.needle_table.at(0);
    }
  }
  return true;
}

void Host::evaluate(Placement& placement, const CycleStep& step, ModuleCall& call) {
  ElementState& state = *step.state;
  const std::size_t index = step.index;
  ElementRecord& r = state.record;
  // The cheap question whether anything has failed at all spares each element a walk through its
  // failure list in the normal case.
  if (aircraft_.any_failed() && failed(state)) return;

  std::set<std::uint32_t>* reads = tracking_tokens_ ? &tokens_read_ : nullptr;
  // Calls one callback of the element and returns its result. Without a callback the fallback, the
  // value just fetched, is used as it is. Elements are numbered from 1 for reports, so index 0
  // appears as "update 1".
  auto run = [&](auto callback, auto* record, double fallback) {
    if (callback == nullptr) return fallback;
    call.call = "update";
    call.number = static_cast<int>(index) + 1;
    const double result = module_call(placement, call, static_cast<int>(index), step.text,
                                      [&] { return callback(record); });
    if (tracing()) trace_update(placement, step, result);
    return result;
  };

  switch (step.kind) {
    case gauge::ElementKind::static_image: break;
    case gauge::ElementKind::needle: {
      fetch(aircraft_, r.needle.source, reads);
      state.value = run(r.needle.callback, &r.needle, r.needle.source.value);
      // Read from the record after the callback, so a change the callback made to its table
      // already counts in this cycle.
      state.needle_table.use(r.needle.table, r.needle.table_size, r.header.position);
      state.pose = state.needle_table.at(state.value);
      break;
    }
    case gauge::ElementKind::string: {
      for (gauge::MODULE_VAR& var : r.string.sources) fetch(aircraft_, var, reads);
      // The buffer is the host's: restore it whatever the module did to the pointer.
      r.string.text = state.text.data();
      // The capacity told to the module leaves out the guard bytes at the end of the buffer;
      // writing into those is what the guard check detects.
      r.string.text_capacity = static_cast<std::uint32_t>(state.text.size() - GUARD_SIZE);
      state.value = run(r.string.callback, &r.string, r.string.sources[0].value);
      // Ends the text inside its capacity even if the module filled it completely, so later
      // readers stop before the guard.
      state.text[r.string.text_capacity - 1] = '\0';
      break;
    }
    case gauge::ElementKind::slider: {
      // Both variables are fetched before either callback runs, so the callback for x already sees
      // this cycle's y.
      fetch(aircraft_, r.slider.x.var, reads);
      fetch(aircraft_, r.slider.y.var, reads);
      state.x = run(r.slider.x_callback, &r.slider, r.slider.x.var.value);
      state.y = run(r.slider.y_callback, &r.slider, r.slider.y.var.value);
      break;
    }
    case gauge::ElementKind::icon: {
      fetch(aircraft_, r.icon.source, reads);
      state.value = run(r.icon.callback, &r.icon, r.icon.source.value);
      // A picture index below 0, or no number at all, shows nothing; past the last picture the
      // icon stays on its last one.
      const double index_value = gauge::maths::floor(state.value * r.icon.scale);
      // Written as a negation so that a NaN, for which every comparison is false, lands here too.
      // With 4 pictures, -0.5 floors to -1 and shows none, 2.7 shows picture 2, and 9 shows
      // picture 3. The range is checked before the cast because converting an oversized double to
      // an integer is undefined.
      if (!(index_value >= 0)) {
        state.picture = -1;
      } else if (r.icon.image_count == 0) {
        state.picture = -1;
      } else if (index_value >= r.icon.image_count) {
        state.picture = static_cast<std::int32_t>(r.icon.image_count) - 1;
      } else {
        state.picture = static_cast<std::int32_t>(index_value);
      }
      break;
    }
    case gauge::ElementKind::moving_image: {
      fetch(aircraft_, r.moving_image.x.var, reads);
      fetch(aircraft_, r.moving_image.y.var, reads);
      state.x = run(r.moving_image.x_callback, &r.moving_image, r.moving_image.x.var.value);
      state.y = run(r.moving_image.y_callback, &r.moving_image, r.moving_image.y.var.value);
      break;
    }
    case gauge::ElementKind::sprite: {
      fetch(aircraft_, r.sprite.x.var, reads);
      fetch(aircraft_, r.sprite.y.var, reads);
      fetch(aircraft_, r.sprite.rotation.var, reads);
      state.x = run(r.sprite.x_callback, &r.sprite, r.sprite.x.var.value);
      state.y = run(r.sprite.y_callback, &r.sprite, r.sprite.y.var.value);
      state.rotation = run(r.sprite.rotation_callback, &r.sprite, r.sprite.rotation.var.value);
      break;
    }
  }
}

// Decides visibility from the hidden flag, the first active failure and, for an icon, whether it
// has a picture. The hidden flag is read afresh, so a module's change to it takes effect at the
// next query.
bool Host::drawn(const Placement& placement, std::size_t index) const {
  const ElementState& state = *placement.elements()[index];
  const gauge::ELEMENT_HEADER& header = state.record.header;
  if ((header.image_flags & gauge::IMAGE_HIDDEN) != 0) return false;
  const gauge::FAILURE_RECORD* failure = active_failure(aircraft_, header);
  if (failure != nullptr && failure->action == gauge::FAIL_ACTION_NO_DRAW) return false;
  if (header.kind == gauge::ElementKind::icon && state.picture < 0) return false;
  return true;
}

std::int32_t Host::shown_bitmap(const Placement& placement, std::size_t index) const {
  const ElementState& state = *placement.elements()[index];
  if (state.kind() != gauge::ElementKind::icon) return state.record.header.bitmap_id;
  // An icon's pictures have consecutive bitmap numbers: base 100 with picture 2 shows 102. The
  // result -1 means no bitmap.
  return state.picture < 0 ? -1 : state.record.header.bitmap_id + state.picture;
}

// Delivers a click or drag to the rectangle that takes it and returns whether there was one. The
// rectangle answers with its event if it has one, otherwise with its callback.
bool Host::click(Placement& placement, int x, int y, Click kind, int repeats) {
  // A gauge on a window that is not shown cannot be clicked.
  if (!window_open(placement.window())) return false;
  const std::uint32_t flag = kind == Click::left    ? gauge::CLICK_LEFT
                             : kind == Click::right ? gauge::CLICK_RIGHT
                                                    : gauge::CLICK_LEFT_DRAG;
  // A drag goes on in the rectangle the left button went down in, wherever the pointer is; a
  // drag with no such press starts where it is.
  const bool held = kind == Click::drag && drag_.placement == &placement;
  const Hit hit = held ? Hit{drag_.record, drag_.box}
                       : find_click(placement.mouse_areas(), placement.mouse_rects(), x, y, flag);
  // Any press, left or right, ends the previous drag, even when it hits nothing.
  if (kind != Click::drag) drag_ = {};
  if (hit.record < 0) return false;
  const gauge::MOUSERECT& rect = placement.mouse_rects()[static_cast<std::size_t>(hit.record)];
  // Only a left press on a rectangle that also takes drags is remembered. A drag that began
  // without such a press is not, so it is looked up afresh at each move.
  if (kind == Click::left && (rect.click_flags & gauge::CLICK_LEFT_DRAG) != 0) {
    drag_ = {&placement, hit.record, hit.box};
  }
  // Repeats count only where the rectangle allows them, and a count of 0 or less still delivers
  // once. The observer below is told once, however many deliveries follow.
  const int deliveries = (rect.click_flags & gauge::CLICK_REPEAT) != 0 && repeats > 1 ? repeats : 1;
  if (observer_ != nullptr) observer_->mouse(placement, hit.record, kind);
  for (int i = 0; i < deliveries; ++i) {
    if (rect.event_id != 0) {
      if (tracing()) trace("== event " + std::to_string(rect.event_id) + " 0");
      Placement* const outer = calling_;
      // No module code runs for this event, so module_call does not set the caller; it is set by
      // hand around record and then put back.
      calling_ = &placement;  // the click area's event is the gauge's
      record({Event::Kind::key, rect.event_id, 0});
      calling_ = outer;
      simulate(rect.event_id, 0);
    } else if (rect.callback != nullptr) {
      // The position is relative to the rectangle's corner. During a held drag it can leave the
      // box: a box at x = 40 with the pointer at 35 gives -5.
      gauge::MOUSE_CLICK where{{x - hit.box.x, y - hit.box.y}, &placement.header()};
      if (tracing()) {
        trace("-> mouse " + placement.id() + " " + std::to_string(where.point.x) + " " +
              std::to_string(where.point.y) + " " + std::to_string(flag));
      }
      module_call(placement, "mouse", -1, -1, [&] { rect.callback(&where, flag); });
    }
  }
  // Window changes queued by any of the deliveries wait until the last one has returned, so the
  // gauge is not closed between repeats.
  apply_window_changes();
  return true;
}

// Looks from the innermost area outwards and stops at the first with a tooltip or a help number.
// Results are expanded text, "host:" with a text number, "help:" with a help number, or empty.
std::string Host::tooltip(Placement& placement, int x, int y) {
  std::vector<const MouseArea*> chain;
  areas_at(placement.mouse_areas(), x, y, chain);
  for (auto area = chain.rbegin(); area != chain.rend(); ++area) {
    if ((*area)->tooltip >= 0) {
      const gauge::MOUSERECT& rect =
          placement.mouse_rects()[static_cast<std::size_t>((*area)->tooltip)];
      if (observer_ != nullptr) observer_->tooltip(placement, (*area)->tooltip);
      if (rect.tooltip_text == nullptr) return "host:" + std::to_string(rect.tooltip_id);
      auto argument = [&](int n) -> std::optional<TooltipValue> {
        // Arguments are numbered from 1 in the tooltip text. A number outside the list yields no
        // value instead of a read past the array.
        if (n < 1 || static_cast<std::uint32_t>(n) > rect.tooltip_arg_count ||
            rect.tooltip_args == nullptr) {
          return std::nullopt;
        }
        const gauge::MOUSE_TOOLTIP_ARG& arg = rect.tooltip_args[n - 1];
        TooltipValue value;
        // A text callback takes precedence over a number callback; with neither, the argument is a
        // default value. A null text becomes an empty string.
        if (arg.text != nullptr) {
          const char* text = module_call(placement, "tooltip", n, -1, [&] {
            return arg.text(0, 0, nullptr, nullptr, &placement.header());
          });
          value.is_text = true;
          value.text = text != nullptr ? text : "";
          if (tracing())
            trace("-> tooltip " + placement.id() + " " + std::to_string(n) + " = \"" + value.text +
                  "\"");
        } else if (arg.number != nullptr) {
          value.number = module_call(placement, "tooltip", n, -1, [&] {
            return arg.number(0, 0, nullptr, nullptr, &placement.header());
          });
          if (tracing())
            trace("-> tooltip " + placement.id() + " " + std::to_string(n) + " = " +
                  format_number(value.number));
        }
        return value;
      };
      auto variable = [&](std::string_view name) { return aircraft_.named(name); };
      return expand_tooltip(rect.tooltip_text, argument, variable);
    }
    // Reached only when this area has no tooltip of its own. A help number of 0 means none, and
    // the search moves on to the enclosing area.
    const std::uint32_t help =
        placement.mouse_rects()[static_cast<std::size_t>((*area)->record)].help_id;
    if (help != 0) return "help:" + std::to_string(help);
  }
  return {};
}

// Asks the innermost area alone: unlike tooltip, it does not fall back to an enclosing area when
// the number is 0.
std::uint32_t Host::help_id(Placement& placement, int x, int y) const {
  std::vector<const MouseArea*> chain;
  areas_at(placement.mouse_areas(), x, y, chain);
  if (chain.empty()) return 0;
  return placement.mouse_rects()[static_cast<std::size_t>(chain.back()->record)].help_id;
}

Host::Pointer Host::pointer(const Placement& placement, int x, int y) const {
  Pointer pointer;
  std::vector<const MouseArea*> chain;
  areas_at(placement.mouse_areas(), x, y, chain);
  if (chain.empty()) return pointer;
  const MouseArea& inner = *chain.back();
  const auto& rects = placement.mouse_rects();
  pointer.cursor = rects[static_cast<std::size_t>(inner.record)].cursor;
  // The first child under the pointer overrides its area's cursor, whether or not it takes clicks.
  for (std::size_t i = 0; i < inner.children.size(); ++i) {
    if (covers(inner.child_boxes[i], x, y)) {
      pointer.cursor = rects[static_cast<std::size_t>(inner.children[i])].cursor;
      break;
    }
  }
  // Repeating is judged by the rectangle a left click would really reach, which need not be the
  // one that supplied the cursor.
  const Hit hit = find_click(placement.mouse_areas(), rects, x, y, gauge::CLICK_LEFT);
  pointer.repeats = hit.record >= 0 && (rects[static_cast<std::size_t>(hit.record)].click_flags &
                                        gauge::CLICK_REPEAT) != 0;
  return pointer;
}

// Clearing a vector keeps its storage, which suits normal cycles. After an unusual burst, past
// 4096 events of capacity, swapping with an empty vector gives the memory back.
void Host::clear_events() {
  constexpr std::size_t KEPT_CAPACITY = 4096;
  if (events_.capacity() > KEPT_CAPACITY) {
    std::vector<Event>().swap(events_);
  } else {
    events_.clear();
  }
}

// The observer learns which gauge sent the event through calling_, which is null outside a call.
// It is told even when events are not being stored.
void Host::record(Event event) {
  if (observer_ != nullptr) observer_->event(calling_, event);
  if (recording_events_) events_.push_back(event);
}

void Host::trace(std::string_view line) {
  if (trace_ != nullptr) *trace_ << line << '\n';
}

// The toggle is recorded at once but only queued, because opening or closing here would run other
// gauges' callbacks inside this module's call.
std::int32_t Host::panel_window_toggle(std::uint32_t ident) {
  if (tracing()) trace("<- panel_window_toggle " + std::to_string(ident));
  record({Event::Kind::window, ident, 0});
  if (simulation_) window_changes_.emplace_back(ident, 0);
  return 1;
}

std::int32_t Host::trigger_key_event(std::uint32_t event, std::uint32_t value) {
  if (tracing())
    trace("<- trigger_key_event " + std::to_string(event) + " " + std::to_string(value));
  record({Event::Kind::key, event, value});
  simulate(event, value);
  return 0;
}

// Fills the module's variable from its token in both forms, value and bits. Unlike fetch, it also
// looks up token 0.
void Host::lookup_var(gauge::MODULE_VAR* var) {
  if (var == nullptr) return;
  if (tracking_tokens_) tokens_read_.insert(var->token);
  var->value = aircraft_.token(var->token);
  var->bits = integer_member(var->value);
  if (tracing()) {
    trace("<- lookup_var " + std::to_string(var->token) + " = " + format_number(var->value));
  }
}

// Understands two forms of expression, the aircraft's ATC id and one named variable, with spaces
// around them ignored. It returns 1 when it has answered; otherwise 0, with the caller's outputs
// left untouched.
std::int32_t Host::execute_calculator_code(const char* code, double* number, std::int32_t* integer,
                                           const char** text) {
  if (tracing()) trace(std::string("<- execute_calculator_code \"") + (code ? code : "") + "\"");
  if (code == nullptr) return 0;
  std::string_view expression(code);
  while (!expression.empty() && expression.front() == ' ') expression.remove_prefix(1);
  while (!expression.empty() && expression.back() == ' ') expression.remove_suffix(1);
  if (expression == "(A:ATC ID,string)" || expression == "(A:ATC ID, string)") {
    // The module receives a pointer into the aircraft's own string, good only as long as that
    // string is not changed or destroyed.
    if (text != nullptr) *text = aircraft_.atc_id().c_str();
    return 1;
  }
  // "(A:NAME, unit)": a named simulator variable.
  if (expression.size() > 4 && expression.substr(0, 3) == "(A:" && expression.back() == ')') {
    // Drops the three leading characters and the closing bracket: "(A:X, feet)" has 11 characters,
    // so 7 remain, "X, feet", and the name before the comma is "X". Without a comma, find returns
    // npos and the whole text is the name.
    std::string_view inner = expression.substr(3, expression.size() - 4);
    std::string_view name = inner.substr(0, inner.find(','));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const double value = aircraft_.named(name);
    if (number != nullptr) *number = value;
    if (integer != nullptr) *integer = static_cast<std::int32_t>(integer_member(value));
    return 1;
  }
  return 0;
}

// A unit's code is its position in UNITS, so "bool" gives 0 and "knots" gives 4; reordering that
// list changes the codes modules receive. The spelling must match exactly, and an unknown or null
// unit gives -1.
std::int32_t Host::get_units_enum(const char* unit) {
  std::int32_t code = -1;
  if (unit != nullptr) {
    for (std::size_t i = 0; i < std::size(UNITS); ++i) {
      if (UNITS[i] == unit) code = static_cast<std::int32_t>(i);
    }
  }
  if (tracing()) {
    trace(std::string("<- get_units_enum \"") + (unit ? unit : "") +
          "\" = " + std::to_string(code));
  }
  return code;
}

double Host::aircraft_varget(std::uint32_t variable, std::int32_t unit, std::uint32_t index) {
  const double value = aircraft_.variable(variable);
  // Kept in a set apart from the tokens, since variable numbers and tokens are looked up in
  // different ways and the same number could occur in both.
  if (tracking_tokens_) variables_read_.insert(variable);
  if (tracing()) {
    trace("<- aircraft_varget " + std::to_string(variable) + " " + std::to_string(unit) + " " +
          std::to_string(index) + " = " + format_number(value));
  }
  return value;
}

}  // namespace host
