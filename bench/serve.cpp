#include "bench/serve.h"

#include <httplib.h>
#if defined(_WIN32)
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/panel/panel.h"
#include "bench/panel_pictures.h"
#include "bench/serve_assets.h"
#include "host/render.h"

namespace bench {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto CYCLE = std::chrono::nanoseconds(1'000'000'000 / 18);
// Bodies are a few numbers; anything larger is refused before it is read whole.
constexpr std::size_t MAX_BODY = 16 * 1024;
// How long a request waits for the host thread before it gives up.
constexpr auto HOST_WAIT = std::chrono::seconds(5);
// A held left button on a rectangle that repeats: the first repeat after a third of a second,
// then nine a second, as a held knob turns in the simulator.
constexpr int REPEAT_DELAY = 6;
constexpr int REPEAT_EVERY = 2;
// What a slow or vanished browser may have waiting for it before the oldest is dropped.
constexpr std::size_t MAX_QUEUED = 256;
constexpr std::size_t MAX_ATC = 64;

struct Reply {
  Reply(int status_ = 200, std::string body_ = {}, std::string type_ = "application/json")
      : status(status_), body(std::move(body_)), type(std::move(type_)) {}
  int status;
  std::string body;
  std::string type;
  // A frame drawn on the host thread, for the server's thread to encode.
  std::shared_ptr<const host::render::Image> image;
};

Reply ok(const json& value) { return {200, value.dump(), "application/json"}; }
Reply bad(const std::string& message) {
  return {400, json{{"error", message}}.dump(), "application/json"};
}
Reply missing(const std::string& message) {
  return {404, json{{"error", message}}.dump(), "application/json"};
}

// A request the host cannot take as it stands: answered 400 with the reason.
struct BadRequest : std::runtime_error {
  using std::runtime_error::runtime_error;
};

json parse_body(const std::string& body) {
  json value = json::parse(body, nullptr, false);
  if (value.is_discarded()) throw BadRequest("malformed JSON");
  if (!value.is_object()) throw BadRequest("expected a JSON object");
  return value;
}

const json& field(const json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) throw BadRequest(std::string("missing \"") + name + "\"");
  return *found;
}

std::int64_t integer_field(const json& object, const char* name, std::int64_t low,
                           std::int64_t high) {
  const json& value = field(object, name);
  if (!value.is_number_integer())
    throw BadRequest(std::string("\"") + name + "\" is not an integer");
  const std::int64_t n =
      value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high)
          ? high + 1
          : value.get<std::int64_t>();
  if (n < low || n > high) {
    throw BadRequest(std::string("\"") + name + "\" out of range " + std::to_string(low) + ".." +
                     std::to_string(high));
  }
  return n;
}

double number_field(const json& object, const char* name) {
  const json& value = field(object, name);
  if (!value.is_number()) throw BadRequest(std::string("\"") + name + "\" is not a number");
  const double n = value.get<double>();
  if (!std::isfinite(n)) throw BadRequest(std::string("\"") + name + "\" is not finite");
  return n;
}

bool bool_field(const json& object, const char* name) {
  const json& value = field(object, name);
  if (!value.is_boolean()) throw BadRequest(std::string("\"") + name + "\" is not true or false");
  return value.get<bool>();
}

std::string string_field(const json& object, const char* name) {
  const json& value = field(object, name);
  if (!value.is_string()) throw BadRequest(std::string("\"") + name + "\" is not a string");
  return value.get<std::string>();
}

std::optional<std::int64_t> query_integer(const httplib::Request& request, const char* name) {
  if (!request.has_param(name)) return std::nullopt;
  const std::string text = request.get_param_value(name);
  std::int64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || n < -1000000 || n > 1000000) {
    return std::nullopt;
  }
  return n;
}

// The shortest decimal that reads back as the same double.
std::string decimal(double value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

// A scenario word in quotes, as split_line reads it back.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string cursor_name(std::int32_t cursor) {
  switch (cursor) {
    case gauge::CURSOR_HAND: return "hand";
    case gauge::CURSOR_UP_ARROW: return "up";
    case gauge::CURSOR_DOWN_ARROW: return "down";
    default: return "arrow";
  }
}

// One browser's Server-Sent Events, waiting to be written by the thread that serves it.
struct Listener {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> queue;
  bool closed = false;
};

class EventStream {
 public:
  std::shared_ptr<Listener> subscribe() {
    auto listener = std::make_shared<Listener>();
    std::lock_guard lock(mutex_);
    listeners_.push_back(listener);
    return listener;
  }

  void unsubscribe(const std::shared_ptr<Listener>& listener) {
    std::lock_guard lock(mutex_);
    std::erase(listeners_, listener);
  }

  void publish(const std::string& kind, const json& data) {
    const std::string message = "event: " + kind + "\ndata: " + data.dump() + "\n\n";
    std::lock_guard lock(mutex_);
    for (const auto& listener : listeners_) {
      std::lock_guard inner(listener->mutex);
      if (listener->queue.size() >= MAX_QUEUED) listener->queue.pop_front();
      listener->queue.push_back(message);
      listener->ready.notify_one();
    }
  }

  void close_all() {
    std::lock_guard lock(mutex_);
    for (const auto& listener : listeners_) {
      std::lock_guard inner(listener->mutex);
      listener->closed = true;
      listener->ready.notify_one();
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<Listener>> listeners_;
};

// The session as a scenario script: the panel as it was installed, then every action with the
// cycles between them and the events they produced.
class Recorder {
 public:
  void line(std::string text) { lines_.push_back(std::move(text)); }
  void action(std::string text) {
    flush(lines_, pending_cycles_, pending_events_, acted_);
    pending_cycles_ = 0;
    pending_events_.clear();
    acted_ = true;
    lines_.push_back(std::move(text));
  }
  void cycle() { ++pending_cycles_; }
  void event(std::string text) { pending_events_.push_back(std::move(text)); }

  std::string script() const {
    std::vector<std::string> lines = lines_;
    flush(lines, pending_cycles_, pending_events_, acted_);
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }

 private:
  static void flush(std::vector<std::string>& lines, std::uint64_t cycles,
                    const std::vector<std::string>& events, bool acted) {
    if (cycles > 0) lines.push_back("update " + std::to_string(cycles));
    if (events.empty() && !acted) return;
    std::string expect = "expect events";
    if (events.empty()) expect += " none";
    for (const std::string& e : events) expect += " " + e;
    lines.push_back(expect);
  }

  std::vector<std::string> lines_;
  std::uint64_t pending_cycles_ = 0;
  std::vector<std::string> pending_events_;
  bool acted_ = false;
};

// What decides a window's picture, folded into one number: a window whose number did not change
// since the last frame needs no new one.
class Fingerprint {
 public:
  void bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
  }
  template <typename T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
  std::uint64_t result() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// A gauge of a window as the page names it: g00 for the window's gauge00.
std::string gauge_name(std::size_t index) {
  return (index < 10 ? "g0" : "g") + std::to_string(index);
}

struct WindowInfo {
  panel::Window config;
  std::vector<host::Placement*> gauges;  // the live ones, in placement order
  std::vector<std::size_t> lines;        // of each, its place among the window's gauge lines
};

struct Frame {
  std::uint64_t fingerprint = 0;
  std::string png;
};

}  // namespace

struct LiveServer::State {
  ServeOptions options;
  // Host-thread state.
  std::unique_ptr<ScenarioRunner> runner;
  panel::Panel panel;
  std::vector<WindowInfo> windows;
  std::map<const host::Placement*, host::render::GaugeLayout> layouts;
  host::render::ResourceBitmaps bitmaps;
  // The windows' background bitmaps by day and at night, for the screen served.
  Backgrounds backgrounds{0, false};
  Backgrounds night_backgrounds{0, true};
  std::map<std::uint32_t, std::uint64_t> shown;  // window ident: fingerprint of the last frame
  using FrameKey = std::tuple<std::uint32_t, bool, bool>;  // ident, night, hotspots
  std::mutex frames_mutex;
  std::map<FrameKey, Frame> frames;  // the last PNG of each, encoded by a server thread
  Recorder recorder;
  std::uint64_t cycle = 0;
  struct Press {
    host::Placement* placement = nullptr;
    int x = 0;
    int y = 0;
    bool repeats = false;
    int held = 0;  // cycles since the press
  };
  Press press;

  // Shared with the server's threads.
  std::mutex queue_mutex;
  std::condition_variable queue_ready;
  std::deque<std::function<void()>> queue;
  std::atomic<bool> stopping{false};
  EventStream stream;
  httplib::Server server;
  std::thread server_thread;
  int port = 0;
  std::vector<std::string> allowed_hosts;

  static std::ostream& null_output() {
    static std::ostream sink(nullptr);
    return sink;
  }

  host::Host& host() { return *runner->host(); }

  // --- host thread ---

  void load() {
    runner = std::make_unique<ScenarioRunner>(null_output(), options.resolver);
    runner->begin();
    panel::LoadOptions load;
    load.gauge_dirs = options.gauge_dirs;
    load.aircraft_dir = options.aircraft;
    load.resolve = options.resolver;
    load.host = &host();
    backgrounds = Backgrounds(options.screen_width, false);
    night_backgrounds = Backgrounds(options.screen_width, true);
    load.background_size = [this](const panel::Panel& p, const panel::Window& w) {
      return backgrounds.size_of(p, w);
    };
    panel = panel::load_panel(options.panel, load);
    if (panel.unreadable) throw PanelUnreadable(panel.messages.front().str());
    add_background_messages(panel);
    host().set_token_tracking(true);
    if (!options.vars.empty()) {
      std::string state, why;
      if (!panel::read_input(options.vars, state, why)) {
        throw PanelUnreadable(options.vars + ": error: " + why);
      }
      runner->run_on_host(options.vars, state);
      recorder.line("# The flight state, " + options.vars);
      std::istringstream lines(state);
      for (std::string l; std::getline(lines, l);) recorder.line(l);
    }
    panel::install_panel(*runner, panel);
    recorder.line("# The panel, " + options.panel);
    for (const auto* list : {&panel.windows, &panel.vcockpits}) {
      for (const panel::Window& w : *list) {
        WindowInfo info{w, {}, {}};
        recorder.line("window " + std::to_string(w.ident));
        for (std::size_t i = 0; i < w.gauges.size(); ++i) {
          const panel::Gauge& g = w.gauges[i];
          if (g.status != panel::GaugeStatus::live) continue;
          const std::string id = panel::instance_id(w, i);
          host::Placement* p = host().find(id);
          info.gauges.push_back(p);
          info.lines.push_back(i);
          layouts[p] = host::render::gauge_layout(*p, bitmaps);
          std::string place = "place " + id + " " + p->module().name() + "!" + g.name + " at " +
                              std::to_string(g.x) + " " + std::to_string(g.y) + " width " +
                              std::to_string(g.width);
          if (g.parameters) place += " param " + quoted(*g.parameters);
          recorder.line(place);
        }
        windows.push_back(std::move(info));
      }
    }
    for (const panel::Window& w : panel.windows) {
      if (w.visible) recorder.line("open " + std::to_string(w.ident));
    }
    for (const panel::Window& w : panel.vcockpits) recorder.line("open " + std::to_string(w.ident));
    host().set_simulation(options.simulation);
    if (options.simulation) recorder.line("sim on");
    drain_events(nullptr);
    // The tokens the gauges read are known once each has updated: the flight-state panel has
    // all its fields from the first request.
    run_cycle();
  }

  WindowInfo* window(std::int64_t ident) {
    for (WindowInfo& w : windows) {
      if (w.config.ident == ident) return &w;
    }
    return nullptr;
  }

  std::uint64_t fingerprint(const WindowInfo& w) {
    Fingerprint f;
    f.value(host().window_open(w.config.ident));
    for (const host::Placement* p : w.gauges) {
      for (std::size_t i = 0; i < p->elements().size(); ++i) {
        const host::ElementState& e = *p->elements()[i];
        f.bytes(&e.record, sizeof e.record);
        f.value(e.value);
        f.value(e.x);
        f.value(e.y);
        f.value(e.rotation);
        f.value(e.picture);
        f.value(e.pose.angle);
        f.value(e.pose.radius);  // with the angle and the record's position, the dial point
        f.value(host().drawn(*p, i));
        if (!e.text.empty()) f.bytes(e.text.data(), std::strlen(e.text.data()));
      }
    }
    return f.result();
  }

  void publish_frames() {
    for (const WindowInfo& w : windows) {
      const std::uint64_t now = fingerprint(w);
      if (shown[w.config.ident] == now) continue;
      shown[w.config.ident] = now;
      stream.publish("frame", {{"ident", w.config.ident}, {"cycle", cycle}});
    }
  }

  // Which module played a sound: the clicked gauge's, else the first that carries the wave.
  std::string wave_module(std::uint32_t id, const host::Placement* source) {
    if (source != nullptr) return source->module().name();
    for (const WindowInfo& w : windows) {
      for (const host::Placement* p : w.gauges) {
        if (p->module().resource("WAVE", id).data != nullptr) {
          return p->module().name();
        }
      }
    }
    return "";
  }

  void drain_events(const host::Placement* source) {
    for (const host::Event& e : host().events()) {
      recorder.event(host::to_string(e));
      switch (e.kind) {
        case host::Event::Kind::key:
          stream.publish("event", {{"id", e.id}, {"value", e.value}});
          break;
        case host::Event::Kind::window:
          stream.publish("window", {{"ident", e.id}, {"open", host().window_open(e.id)}});
          break;
        case host::Event::Kind::sound:
          stream.publish("sound", {{"module", wave_module(e.id, source)}, {"wave", e.id}});
          break;
      }
    }
    host().clear_events();
  }

  void run_cycle() {
    if (press.placement != nullptr && press.repeats) {
      ++press.held;
      if (press.held >= REPEAT_DELAY && (press.held - REPEAT_DELAY) % REPEAT_EVERY == 0) {
        click(*press.placement, press.x, press.y, host::Click::left);
      }
    }
    host().update();
    ++cycle;
    recorder.cycle();
    drain_events(nullptr);
    publish_frames();
  }

  bool click(host::Placement& p, int x, int y, host::Click kind) {
    const bool taken = host().click(p, x, y, kind);
    if (taken) {
      const char* button = kind == host::Click::right ? " right" : " left";
      recorder.action((kind == host::Click::drag ? "drag " : "click ") + p.id() + " " +
                      std::to_string(x) + " " + std::to_string(y) +
                      (kind == host::Click::drag ? "" : button));
    }
    drain_events(&p);
    return taken;
  }

  // The topmost gauge at a window point: the last placed is drawn over the others.
  host::Placement* gauge_at(const WindowInfo& w, int x, int y, std::string& id) {
    for (std::size_t i = w.gauges.size(); i-- > 0;) {
      host::Placement* p = w.gauges[i];
      const host::render::GaugeLayout& l = layouts[p];
      if (x >= p->x && y >= p->y && x < p->x + l.width && y < p->y + l.height) {
        id = gauge_name(w.lines[i]);
        return p;
      }
    }
    return nullptr;
  }

  // Gauge pixels of a window point on a gauge.
  std::pair<int, int> gauge_point(const host::Placement& p, int x, int y) {
    const host::render::GaugeLayout& l = layouts[&p];
    return {static_cast<int>(std::floor((x - p.x) / l.scale_x)),
            static_cast<int>(std::floor((y - p.y) / l.scale_y))};
  }

  // A window point of a request: the window must be a panel window and the point inside it.
  WindowInfo& window_point(std::int64_t ident, std::int64_t x, std::int64_t y) {
    WindowInfo* w = window(ident);
    if (w == nullptr) throw BadRequest("no window " + std::to_string(ident) + " on this panel");
    if (x < 0 || y < 0 || x >= w->config.width || y >= w->config.height) {
      throw BadRequest("point (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") outside window " + std::to_string(ident) + " (" +
                       std::to_string(w->config.width) + " x " + std::to_string(w->config.height) +
                       ")");
    }
    return *w;
  }

  Reply panel_json() {
    const std::vector<ScreenRect> rects =
        screen_rects(panel, options.screen_width, options.screen_height);
    std::vector<std::size_t> ranks(rects.size());
    const std::vector<std::size_t> order = screen_order(panel);
    for (std::size_t rank = 0; rank < order.size(); ++rank) ranks[order[rank]] = rank;
    json list = json::array();
    for (const WindowInfo& w : windows) {
      json gauges = json::array();
      std::size_t live = 0;
      for (std::size_t i = 0; i < w.config.gauges.size(); ++i) {
        const panel::Gauge& g = w.config.gauges[i];
        if (live < w.lines.size() && w.lines[live] == i) {
          const host::Placement* p = w.gauges[live++];
          const host::render::GaugeLayout& l = layouts[p];
          gauges.push_back({{"id", gauge_name(i)},
                            {"name", p->module().name() + "!" + p->header().name},
                            {"x", p->x},
                            {"y", p->y},
                            {"w", l.width},
                            {"h", l.height}});
          continue;
        }
        // A gauge the bench does not have, or a mistake in one of ours: a placeholder.
        json placeholder = {
            {"id", gauge_name(i)}, {"name", g.label()}, {"x", g.x},       {"y", g.y},
            {"w", g.width},        {"h", g.height},     {"missing", true}};
        if (g.status == panel::GaugeStatus::error) placeholder["error"] = true;
        gauges.push_back(placeholder);
      }
      json window = {{"ident", w.config.ident},
                     {"title", w.config.title},
                     {"width", w.config.width},
                     {"height", w.config.height},
                     {"open", host().window_open(w.config.ident)},
                     {"gauges", gauges}};
      // Its place in the screen layout; a texture has none.
      const std::size_t n = static_cast<std::size_t>(&w - windows.data());
      if (n < rects.size()) {
        window["screen"] = {{"x", rects[n].x},
                            {"y", rects[n].y},
                            {"width", rects[n].width},
                            {"height", rects[n].height},
                            {"order", ranks[n]}};
      } else {
        window["texture"] = w.config.texture;
      }
      list.push_back(window);
    }
    json messages = json::array();
    for (const panel::Message& m : panel.messages) {
      if (m.severity != panel::Severity::note) messages.push_back(m.str());
    }
    return ok({{"windows", list},
               {"screen", {{"width", options.screen_width}, {"height", options.screen_height}}},
               {"cycle", cycle},
               {"simulation", options.simulation},
               {"messages", messages}});
  }

  // The window's frame: the PNG last encoded when nothing changed since, else a new picture.
  // Only the drawing holds up the panel's cycles; the encoding is the server thread's.
  Reply window_frame(std::int64_t ident, bool night, bool hotspots, std::uint64_t& drawn_at) {
    WindowInfo* w = window(ident);
    if (w == nullptr) return bad("no window " + std::to_string(ident) + " on this panel");
    drawn_at = fingerprint(*w);
    {
      std::lock_guard lock(frames_mutex);
      const auto cached = frames.find({w->config.ident, night, hotspots});
      if (cached != frames.end() && cached->second.fingerprint == drawn_at) {
        return {200, cached->second.png, "image/png"};
      }
    }
    PictureOptions picture;
    picture.screen_width = options.screen_width;
    picture.screen_height = options.screen_height;
    picture.night = night;
    picture.hotspots = hotspots;
    const host::render::Options render =
        picture_options(panel, w->config, night ? night_backgrounds : backgrounds, picture);
    std::vector<std::string> warnings;
    Reply reply{200, "", "image/png"};
    reply.image = std::make_shared<const host::render::Image>(
        host::render::render_window(host(), w->config.ident, bitmaps, render, warnings));
    return reply;
  }

  Reply window_png(std::int64_t ident, bool night, bool hotspots) {
    auto drawn_at = std::make_shared<std::uint64_t>(0);
    Reply reply = on_host([=, this] { return window_frame(ident, night, hotspots, *drawn_at); });
    if (reply.image == nullptr) return reply;
    std::string error;
    if (!host::render::png_bytes(*reply.image, reply.body, error)) {
      return {500, json{{"error", error}}.dump()};
    }
    reply.image.reset();
    std::lock_guard lock(frames_mutex);
    frames[{static_cast<std::uint32_t>(ident), night, hotspots}] = {*drawn_at, reply.body};
    return reply;
  }

  Reply click_request(std::int64_t ident, std::int64_t x, std::int64_t y, bool right,
                      const std::string& action) {
    WindowInfo& w = window_point(ident, x, y);
    if (!host().window_open(w.config.ident)) {
      return bad("window " + std::to_string(ident) + " is not open");
    }
    json reply = {{"cycle", cycle}};
    host::Placement* p = nullptr;
    std::string id;
    if (action == "drag" && press.placement != nullptr) {
      // A drag goes on with the gauge the button went down on, wherever the pointer is.
      p = press.placement;
      for (std::size_t i = 0; i < w.gauges.size(); ++i) {
        if (w.gauges[i] == p) id = gauge_name(w.lines[i]);
      }
    } else {
      p = gauge_at(w, static_cast<int>(x), static_cast<int>(y), id);
    }
    if (action == "up") {
      press = {};
      reply["gauge"] = id.empty() ? json() : json(id);
      reply["taken"] = false;
      return ok(reply);
    }
    if (p == nullptr || (action == "drag" && p->window() != w.config.ident)) {
      if (action != "drag") press = {};
      reply["gauge"] = nullptr;
      reply["taken"] = false;
      return ok(reply);
    }
    const auto [gx, gy] = gauge_point(*p, static_cast<int>(x), static_cast<int>(y));
    bool taken = false;
    if (action == "drag") {
      taken = click(*p, gx, gy, host::Click::drag);
    } else {
      press = {};
      taken = click(*p, gx, gy, right ? host::Click::right : host::Click::left);
      if (action == "down" && !right) press = {p, gx, gy, host().pointer(*p, gx, gy).repeats, 0};
    }
    reply["gauge"] = id;
    reply["taken"] = taken;
    return ok(reply);
  }

  Reply tooltip_request(std::int64_t ident, std::int64_t x, std::int64_t y) {
    WindowInfo& w = window_point(ident, x, y);
    std::string id;
    host::Placement* p = host().window_open(w.config.ident)
                             ? gauge_at(w, static_cast<int>(x), static_cast<int>(y), id)
                             : nullptr;
    if (p == nullptr) return ok({{"text", ""}, {"cursor", "arrow"}, {"gauge", nullptr}});
    const auto [gx, gy] = gauge_point(*p, static_cast<int>(x), static_cast<int>(y));
    const std::string text = host().tooltip(*p, gx, gy);
    drain_events(p);
    return ok({{"text", text},
               {"cursor", cursor_name(host().pointer(*p, gx, gy).cursor)},
               {"gauge", id}});
  }

  Reply tokens_json() {
    json tokens = json::array();
    for (std::uint32_t t : host().tokens_read()) {
      tokens.push_back({{"token", t}, {"value", host().aircraft().token(t)}});
    }
    json failures = json::array();
    for (std::uint32_t k = 1; k < 256; ++k) {
      if (host().aircraft().failed(k)) failures.push_back(k);
    }
    return ok({{"tokens", tokens}, {"atc", host().aircraft().atc_id()}, {"failures", failures}});
  }

  Reply set_token(std::int64_t token, double value) {
    const auto t = static_cast<std::uint32_t>(token);
    if (!host().tokens_read().contains(t)) {
      return bad("token " + std::to_string(token) + " is read by no gauge of this panel");
    }
    host().aircraft().set_token(t, value);
    recorder.action("set " + std::to_string(t) + " " + decimal(value));
    return ok({{"token", t}, {"value", host().aircraft().token(t)}});
  }

  Reply set_window(std::int64_t ident, bool open) {
    WindowInfo* w = window(ident);
    if (w == nullptr) return bad("no window " + std::to_string(ident) + " on this panel");
    if (host().window_open(w->config.ident) != open) {
      if (open) {
        host().open_window(w->config.ident);
      } else {
        host().close_window(w->config.ident);
      }
      recorder.action((open ? "open " : "close ") + std::to_string(w->config.ident));
      drain_events(nullptr);
      stream.publish("window", {{"ident", w->config.ident}, {"open", open}});
      publish_frames();
    }
    if (!open && press.placement != nullptr && press.placement->window() == w->config.ident) {
      press = {};
    }
    return ok({{"ident", w->config.ident}, {"open", open}});
  }

  Reply wave(const std::string& module, std::uint32_t id) {
    for (const WindowInfo& w : windows) {
      for (const host::Placement* p : w.gauges) {
        if (p->module().name() != module) continue;
        const host::Module::Resource bytes = p->module().resource("WAVE", id);
        if (bytes.data == nullptr) return missing(module + " has no sound " + std::to_string(id));
        return {200, std::string(reinterpret_cast<const char*>(bytes.data), bytes.size),
                "audio/wav"};
      }
    }
    return missing("no module \"" + module + "\" on this panel");
  }

  void run_commands() {
    std::deque<std::function<void()>> commands;
    {
      std::lock_guard lock(queue_mutex);
      commands.swap(queue);
    }
    for (auto& command : commands) command();
  }

  // --- server threads ---

  // Runs `work` on the host thread and waits for its answer.
  Reply on_host(std::function<Reply()> work) {
    auto task = std::make_shared<std::packaged_task<Reply()>>([work = std::move(work)] {
      try {
        return work();
      } catch (const BadRequest& e) {
        return bad(e.what());
      }
    });
    std::future<Reply> answer = task->get_future();
    {
      std::lock_guard lock(queue_mutex);
      if (stopping) return {503, json{{"error", "the bench is stopping"}}.dump()};
      queue.push_back([task] { (*task)(); });
    }
    queue_ready.notify_one();
    if (answer.wait_for(HOST_WAIT) != std::future_status::ready) {
      return {503, json{{"error", "the host did not answer"}}.dump()};
    }
    try {
      return answer.get();
    } catch (const std::future_error&) {
      return {503, json{{"error", "the bench is stopping"}}.dump()};
    }
  }

  static void send(httplib::Response& response, const Reply& reply) {
    response.status = reply.status;
    response.set_content(reply.body, reply.type.c_str());
    response.set_header("Cache-Control", "no-store");
  }

  // Runs a handler that may refuse its request before it reaches the host.
  template <typename Handler>
  static httplib::Server::Handler checked(Handler handler) {
    return [handler](const httplib::Request& request, httplib::Response& response) {
      try {
        send(response, handler(request));
      } catch (const BadRequest& e) {
        send(response, bad(e.what()));
      }
    };
  }

  // DNS rebinding: a page of another site that resolves its own name to this address must not
  // reach the panel, so the Host names exactly what was served, and so does Origin when given.
  bool allowed(const httplib::Request& request) const {
    if (!served(request.get_header_value("Host"))) return false;
    if (!request.has_header("Origin")) return true;
    const std::string origin = request.get_header_value("Origin");
    return origin.rfind("http://", 0) == 0 && served(origin.substr(7));
  }

  // Served on every address (0.0.0.0, ::), the machine is named by any of its addresses: an
  // address literal with the served port is the served address. A name still is not, since a
  // rebinding page can only bring a name of its own.
  bool served(const std::string& authority) const {
    for (const std::string& a : allowed_hosts) {
      if (authority == a) return true;
    }
    if (options.listen != "0.0.0.0" && options.listen != "::") return false;
    const std::string suffix = ":" + std::to_string(port);
    if (authority.size() <= suffix.size() || !authority.ends_with(suffix)) return false;
    std::string name = authority.substr(0, authority.size() - suffix.size());
    in6_addr address{};
    if (::inet_pton(AF_INET, name.c_str(), &address) == 1) return true;
    return name.size() > 2 && name.front() == '[' && name.back() == ']' &&
           ::inet_pton(AF_INET6, name.substr(1, name.size() - 2).c_str(), &address) == 1;
  }

  void routes() {
    server.set_payload_max_length(MAX_BODY);
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    server.set_keep_alive_timeout(2);
    server.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
          if (allowed(request)) return httplib::Server::HandlerResponse::Unhandled;
          send(response, {403, json{{"error", "this bench serves only its own address"}}.dump()});
          return httplib::Server::HandlerResponse::Handled;
        });
    for (const Asset& asset : serve_assets()) {
      const std::string path =
          std::string(asset.name) == "index.html" ? "/" : "/" + std::string(asset.name);
      const std::string name = asset.name;
      const char* type = name.ends_with(".html")  ? "text/html; charset=utf-8"
                         : name.ends_with(".css") ? "text/css"
                                                  : "text/javascript";
      const std::string body(reinterpret_cast<const char*>(asset.data), asset.size);
      server.Get(path, [body, type](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, type);
      });
    }
    server.Get("/api/panel", checked([this](const httplib::Request&) {
                 return on_host([this] { return panel_json(); });
               }));
    server.Get(R"(/api/window/(\d{1,10})\.png)", checked([this](const httplib::Request& r) {
                 const std::int64_t ident = std::stoll(r.matches[1]);
                 const bool night = r.get_param_value("night") == "1";
                 const bool hotspots = r.get_param_value("hotspots") == "1";
                 return window_png(ident, night, hotspots);
               }));
    server.Get("/api/stream", [this](const httplib::Request&, httplib::Response& response) {
      auto listener = stream.subscribe();
      response.set_header("Cache-Control", "no-store");
      response.set_chunked_content_provider(
          "text/event-stream",
          [this, listener](std::size_t, httplib::DataSink& sink) {
            std::string out;
            {
              std::unique_lock lock(listener->mutex);
              listener->ready.wait_for(lock, std::chrono::seconds(5), [&] {
                return !listener->queue.empty() || listener->closed;
              });
              if (listener->closed) return false;
              // Nothing to say: a comment, so that a browser that went away is found out.
              if (listener->queue.empty()) out = ": idle\n\n";
              for (const std::string& message : listener->queue) out += message;
              listener->queue.clear();
            }
            return sink.write(out.data(), out.size());
          },
          [this, listener](bool) { stream.unsubscribe(listener); });
    });
    server.Post("/api/click", checked([this](const httplib::Request& r) {
                  const json body = parse_body(r.body);
                  const std::int64_t window = integer_field(body, "window", 0, UINT32_MAX);
                  const std::int64_t x = integer_field(body, "x", INT32_MIN, INT32_MAX);
                  const std::int64_t y = integer_field(body, "y", INT32_MIN, INT32_MAX);
                  const std::string button =
                      body.contains("button") ? string_field(body, "button") : "left";
                  if (button != "left" && button != "right") {
                    throw BadRequest("\"button\" is \"left\" or \"right\"");
                  }
                  const std::string action =
                      body.contains("action") ? string_field(body, "action") : "click";
                  if (action != "click" && action != "down" && action != "up" && action != "drag") {
                    throw BadRequest("\"action\" is \"click\", \"down\", \"up\" or \"drag\"");
                  }
                  return on_host(
                      [=, this] { return click_request(window, x, y, button == "right", action); });
                }));
    server.Get("/api/tooltip", checked([this](const httplib::Request& r) {
                 const auto window = query_integer(r, "window");
                 const auto x = query_integer(r, "x");
                 const auto y = query_integer(r, "y");
                 if (!window || !x || !y) throw BadRequest("expected integers window, x and y");
                 return on_host([=, this] { return tooltip_request(*window, *x, *y); });
               }));
    server.Get("/api/tokens", checked([this](const httplib::Request&) {
                 return on_host([this] { return tokens_json(); });
               }));
    server.Post("/api/tokens", checked([this](const httplib::Request& r) {
                  const json body = parse_body(r.body);
                  const std::int64_t token = integer_field(body, "token", 0, UINT32_MAX);
                  const double value = number_field(body, "value");
                  return on_host([=, this] { return set_token(token, value); });
                }));
    server.Post("/api/failure", checked([this](const httplib::Request& r) {
                  const json body = parse_body(r.body);
                  const auto kind = static_cast<std::uint32_t>(integer_field(body, "kind", 1, 255));
                  const bool on = bool_field(body, "on");
                  return on_host([=, this] {
                    host().aircraft().set_failure(kind, on);
                    recorder.action("fail " + std::to_string(kind) + (on ? " on" : " off"));
                    return ok({{"kind", kind}, {"on", on}});
                  });
                }));
    server.Post("/api/atc", checked([this](const httplib::Request& r) {
                  const json body = parse_body(r.body);
                  const std::string text = string_field(body, "text");
                  if (text.size() > MAX_ATC) {
                    throw BadRequest("\"text\" longer than " + std::to_string(MAX_ATC));
                  }
                  for (unsigned char c : text) {
                    if (c < 0x20 || c >= 0x7F) throw BadRequest("\"text\" is printable ASCII");
                  }
                  return on_host([=, this] {
                    host().aircraft().set_atc_id(text);
                    recorder.action("atc " + quoted(text));
                    return ok({{"text", text}});
                  });
                }));
    server.Post("/api/window", checked([this](const httplib::Request& r) {
                  const json body = parse_body(r.body);
                  const std::int64_t ident = integer_field(body, "ident", 0, UINT32_MAX);
                  const bool open = bool_field(body, "open");
                  return on_host([=, this] { return set_window(ident, open); });
                }));
    server.Get("/api/recording", [this](const httplib::Request&, httplib::Response& response) {
      Reply reply = on_host([this] { return Reply{200, recorder.script(), "text/plain"}; });
      send(response, reply);
      response.set_header("Content-Disposition", "attachment; filename=\"session.scenario\"");
    });
    server.Get(R"(/api/wave/([A-Za-z0-9_]{1,64})/(\d{1,9})\.wav)",
               checked([this](const httplib::Request& r) {
                 const std::string module = r.matches[1];
                 const auto id = static_cast<std::uint32_t>(std::stoul(r.matches[2]));
                 return on_host([=, this] { return wave(module, id); });
               }));
  }

  void bind() {
    port = options.port == 0
               ? server.bind_to_any_port(options.listen)
               : (server.bind_to_port(options.listen, options.port) ? options.port : -1);
    if (port <= 0) {
      throw std::runtime_error("cannot listen on " + options.listen + " port " +
                               std::to_string(options.port));
    }
    const std::string address =
        options.listen.find(':') != std::string::npos ? "[" + options.listen + "]" : options.listen;
    allowed_hosts.push_back(address + ":" + std::to_string(port));
    if (options.listen == "127.0.0.1" || options.listen == "::1") {
      allowed_hosts.push_back("localhost:" + std::to_string(port));
    }
  }
};

LiveServer::LiveServer(const ServeOptions& options) : state_(std::make_unique<State>()) {
  state_->options = options;
  state_->load();
  state_->routes();
  state_->bind();
  state_->server_thread = std::thread([s = state_.get()] { s->server.listen_after_bind(); });
}

LiveServer::~LiveServer() {
  stop();
  state_->stream.close_all();
  state_->server.stop();
  if (state_->server_thread.joinable()) state_->server_thread.join();
  // The host goes with the state: every window still open closes (service 12 to each of its
  // gauges) and the modules are unloaded.
}

int LiveServer::port() const { return state_->port; }

std::vector<std::string> LiveServer::messages() const {
  std::vector<std::string> out;
  for (const panel::Message& m : state_->panel.messages) {
    if (m.severity != panel::Severity::note) out.push_back(m.str());
  }
  return out;
}

std::string LiveServer::address() const { return "http://" + state_->allowed_hosts.front() + "/"; }

void LiveServer::stop() {
  {
    std::lock_guard lock(state_->queue_mutex);
    state_->stopping = true;
  }
  state_->queue_ready.notify_all();
}

void LiveServer::run(const std::atomic<bool>* interrupted) {
  State& s = *state_;
  Clock::time_point next = Clock::now() + CYCLE;
  while (!s.stopping && !(interrupted != nullptr && *interrupted)) {
    s.run_commands();
    const Clock::time_point now = Clock::now();
    if (now >= next) {
      s.run_cycle();
      next += CYCLE;
      // After a stall (a debugger, a suspended machine) the panel goes on from now rather than
      // running the missed cycles at once.
      if (now - next > std::chrono::milliseconds(500)) next = now + CYCLE;
    }
    std::unique_lock lock(s.queue_mutex);
    s.queue_ready.wait_until(lock, std::min(next, Clock::now() + std::chrono::milliseconds(100)),
                             [&] { return !s.queue.empty() || s.stopping.load(); });
  }
  stop();
  s.stream.close_all();
  s.server.stop();
  if (s.server_thread.joinable()) s.server_thread.join();
  // Commands that came in while stopping are dropped: their requests answer 503.
  std::lock_guard lock(s.queue_mutex);
  s.queue.clear();
}

namespace {
std::atomic<bool> interrupted{false};
extern "C" void on_interrupt(int) { interrupted = true; }
}  // namespace

int serve(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  std::unique_ptr<LiveServer> server;
  try {
    server = std::make_unique<LiveServer>(options);
  } catch (const PanelUnreadable& e) {
    err << e.what() << "\n";
    return 2;
  } catch (const ScriptError& e) {
    err << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    err << "gauge-bench serve: " << e.what() << "\n";
    return 2;
  }
  // The panel's warnings and errors, as render tells them; the page lists them too.
  for (const std::string& m : server->messages()) err << m << "\n";
  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
  out << "serving " << options.panel << " at " << server->address() << " (Ctrl-C ends)"
      << std::endl;
  server->run(&interrupted);
  server.reset();
  out << "stopped: the panel's windows closed, the modules unloaded" << std::endl;
  return 0;
}

}  // namespace bench
