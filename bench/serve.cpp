#include "bench/serve.h"

#include <httplib.h>
#if defined(_WIN32)
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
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
#include <random>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/names.h"
#include "bench/panel/edit_session.h"
#include "bench/panel/live_layout.h"
#include "bench/panel/panel.h"
#include "bench/panel/text.h"
#include "bench/panel_pictures.h"
#include "bench/serve_assets.h"
#include "bench/serve_edit.h"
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
// What a slow or vanished browser may have waiting for it: past this, its pictures are dropped
// and it is sent the whole windows again once it reads.
constexpr std::size_t MAX_QUEUED = 256;
constexpr std::size_t MAX_QUEUED_BYTES = 32u << 20;
constexpr std::size_t MAX_ATC = 64;
// One stream per browser (its tabs share it); a few browsers, and threads left for requests.
constexpr std::size_t MAX_STREAMS = 8;
constexpr int THREADS = 48;
// A picture asked for by a script keeps the windows drawn this long without a page watching.
constexpr auto ASKED_KEEPS_DRAWING = std::chrono::seconds(3);
// A night or hotspots picture is drawn at most this often: another is the last one drawn.
constexpr auto VARIANT_EVERY = std::chrono::milliseconds(250);
// Changed gauges of a window drawn as one rectangle when they are many.
constexpr std::size_t MAX_RECTANGLES = 12;
// Events that repeat are kept as runs; gauges whose events never repeat between two actions
// would grow the recording without end, so past this many runs it ends with a comment saying so.
constexpr std::size_t MAX_RECORDED_RUNS = 200'000;

struct Reply {
  Reply(int status_ = 200, std::string body_ = {}, std::string type_ = "application/json")
      : status(status_), body(std::move(body_)), type(std::move(type_)) {}
  int status;
  std::string body;
  std::string type;
  // A frame drawn on the host thread, for the server's thread to encode.
  std::shared_ptr<const host::render::Image> image;
};

// A panel file's texts are bytes as its author's editor wrote them: UTF-8, or, in most files of
// the simulator's time, Windows-1252, which is how the simulator shows them. A text that is not
// UTF-8 is read as Windows-1252 (its five unassigned bytes as U+FFFD).
std::string shown_text(const std::string& bytes) {
  if (panel::utf8(bytes)) return bytes;
  static constexpr char16_t HIGH[32] = {
      0x20ac, 0xfffd, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xfffd, 0x017d, 0xfffd, 0xfffd, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
      0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0xfffd, 0x017e, 0x0178};
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    const unsigned code = c < 0x80 ? c : c < 0xa0 ? HIGH[c - 0x80] : c;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xc0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      out += static_cast<char>(0xe0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    }
  }
  return out;
}

// Every text of `value`, keys included, as shown_text shows it.
json shown(const json& value) {
  if (value.is_string()) return shown_text(value.get_ref<const std::string&>());
  if (value.is_array()) {
    json out = json::array();
    for (const json& item : value) out.push_back(shown(item));
    return out;
  }
  if (value.is_object()) {
    json out = json::object();
    for (const auto& [key, item] : value.items()) out[shown_text(key)] = shown(item);
    return out;
  }
  return value;
}

// The body of a JSON answer or event: never an exception for a text the panel's author wrote.
std::string json_body(const json& value) { return shown(value).dump(); }

Reply ok(const json& value) { return {200, json_body(value), "application/json"}; }
Reply bad(const std::string& message) {
  return {400, json_body(json{{"error", message}}), "application/json"};
}
Reply missing(const std::string& message) {
  return {404, json_body(json{{"error", message}}), "application/json"};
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
  std::size_t bytes = 0;
  std::uint64_t from = 0;  // pictures cut before this one are in its whole windows already
  bool resync = false;     // its pictures were dropped: it needs the whole windows again
  bool closed = false;
};

class EventStream {
 public:
  // Null when MAX_STREAMS are open.
  std::shared_ptr<Listener> subscribe() {
    std::lock_guard lock(mutex_);
    if (listeners_.size() >= MAX_STREAMS) return nullptr;
    auto listener = std::make_shared<Listener>();
    listeners_.push_back(listener);
    count_ = listeners_.size();
    return listener;
  }

  void unsubscribe(const std::shared_ptr<Listener>& listener) {
    std::lock_guard lock(mutex_);
    std::erase(listeners_, listener);
    count_ = listeners_.size();
  }

  std::size_t count() const { return count_; }

  void publish(const std::string& kind, const json& data) {
    push("event: " + kind + "\ndata: " + json_body(data) + "\n\n", 0);
  }

  // Pictures of cut `cut`: a listener that came later has them in its whole windows.
  void publish_pictures(const std::string& message, std::uint64_t cut) { push(message, cut); }

  void close_all() {
    std::lock_guard lock(mutex_);
    for (const auto& listener : listeners_) {
      std::lock_guard inner(listener->mutex);
      listener->closed = true;
      listener->ready.notify_one();
    }
  }

 private:
  void push(const std::string& message, std::uint64_t cut) {
    std::lock_guard lock(mutex_);
    for (const auto& listener : listeners_) {
      std::lock_guard inner(listener->mutex);
      if (cut != 0 && (cut < listener->from || listener->resync)) continue;
      if (listener->queue.size() >= MAX_QUEUED ||
          listener->bytes + message.size() > MAX_QUEUED_BYTES) {
        // A browser this far behind gets the whole windows when it reads again.
        std::erase_if(listener->queue,
                      [](const std::string& m) { return m.starts_with("event: pictures"); });
        listener->bytes = 0;
        for (const std::string& m : listener->queue) listener->bytes += m.size();
        listener->resync = true;
        if (cut != 0 || listener->queue.size() >= MAX_QUEUED) continue;
      }
      listener->queue.push_back(message);
      listener->bytes += message.size();
      listener->ready.notify_one();
    }
  }

  std::mutex mutex_;
  std::vector<std::shared_ptr<Listener>> listeners_;
  std::atomic<std::size_t> count_{0};
};

// The session as a scenario script: the panel as it was installed, then every action with the
// cycles between them, the events they produced and the values of the gauge clicked. Events
// that come again cycle after cycle are kept as runs (A,B,C*N), so a day's session stays small.
class Recorder {
 public:
  void line(std::string text) {
    if (!full_) lines_.push_back(std::move(text));
  }
  void action(std::string text) {
    if (full_) return;
    close_group();
    flush(lines_, pending_cycles_, runs_, acted_);
    pending_cycles_ = 0;
    runs_.clear();
    acted_ = true;
    lines_.push_back(std::move(text));
  }
  // What a watcher sees after the cycle that followed an action: checked there.
  void checks(const std::vector<std::string>& lines) {
    if (full_ || lines.empty()) return;
    close_group();
    flush(lines_, pending_cycles_, runs_, acted_);
    pending_cycles_ = 0;
    runs_.clear();
    acted_ = false;
    for (const std::string& l : lines) lines_.push_back(l);
  }
  void cycle() {
    if (full_) return;
    close_group();
    ++pending_cycles_;
  }
  void event(std::string text) {
    if (!full_) group_.push_back(std::move(text));
  }

  std::string script() const {
    std::vector<std::string> lines = lines_;
    std::vector<Run> runs = runs_;
    if (!group_.empty()) add_group(runs, group_);
    if (!full_) flush(lines, pending_cycles_, runs, acted_);
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }

 private:
  // The events of `unit` (one cycle's, or a few cycles' that alternate) `count` times over.
  struct Run {
    std::vector<std::vector<std::string>> unit;
    std::uint64_t count = 1;
    std::size_t phase = 0;  // groups of the next repetition already seen
  };

  void close_group() {
    if (group_.empty()) return;
    add_group(runs_, group_);
    group_.clear();
    if (runs_.size() > MAX_RECORDED_RUNS) {
      flush(lines_, pending_cycles_, runs_, acted_);
      lines_.push_back("# The recording ends here: the gauges sent more than " +
                       std::to_string(MAX_RECORDED_RUNS) +
                       " runs of events that do not repeat between two actions.");
      runs_.clear();
      pending_cycles_ = 0;
      full_ = true;
    }
  }

  static bool single(const Run& r) { return r.count == 1 && r.unit.size() == 1 && r.phase == 0; }

  // A cycle's events: a further repetition of the last run, or a run of their own; patterns
  // of up to four cycles that come round again merge into one run.
  static void add_group(std::vector<Run>& runs, const std::vector<std::string>& group) {
    if (!runs.empty()) {
      Run& last = runs.back();
      if (last.unit[last.phase] == group) {
        if (++last.phase == last.unit.size()) {
          last.phase = 0;
          ++last.count;
        }
        return;
      }
      if (last.phase > 0) {
        // A repetition broken part-way: what came of it stands alone.
        std::vector<std::vector<std::string>> part(last.unit.begin(),
                                                   last.unit.begin() + last.phase);
        last.phase = 0;
        for (auto& g : part) runs.push_back({{std::move(g)}});
      }
    }
    runs.push_back({{group}});
    for (std::size_t period = 2; period <= 4; ++period) {
      if (runs.size() < 2 * period) break;
      const std::size_t first = runs.size() - 2 * period;
      bool repeats = true;
      for (std::size_t k = 0; k < period && repeats; ++k) {
        repeats = single(runs[first + k]) && single(runs[first + period + k]) &&
                  runs[first + k].unit[0] == runs[first + period + k].unit[0];
      }
      if (!repeats) continue;
      Run merged;
      for (std::size_t k = 0; k < period; ++k) merged.unit.push_back(runs[first + k].unit[0]);
      merged.count = 2;
      runs.resize(first);
      runs.push_back(std::move(merged));
      break;
    }
  }

  static void flush(std::vector<std::string>& lines, std::uint64_t cycles,
                    const std::vector<Run>& runs, bool acted) {
    if (cycles > 0) lines.push_back("update " + std::to_string(cycles));
    if (runs.empty() && !acted) return;
    std::vector<std::string> words;  // single events, and runs written A,B*N
    std::vector<bool> single;
    for (const Run& r : runs) {
      if (r.count > 1) {
        std::string word;
        for (const auto& g : r.unit) {
          for (const std::string& e : g) word += (word.empty() ? "" : ",") + e;
        }
        words.push_back(word + "*" + std::to_string(r.count));
        single.push_back(false);
      } else {
        for (const auto& g : r.unit) {
          for (const std::string& e : g) {
            words.push_back(e);
            single.push_back(true);
          }
        }
      }
      for (std::size_t k = 0; k < r.phase; ++k) {
        for (const std::string& e : r.unit[k]) {
          words.push_back(e);
          single.push_back(true);
        }
      }
    }
    std::string expect = "expect events";
    if (runs.empty()) expect += " none";
    // The same event several times over in a row is written E*N.
    for (std::size_t i = 0; i < words.size();) {
      std::size_t j = i + 1;
      while (single[i] && j < words.size() && single[j] && words[j] == words[i]) ++j;
      expect += " " + words[i] + (j - i > 1 ? "*" + std::to_string(j - i) : "");
      i = j;
    }
    lines.push_back(expect);
  }

  std::vector<std::string> lines_;
  std::uint64_t pending_cycles_ = 0;
  std::vector<Run> runs_;
  std::vector<std::string> group_;
  bool acted_ = false;
  bool full_ = false;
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

// A gauge of a window as the page, its clicks and the layout editor name it: g00 for the
// window's gauge line `gauge00=` (its number as written, whatever its place among the lines).
std::string gauge_name(const panel::Window& window, std::size_t index) {
  return panel::gauge_id(window.gauges[index]);
}

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

Rect unite(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x = std::min(a.x, b.x);
  const int y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}

Rect clip(const Rect& r, int width, int height) {
  const int x = std::max(r.x, 0);
  const int y = std::max(r.y, 0);
  return {x, y, std::min(r.x + r.w, width) - x, std::min(r.y + r.h, height) - y};
}

struct WindowInfo {
  panel::Window config;
  std::vector<host::Placement*> gauges;  // the live ones, in placement order
  std::vector<std::size_t> lines;        // of each, its place among the window's gauge lines
  std::vector<std::uint64_t> prints;     // each gauge's fingerprint as last drawn
  bool open_shown = false;               // as the pages were last told
};

// A window's picture as the pages have it. `now` is the host's latest; `sent`, what every page
// has been sent (as of cut `cut`); `dirty` covers where they differ.
struct Picture {
  std::uint32_t ident = 0;        // its window's
  host::render::Options options;  // how it is drawn
  int width = 0;
  int height = 0;
  double scale_x = 1;  // pixels per window unit
  double scale_y = 1;
  bool drawn = false;
  host::render::Image now;
  host::render::Image sent;
  Rect dirty;
  std::uint64_t version = 0;  // of `sent`
  // `sent` as PNG, for whole-window requests and new pages, encoded once per version.
  std::mutex png_mutex;
  std::uint64_t png_version = UINT64_MAX;
  std::string png;
};

struct Frame {
  std::uint64_t fingerprint = 0;
  Clock::time_point drawn_at;
  std::string png;
};

host::render::Image crop(const host::render::Image& image, const Rect& r) {
  host::render::Image out(r.w, r.h);
  for (int y = 0; y < r.h; ++y) {
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * r.w,
                image.pixels.data() + static_cast<std::size_t>(r.y + y) * image.width + r.x,
                static_cast<std::size_t>(r.w) * 4);
  }
  return out;
}

// Copies `part` (the pixels of `r`) into `image` where they differ; what changed.
Rect paste_changes(host::render::Image& image, const host::render::Image& part, const Rect& r) {
  int top = r.h;
  int bottom = -1;
  int left = r.w;
  int right = -1;
  for (int y = 0; y < r.h; ++y) {
    std::uint32_t* row =
        image.pixels.data() + static_cast<std::size_t>(r.y + y) * image.width + r.x;
    const std::uint32_t* from = part.pixels.data() + static_cast<std::size_t>(y) * r.w;
    if (std::memcmp(row, from, static_cast<std::size_t>(r.w) * 4) == 0) continue;
    top = std::min(top, y);
    bottom = y;
    int a = 0;
    while (row[a] == from[a]) ++a;
    int b = r.w - 1;
    while (row[b] == from[b]) --b;
    left = std::min(left, a);
    right = std::max(right, b);
    std::memcpy(row, from, static_cast<std::size_t>(r.w) * 4);
  }
  if (bottom < 0) return {};
  return {r.x + left, r.y + top, right - left + 1, bottom - top + 1};
}

std::string base64(const std::string& bytes) {
  static constexpr char DIGITS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                   static_cast<unsigned char>(bytes[i + 2]);
    out += DIGITS[n >> 18];
    out += DIGITS[(n >> 12) & 63];
    out += DIGITS[(n >> 6) & 63];
    out += DIGITS[n & 63];
  }
  if (i < bytes.size()) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += DIGITS[n >> 18];
    out += DIGITS[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? DIGITS[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The server's secret: 128 bits from the system's random source, in hex.
std::string new_token() {
  std::random_device random;
  std::string out;
  for (int i = 0; i < 4; ++i) {
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08x", static_cast<unsigned>(random()));
    out += buffer;
  }
  return out;
}

bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

bool loopback(const std::string& listen) {
  in_addr v4{};
  if (::inet_pton(AF_INET, listen.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return listen == "::1" || listen == "localhost";
}

// The addresses a page can name this server by: the one it listens on, or, listening on every
// address, every address of the machine's interfaces (IPv6 ones only for ::).
std::vector<std::string> machine_addresses(const std::string& listen) {
  std::vector<std::string> out;
  const bool any4 = listen == "0.0.0.0";
  const bool any6 = listen == "::";
  if (!any4 && !any6) {
    out.push_back(listen.find(':') != std::string::npos ? "[" + listen + "]" : listen);
    return out;
  }
#if !defined(_WIN32)
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
      if (a->ifa_addr == nullptr) continue;
      char text[INET6_ADDRSTRLEN] = {};
      if (a->ifa_addr->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text,
                    sizeof text);
        out.push_back(text);
      } else if (a->ifa_addr->sa_family == AF_INET6 && any6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
        // A link-local address needs its interface named, which a browser's URL cannot carry.
        if (IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr)) continue;
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        out.push_back("[" + std::string(text) + "]");
      }
    }
    ::freeifaddrs(list);
  }
#endif
  if (std::find(out.begin(), out.end(), "127.0.0.1") == out.end()) out.push_back("127.0.0.1");
  // Loopback first: the address printed first works on this machine whatever its network.
  std::stable_partition(out.begin(), out.end(),
                        [](const std::string& a) { return a == "127.0.0.1" || a == "[::1]"; });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Connections that take too long to say what they want are cut: a client sending its headers a
// byte at a time would otherwise hold a server thread for as long as it likes. The server's
// connections are found among the process's descriptors; a request marks its connection busy
// from its headers' end to its answer's, and only a stream may stay busy.
#if defined(_WIN32)
// The Windows bench has no list of its connections to cut: there the reads' own timeouts bound a
// slow client.
class Deadlines {
 public:
  Deadlines(int, std::chrono::milliseconds) {}
  void request_began(const std::string&, bool) {}
  void request_ended(const std::string&) {}
  void cut_all() {}
};
#else
class Deadlines {
 public:
  Deadlines(int port, std::chrono::milliseconds limit) : port_(port), limit_(limit) {
    thread_ = std::thread([this] { watch(); });
  }
  ~Deadlines() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void request_began(const std::string& peer, bool stream) {
    std::lock_guard lock(mutex_);
    Peer& p = peers_[peer];
    p.since = Clock::now();
    p.stream = stream;
  }
  void request_ended(const std::string& peer) {
    std::lock_guard lock(mutex_);
    auto found = peers_.find(peer);
    if (found == peers_.end()) return;
    found->second.since = Clock::now();
    found->second.stream = false;
  }
  std::uint64_t cut() const { return cut_; }

  // Stopping: every connection is cut now rather than when its client is done with it.
  void cut_all() {
    std::lock_guard lock(mutex_);
    cut_every_ = true;
    wake_.notify_one();
  }

 private:
  struct Peer {
    Clock::time_point since;
    bool stream = false;
    bool seen = false;
  };

  static std::string peer_of(int fd, int& local_port) {
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return {};
    sockaddr_storage remote{};
    size = sizeof remote;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &size) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    int remote_port = 0;
    if (local.ss_family == AF_INET) {
      local_port = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
      const auto* r = reinterpret_cast<sockaddr_in*>(&remote);
      ::inet_ntop(AF_INET, &r->sin_addr, text, sizeof text);
      remote_port = ntohs(r->sin_port);
    } else if (local.ss_family == AF_INET6) {
      local_port = ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
      const auto* r = reinterpret_cast<sockaddr_in6*>(&remote);
      ::inet_ntop(AF_INET6, &r->sin6_addr, text, sizeof text);
      remote_port = ntohs(r->sin6_port);
    } else {
      return {};
    }
    return std::string(text) + ":" + std::to_string(remote_port);
  }

  void watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      wake_.wait_for(lock, std::chrono::milliseconds(cut_every_ ? 20 : 250));
      if (stopping_) break;
      const Clock::time_point now = Clock::now();
      for (auto& [peer, p] : peers_) p.seen = false;
      DIR* fds = ::opendir("/proc/self/fd");
      if (fds == nullptr) continue;
      while (const dirent* entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2 || fd == ::dirfd(fds)) continue;
        int local_port = 0;
        const std::string peer = peer_of(fd, local_port);
        if (peer.empty() || local_port != port_) continue;
        auto [found, added] = peers_.try_emplace(peer, Peer{now, false, true});
        Peer& p = found->second;
        p.seen = true;
        if (!cut_every_ && (added || p.stream || now - p.since < limit_)) continue;
        // Shut down, not closed: the server's thread closes it as it finds the read failing.
        ::shutdown(fd, SHUT_RDWR);
        ++cut_;
        p.since = now;
      }
      ::closedir(fds);
      std::erase_if(peers_, [](const auto& entry) { return !entry.second.seen; });
    }
  }

  int port_;
  std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, Peer> peers_;
  std::atomic<std::uint64_t> cut_{0};
  bool cut_every_ = false;
  bool stopping_ = false;
  std::thread thread_;
};
#endif

}  // namespace

struct LiveServer::State {
  ServeOptions options;
  // Host-thread state.
  std::unique_ptr<ScenarioRunner> runner;
  panel::Panel panel;
  // With --edit: the edits since the start, and the host following them.
  std::unique_ptr<panel::EditSession> session;
  std::unique_ptr<panel::LiveLayout> live_layout;
  std::uint64_t edits_followed = 0;
  std::string palette;  // every gauge the editor may add, as JSON
  // With --edit: what check says of the panel as edited, its rules' too.
  std::vector<panel::Message> check_found;
  std::vector<WindowInfo> windows;
  std::map<const host::Placement*, host::render::GaugeLayout> layouts;
  host::render::ResourceBitmaps bitmaps;
  // What the gauges' pictures sample to where they stand, for the parts drawn again and again.
  host::render::SampleCache samples;
  // The windows' background bitmaps by day and at night, for the screen served.
  Backgrounds backgrounds{0, false};
  Backgrounds night_backgrounds{0, true};
  Recorder recorder;
  std::atomic<std::uint64_t> cycle{0};
  struct Press {
    host::Placement* placement = nullptr;
    int x = 0;
    int y = 0;
    bool repeats = false;
    int held = 0;  // cycles since the press
  };
  Press press;
  // The gauge last clicked and its elements before the click: what changed after the next
  // cycle goes into the recording.
  struct Watched {
    host::Placement* placement = nullptr;
    std::vector<host::ElementState> before;
  };
  Watched watched;

  // The windows' pictures, drawn on the host thread gauge by gauge, cut and encoded on the
  // encoder's thread, once for every page.
  std::mutex pictures_mutex;
  // As `windows`; the host thread changes the list (an edit adds or removes a window) only with
  // the mutex held, so that the encoder's thread may read it so.
  std::vector<std::shared_ptr<Picture>> pictures;
  std::uint64_t cut_number = 0;
  std::uint64_t drawn_cycle = 0;  // the host cycle `now` was drawn at
  std::uint64_t cut_cycle = 0;    // and what was sent last
  std::mutex cut_mutex;           // one cut at a time, published in order
  std::condition_variable pictures_dirty;
  std::thread encoder;
  std::atomic<std::int64_t> asked_at{0};  // when a script last asked for a picture, in ticks
  using FrameKey = std::tuple<std::uint32_t, bool, bool>;  // ident, night, hotspots
  std::mutex frames_mutex;
  std::map<FrameKey, Frame> frames;  // night and hotspot pictures

  // Shared with the server's threads.
  std::mutex queue_mutex;
  std::condition_variable queue_ready;
  std::deque<std::function<void()>> queue;
  std::atomic<bool> stopping{false};
  EventStream stream;
  httplib::Server server;
  std::thread server_thread;
  std::unique_ptr<Deadlines> deadlines;
  int port = 0;
  std::vector<std::string> served_hosts;  // "127.0.0.1:8018", ...
  std::vector<std::string> urls;
  std::string secret = new_token();
  bool beyond_loopback = false;
  std::string page;  // the page, with the token for its requests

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
    if (options.edit) {
      session = std::make_unique<panel::EditSession>(options.panel, load);
      live_layout = std::make_unique<panel::LiveLayout>(host(), panel);
      palette = editor::palette_json(load, host());
      check_found = editor::check_apart(panel);
    }
    recorder.line("# The panel, " + options.panel);
    for (const auto* list : {&panel.windows, &panel.vcockpits}) {
      for (const panel::Window& w : *list) {
        WindowInfo info{w, {}, {}, {}, false};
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
        info.prints.assign(info.gauges.size(), 0);
        windows.push_back(std::move(info));
        pictures.push_back(new_picture(w));
      }
    }
    for (const panel::Window& w : panel.windows) {
      if (w.visible) recorder.line("open " + std::to_string(w.ident));
    }
    for (const panel::Window& w : panel.vcockpits) recorder.line("open " + std::to_string(w.ident));
    drain_events(nullptr);
    // What the pilot does once the panel is up (radios switched on at their faceplates), as the
    // demo does it, so that the page shows what `demo` shows.
    std::string cockpit = options.cockpit;
    if (cockpit.empty()) {
      const std::size_t dot = options.panel.rfind('.');
      const std::string beside =
          (dot == std::string::npos ? options.panel : options.panel.substr(0, dot)) + ".cockpit";
      std::ifstream probe(beside);
      if (probe) cockpit = beside;
    }
    if (!cockpit.empty()) {
      std::string actions, why;
      if (!panel::read_input(cockpit, actions, why)) {
        throw PanelUnreadable(cockpit + ": error: " + why);
      }
      runner->run_on_host(cockpit, actions);
      recorder.action("# What the pilot does once the panel is up, " + cockpit);
      std::istringstream lines(actions);
      for (std::string l; std::getline(lines, l);) recorder.line(l);
      drain_events(nullptr);
    }
    host().set_simulation(options.simulation);
    if (options.simulation) recorder.line("sim on");
    for (WindowInfo& w : windows) w.open_shown = host().window_open(w.config.ident);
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

  // What decides a gauge's pixels.
  std::uint64_t gauge_print(const host::Placement& p) {
    Fingerprint f;
    for (std::size_t i = 0; i < p.elements().size(); ++i) {
      const host::ElementState& e = *p.elements()[i];
      f.bytes(&e.record, sizeof e.record);
      f.value(e.value);
      f.value(e.x);
      f.value(e.y);
      f.value(e.rotation);
      f.value(e.picture);
      f.value(e.pose.angle);
      f.value(e.pose.radius);  // with the angle and the record's position, the dial point
      f.value(host().drawn(p, i));
      if (!e.text.empty()) f.bytes(e.text.data(), ::strnlen(e.text.data(), e.text.size()));
    }
    return f.result();
  }

  std::uint64_t fingerprint(const WindowInfo& w) {
    Fingerprint f;
    f.value(host().window_open(w.config.ident));
    for (const host::Placement* p : w.gauges) f.value(gauge_print(*p));
    return f.result();
  }

  // How a window is drawn: at its pixel size, over its background, with its placeholders.
  // A window's picture, not drawn yet.
  std::shared_ptr<Picture> new_picture(const panel::Window& w) {
    auto picture = std::make_shared<Picture>();
    picture->ident = w.ident;
    picture->options = render_options(w, false, false);
    picture->options.samples = &samples;
    picture->width = picture->options.width;
    picture->height = picture->options.height;
    picture->scale_x = picture->options.scale_x > 0 ? picture->options.scale_x : 1;
    picture->scale_y = picture->options.scale_y > 0 ? picture->options.scale_y : 1;
    return picture;
  }

  host::render::Options render_options(const panel::Window& w, bool night, bool hotspots) {
    PictureOptions picture;
    picture.screen_width = options.screen_width;
    picture.screen_height = options.screen_height;
    picture.night = night;
    picture.hotspots = hotspots;
    host::render::Options render =
        picture_options(panel, w, night ? night_backgrounds : backgrounds, picture);
    if (render.width <= 0) render.width = std::max(1, w.width);
    if (render.height <= 0) render.height = std::max(1, w.height);
    return render;
  }

  bool watched_now() const {
    const std::int64_t asked = asked_at.load();
    return stream.count() > 0 ||
           (asked != 0 &&
            Clock::now().time_since_epoch().count() - asked <
                std::chrono::duration_cast<Clock::duration>(ASKED_KEEPS_DRAWING).count());
  }

  // The gauges whose pixels may have changed are drawn again, each alone (with whatever
  // overlaps it); what differs goes into the window's picture for the encoder. Nothing is
  // drawn while no page or script watches.
  void update_pictures(bool force = false) {
    if (!force && !watched_now()) return;
    bool changed = false;
    for (std::size_t k = 0; k < windows.size(); ++k) {
      WindowInfo& w = windows[k];
      Picture& picture = *pictures[k];
      if (!host().window_open(w.config.ident)) continue;
      std::vector<Rect> rects;
      for (std::size_t i = 0; i < w.gauges.size(); ++i) {
        const std::uint64_t print = gauge_print(*w.gauges[i]);
        if (picture.drawn && print == w.prints[i]) continue;
        w.prints[i] = print;
        // The gauge in the picture's pixels (a texture's may be more or fewer than its units).
        const host::Placement& p = *w.gauges[i];
        const host::render::GaugeLayout& l = layouts[&p];
        const int left = static_cast<int>(std::floor(p.x * picture.scale_x));
        const int top = static_cast<int>(std::floor(p.y * picture.scale_y));
        const int right = static_cast<int>(std::ceil((p.x + l.width) * picture.scale_x));
        const int bottom = static_cast<int>(std::ceil((p.y + l.height) * picture.scale_y));
        const Rect r = clip({left, top, right - left, bottom - top}, picture.width, picture.height);
        if (!r.empty()) rects.push_back(r);
      }
      if (!picture.drawn) rects = {{0, 0, picture.width, picture.height}};
      if (rects.empty()) continue;
      if (rects.size() > MAX_RECTANGLES) {
        Rect all;
        for (const Rect& r : rects) all = unite(all, r);
        rects = {all};
      }
      for (const Rect& r : rects) {
        host::render::Options render = picture.options;
        render.part_x = r.x;
        render.part_y = r.y;
        render.part_width = r.w;
        render.part_height = r.h;
        std::vector<std::string> warnings;
        const host::render::Image part =
            host::render::render_window(host(), w.config.ident, bitmaps, render, warnings);
        std::lock_guard lock(pictures_mutex);
        drawn_cycle = cycle;
        if (!picture.drawn) {
          picture.now = part;
          picture.sent = host::render::Image(picture.width, picture.height);
          picture.dirty = {0, 0, picture.width, picture.height};
          picture.drawn = true;
          changed = true;
          continue;
        }
        const Rect differs = paste_changes(picture.now, part, r);
        if (differs.empty()) continue;
        picture.dirty = unite(picture.dirty, differs);
        changed = true;
      }
    }
    if (changed) pictures_dirty.notify_one();
  }

  // The pages are told of every window that opened or closed since, whatever opened it: the
  // buttons, the gauges' own window events, a script.
  void publish_windows() {
    for (WindowInfo& w : windows) {
      const bool open = host().window_open(w.config.ident);
      if (open == w.open_shown) continue;
      w.open_shown = open;
      stream.publish("window", {{"ident", w.config.ident}, {"open", open}});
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
          // Whether it opened or closed the window is told by publish_windows.
          stream.publish("event", {{"id", e.id}, {"toggle", true}});
          break;
        case host::Event::Kind::sound:
          stream.publish("sound", {{"module", wave_module(e.id, source)}, {"wave", e.id}});
          break;
      }
    }
    host().clear_events();
    publish_windows();
  }

  // The recording's check of a click: the clicked gauge's elements that changed in the cycle
  // after it, as `expect value` lines.
  std::vector<std::string> watched_changes() {
    std::vector<std::string> lines;
    if (watched.placement == nullptr) return lines;
    const host::Placement& p = *watched.placement;
    for (std::size_t i = 0; i < p.elements().size() && i < watched.before.size(); ++i) {
      const host::ElementState& now = *p.elements()[i];
      const host::ElementState& was = watched.before[i];
      const std::string element = p.id() + " " + std::to_string(i + 1);  // the root is 1
      switch (now.kind()) {
        case gauge::ElementKind::needle:
        case gauge::ElementKind::icon:
        case gauge::ElementKind::string:
          if (now.value != was.value) {
            lines.push_back("expect value " + element + " " + decimal(now.value));
          }
          break;
        case gauge::ElementKind::sprite:
          if (now.rotation != was.rotation) {
            lines.push_back("expect value " + element + ".rot " + decimal(now.rotation));
          }
          [[fallthrough]];
        case gauge::ElementKind::slider:
        case gauge::ElementKind::moving_image:
          if (now.x != was.x) lines.push_back("expect value " + element + ".x " + decimal(now.x));
          if (now.y != was.y) lines.push_back("expect value " + element + ".y " + decimal(now.y));
          break;
        default: break;
      }
    }
    watched = {};
    return lines;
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
    recorder.checks(watched_changes());
    update_pictures();
  }

  bool click(host::Placement& p, int x, int y, host::Click kind) {
    std::vector<host::ElementState> before;
    for (const auto& e : p.elements()) before.push_back(*e);
    const bool taken = host().click(p, x, y, kind);
    if (taken) {
      const char* button = kind == host::Click::right ? " right" : " left";
      recorder.action((kind == host::Click::drag ? "drag " : "click ") + p.id() + " " +
                      std::to_string(x) + " " + std::to_string(y) +
                      (kind == host::Click::drag ? "" : button));
      if (watched.placement != &p) watched = {&p, std::move(before)};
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
        id = gauge_name(w.config, w.lines[i]);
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
          json gauge = {{"id", gauge_name(w.config, i)},
                        {"name", p->module().name() + "!" + p->header().name},
                        {"x", p->x},
                        {"y", p->y},
                        {"w", l.width},
                        {"h", l.height}};
          if (options.edit) editor::describe_gauge(g, gauge);
          gauges.push_back(gauge);
          continue;
        }
        // A gauge the bench does not have, or a mistake in one of ours: a placeholder.
        json placeholder = {{"id", gauge_name(w.config, i)},
                            {"name", g.label()},
                            {"x", g.x},
                            {"y", g.y},
                            {"w", g.width},
                            {"h", g.height},
                            {"missing", true}};
        if (g.status == panel::GaugeStatus::error) placeholder["error"] = true;
        if (options.edit) editor::describe_gauge(g, placeholder);
        gauges.push_back(placeholder);
      }
      json window = {{"ident", w.config.ident},
                     {"title", w.config.title},
                     {"width", w.config.width},
                     {"height", w.config.height},
                     {"open", host().window_open(w.config.ident)},
                     {"gauges", gauges}};
      if (options.edit) editor::describe_window(panel, w.config, window);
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
    json places = json::array();  // of each message, at the same place in the list
    for (const panel::Message& m : options.edit ? check_found : panel.messages) {
      if (m.severity == panel::Severity::note) continue;
      messages.push_back(m.str());
      places.push_back(message_place(m));
    }
    return ok({{"windows", list},
               {"screen", {{"width", options.screen_width}, {"height", options.screen_height}}},
               {"cycle", cycle.load()},
               {"simulation", options.simulation},
               {"edit", options.edit},
               {"messages", messages},
               {"message_places", places}});
  }

  // What a message of the panel file is about: its line, and the window or gauge of that line
  // when it is one's (a gauge's own line, a line of a window's section or its title).
  json message_place(const panel::Message& m) const {
    json place = {{"line", m.line},
                  {"severity", m.severity == panel::Severity::error ? "error" : "warning"}};
    if (m.line <= 0 || (m.file != panel.file && m.file != panel.source.file)) return place;
    for (const WindowInfo& w : windows) {
      const std::vector<panel::Gauge>& gauges = w.config.gauges;
      for (std::size_t i = 0; i < gauges.size(); ++i) {
        if (gauges[i].line != m.line) continue;
        place["window"] = w.config.ident;
        place["gauge"] = gauge_name(w.config, i);
        return place;
      }
    }
    const std::vector<panel::SourceLine>& lines = panel.source.lines;
    for (const WindowInfo& w : windows) {
      const int start = w.config.line;
      if (start <= 0) continue;
      // The section runs to the next section's name.
      int end = start + 1;
      while (end <= static_cast<int>(lines.size())) {
        const std::string& text = lines[static_cast<std::size_t>(end - 1)].text;
        const std::size_t first = text.find_first_not_of(" \t");
        if (first != std::string::npos && text[first] == '[') break;
        ++end;
      }
      if ((m.line >= start && m.line < end) || m.line == w.config.title_line) {
        place["window"] = w.config.ident;
        return place;
      }
    }
    return place;
  }

  // --- the layout editor (host thread) ---

  // After an edit, undo or redo: the host runs what the session's panel says, and the windows
  // are drawn again whole, at their size now, with the placeholders where they stand now. A
  // window keeps its place in the lists by its section (kind and number), which edits keep; a
  // window added is opened when it is visible, one removed closes. The pages are told.
  void follow_edit() {
    live_layout->follow(session->panel());
    panel = session->panel();
    add_background_messages(panel);
    press = {};
    watched = {};
    layouts.clear();
    std::vector<WindowInfo> now;
    std::vector<std::shared_ptr<Picture>> drawn_now;
    std::set<std::uint32_t> idents;
    for (const auto* list : {&panel.windows, &panel.vcockpits}) {
      for (const panel::Window& w : *list) {
        idents.insert(w.ident);
        std::size_t k = 0;
        while (k < windows.size() &&
               (windows[k].config.kind != w.kind || windows[k].config.number != w.number)) {
          ++k;
        }
        std::shared_ptr<Picture> picture;
        WindowInfo info{w, {}, {}, {}, false};
        if (k < windows.size()) {
          info.open_shown = windows[k].open_shown;
          picture = pictures[k];
        } else if (w.kind == panel::Window::Kind::vcockpit || w.visible) {
          host().open_window(w.ident);
        }
        for (const panel::LiveLayout::Live& live : live_layout->gauges(w)) {
          info.gauges.push_back(live.placement);
          info.lines.push_back(live.index);
          layouts[live.placement] = host::render::gauge_layout(*live.placement, bitmaps);
        }
        info.prints.assign(info.gauges.size(), 0);
        const std::shared_ptr<Picture> fresh = new_picture(w);
        if (picture == nullptr) {
          picture = fresh;
        } else {
          std::lock_guard lock(pictures_mutex);
          picture->ident = fresh->ident;
          picture->options = fresh->options;
          picture->drawn = false;
          if (picture->width != fresh->width || picture->height != fresh->height) {
            // Drawn again whole at the new size: `now` and `sent` are made anew.
            picture->width = fresh->width;
            picture->height = fresh->height;
            picture->dirty = {};
          }
          picture->scale_x = fresh->scale_x;
          picture->scale_y = fresh->scale_y;
        }
        now.push_back(std::move(info));
        drawn_now.push_back(std::move(picture));
      }
    }
    for (const WindowInfo& w : windows) {
      if (idents.count(w.config.ident) == 0) host().close_window(w.config.ident);
    }
    windows = std::move(now);
    {
      std::lock_guard lock(pictures_mutex);
      pictures = std::move(drawn_now);
    }
    update_pictures(true);
    publish_windows();
    check_found = editor::check_apart(panel);
    stream.publish("layout", {{"edit", ++edits_followed}, {"edited", session->edited()}});
  }

  Reply edit(const std::string& body) {
    editor::EditRequest request;
    std::string error;
    if (!editor::read_edit_request(body, request, error)) return bad(error);
    return on_host([this, request] {
      const editor::EditReply reply =
          editor::run_edit(*session, request, [this] { follow_edit(); });
      return Reply(reply.status, reply.body);
    });
  }

  Reply click_request(std::int64_t ident, std::int64_t x, std::int64_t y, bool right,
                      const std::string& action) {
    WindowInfo& w = window_point(ident, x, y);
    if (!host().window_open(w.config.ident)) {
      return bad("window " + std::to_string(ident) + " is not open");
    }
    json reply = {{"cycle", cycle.load()}};
    host::Placement* p = nullptr;
    std::string id;
    if (action == "drag" && press.placement != nullptr) {
      // A drag goes on with the gauge the button went down on, wherever the pointer is.
      p = press.placement;
      for (std::size_t i = 0; i < w.gauges.size(); ++i) {
        if (w.gauges[i] == p) id = gauge_name(w.config, w.lines[i]);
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
      update_pictures();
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

  // --- the encoder's thread (and a script's request, which brings the pictures up to date) ---

  // Moves what changed into what was sent, and sends it to every page as PNG rectangles of one
  // message. The host thread only waits for the copy.
  void cut() {
    std::lock_guard cutting(cut_mutex);
    struct Part {
      std::uint32_t ident;
      Rect r;
      host::render::Image pixels;
    };
    std::vector<Part> parts;
    std::uint64_t number = 0;
    {
      std::lock_guard lock(pictures_mutex);
      for (std::size_t k = 0; k < pictures.size(); ++k) {
        Picture& picture = *pictures[k];
        if (picture.dirty.empty()) continue;
        const Rect r = picture.dirty;
        picture.dirty = {};
        host::render::Image part = crop(picture.now, r);
        for (int y = 0; y < r.h; ++y) {
          std::memcpy(
              picture.sent.pixels.data() + static_cast<std::size_t>(r.y + y) * picture.width + r.x,
              part.pixels.data() + static_cast<std::size_t>(y) * r.w,
              static_cast<std::size_t>(r.w) * 4);
        }
        ++picture.version;
        parts.push_back({picture.ident, r, std::move(part)});
      }
      if (parts.empty()) return;
      number = ++cut_number;
      cut_cycle = drawn_cycle;
    }
    // Nobody to send it to: the pages that come have it in their whole windows.
    if (stream.count() == 0) return;
    json rects = json::array();
    for (const Part& part : parts) {
      std::string png;
      std::string error;
      if (!host::render::png_bytes(part.pixels, png, error)) continue;
      rects.push_back({{"ident", part.ident},
                       {"x", part.r.x},
                       {"y", part.r.y},
                       {"w", part.r.w},
                       {"h", part.r.h},
                       {"png", base64(png)}});
    }
    const json message = {{"cut", number}, {"cycle", cut_cycle}, {"rects", rects}};
    stream.publish_pictures("event: pictures\ndata: " + message.dump() + "\n\n", number);
  }

  void encode_loop() {
    std::unique_lock lock(pictures_mutex);
    while (!stopping) {
      pictures_dirty.wait_for(lock, std::chrono::milliseconds(200));
      if (stopping) break;
      lock.unlock();
      cut();
      lock.lock();
    }
  }

  // A window's picture as sent, as PNG: encoded once per version, whoever asks.
  std::string sent_png(Picture& picture) {
    std::lock_guard encoding(picture.png_mutex);
    host::render::Image copy;
    std::uint64_t version = 0;
    {
      std::lock_guard lock(pictures_mutex);
      if (picture.png_version == picture.version) return picture.png;
      copy = picture.sent;
      version = picture.version;
    }
    std::string png;
    std::string error;
    if (!host::render::png_bytes(copy, png, error)) return {};
    picture.png = png;
    picture.png_version = version;
    return png;
  }

  // A new page's (or a page that fell behind) whole windows: every window drawn so far as sent,
  // as of a cut; the listener gets the cuts after it.
  std::string whole_windows(Listener& listener) {
    std::uint64_t number = 0;
    std::uint64_t at_cycle = 0;
    struct Drawn {
      std::shared_ptr<Picture> picture;
      std::uint32_t ident;
      int width, height;
    };
    std::vector<Drawn> drawn;
    {
      std::lock_guard cutting(cut_mutex);
      std::lock_guard lock(pictures_mutex);
      number = cut_number;
      at_cycle = cut_cycle;
      for (const auto& p : pictures) {
        if (p->drawn) drawn.push_back({p, p->ident, p->width, p->height});
      }
      std::lock_guard inner(listener.mutex);
      listener.from = number + 1;
      listener.resync = false;
    }
    json list = json::array();
    for (const Drawn& d : drawn) {
      // Encoded from `sent` of this cut or a later one: a later cut only repeats what it has.
      const std::string png = sent_png(*d.picture);
      list.push_back({{"ident", d.ident},
                      {"x", 0},
                      {"y", 0},
                      {"w", d.width},
                      {"h", d.height},
                      {"png", base64(png)}});
    }
    const json message = {{"cut", number}, {"cycle", at_cycle}, {"rects", list}};
    return "event: whole\ndata: " + message.dump() + "\n\n";
  }

  // --- server threads ---

  Reply window_png(std::int64_t ident, bool night, bool hotspots) {
    asked_at = Clock::now().time_since_epoch().count();
    std::shared_ptr<Picture> picture;
    {
      std::lock_guard lock(pictures_mutex);
      for (const auto& p : pictures) {
        if (p->ident == ident) picture = p;
      }
    }
    if (picture == nullptr) return bad("no window " + std::to_string(ident) + " on this panel");
    if (!night && !hotspots) {
      // The host draws only what changed since it last drew; the encoding is this thread's.
      Reply drawn = on_host([this] {
        update_pictures(true);
        return Reply{};
      });
      if (drawn.status != 200) return drawn;
      cut();
      std::string png = sent_png(*picture);
      if (png.empty()) return {500, json{{"error", "the picture could not be encoded"}}.dump()};
      return {200, std::move(png), "image/png"};
    }
    auto drawn_at = std::make_shared<std::uint64_t>(0);
    Reply reply = on_host([=, this] { return window_frame(ident, night, hotspots, *drawn_at); });
    if (reply.image == nullptr) return reply;
    std::string error;
    if (!host::render::png_bytes(*reply.image, reply.body, error)) {
      return {500, json_body(json{{"error", error}})};
    }
    reply.image.reset();
    std::lock_guard lock(frames_mutex);
    frames[{static_cast<std::uint32_t>(ident), night, hotspots}] = {*drawn_at, Clock::now(),
                                                                    reply.body};
    return reply;
  }

  // A night or hotspots picture of the whole window, drawn on the host thread: the last one when
  // nothing changed since or when it is recent, so that scripts asking often cost the host
  // little.
  Reply window_frame(std::int64_t ident, bool night, bool hotspots, std::uint64_t& drawn_at) {
    WindowInfo* w = window(ident);
    if (w == nullptr) return bad("no window " + std::to_string(ident) + " on this panel");
    drawn_at = fingerprint(*w);
    {
      std::lock_guard lock(frames_mutex);
      const auto cached = frames.find({w->config.ident, night, hotspots});
      if (cached != frames.end() && (cached->second.fingerprint == drawn_at ||
                                     Clock::now() - cached->second.drawn_at < VARIANT_EVERY)) {
        return {200, cached->second.png, "image/png"};
      }
    }
    const host::render::Options render = render_options(w->config, night, hotspots);
    std::vector<std::string> warnings;
    Reply reply{200, "", "image/png"};
    reply.image = std::make_shared<const host::render::Image>(
        host::render::render_window(host(), w->config.ident, bitmaps, render, warnings));
    return reply;
  }

  static void send(httplib::Response& response, const Reply& reply) {
    response.status = reply.status;
    response.set_content(reply.body, reply.type.c_str());
    response.set_header("Cache-Control", "no-store");
  }

  static Reply refuse(int status, const std::string& message) {
    return {status, json_body(json{{"error", message}})};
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

  static std::size_t header_count(const httplib::Request& request, const char* name) {
    return request.get_header_value_count(name);
  }

  std::string cookie_token(const httplib::Request& request) const {
    const std::string cookies = request.get_header_value("Cookie");
    const std::string key = "bench_token=";
    for (std::size_t at = 0; at < cookies.size();) {
      while (at < cookies.size() && (cookies[at] == ' ' || cookies[at] == ';')) ++at;
      const std::size_t end = std::min(cookies.find(';', at), cookies.size());
      if (cookies.compare(at, key.size(), key) == 0) {
        return cookies.substr(at + key.size(), end - at - key.size());
      }
      at = end;
    }
    return {};
  }

  bool has_token(const httplib::Request& request) const {
    return same_secret(request.get_header_value("X-Bench-Token"), secret) ||
           same_secret(cookie_token(request), secret);
  }

  // What every request must pass before it is read further: one Host and at most one Origin,
  // both this server's own addresses (a page of another site that resolves its own name to this
  // address must not reach the panel, nor a page served from another address of this machine);
  // bodies sent with their length, within the limit, as JSON; and beyond loopback, the secret.
  std::optional<Reply> refused(const httplib::Request& request) const {
    if (header_count(request, "Host") != 1) return refuse(400, "one Host header is required");
    if (header_count(request, "Origin") > 1) return refuse(400, "more than one Origin header");
    if (header_count(request, "Content-Length") > 1 ||
        header_count(request, "Transfer-Encoding") > 1) {
      return refuse(400, "more than one Content-Length or Transfer-Encoding header");
    }
    if (!served(request.get_header_value("Host"))) {
      return refuse(403, "this bench serves only its own address");
    }
    if (request.has_header("Origin")) {
      const std::string origin = request.get_header_value("Origin");
      if (origin.rfind("http://", 0) != 0 || !served(origin.substr(7))) {
        return refuse(403, "this bench serves only pages of its own address");
      }
    }
    // What the browser says of where a request comes from: only this server's page, or the
    // user typing the address. (An empty Origin header reaches no handler: the HTTP library
    // drops headers without a value, so it reads as none, and what a request without an Origin
    // may do beyond loopback needs the token.)
    const std::string site = request.get_header_value("Sec-Fetch-Site");
    if (!site.empty() && site != "same-origin" && site != "none") {
      return refuse(403, "this bench serves only pages of its own address");
    }
    if (request.has_header("Transfer-Encoding")) {
      return refuse(411, "a body is sent with its Content-Length");
    }
    if (request.method != "GET" && request.method != "HEAD") {
      const std::string length = request.get_header_value("Content-Length");
      std::size_t n = 0;
      const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), n);
      if (!length.empty() && (error != std::errc() || end != length.data() + length.size())) {
        return refuse(400, "Content-Length is not a number");
      }
      if (n > MAX_BODY) {
        return refuse(413, "bodies are at most " + std::to_string(MAX_BODY) + " bytes");
      }
      std::string type = request.get_header_value("Content-Type");
      type = type.substr(0, type.find(';'));
      while (!type.empty() && type.back() == ' ') type.pop_back();
      if (type != "application/json") return refuse(415, "bodies are application/json");
    }
    if (beyond_loopback && !has_token(request) &&
        !(request.path == "/" && same_secret(request.get_param_value("token"), secret))) {
      return refuse(401,
                    "this bench answers only with its token: open the address it printed, with "
                    "?token=");
    }
    return std::nullopt;
  }

  // The words of the modules' tables for their tokens, key events and simulator variables.
  static std::string names_json() {
    auto table = [](std::span<const NamedNumber> names) {
      json out = json::object();
      for (const auto& [number, name] : names) out[std::to_string(number)] = name;
      return out;
    };
    return json{{"tokens", table(named_tokens())},
                {"events", table(named_events())},
                {"variables", table(named_variables())}}
        .dump();
  }

  bool served(const std::string& authority) const {
    return std::find(served_hosts.begin(), served_hosts.end(), authority) != served_hosts.end();
  }

  void routes() {
    server.set_payload_max_length(MAX_BODY);
    server.new_task_queue = [] { return new httplib::ThreadPool(THREADS); };
    server.set_keep_alive_timeout(2);
    // The page runs its own script and style sheet only, and in no other site's frame.
    server.set_default_headers(
        {{"Content-Security-Policy",
          "default-src 'none'; script-src 'self'; worker-src 'self'; style-src 'self'; "
          "img-src 'self' blob: data:; media-src 'self'; connect-src 'self'; "
          "frame-ancestors 'none'; base-uri 'none'; form-action 'none'"},
         {"X-Frame-Options", "DENY"},
         {"X-Content-Type-Options", "nosniff"},
         {"Referrer-Policy", "no-referrer"}});
    server.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
          if (const std::optional<Reply> refusal = refused(request)) {
            send(response, *refusal);
            response.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
          }
          deadlines->request_began(request.remote_addr + ":" + std::to_string(request.remote_port),
                                   request.path == "/api/stream");
          return httplib::Server::HandlerResponse::Unhandled;
        });
    server.set_logger([this](const httplib::Request& request, const httplib::Response&) {
      deadlines->request_ended(request.remote_addr + ":" + std::to_string(request.remote_port));
    });
    for (const Asset& asset : serve_assets()) {
      const std::string name = asset.name;
      const bool index = name == "index.html";
      const std::string path = index ? "/" : "/" + name;
      const char* type = name.ends_with(".html")  ? "text/html; charset=utf-8"
                         : name.ends_with(".css") ? "text/css"
                         : name.ends_with(".svg") ? "image/svg+xml"
                                                  : "text/javascript";
      std::string body(reinterpret_cast<const char*>(asset.data), asset.size);
      if (index) {
        // The page's own requests carry the token; no other page is given it.
        const std::string marker = "BENCH_TOKEN";
        const std::size_t at = body.find(marker);
        if (at != std::string::npos) body.replace(at, marker.size(), secret);
      }
      server.Get(path, [this, body, type, index](const httplib::Request& request,
                                                 httplib::Response& response) {
        if (index && request.has_param("token")) {
          // The token leaves the address bar for a cookie that only this server's pages send.
          response.status = 303;
          response.set_header("Location", "/");
          response.set_header("Set-Cookie",
                              "bench_token=" + secret + "; Path=/; HttpOnly; SameSite=Strict");
          return;
        }
        response.set_content(body, type);
        response.set_header("Cache-Control", "no-store");
      });
    }
    // What the numbers the page shows stand for, the same for the whole session: fetched once.
    server.Get("/api/names",
               [body = names_json()](const httplib::Request&, httplib::Response& response) {
                 response.set_content(body, "application/json");
               });
    // Answered without the host: whether the bench is there, and how many streams it sends.
    server.Get("/api/status", [this](const httplib::Request&, httplib::Response& response) {
      send(response, ok({{"cycle", cycle.load()},
                         {"streams", stream.count()},
                         {"simulation", options.simulation}}));
    });
    // The layout editor's requests write a file: only with --edit, and only from this server's
    // own page, which alone has the token for the header (a page of another site cannot send
    // one without asking first, and is refused then).
    auto editing = [this](auto handler) {
      return [this, handler](const httplib::Request& request, httplib::Response& response) {
        if (!options.edit) {
          send(response, refuse(403, "the panel is edited only with serve --edit"));
        } else if (!same_secret(request.get_header_value("X-Bench-Token"), secret)) {
          send(response, refuse(403, "an edit carries the page's X-Bench-Token"));
        } else {
          send(response, handler(request));
        }
      };
    };
    server.Post("/api/edit", editing([this](const httplib::Request& r) { return edit(r.body); }));
    server.Get("/api/panel.cfg", editing([this](const httplib::Request&) {
                 return on_host([this] { return Reply(200, session->text(), "text/plain"); });
               }));
    server.Get("/api/gauges", editing([this](const httplib::Request&) {
                 return on_host([this] { return Reply(200, palette); });
               }));
    server.Post("/api/save", editing([this](const httplib::Request&) {
                  return on_host([this] {
                    const panel::SaveResult saved = session->save();
                    return Reply(editor::save_status(saved), editor::save_answer(saved));
                  });
                }));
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
      if (listener == nullptr) {
        send(response, refuse(503, "this bench serves at most " + std::to_string(MAX_STREAMS) +
                                       " streams at once, one per browser"));
        return;
      }
      response.set_header("Cache-Control", "no-store");
      response.set_chunked_content_provider(
          "text/event-stream",
          [this, listener, first = true](std::size_t, httplib::DataSink& sink) mutable {
            std::string out;
            bool resync = false;
            {
              std::unique_lock lock(listener->mutex);
              if (!first) {
                listener->ready.wait_for(lock, std::chrono::seconds(2), [&] {
                  return !listener->queue.empty() || listener->closed || listener->resync;
                });
              }
              if (listener->closed) return false;
              resync = first || listener->resync;
              // Nothing to say: that the bench is alive, which also finds a browser gone.
              if (listener->queue.empty() && !resync) {
                out = "event: alive\ndata: {\"cycle\":" + std::to_string(cycle.load()) + "}\n\n";
              }
              for (const std::string& message : listener->queue) out += message;
              listener->queue.clear();
              listener->bytes = 0;
            }
            if (resync) {
              // Whole windows, then the cuts after them (the events queued before go first).
              out += whole_windows(*listener);
              first = false;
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
    beyond_loopback = !loopback(options.listen);
    const std::string suffix = ":" + std::to_string(port);
    for (const std::string& a : machine_addresses(options.listen)) {
      served_hosts.push_back(a + suffix);
      urls.push_back("http://" + a + suffix + "/" + (beyond_loopback ? "?token=" + secret : ""));
      if (a == "127.0.0.1" || a == "[::1]") served_hosts.push_back("localhost" + suffix);
    }
    deadlines =
        std::make_unique<Deadlines>(port, std::chrono::milliseconds(options.request_deadline_ms));
  }
};

LiveServer::LiveServer(const ServeOptions& options) : state_(std::make_unique<State>()) {
  state_->options = options;
  state_->load();
  state_->routes();
  state_->bind();
  state_->encoder = std::thread([s = state_.get()] { s->encode_loop(); });
  state_->server_thread = std::thread([s = state_.get()] { s->server.listen_after_bind(); });
}

LiveServer::~LiveServer() {
  stop();
  state_->stream.close_all();
  state_->server.stop();
  if (state_->deadlines) state_->deadlines->cut_all();
  if (state_->server_thread.joinable()) state_->server_thread.join();
  state_->pictures_dirty.notify_all();
  if (state_->encoder.joinable()) state_->encoder.join();
  state_->deadlines.reset();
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

std::string LiveServer::address() const { return state_->urls.front(); }

std::vector<std::string> LiveServer::addresses() const { return state_->urls; }

std::string LiveServer::token() const { return state_->secret; }

void LiveServer::stop() {
  {
    std::lock_guard lock(state_->queue_mutex);
    state_->stopping = true;
  }
  state_->queue_ready.notify_all();
  state_->pictures_dirty.notify_all();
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
  if (s.deadlines) s.deadlines->cut_all();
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
  const std::vector<std::string> urls = server->addresses();
  out << "serving " << options.panel << " at " << urls.front() << " (Ctrl-C ends)" << std::endl;
  for (std::size_t i = 1; i < urls.size(); ++i) out << "  also at " << urls[i] << std::endl;
  server->run(&interrupted);
  server.reset();
  out << "stopped: the panel's windows closed, the modules unloaded" << std::endl;
  return 0;
}

}  // namespace bench
