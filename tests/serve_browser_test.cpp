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

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        return exit_;
      }
      std::this_thread::sleep_for(20ms);
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return std::nullopt;
  }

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
const char* REGION = R"(
  const [ident, x, y, w, h] = arguments;
  const img = document.querySelector('#window-' + ident + ' img');
  const c = document.createElement('canvas');
  c.width = w; c.height = h;
  const g = c.getContext('2d');
  g.drawImage(img, x, y, w, h, 0, 0, w, h);
  const d = g.getImageData(0, 0, w, h).data;
  let hash = 2166136261;
  for (let i = 0; i < d.length; ++i) hash = Math.imul(hash ^ d[i], 16777619) >>> 0;
  return hash;)";

// Where a window pixel of window `ident` is in the viewport.
json viewport_point(Browser& browser, int ident, int x, int y) {
  return browser.script(
      "const img = document.querySelector('#window-' + arguments[0] + ' img');"
      "const r0 = img.getBoundingClientRect();"
      "if (r0.top < 0 || r0.bottom > innerHeight) img.scrollIntoView({block: 'center'});"
      "const r = img.getBoundingClientRect(); return [Math.round(r.left + arguments[1]), "
      "Math.round(r.top + arguments[2])];",
      {ident, x, y});
}

TEST(ServeBrowser, FliesTheDemoPanel) {
  const std::string chromium = on_path("chromium");
  const std::string driver = on_path("chromedriver");
  ASSERT_FALSE(chromium.empty()) << "chromium is not on PATH (scripts/install-deps installs it)";
  ASSERT_FALSE(driver.empty()) << "chromedriver is not on PATH (package chromium-driver)";
  const fs::path work = fs::path(OUT_DIR) / "serve-browser";
  fs::remove_all(work);
  fs::create_directories(work);

  int bench_out = -1;
  Child bench({bench_program(), "serve", std::string(DEMO_DIR) + "/orvalen_instr.cfg", "--vars",
               std::string(DEMO_DIR) + "/orvalen_instr.flight", "--port", "0"},
              (work / "bench.log").string(), &bench_out);
  ASSERT_GT(bench.pid(), 0);
  const std::string line = read_line(bench_out, 10s);
  const std::size_t at = line.find("http://127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << "the bench did not print its address: " << line;
  const std::string address = line.substr(at, line.find('/', at + 7) + 1 - at);
  const int port = std::stoi(address.substr(17));
  httplib::Client bench_client("127.0.0.1", port);
  bench_client.set_read_timeout(10, 0);

  const int driver_port = free_port();
  Child chromedriver({driver, "--port=" + std::to_string(driver_port)},
                     (work / "chromedriver.log").string());
  ASSERT_GT(chromedriver.pid(), 0);
  Browser browser(driver_port);
  for (int i = 0; i < 100 && !browser.ready(); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(browser.ready()) << "chromedriver did not come up on port " << driver_port;

  try {
    browser.start(chromium, (work / "profile").string());
  } catch (const std::exception& e) {
    FAIL() << "chromium did not start: " << e.what();
  }
  try {
    browser.call("POST", "/window/rect", {{"width", 1500}, {"height", 1300}});
    browser.call("POST", "/url", {{"url", address}});
    browser.wait_for(
        "const imgs = [...document.querySelectorAll('.window img')];"
        "return imgs.length > 0 && imgs.length === windows.size && imgs.every((i) => i.complete && "
        "i.naturalWidth > 0) && "
        "document.getElementById('status').textContent === 'live';",
        20s, "the page's windows");

    // Idle: the page open, nothing set or clicked.
    const double idle_start = bench.cpu_seconds();
    const auto idle_wall = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    const double idle_cpu =
        (bench.cpu_seconds() - idle_start) /
        std::chrono::duration<double>(std::chrono::steady_clock::now() - idle_wall).count();

    // The battery switch (window 10003, gauge00 at 10, 10, 45 wide): a real click.
    const json hash_before = browser.script(REGION, {10003, 10, 10, 45, 45});
    const json at_switch = viewport_point(browser, 10003, 32, 32);
    browser.pointer(at_switch[0], at_switch[1], true);
    const json latency =
        browser.wait_for("return benchStats.latencies.length ? benchStats.latencies[0] : null;",
                         10s, "the frame after the click");
    browser.wait_for("return benchStats.log.includes('event 66241');", 5s,
                     "the battery event in the log");
    EXPECT_NE(browser.script(REGION, {10003, 10, 10, 45, 45}), hash_before)
        << "the switch's picture did not change";
    EXPECT_LE(latency["cycles"].get<int>(), 2);
    const json log_text = browser.script("return document.getElementById('log').textContent;");
    EXPECT_NE(log_text.get<std::string>().find("event 66241"), std::string::npos);
    // The Windows bench cannot see what a module asks of DirectSound.
    if (native_bench()) {
      EXPECT_NE(log_text.get<std::string>().find("sound Orvalen_Instr 10"), std::string::npos);
    }

    // Hover: the tooltip under the pointer.
    const json beside = viewport_point(browser, 10003, 700, 290);
    browser.pointer(beside[0], beside[1], false);
    browser.wait_for("return document.getElementById('tooltip').hidden;", 5s,
                     "no tooltip beside the switches");
    browser.pointer(at_switch[0], at_switch[1], false);
    const json tooltip = browser.wait_for(
        "const t = document.getElementById('tooltip'); return !t.hidden && t.textContent;", 5s,
        "the tooltip");
    EXPECT_EQ(tooltip, "Battery switch (Off)");

    // The airspeed in the side panel: the needle moves (Airspeed is window 0's gauge00 at 20,
    // 110, 220 square).
    // In view, as a panel author would watch it: the browser may hold back drawing a picture
    // scrolled out of sight.
    viewport_point(browser, 0, 130, 220);
    std::this_thread::sleep_for(500ms);
    const json needle_before = browser.script(REGION, {0, 20, 110, 220, 220});
    browser.script(
        "const i = document.getElementById('token-61'); i.value = '140';"
        "i.dispatchEvent(new Event('change'));");
    browser.wait_for("return benchStats.log.includes('set 61 140');", 5s, "the airspeed set");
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
    const double rate = (last_cycle.get<double>() - first_cycle.get<double>()) / busy_seconds;
    EXPECT_GE(rate, 16.5) << "cycles a second with the panel animating";

    const json shot = browser.call("GET", "/screenshot");
    std::ofstream(work / "page.png", std::ios::binary) << base64_decode(shot.get<std::string>());
    // The README's picture: the page at a little over half its size, the tooltip still up.
    browser.script("document.body.style.zoom = '0.55';");
    browser.call("POST", "/window/rect", {{"width", 1000}, {"height", 820}});
    browser.script("window.scrollTo(0, 0);");
    std::this_thread::sleep_for(300ms);
    const json small = browser.call("GET", "/screenshot");
    std::ofstream(work / "page-small.png", std::ios::binary)
        << base64_decode(small.get<std::string>());

    std::cout << "click to frame: " << latency["cycles"] << " cycles, " << latency["ms"]
              << " ms\nidle, page open: " << 100 * idle_cpu << "% of a core\n"
              << "animating: " << rate << " cycles a second, " << 100 * busy_cpu
              << "% of a core\nscreenshot: " << (work / "page.png").string() << "\n";
  } catch (const std::exception& e) {
    std::string state;
    try {
      state = browser
                  .script(
                      "return JSON.stringify({frames: benchStats.frameCycles.slice(-3), "
                      "errors: benchStats.errors, pending: benchStats.pending, log: "
                      "benchStats.log.slice(-8), windows: [...windows.values()].map((w) => "
                      "[w.info.ident, w.loading, w.wanted, w.shown])});")
                  .dump();
    } catch (const std::exception&) {
    }
    browser.end();
    FAIL() << e.what() << "\npage: " << state;
  }
  browser.end();
  chromedriver.stop();

  // The session replays.
  auto recording = bench_client.Get("/api/recording");
  ASSERT_TRUE(recording);
  const fs::path script = work / "session.scenario";
  std::ofstream(script) << recording->body;
  ASSERT_NE(recording->body.find("\nclick w2.gauge0 "), std::string::npos);
  ASSERT_NE(recording->body.find("\nset 61 140\n"), std::string::npos);

  // Idle with nobody watching.
  const double alone_start = bench.cpu_seconds();
  std::this_thread::sleep_for(2s);
  std::cout << "idle, no page: " << 100 * (bench.cpu_seconds() - alone_start) / 2
            << "% of a core\n";
  // Under Wine SIGTERM ends the Windows process without its clean-up: it is stopped, not ended.
  const std::optional<int> ended = bench.stop();
  if (native_bench()) {
    EXPECT_EQ(ended, std::optional<int>(0)) << "the bench did not end cleanly on SIGTERM";
  }
  const std::string command = bench_program() + " run " + script.string() + " > " +
                              (work / "replay.log").string() + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0)
      << "the recording did not replay; see " << (work / "replay.log").string();
}

// The page's screen layout on a panel as aircraft ship it: each window where the simulator puts
// it, the texture left out, and a real click landing in window pixels of a stretched window.
TEST(ServeBrowser, LaysTheWindowsOutOnTheScreen) {
  const std::string chromium = on_path("chromium");
  const std::string driver = on_path("chromedriver");
  ASSERT_FALSE(chromium.empty() || driver.empty()) << "chromium and chromedriver on PATH";
  const fs::path work = fs::path(OUT_DIR) / "serve-browser-layout";
  fs::remove_all(work);
  const fs::path cfg = test_panel::write_test_panel(work, TEST_PANELS);

  int bench_out = -1;
  Child bench({bench_program(), "serve", cfg.string(), "--port", "0"},
              (work / "bench.log").string(), &bench_out);
  ASSERT_GT(bench.pid(), 0);
  const std::string line = read_line(bench_out, 10s);
  const std::size_t at = line.find("http://127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << line;
  const std::string address = line.substr(at, line.find('/', at + 7) + 1 - at);
  httplib::Client bench_client("127.0.0.1", std::stoi(address.substr(17)));
  const json panel = json::parse(bench_client.Get("/api/panel")->body);

  const int driver_port = free_port();
  Child chromedriver({driver, "--port=" + std::to_string(driver_port)},
                     (work / "chromedriver.log").string());
  Browser browser(driver_port);
  for (int i = 0; i < 100 && !browser.ready(); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(browser.ready());
  try {
    browser.start(chromium, (work / "profile").string());
    browser.call("POST", "/window/rect", {{"width", 1400}, {"height", 1000}});
    browser.call("POST", "/url", {{"url", address + "#screen"}});
    browser.wait_for(
        "const imgs = [...document.querySelectorAll('.window img')];"
        "return imgs.length === windows.size && imgs.every((i) => i.complete && "
        "i.naturalWidth > 0) && document.getElementById('screen').classList.contains('layout');",
        20s, "the screen layout");
    // Each open window's picture at its rectangle of the screen; the texture not shown.
    for (const json& w : panel["windows"]) {
      const json box = browser.script(
          "const s = document.getElementById('screen').getBoundingClientRect();"
          "const r = document.querySelector('#window-' + arguments[0] + ' img')"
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
        "const r = document.querySelector('#window-' + arguments[0] + ' img')"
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

    const json shot = browser.call("GET", "/screenshot");
    std::ofstream(work / "page.png", std::ios::binary) << base64_decode(shot.get<std::string>());
  } catch (const std::exception& e) {
    browser.end();
    FAIL() << e.what();
  }
  browser.end();
  chromedriver.stop();
  const std::optional<int> ended = bench.stop();
  if (native_bench()) {
    EXPECT_EQ(ended, std::optional<int>(0));
  }
}

}  // namespace
