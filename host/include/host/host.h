// The host emulator: loads modules, places gauges on panel windows, sends the services, runs
// panel cycles, delivers clicks and reads tooltips, as the simulator does.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/aircraft.h"
#include "host/module.h"
#include "host/placement.h"

namespace host {

struct ModuleCall;

// What the modules produced: key events, panel-window toggles, sounds.
struct Event {
  enum class Kind { key, window, sound };
  Kind kind;
  std::uint32_t id;
  std::uint32_t value = 0;
};

// "66241", "66042=271", "window:0", "play:30".
std::string to_string(const Event& event);

enum class Click { left, right, drag };

// Told what the host does as it does it, for a map of what scripts reached of each gauge. Every
// call is made on the host's thread, before the host goes on.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void service(const Placement& placement, std::int32_t id) = 0;
  // A click or drag reached mouse record `record` (its index in the gauge's list).
  virtual void mouse(const Placement& placement, int record, Click kind) = 0;
  // A tooltip was read from record `record`.
  virtual void tooltip(const Placement& placement, int record) = 0;
  // What a gauge's click area or call produced; `from` is null when no gauge was being called.
  virtual void event(const Placement* from, const Event& event) = 0;
};

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The host the modules' function tables reach.
  static Host* current();

  Module& load_module(const std::string& path);

  // Places a gauge of a loaded module as instance `id` on panel window `window`.
  // Throws std::invalid_argument for an unknown gauge or a taken id.
  Placement& place(const std::string& id, Module& module, std::string_view gauge_name,
                   std::uint32_t window, const std::string* parameters = nullptr);
  // Takes a placed gauge off its window, as a layout editor does while the others run: a gauge
  // on an open window is told first (its window closing for it, SERVICE_PRE_KILL), then the
  // placement is gone and every pointer to it dangles. Not from within a module call. False when
  // no gauge has that id.
  bool remove(std::string_view id);
  // Draws (and serves) window `ident`'s gauges in `order`, which holds each of them once; they
  // run on. Throws std::invalid_argument for any other list.
  void reorder(std::uint32_t ident, const std::vector<Placement*>& order);
  // In constant time: a panel may hold thousands of gauges.
  Placement* find(std::string_view id);
  const std::vector<std::unique_ptr<Placement>>& placements() const { return placements_; }

  void open_window(std::uint32_t ident);
  void close_window(std::uint32_t ident);
  bool window_open(std::uint32_t ident) const;

  // One panel cycle over every open gauge in placement order.
  void update();

  // A click at gauge pixel (x, y); false when no rectangle there takes it, or the gauge's window
  // is not open. `repeats` counts the deliveries while held, for rectangles that repeat. A left
  // click on a rectangle that takes drags holds it: the drags that follow go to it, with the
  // point relative to it even outside it, until the next click or the window closes.
  bool click(Placement& placement, int x, int y, Click kind, int repeats = 1);

  std::string tooltip(Placement& placement, int x, int y);
  std::uint32_t help_id(Placement& placement, int x, int y) const;

  // What the pointer meets at gauge pixel (x, y): the cursor of the innermost rectangle there
  // (CURSOR_NONE where none asks for one), and whether a left press there repeats while held.
  struct Pointer {
    std::int32_t cursor = gauge::CURSOR_NONE;
    bool repeats = false;
  };
  Pointer pointer(const Placement& placement, int x, int y) const;

  // Whether element `index` (0-based, depth-first) is drawn: not hidden, not failed with
  // action 3, and, for an icon, showing a picture.
  bool drawn(const Placement& placement, std::size_t index) const;
  // The bitmap an element shows now (an icon: its current picture; -1: none).
  std::int32_t shown_bitmap(const Placement& placement, std::size_t index) const;

  // The simulated aircraft's effects of the events the modules send (off at first). Window
  // events open, close and toggle windows once the call that sent them has returned.
  void set_simulation(bool on) { simulation_ = on; }

  Aircraft& aircraft() { return aircraft_; }
  const std::vector<Event>& events() const { return events_; }
  // Forgets the events; a long list's memory goes too (a short one's is kept for reuse).
  void clear_events();
  // Off: events still take effect (the simulated aircraft, windows) but are not kept.
  void set_event_recording(bool on) { recording_events_ = on; }

  // Gauges that wrote past a text the host handed them, since the last call: "Module!Gauge
  // (instance ID) wrote past the text of element N (257 bytes) in update N". The text was cut at
  // its buffer.
  std::vector<std::string> take_overruns();
  void record(Event event);

  // The tokens the gauges read, by their elements' variables or by lookup_var, while tracking is
  // on (off at first: the set allocates).
  void set_token_tracking(bool on) { tracking_tokens_ = on; }
  const std::set<std::uint32_t>& tokens_read() const { return tokens_read_; }
  // The numbered simulator variables gauges asked for (aircraft_varget), while tracking.
  const std::set<std::uint32_t>& variables_read() const { return variables_read_; }

  // Null: nobody is told.
  void set_observer(Observer* observer) { observer_ = observer; }

  // Every host call as it happens, one line each, to `out` (null: off).
  void set_trace(std::ostream* out) { trace_ = out; }
  bool tracing() const { return trace_ != nullptr; }
  void trace(std::string_view line);

  // Operations of the function table.
  std::int32_t panel_window_toggle(std::uint32_t ident);
  std::int32_t trigger_key_event(std::uint32_t event, std::uint32_t value);
  void lookup_var(gauge::MODULE_VAR* var);
  std::int32_t execute_calculator_code(const char* code, double* number, std::int32_t* integer,
                                       const char** text);
  std::int32_t get_units_enum(const char* unit);
  double aircraft_varget(std::uint32_t variable, std::int32_t unit, std::uint32_t index);

 private:
  struct Window {
    bool open = false;
    std::vector<Placement*> placements;
  };

  void service(Placement& placement, std::int32_t service_id, std::uintptr_t extra);
  // The same, described by `call` (its kind and number set here).
  void service(Placement& placement, std::int32_t service_id, std::uintptr_t extra,
               ModuleCall& call);
  // Every call into a module: named for a crash report, and followed by a check of the guard
  // bytes after the gauge's texts (element `element` only, or all with -1).
  template <typename Call>
  auto module_call(Placement& placement, const char* call, int number, int element, Call&& run);
  // The same, described by a record the caller keeps; `guarded`: the call has texts to check.
  template <typename Call>
  auto module_call(Placement& placement, ModuleCall& call, int element, bool guarded, Call&& run);
  void report_overrun(const Placement& placement, const Overrun& overrun, const char* call,
                      int number);
  void simulate(std::uint32_t event, std::uint32_t value);
  void apply_window_changes();
  // Element `step` of `placement` at a panel cycle; its calls are described by `call`.
  void evaluate(Placement& placement, const CycleStep& step, ModuleCall& call);
  // Whether a failure holds the element, which then shows what the failure's action leaves it.
  [[gnu::noinline]] bool failed(ElementState& state) const;
  // Out of the cycle's way: an element call's trace line.
  [[gnu::noinline, gnu::cold]] void trace_update(const Placement& placement, const CycleStep& step,
                                                 double result);

  Aircraft aircraft_;
  std::vector<std::unique_ptr<Module>> modules_;
  std::vector<std::unique_ptr<Placement>> placements_;
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };
  std::unordered_map<std::string, Placement*, IdHash, std::equal_to<>> by_id_;
  std::map<std::uint32_t, Window> windows_;
  std::vector<const Window*> window_of_;  // each placement's window, in placement order
  std::vector<Event> events_;
  bool recording_events_ = true;
  std::vector<std::string> overruns_;
  bool tracking_tokens_ = false;
  std::set<std::uint32_t> tokens_read_;
  std::set<std::uint32_t> variables_read_;
  std::ostream* trace_ = nullptr;
  Observer* observer_ = nullptr;
  Placement* calling_ = nullptr;  // the gauge a module call is made for, while it runs
  bool simulation_ = false;
  struct Drag {
    Placement* placement = nullptr;
    int record = -1;
    gauge::PIXRECT box{};
  };
  Drag drag_;  // the rectangle a left press holds for the drags after it
  std::vector<std::pair<std::uint32_t, int>> window_changes_;  // ident, +1 open, -1 close, 0 toggle
  std::vector<void*> table_;
};

}  // namespace host
