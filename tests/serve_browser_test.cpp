// The live panel in a real browser: gauge-bench serve on the demo panel, headless chromium driven
// through chromedriver's WebDriver HTTP interface. It clicks the battery switch, hovers it, sets
// the airspeed, measures how soon a click reaches the frame, the cycle rate with the panel
// animating and the server's CPU time, takes a screenshot, and replays the recording.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_panel.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view list = path != nullptr ? path : "/usr/bin:/bin";
  while (!list.empty()) {
    const std::size_t end = list.find(':');
    const fs::path candidate = fs::path(std::string(list.substr(0, end))) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return {};
}

// The bench that serves: this build's, or the one GAUGE_SERVE_BENCH names (the Windows bench
// under Wine, through a script that runs it there).
std::string bench_program() {
  const char* other = std::getenv("GAUGE_SERVE_BENCH");
  return other != nullptr && *other != '\0' ? other : BENCH;
}
bool native_bench() { return bench_program() == BENCH; }

// A child process in a process group of its own (chromedriver's browsers go with it), its
// output to `log`, ended by its id.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::string& log, int* out_pipe = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    int pipe_ends[2] = {-1, -1};
    if (out_pipe != nullptr && ::pipe(pipe_ends) == 0) {
      posix_spawn_file_actions_adddup2(&files, pipe_ends[1], 1);
      posix_spawn_file_actions_addclose(&files, pipe_ends[0]);
    } else {
      posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&files, 2, (log + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawn(&pid_, argv[0], &files, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (out_pipe != nullptr && pipe_ends[1] >= 0) {
      ::close(pipe_ends[1]);
      *out_pipe = pipe_ends[0];
    }
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // SIGTERM (Ctrl-C's clean end for the bench), then SIGKILL after `grace`. The exit status, or
  // nothing when it had to be killed.
  std::optional<int> stop(std::chrono::milliseconds grace = 5000ms) {
    if (pid_ <= 0) return exit_;
    ::kill(-pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ::kill(-pid_, SIGKILL);  // what it left behind in its group
        pid_ = -1;
        exit_ = WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
        how_ = WIFEXITED(status) ? "exited " + std::to_string(WEXITSTATUS(status))
                                 : "ended by signal " + std::to_string(WTERMSIG(status));
        return exit_;
      }
      std::this_thread::sleep_for(20ms);
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    how_ = "still running after " + std::to_string(grace.count()) + " ms";
    return std::nullopt;
  }

  // How it ended, for a failure's message.
  const std::string& how() const { return how_; }

  // User and system CPU seconds so far.
  double cpu_seconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_;
  std::string how_;
};

int free_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(s);
  return ntohs(address.sin_port);
}

// Reads the bench's first line ("serving ... at http://127.0.0.1:PORT/ ..."), within `limit`.
std::string read_line(int fd, std::chrono::milliseconds limit) {
  std::string line;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  return line;
}

std::string base64_decode(const std::string& text) {
  std::string out;
  int bits = 0;
  unsigned value = 0;
  for (char c : text) {
    int d = -1;
    if (c >= 'A' && c <= 'Z') d = c - 'A';
    if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
    if (c >= '0' && c <= '9') d = c - '0' + 52;
    if (c == '+') d = 62;
    if (c == '/') d = 63;
    if (d < 0) continue;
    value = (value << 6) | static_cast<unsigned>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

// A WebDriver session over plain HTTP.
class Browser {
 public:
  explicit Browser(int port) : client_("127.0.0.1", port) {
    client_.set_connection_timeout(5, 0);
    client_.set_read_timeout(60, 0);
  }

  json call(const std::string& method, const std::string& path, const json& body = json::object()) {
    const std::string url = session_.empty() ? path : "/session/" + session_ + path;
    httplib::Result result = method == "GET" ? client_.Get(url)
                             : method == "DELETE"
                                 ? client_.Delete(url)
                                 : client_.Post(url, body.dump(), "application/json");
    if (!result) throw std::runtime_error("chromedriver did not answer " + method + " " + url);
    const json answer = json::parse(result->body, nullptr, false);
    if (result->status != 200) {
      throw std::runtime_error(method + " " + url + ": " + std::to_string(result->status) + " " +
                               result->body.substr(0, 400));
    }
    return answer.is_object() ? answer["value"] : json();
  }

  bool ready() {
    auto result = client_.Get("/status");
    return result && result->status == 200 &&
           json::parse(result->body, nullptr, false)["value"].value("ready", false);
  }

  void start(const std::string& chromium, const std::string& profile) {
    json args = {"--headless",
                 "--disable-gpu",
                 "--disable-quic",
                 "--no-first-run",
                 "--disable-sync",
                 "--disable-background-networking",
                 "--disable-component-update",
                 "--window-size=1600,1200",
                 "--autoplay-policy=no-user-gesture-required",
                 "--user-data-dir=" + profile};
    if (::geteuid() == 0) args.push_back("--no-sandbox");
    const json capabilities = {
        {"capabilities",
         {{"alwaysMatch", {{"goog:chromeOptions", {{"binary", chromium}, {"args", args}}}}}}}};
    session_ = call("POST", "/session", capabilities)["sessionId"].get<std::string>();
  }

  void end() {
    if (session_.empty()) return;
    try {
      call("DELETE", "");
    } catch (const std::exception&) {
    }
    session_.clear();
  }

  json script(const std::string& body, const json& args = json::array()) {
    return call("POST", "/execute/sync", {{"script", body}, {"args", args}});
  }

  // Polls `condition` (a script returning a value) until it is truthy, within `limit`.
  json wait_for(const std::string& condition, std::chrono::milliseconds limit,
                const std::string& what) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (int tries = 0; tries < 1000; ++tries) {
      json value = script(condition);
      if (!value.is_null() && value != false && value != 0 && value != "") return value;
      if (std::chrono::steady_clock::now() > until) break;
      std::this_thread::sleep_for(50ms);
    }
    throw std::runtime_error("timed out waiting for " + what);
  }

  // Real pointer input at viewport point (x, y): a move, and a press and release when `click`.
  void pointer(int x, int y, bool click) {
    json actions = json::array(
        {{{"type", "pointerMove"}, {"duration", 0}, {"x", x}, {"y", y}, {"origin", "viewport"}}});
    if (click) {
      actions.push_back({{"type", "pointerDown"}, {"button", 0}});
      actions.push_back({{"type", "pointerUp"}, {"button", 0}});
    }
    perform(actions);
  }

  // A real drag with the left button from viewport point `from` to `to` ([x, y] each), moving
  // for 200 ms.
  void drag(const json& from, const json& to) {
    perform(json::array({{{"type", "pointerMove"},
                          {"duration", 0},
                          {"x", from[0]},
                          {"y", from[1]},
                          {"origin", "viewport"}},
                         {{"type", "pointerDown"}, {"button", 0}},
                         {{"type", "pointerMove"},
                          {"duration", 200},
                          {"x", to[0]},
                          {"y", to[1]},
                          {"origin", "viewport"}},
                         {{"type", "pointerUp"}, {"button", 0}}}));
  }

  // The mouse's actions, performed in order.
  void perform(const json& actions) {
    call("POST", "/actions",
         {{"actions", json::array({{{"type", "pointer"},
                                    {"id", "mouse"},
                                    {"parameters", {{"pointerType", "mouse"}}},
                                    {"actions", actions}}})}});
  }

 private:
  httplib::Client client_;
  std::string session_;
};

// A hash of the pixels the page shows of window `ident` in a box of window pixels.
// A hash of the pixels the page shows of window `ident` in a box of window pixels.
const char* REGION = R"(
  const [ident, x, y, w, h] = arguments;
  const canvas = document.querySelector('#window-' + ident + ' canvas');
  const d = canvas.getContext('2d').getImageData(x, y, w, h).data;
  let hash = 2166136261;
  for (let i = 0; i < d.length; ++i) hash = Math.imul(hash ^ d[i], 16777619) >>> 0;
  return hash;)";

// How many pixels of window `ident` differ between the page's canvas and the bench's whole
// picture of it (async: the picture is fetched).
const char* DIFFERING = R"(
  const [ident, done] = [arguments[0], arguments[arguments.length - 1]];
  const canvas = document.querySelector('#window-' + ident + ' canvas');
  request('/api/window/' + ident + '.png').then((r) => r.blob()).then((b) => createImageBitmap(b))
    .then((picture) => {
      const c = document.createElement('canvas');
      c.width = canvas.width; c.height = canvas.height;
      const g = c.getContext('2d');
      g.drawImage(picture, 0, 0);
      const a = g.getImageData(0, 0, c.width, c.height).data;
      const b = canvas.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < a.length; i += 4) {
        if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++n;
      }
      done(n);
    }).catch((e) => done(-1));)";

// Where a window pixel of window `ident` is in the viewport.
json viewport_point(Browser& browser, int ident, int x, int y) {
  return browser.script(
      "const c = document.querySelector('#window-' + arguments[0] + ' canvas');"
      "const r0 = c.getBoundingClientRect();"
      "if (r0.top < 40 || r0.bottom > innerHeight) c.scrollIntoView({block: 'center'});"
      "const r = c.getBoundingClientRect(); const s = r.width / c.width;"
      "return [Math.round(r.left + arguments[1] * s), Math.round(r.top + arguments[2] * s)];",
      {ident, x, y});
}

// Every window the page shows has its pictures, and the stream is live.
const char* PAGE_READY =
    "return windows.size > 0 && [...windows.values()].every((w) => !w.info.open || "
    "w.loads.length > 0) && benchStats.state === 'live';";

// The bench, chromedriver and a headless chromium on a page of it.
class Session {
 public:
  Session(const std::string& name, std::vector<std::string> bench_args,
          const std::string& page = "")
      : work_(fs::path(OUT_DIR) / name) {
    fs::remove_all(work_);
    fs::create_directories(work_);
    chromium_ = on_path("chromium");
    const std::string driver = on_path("chromedriver");
    if (chromium_.empty() || driver.empty()) {
      error_ = "chromium or chromedriver is not on PATH (scripts/install-deps installs them)";
      return;
    }
    std::vector<std::string> args = {bench_program(), "serve"};
    args.insert(args.end(), bench_args.begin(), bench_args.end());
    args.insert(args.end(), {"--port", "0"});
    int out = -1;
    bench_ = std::make_unique<Child>(args, (work_ / "bench.log").string(), &out);
    const std::string line = read_line(out, 10s);
    const std::size_t at = line.find("http://127.0.0.1:");
    if (at == std::string::npos) {
      error_ = "the bench did not print its address: " + line;
      return;
    }
    address_ = line.substr(at, line.find('/', at + 7) + 1 - at);
    port_ = std::stoi(address_.substr(17));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(10, 0);
    const int driver_port = free_port();
    chromedriver_ = std::make_unique<Child>(
        std::vector<std::string>{driver, "--port=" + std::to_string(driver_port)},
        (work_ / "chromedriver.log").string());
    browser_ = std::make_unique<Browser>(driver_port);
    for (int i = 0; i < 100 && !browser_->ready(); ++i) std::this_thread::sleep_for(100ms);
    if (!browser_->ready()) {
      error_ = "chromedriver did not come up";
      return;
    }
    try {
      browser_->start(chromium_, (work_ / "profile").string());
      browser_->call("POST", "/window/rect", {{"width", 1500}, {"height", 1300}});
      browser_->call("POST", "/url", {{"url", address_ + page}});
      browser_->wait_for(PAGE_READY, 20s, "the page's windows");
    } catch (const std::exception& e) {
      error_ = e.what();
    }
  }
  ~Session() {
    if (browser_) browser_->end();
  }

  const std::string& error() const { return error_; }
  Browser& browser() { return *browser_; }
  Child& bench() { return *bench_; }
  httplib::Client& client() { return *client_; }
  const std::string& address() const { return address_; }
  const fs::path& work() const { return work_; }

  json status() {
    auto result = client_->Get("/api/status");
    return result && result->status == 200 ? json::parse(result->body) : json();
  }

  // What the page knows, for a failure's message.
  std::string page_state() {
    try {
      return browser_
          ->script(
              "return JSON.stringify({state: benchStats.state, frames: "
              "benchStats.frameCycles.slice(-3), errors: benchStats.errors.slice(-5), pending: "
              "benchStats.pending, log: benchStats.log.slice(-8), messages: benchStats.messages});")
          .dump();
    } catch (const std::exception&) {
      return "(the page did not answer)";
    }
  }

 private:
  fs::path work_;
  std::string chromium_;
  std::string error_;
  std::unique_ptr<Child> bench_;
  std::string address_;
  int port_ = 0;
  std::unique_ptr<httplib::Client> client_;
  std::unique_ptr<Child> chromedriver_;
  std::unique_ptr<Browser> browser_;
};

// A real click at window pixel (x, y); waits for the picture that shows it.
json click_and_wait(Browser& browser, int ident, int x, int y) {
  const json before = browser.script("return benchStats.latencies.length;");
  const json at = viewport_point(browser, ident, x, y);
  browser.pointer(at[0], at[1], true);
  browser.wait_for("return benchStats.latencies.length > " + before.dump() + ";", 10s,
                   "the picture after the click");
  return browser.script("return benchStats.latencies.at(-1);");
}

TEST(ServeBrowser, FliesTheDemoPanel) {
  Session session("serve-browser", {std::string(DEMO_DIR) + "/orvalen_instr.cfg", "--vars",
                                    std::string(DEMO_DIR) + "/orvalen_instr.flight"});
  ASSERT_EQ(session.error(), "");
  Browser& browser = session.browser();
  Child& bench = session.bench();
  httplib::Client& bench_client = session.client();
  const fs::path& work = session.work();
  try {
    // Idle: the page open, nothing set or clicked.
    const double idle_start = bench.cpu_seconds();
    const auto idle_wall = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    const double idle_cpu =
        (bench.cpu_seconds() - idle_start) /
        std::chrono::duration<double>(std::chrono::steady_clock::now() - idle_wall).count();

    // The battery switch (window 10003, gauge00 at 10, 10, 45 wide): a real click.
    const json hash_before = browser.script(REGION, {10003, 10, 10, 45, 45});
    const json latency = click_and_wait(browser, 10003, 32, 32);
    browser.wait_for("return benchStats.log.includes('event 66241 battery master toggle');", 5s,
                     "the battery event in the log");
    EXPECT_NE(browser.script(REGION, {10003, 10, 10, 45, 45}), hash_before)
        << "the switch's picture did not change";
    // How many cycles the click took to show is printed below for the README, not held to a
    // number: a loaded machine may skip a frame.
    const json log_text = browser.script("return document.getElementById('log').textContent;");
    EXPECT_NE(log_text.get<std::string>().find("event 66241"), std::string::npos);
    // The Windows bench cannot see what a module asks of DirectSound.
    if (native_bench()) {
      EXPECT_NE(log_text.get<std::string>().find("sound Orvalen_Instr 10"), std::string::npos);
    }
    // The page's canvas, painted rectangle by rectangle, is the bench's whole picture.
    int differ = -1;
    for (int i = 0; i < 50 && differ != 0; ++i) {
      differ = browser.call("POST", "/execute/async", {{"script", DIFFERING}, {"args", {10003}}})
                   .get<int>();
      if (differ != 0) std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(differ, 0) << "pixels of window 10003 differ from the bench's picture";

    // Hover: the tooltip under the pointer.
    const json beside = viewport_point(browser, 10003, 700, 290);
    browser.pointer(beside[0], beside[1], false);
    browser.wait_for("return document.getElementById('tooltip').hidden;", 5s,
                     "no tooltip beside the switches");
    const json at_switch = viewport_point(browser, 10003, 32, 32);
    browser.pointer(at_switch[0], at_switch[1], false);
    const json tooltip = browser.wait_for(
        "const t = document.getElementById('tooltip'); return !t.hidden && t.textContent;", 5s,
        "the tooltip");
    EXPECT_EQ(tooltip.get<std::string>().substr(0, tooltip.get<std::string>().find('\n')),
              "Battery switch (Off)");

    // A window a gauge toggles: GPS_Toggle (window 10000, gauge07 at 325, 10, 38 wide) closes
    // window 10004 on the page and in the header, and opens it again.
    const char* closed =
        "return document.getElementById('window-10004').classList.contains('closed');";
    ASSERT_EQ(browser.script(closed), false);
    const json toggle = viewport_point(browser, 10000, 344, 29);
    browser.pointer(toggle[0], toggle[1], true);
    browser.wait_for(closed, 5s, "window 10004 gone from the page");
    browser.pointer(toggle[0], toggle[1], true);
    browser.wait_for(std::string("return !(function() {") + closed + "})();", 5s,
                     "window 10004 back on the page");

    // The airspeed in the side panel: the needle moves (Airspeed is window 0's gauge00 at 20,
    // 110, 220 square).
    viewport_point(browser, 0, 130, 220);
    std::this_thread::sleep_for(500ms);
    const json needle_before = browser.script(REGION, {0, 20, 110, 220, 220});
    browser.script(
        "const i = document.getElementById('token-61'); i.value = '140';"
        "i.dispatchEvent(new Event('change'));");
    browser.wait_for("return benchStats.log.includes('set 61 140 indicated airspeed, knots');", 5s,
                     "the airspeed set");
    EXPECT_NE(
        browser.script("return document.getElementById('token-61').closest('tr').textContent;")
            .get<std::string>()
            .find("61 indicated airspeed, knots"),
        std::string::npos)
        << "the token's name beside its number";
    browser.wait_for(std::string("return (function() {") + REGION +
                         "}).apply(null, [0, 20, 110, 220, 220]) !== " + needle_before.dump() + ";",
                     10s, "the airspeed needle to move");

    // The whole panel animating: a token of every window changed each cycle for three seconds.
    const double busy_start = bench.cpu_seconds();
    const json first_cycle = browser.script("return benchStats.frameCycles.at(-1);");
    const auto busy_wall = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() - busy_wall < 3s && i < 200; ++i) {
      const double t = i / 18.0;
      for (const auto& [token, value] :
           std::vector<std::pair<int, double>>{{61, 100 + 40 * std::sin(t)},
                                               {390, 2000 + 500 * std::sin(t)},
                                               {39, 90 * std::sin(t)},
                                               {23, i % 2 ? 0x1872 : 0x1875},
                                               {364, static_cast<double>(i / 9 % 2)}}) {
        bench_client.Post("/api/tokens", json{{"token", token}, {"value", value}}.dump(),
                          "application/json");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(55));
    }
    const double busy_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - busy_wall).count();
    const double busy_cpu = (bench.cpu_seconds() - busy_start) / busy_seconds;
    const json last_cycle = browser.script("return benchStats.frameCycles.at(-1);");
    EXPECT_GT(last_cycle.get<double>(), first_cycle.get<double>())
        << "no pictures while the panel animated";
    const double rate = (last_cycle.get<double>() - first_cycle.get<double>()) / busy_seconds;

    // Out of view, the page costs the bench nothing: its browser's stream closes (the page says
    // it is paused) and comes back when it is in view again, whole windows first, then parts.
    const auto streams_become = [&](int n) {
      for (int round = 0; round < 40 && session.status().value("streams", -1) != n; ++round) {
        std::this_thread::sleep_for(250ms);
      }
      return session.status().value("streams", -1);
    };
    const char* seen_as = R"(
      const hidden = arguments[0];
      if (hidden) {
        Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
        Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});
      } else {
        delete document.hidden;
        delete document.visibilityState;
      }
      document.dispatchEvent(new Event('visibilitychange'));)";
    browser.script(seen_as, {true});
    EXPECT_EQ(streams_become(0), 0) << "a stream open for a page out of view";
    browser.wait_for("return benchStats.state === 'paused';", 5s, "the page to say it is paused");
    const json wholes = browser.script("return benchStats.wholes;");
    browser.script(seen_as, {false});
    EXPECT_EQ(streams_become(1), 1) << "no stream for the page back in view";
    browser.wait_for(
        "return benchStats.state === 'live' && benchStats.wholes > " + wholes.dump() + ";", 10s,
        "whole windows for the page back in view");
    const json resumed = browser.script("return benchStats.frameCycles.at(-1) || 0;");
    bench_client.Post("/api/tokens", json{{"token", 61}, {"value", 77}}.dump(), "application/json");
    browser.wait_for("return (benchStats.frameCycles.at(-1) || 0) > " + resumed.dump() + ";", 10s,
                     "pictures again after the whole windows");

    // Seven tabs: every one gets pictures, over the one stream of the browser.
    std::vector<std::string> tabs;
    tabs.push_back(browser.call("GET", "/window").get<std::string>());
    for (int i = 0; i < 6; ++i) {
      const json tab = browser.call("POST", "/window/new", {{"type", "tab"}});
      tabs.push_back(tab["handle"].get<std::string>());
      browser.call("POST", "/window", {{"handle", tabs.back()}});
      browser.call("POST", "/url", {{"url", session.address()}});
      browser.wait_for(PAGE_READY, 20s, "the page in tab " + std::to_string(i + 2));
    }
    for (int round = 0; round < 20 && session.status().value("streams", 0) != 1; ++round) {
      std::this_thread::sleep_for(250ms);
    }
    EXPECT_EQ(session.status().value("streams", 0), 1) << "streams open with seven tabs";
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      browser.call("POST", "/window", {{"handle", tabs[i]}});
      const json before = browser.script("return benchStats.frameCycles.at(-1) || 0;");
      bench_client.Post("/api/tokens",
                        json{{"token", 61}, {"value", 80 + 5.0 * static_cast<double>(i)}}.dump(),
                        "application/json");
      browser.wait_for("return (benchStats.frameCycles.at(-1) || 0) > " + before.dump() + ";", 10s,
                       "pictures in tab " + std::to_string(i + 1));
    }
    browser.call("POST", "/window", {{"handle", tabs.front()}});

    const json shot = browser.call("GET", "/screenshot");
    std::ofstream(work / "page.png", std::ios::binary) << base64_decode(shot.get<std::string>());
    std::cout << "click to frame: " << latency["cycles"] << " cycles, " << latency["ms"]
              << " ms\nidle, page open: " << 100 * idle_cpu << "% of a core\n"
              << "animating: " << rate << " cycles a second, " << 100 * busy_cpu
              << "% of a core\nscreenshot: " << (work / "page.png").string() << "\n";
  } catch (const std::exception& e) {
    FAIL() << e.what() << "\npage: " << session.page_state();
  }

  // The session replays.
  auto recording = bench_client.Get("/api/recording");
  ASSERT_TRUE(recording);
  const fs::path script = work / "session.scenario";
  std::ofstream(script) << recording->body;
  ASSERT_NE(recording->body.find("\nclick w2.gauge0 "), std::string::npos);
  ASSERT_NE(recording->body.find("\nset 61 140\n"), std::string::npos);
  EXPECT_NE(recording->body.find("\nexpect value w2.gauge0 "), std::string::npos);

  // The bench gone: the whole page says so.
  // Under Wine SIGTERM ends the Windows process without its clean-up: it is stopped, not ended.
  const std::optional<int> ended = bench.stop(15000ms);
  if (native_bench()) {
    EXPECT_EQ(ended, std::optional<int>(0))
        << "the bench did not end cleanly on SIGTERM: " << bench.how();
  }
  try {
    browser.wait_for("return !document.getElementById('gone').hidden;", 15s,
                     "the page to say the bench is gone");
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << "\npage: " << session.page_state();
  }
  const std::string command = bench_program() + " run " + script.string() + " > " +
                              (work / "replay.log").string() + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0)
      << "the recording did not replay; see " << (work / "replay.log").string();
}

// The page's screen layout on a panel as aircraft ship it: each window where the simulator puts
// it, the texture left out, and a real click landing in window pixels of a stretched window.
TEST(ServeBrowser, LaysTheWindowsOutOnTheScreen) {
  const fs::path panels = fs::path(OUT_DIR) / "serve-browser-layout-panel";
  fs::remove_all(panels);
  const fs::path cfg = test_panel::write_test_panel(panels, TEST_PANELS);
  Session session("serve-browser-layout", {cfg.string()}, "#screen");
  ASSERT_EQ(session.error(), "");
  Browser& browser = session.browser();
  const json panel = json::parse(session.client().Get("/api/panel")->body);
  try {
    browser.wait_for("return document.getElementById('screen').classList.contains('layout');", 20s,
                     "the screen layout");
    // Each open window's picture at its rectangle of the screen; the texture not shown.
    for (const json& w : panel["windows"]) {
      const json box = browser.script(
          "const s = document.getElementById('screen').getBoundingClientRect();"
          "const r = document.querySelector('#window-' + arguments[0] + ' canvas')"
          ".getBoundingClientRect();"
          "return [r.left - s.left, r.top - s.top, r.width, r.height];",
          json::array({w["ident"]}));
      if (!w.contains("screen") || !w["open"].get<bool>()) {
        EXPECT_EQ(box[2], 0) << "a texture or a closed window: not on the screen " << w["ident"];
        continue;
      }
      const json& place = w["screen"];
      EXPECT_EQ(box, json::array({place["x"], place["y"], place["width"], place["height"]}))
          << "window " << w["ident"];
    }
    // Pointer input on the radio stack, drawn at 256 of its 300 units: the tooltip asked for is
    // at the window point under the pointer.
    const json& radios = panel["windows"][1];
    const json point = browser.script(
        "const r = document.querySelector('#window-' + arguments[0] + ' canvas')"
        ".getBoundingClientRect(); return [Math.round(r.left + 128), Math.round(r.top + 64)];",
        json::array({radios["ident"]}));
    browser.script(
        "window.asked = []; const f = window.fetch; window.fetch = (u, o) => "
        "{ if (String(u).startsWith('/api/tooltip')) asked.push(String(u)); "
        "return f(u, o); };");
    browser.pointer(point[0].get<int>(), point[1].get<int>(), false);
    const json asked = browser.wait_for("return window.asked.at(-1);", 10s, "a tooltip request");
    // 128 of 256 pixels across is 150 of 300 units; 64 of 171 down is 74 of 200.
    const std::string expected = "window=" + radios["ident"].dump() + "&x=150&y=74";
    EXPECT_NE(asked.get<std::string>().find(expected), std::string::npos) << asked;

    // The panel file's messages, each by its line, shown on the page: a click on one shows the
    // gauge it is about (the placeholder of line 20, window 0's gauge01), or the window.
    auto press = [&](const std::string& selector) {
      const json at = browser.script(
          "const e = document.querySelector(arguments[0]); e.scrollIntoView({block: 'nearest'});"
          "const r = e.getBoundingClientRect();"
          "return [Math.round(r.left + Math.min(r.width / 2, 40)), Math.round(r.top + r.height / "
          "2)];",
          json::array({selector}));
      browser.pointer(at[0].get<int>(), at[1].get<int>(), true);
    };
    EXPECT_EQ(browser.script("return document.querySelectorAll('#messages-list li').length;"),
              panel["messages"].size());
    press("#messages summary");
    browser.wait_for("return document.getElementById('messages').open;", 5s, "the messages open");
    EXPECT_EQ(
        browser.script("return document.querySelector('#messages-list li button').textContent;")
            .get<std::string>()
            .substr(0, 8),
        "line 9 w");
    const int gauge_line =
        1 + static_cast<int>(std::distance(
                panel["message_places"].begin(),
                std::find_if(panel["message_places"].begin(), panel["message_places"].end(),
                             [](const json& p) { return p.contains("gauge"); })));
    press("#messages-list li:nth-child(" + std::to_string(gauge_line) + ") button");
    const json flagged = browser.wait_for("return benchStats.flagged;", 5s, "the gauge shown");
    EXPECT_EQ(flagged, json({{"ident", 0}, {"gauge", "g01"}}));
    EXPECT_EQ(browser.script("const b = windows.get(0).flagBox; return !!b && !b.hidden;"), true);

    const json shot = browser.call("GET", "/screenshot");
    std::ofstream(session.work() / "page.png", std::ios::binary)
        << base64_decode(shot.get<std::string>());
  } catch (const std::exception& e) {
    FAIL() << e.what() << "\npage: " << session.page_state();
  }
}

// The Zandrel page with its radios on (the demo's cockpit actions: six events a cycle) stays in
// step for a minute: pictures keep coming, a click shows, the log stays its size.
TEST(ServeBrowser, TheZandrelPageStaysResponsive) {
  Session session("serve-browser-zandrel", {std::string(DEMO_DIR) + "/zandrel_instr.cfg", "--vars",
                                            std::string(DEMO_DIR) + "/zandrel_instr.flight"});
  ASSERT_EQ(session.error(), "");
  Browser& browser = session.browser();
  try {
    const auto start = std::chrono::steady_clock::now();
    int clicks = 0;
    json last = browser.script("return benchStats.frameCycles.at(-1) || 0;");
    while (std::chrono::steady_clock::now() - start < 60s) {
      std::this_thread::sleep_for(5s);
      const json now = browser.wait_for("return (benchStats.frameCycles.at(-1) || 0) > " +
                                            last.dump() + " && benchStats.frameCycles.at(-1);",
                                        10s, "pictures to keep coming");
      last = now;
      // The navigation lights switch (window 10012, gauge01 at 50, 10, 50 wide).
      click_and_wait(browser, 10012, 75, 35);
      ++clicks;
    }
    // Every round above got its pictures and its click through; how many rounds fit in the
    // minute depends on the machine.
    EXPECT_GT(clicks, 0);
    const json rows = browser.script("return document.querySelectorAll('#log li').length;");
    EXPECT_LE(rows.get<int>(), 20) << "rows in the event log";
    // The radios are on, as in `demo`: their events are counted.
    const json counted =
        browser.script("return [...document.querySelectorAll('#counts td:first-child')].length;");
    EXPECT_GE(counted.get<int>(), 3);
  } catch (const std::exception& e) {
    FAIL() << e.what() << "\npage: " << session.page_state();
  }
  auto recording = session.client().Get("/api/recording");
  ASSERT_TRUE(recording);
  EXPECT_NE(recording->body.find("zandrel_instr.cockpit"), std::string::npos);
  EXPECT_NE(recording->body.find("*"), std::string::npos) << "repeated events not collapsed";
}

// With the simulated aircraft off, the page says so, and says why a click does not move.
TEST(ServeBrowser, SaysWhenTheAircraftIsOff) {
  Session session("serve-browser-off",
                  {std::string(DEMO_DIR) + "/orvalen_instr.cfg", "--sim", "off"});
  ASSERT_EQ(session.error(), "");
  Browser& browser = session.browser();
  try {
    EXPECT_EQ(browser.script("return document.getElementById('sim-off').hidden;"), false);
    const json at = viewport_point(browser, 10003, 32, 32);
    browser.pointer(at[0], at[1], true);
    browser.wait_for("return benchStats.log.some((l) => l.includes('the aircraft is off'));", 10s,
                     "the log to say the click acts on nothing");
  } catch (const std::exception& e) {
    FAIL() << e.what() << "\npage: " << session.page_state();
  }
}

}  // namespace

namespace {

std::string slurp_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The layout editor with real pointer input: edit mode from its button, a gauge dragged in
// window units (the page is zoomed to fit), undone and dragged again, saved from the button.
TEST(ServeBrowser, LaysOutThePanelWithThePointer) {
  const fs::path dir = fs::path(OUT_DIR) / "serve-browser-edit-panel";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(DEMO_DIR) / "orvalen_instr.cfg", dir / "panel.cfg");
  const std::string original = slurp_text(dir / "panel.cfg");
  Session session("serve-browser-edit", {(dir / "panel.cfg").string(), "--edit"});
  ASSERT_EQ(session.error(), "");
  Browser& browser = session.browser();
  try {
    browser.wait_for("return !document.getElementById('edit-toggle').hidden;", 10s,
                     "the edit button");
    const json button = browser.script(
        "const r = document.getElementById('edit-toggle').getBoundingClientRect();"
        "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];");
    browser.pointer(button[0], button[1], true);
    browser.wait_for("return benchEditor.on;", 5s, "edit mode");

    // Airspeed, gauge00 of window 0 at (20, 110): dragged by about (40, 30) window units.
    auto drag = [&](int dx, int dy) {
      const json from = viewport_point(browser, 0, 120, 200);
      const json to = viewport_point(browser, 0, 120 + dx, 200 + dy);
      browser.drag(from, to);
    };
    const char* moved =
        "return benchEditor.panel.windows[0].gauges[0].x !== 20 && !benchEditor.drag;";
    drag(40, 30);
    browser.wait_for(moved, 10s, "the gauge moved");
    const json at =
        browser.script("const g = benchEditor.panel.windows[0].gauges[0]; return [g.x, g.y];");
    // Where the pointer went, within the rounding of the zoom.
    EXPECT_NEAR(at[0].get<int>(), 60, 3);
    EXPECT_NEAR(at[1].get<int>(), 140, 3);
    EXPECT_EQ(browser.script("return benchEditor.selected.gauge;"), "g00");

    browser.script("edit({op: 'undo'});");
    browser.wait_for("return benchEditor.panel.windows[0].gauges[0].x === 20;", 10s, "the undo");
    drag(40, 30);
    browser.wait_for(moved, 10s, "the gauge moved again");
    const json save = browser.script(
        "const r = document.getElementById('edit-save').getBoundingClientRect();"
        "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];");
    browser.pointer(save[0], save[1], true);
    browser.wait_for(
        "return document.getElementById('edit-status').textContent.startsWith('saved');", 10s,
        "the save");
    const std::string saved = slurp_text(dir / "panel.cfg");
    EXPECT_EQ(slurp_text(dir / "panel.cfg.bak"), original);
    const std::string line = "gauge00=Orvalen_Instr!Airspeed, " + std::to_string(at[0].get<int>()) +
                             ", " + std::to_string(at[1].get<int>()) + ", 220";
    EXPECT_NE(saved.find(line), std::string::npos) << line;
    // Only that line changed.
    const std::string before = "gauge00=Orvalen_Instr!Airspeed, 20, 110, 220";
    std::string expected = original;
    expected.replace(expected.find(before), before.size(), line);
    EXPECT_EQ(saved, expected);

    // A clock from the palette, dragged onto the main panel at about (600, 500).
    browser.script(
        "const s = document.getElementById('edit-search'); s.value = 'waltham';"
        "s.dispatchEvent(new Event('input'));");
    browser.wait_for("return document.querySelectorAll('#edit-palette li').length === 1;", 10s,
                     "the palette's clock");
    const json item = browser.script(
        "const li = document.querySelector('#edit-palette li'); li.scrollIntoView();"
        "const r = li.getBoundingClientRect();"
        "return [Math.round(r.left + 20), Math.round(r.top + r.height / 2)];");
    const json onto = viewport_point(browser, 0, 600, 500);
    browser.drag(item, onto);
    browser.wait_for("return benchEditor.panel.windows[0].gauges.length === 12;", 10s,
                     "the clock added");
    const json clock = browser.script(
        "const g = benchEditor.panel.windows[0].gauges[11]; return [g.name, g.x, g.y, g.id];");
    EXPECT_EQ(clock[0], "Orvalen_Instr!Waltham_Clock");
    EXPECT_NEAR(clock[1].get<int>(), 600, 3);
    EXPECT_NEAR(clock[2].get<int>(), 500, 3);
    EXPECT_EQ(browser.script("return benchEditor.selected.gauge;"), clock[3]);

    // A rubber band over the second row selects three gauges; their bottoms aligned in one
    // step, copied and pasted into the toggles' window.
    auto band = [&](int x0, int y0, int x1, int y1) {
      const json from = viewport_point(browser, 0, x0, y0);
      const json to = viewport_point(browser, 0, x1, y1);
      browser.drag(from, to);
    };
    band(10, 360, 700, 380);
    browser.wait_for("return benchEditor.selected && benchEditor.also.length === 2;", 10s,
                     "three gauges selected");
    EXPECT_EQ(browser.script("return selection().map((g) => g.id);"),
              json::array({"g05", "g06", "g07"}));
    const std::size_t steps_before =
        browser.script("return benchEditor.panel.windows[0].gauges.length;").get<std::size_t>();
    browser.script("document.querySelector('#edit-align [data-align=bottom]').click();");
    browser.wait_for(
        "const b = selection().map((g) => g.y + g.h);"
        "return b.length === 3 && b.every((v) => v === b[0]);",
        10s, "the bottoms aligned");
    browser.script("copy(); select(10000); editShow(); paste();");
    browser.wait_for("return editWindow(10000).gauges.length === 15;", 10s, "the pasted gauges");
    EXPECT_EQ(browser.script("return editWindow(10000).gauges.slice(-3).map((g) => g.name);"),
              json::array({"Orvalen_Instr!Turn_Coordinator", "Orvalen_Instr!Gyro_Compass",
                           "Orvalen_Instr!Vertical_Speed"}));
    EXPECT_EQ(steps_before, 12u);

    // The toggles' window made wider in the form: its picture follows at the new size.
    browser.script(
        "select(10000); editShow(); const f = document.getElementById('edit-key-size_mm');"
        "f.value = '600,60'; f.dispatchEvent(new Event('change'));");
    browser.wait_for(
        "return document.querySelector('#window-10000 canvas').width === 600 && "
        "windows.get(10000).info.width === 600;",
        10s, "the window at its new size");
    browser.script("editSave();");
    browser.wait_for(
        "return document.getElementById('edit-status').textContent.startsWith('saved');", 10s,
        "the second save");
    const std::string again = slurp_text(dir / "panel.cfg");
    EXPECT_NE(again.find("[Window01]\nsize_mm=600,60\n"), std::string::npos);
    EXPECT_NE(again.find(line + "\n"), std::string::npos);
    EXPECT_NE(again.find("\ngauge10=Orvalen_Instr!Engine_On, 970, 610, 10\ngauge11="
                         "Orvalen_Instr!Waltham_Clock, " +
                         std::to_string(clock[1].get<int>()) + ", " +
                         std::to_string(clock[2].get<int>()) + "\n"),
              std::string::npos);
    EXPECT_NE(again.find("gauge12=Orvalen_Instr!Turn_Coordinator, 20, "), std::string::npos);
    EXPECT_EQ(slurp_text(dir / "panel.cfg.bak"), original);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << "\n" << session.page_state();
  }
}

}  // namespace
