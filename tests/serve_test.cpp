// The live panel's HTTP interface, without a browser: the demo panel served on a free loopback
// port, asked as the page asks it.
#include "bench/serve.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "bench/scenario.h"
#include "host/picture.h"
#include "test_panel.h"

namespace {

using json = nlohmann::json;

std::string demo_resolver(const std::string& name) {
  if (name == "Orvalen_Instr") return ORVALEN_MODULE;
  return name == "Zandrel_Instr" ? ZANDREL_MODULE : std::string();
}

std::string base64_prefix(const json& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string t = text.get<std::string>().substr(0, 8);
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : t) {
    value = (value << 6) | static_cast<unsigned>(digits.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out.substr(0, 4);
}

// The rectangles over the battery switch of window 10003 in the stream's whole picture messages
// after `from`: each a PNG, none the whole window.
int switch_rectangles(const std::string& seen, std::size_t from) {
  int found = 0;
  for (std::size_t at = seen.find("event: pictures\ndata: ", from); at != std::string::npos;
       at = seen.find("event: pictures\ndata: ", at + 1)) {
    const std::size_t begin = seen.find('{', at);
    const std::size_t end = seen.find('\n', begin);
    if (end == std::string::npos) break;
    const json message = json::parse(seen.substr(begin, end - begin));
    for (const json& r : message["rects"]) {
      if (r["ident"] != 10003) continue;
      EXPECT_LT(r["w"].get<int>() * r["h"].get<int>(), 760 * 300) << r.dump().substr(0, 80);
      EXPECT_EQ(base64_prefix(r["png"]), "\x89PNG");
      if (r["x"].get<int>() < 55 && r["x"].get<int>() + r["w"].get<int>() > 10 &&
          r["y"].get<int>() < 55 && r["y"].get<int>() + r["h"].get<int>() > 10) {
        ++found;
      }
    }
  }
  return found;
}

// Window 10003 of the demo holds Battery_Switch as its gauge00 at (10, 10), 45 pixels wide.
constexpr int SWITCHES = 10003;

class ServeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench::ServeOptions options;
    options.panel = std::string(DEMO_DIR) + "/orvalen_instr.cfg";
    options.vars = std::string(DEMO_DIR) + "/orvalen_instr.flight";
    options.port = 0;
    options.resolver = demo_resolver;
    server_ = std::make_unique<bench::LiveServer>(options);
    thread_ = std::thread([this] { server_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    client_->set_read_timeout(10, 0);
  }

  void TearDown() override { stop(); }

  // The host goes, its windows closed and its modules unloaded.
  void stop() {
    if (!server_) return;
    server_->stop();
    thread_.join();
    server_.reset();
  }

  json get_json(const std::string& path) {
    auto result = client_->Get(path);
    EXPECT_TRUE(result) << path;
    if (!result) return {};
    EXPECT_EQ(result->status, 200) << path << ": " << result->body;
    return json::parse(result->body);
  }

  httplib::Result post(const std::string& path, const std::string& body,
                       const httplib::Headers& headers = {}) {
    return client_->Post(path, headers, body, "application/json");
  }

  std::string recording() { return client_->Get("/api/recording")->body; }

  std::unique_ptr<bench::LiveServer> server_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(ServeTest, DescribesEveryWindowOfThePanel) {
  const json panel = get_json("/api/panel");
  ASSERT_GE(panel["windows"].size(), 6u);
  const json& main = panel["windows"][0];
  EXPECT_EQ(main["ident"], 0);
  EXPECT_EQ(main["title"], "Main Panel");
  EXPECT_EQ(main["width"], 1000);
  EXPECT_EQ(main["height"], 640);
  EXPECT_EQ(main["open"], true);
  EXPECT_EQ(main["gauges"][0]["id"], "g00");
  EXPECT_EQ(main["gauges"][0]["name"], "Orvalen_Instr!Airspeed");
  EXPECT_EQ(main["gauges"][0]["x"], 20);
  EXPECT_EQ(main["gauges"][0]["w"], 220);

  auto png = client_->Get("/api/window/0.png?night=1");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->status, 200);
  EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(png->body.substr(1, 3), "PNG");
  EXPECT_EQ(client_->Get("/")->body.find("<!DOCTYPE html>"), 0u);

  // The page names what it shows by number in the words of the gauges' tables, asked once.
  const json names = get_json("/api/names");
  EXPECT_EQ(names["tokens"]["61"], "indicated airspeed, knots");
  EXPECT_EQ(names["events"]["66241"], "battery master toggle");
  EXPECT_EQ(names["variables"]["119"], "tail wheel lock");
  EXPECT_FALSE(names["tokens"].contains("62"));
}

// A click on the battery switch: its event and sound in the stream, then a new frame of its
// window; the tooltip follows the switch.
TEST_F(ServeTest, AClickIsStreamedAndItsWindowGetsANewFrame) {
  std::string seen;
  std::atomic<bool> subscribed{false};
  std::thread reader([&] {
    httplib::Client stream("127.0.0.1", server_->port());
    stream.set_read_timeout(10, 0);
    const auto start = std::chrono::steady_clock::now();
    stream.Get("/api/stream", [&](const char* data, std::size_t size) {
      seen.append(data, size);
      // Watched, the windows are drawn whole first.
      const std::size_t first = seen.find("event: pictures");
      subscribed = first != std::string::npos &&
                   seen.find("\"ident\":" + std::to_string(SWITCHES), first) != std::string::npos;
      // The click's sound, then a rectangle over the switch.
      const std::size_t sound = seen.find("\"wave\":10}");
      const bool done = sound != std::string::npos && switch_rectangles(seen, sound) > 0;
      return !done && std::chrono::steady_clock::now() - start < std::chrono::seconds(10);
    });
  });
  for (int i = 0; i < 200 && !subscribed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The flight has the battery on.
  EXPECT_EQ(get_json("/api/tooltip?window=10003&x=30&y=30")["text"], "Battery switch (On)");
  auto result = post("/api/click", R"({"window":10003,"x":30,"y":30,"button":"left"})");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200) << result->body;
  const json reply = json::parse(result->body);
  EXPECT_EQ(reply["gauge"], "g00");
  EXPECT_EQ(reply["taken"], true);
  reader.join();
  EXPECT_NE(seen.find("event: event\ndata: {\"id\":66241,\"value\":0}"), std::string::npos) << seen;
  EXPECT_NE(seen.find("event: sound\ndata: {\"module\":\"Orvalen_Instr\",\"wave\":10}"),
            std::string::npos)
      << seen;
  // The switch's pixels, and only a rectangle around them, sent to the pages after the click
  // (before it, the windows as they were drawn first).
  EXPECT_GT(switch_rectangles(seen, seen.find("\"wave\":10}")), 0) << seen.substr(0, 400);
  const json tooltip = get_json("/api/tooltip?window=10003&x=30&y=30");
  EXPECT_EQ(tooltip["text"], "Battery switch (Off)");
  EXPECT_EQ(tooltip["cursor"], "hand");
  EXPECT_EQ(get_json("/api/tooltip?window=10003&x=700&y=290")["text"], "");
}

TEST_F(ServeTest, BadRequestsChangeNothing) {
  struct Case {
    const char* path;
    const char* body;  // null: a GET
    const char* error;
  };
  const Case cases[] = {
      {"/api/click", "{\"window\":10003,\"x\":30,", "malformed JSON"},
      {"/api/click", "[1,2]", "expected a JSON object"},
      {"/api/click", R"({"window":7,"x":30,"y":30})", "no window 7 on this panel"},
      {"/api/click", R"({"window":10003,"x":760,"y":30})",
       "point (760, 30) outside window 10003 (760 x 300)"},
      {"/api/click", R"({"window":10003,"x":-1,"y":30})",
       "point (-1, 30) outside window 10003 (760 x 300)"},
      {"/api/click", R"({"window":10003,"x":30.5,"y":30})", "\"x\" is not an integer"},
      {"/api/click", R"({"window":10003,"y":30})", "missing \"x\""},
      {"/api/click", R"({"window":10003,"x":30,"y":30,"button":"middle"})",
       "\"button\" is \"left\" or \"right\""},
      {"/api/click", R"({"window":10003,"x":30,"y":30,"action":"hold"})",
       "\"action\" is \"click\", \"down\", \"up\" or \"drag\""},
      {"/api/tokens", R"({"token":999999,"value":1})",
       "token 999999 is read by no gauge of this panel"},
      {"/api/tokens", R"({"token":61,"value":"fast"})", "\"value\" is not a number"},
      {"/api/tokens", R"({"token":-1,"value":1})", "\"token\" out of range 0..4294967295"},
      {"/api/failure", R"({"kind":0,"on":true})", "\"kind\" out of range 1..255"},
      {"/api/failure", R"({"kind":20,"on":1})", "\"on\" is not true or false"},
      {"/api/atc", R"({"text":"N1\n23"})", "\"text\" is printable ASCII"},
      {"/api/atc", R"({"text":42})", "\"text\" is not a string"},
      {"/api/window", R"({"ident":12,"open":true})", "no window 12 on this panel"},
      {"/api/tooltip?window=0&x=1", nullptr, "expected integers window, x and y"},
      {"/api/tooltip?window=0&x=1&y=1e3", nullptr, "expected integers window, x and y"},
      {"/api/tooltip?window=0&x=1000&y=1", nullptr,
       "point (1000, 1) outside window 0 (1000 x 640)"},
      {"/api/window/5.png", nullptr, "no window 5 on this panel"},
  };
  const std::string before = recording();
  const json tokens = get_json("/api/tokens");
  for (const Case& c : cases) {
    auto result = c.body != nullptr ? post(c.path, c.body) : client_->Get(c.path);
    ASSERT_TRUE(result) << c.path;
    EXPECT_EQ(result->status, 400) << c.path << " " << (c.body ? c.body : "");
    EXPECT_EQ(json::parse(result->body).value("error", ""), c.error)
        << c.path << " " << (c.body ? c.body : "");
  }
  // The cycles went on; no action reached the host or the recording.
  auto actions = [](const std::string& script) {
    std::istringstream lines(script);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("update ", 0) != 0 && line.rfind("expect ", 0) != 0) out += line + "\n";
    }
    return out;
  };
  EXPECT_EQ(actions(recording()), actions(before));
  EXPECT_EQ(get_json("/api/tokens")["atc"], tokens["atc"]);
  EXPECT_EQ(get_json("/api/tokens")["failures"], tokens["failures"]);

  // A body past the cap is refused before it is read.
  auto large = post("/api/atc", "{\"text\":\"" + std::string(20000, 'A') + "\"}");
  ASSERT_TRUE(large);
  EXPECT_EQ(large->status, 413);
}

// Pages of other sites that reach the port through a name of their own are refused.
TEST_F(ServeTest, OnlyTheServedAddressIsAnswered) {
  const std::string port = std::to_string(server_->port());
  struct Case {
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {{{"Host", "attacker.example:" + port}}, 403},
      {{{"Host", "127.0.0.1:1"}}, 403},
      {{{"Origin", "http://attacker.example"}}, 403},
      {{{"Origin", "null"}}, 403},
      {{{"Origin", "http://127.0.0.1:" + port}}, 200},
      {{{"Host", "localhost:" + port}, {"Origin", "http://localhost:" + port}}, 200},
  };
  for (const Case& c : cases) {
    auto result = post("/api/tokens", R"({"token":61,"value":101})", c.headers);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << c.headers.begin()->second << " " << result->body;
  }
  auto page = client_->Get("/", {{"Host", "attacker.example:" + port}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 403);
}

// Served beyond loopback, the bench answers only with its token, and only to its own addresses:
// the ones it printed, not any address literal with its port.
TEST(ServeEverywhere, TakesItsTokenAndItsOwnAddressesOnly) {
  bench::ServeOptions options;
  options.panel = std::string(DEMO_DIR) + "/orvalen_instr.cfg";
  options.port = 0;
  options.listen = "0.0.0.0";
  options.resolver = demo_resolver;
  bench::LiveServer server(options);
  std::thread thread([&] { server.run(); });
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(10, 0);
  const std::string port = std::to_string(server.port());
  const std::string token = server.token();
  ASSERT_EQ(token.size(), 32u);
  // Printed: reachable addresses with the token, never 0.0.0.0.
  const std::vector<std::string> urls = server.addresses();
  ASSERT_FALSE(urls.empty());
  EXPECT_EQ(urls.front(), "http://127.0.0.1:" + port + "/?token=" + token);
  for (const std::string& url : urls) {
    EXPECT_EQ(url.find("0.0.0.0"), std::string::npos) << url;
    EXPECT_NE(url.find("?token=" + token), std::string::npos) << url;
  }
  const httplib::Headers with_token = {{"X-Bench-Token", token}};
  struct Case {
    std::string host;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"127.0.0.1:" + port, with_token, 200},
      {"127.0.0.1:" + port, {}, 401},
      {"127.0.0.1:" + port, {{"X-Bench-Token", std::string(32, '0')}}, 401},
      {"127.0.0.1:" + port, {{"Cookie", "a=b; bench_token=" + token}}, 200},
      // An address of no interface of this machine, a name, another port.
      {"192.0.2.7:" + port, with_token, 403},
      {"panel.example:" + port, with_token, 403},
      {"127.0.0.1:1", with_token, 403},
  };
  for (const Case& c : cases) {
    httplib::Headers headers = c.headers;
    headers.emplace("Host", c.host);
    auto result = client.Get("/api/panel", headers);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << c.host << " " << result->body;
  }
  // A page served from another address of the network cannot drive it, token or not.
  auto foreign =
      client.Post("/api/tokens", {{"X-Bench-Token", token}, {"Origin", "http://192.0.2.7:" + port}},
                  R"({"token":61,"value":101})", "application/json");
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  // The printed address hands the token to the browser as a cookie, off the address bar.
  auto page = client.Get("/?token=" + token);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 303);
  EXPECT_EQ(page->get_header_value("Location"), "/");
  EXPECT_NE(page->get_header_value("Set-Cookie").find("bench_token=" + token), std::string::npos);
  EXPECT_NE(page->get_header_value("Set-Cookie").find("SameSite=Strict"), std::string::npos);
  EXPECT_EQ(client.Get("/?token=wrong")->status, 401);
  server.stop();
  thread.join();
}

// A raw connection to the bench, for what a well-behaved client will not send.
class Raw {
 public:
  explicit Raw(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Raw() { ::close(fd_); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  bool connected() const { return connected_; }
  bool send(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // What comes within `limit`, until the bench closes the connection; "" when nothing came.
  std::string receive(std::chrono::milliseconds limit, bool until_closed = false) {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      out.append(buffer, static_cast<std::size_t>(n));
      if (!until_closed && out.find("\r\n\r\n") != std::string::npos) break;
    }
    return out;
  }
  bool closed() const { return closed_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

std::size_t resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  }
  return 0;
}

int status_of(const std::string& response) {
  return response.size() > 12 && response.rfind("HTTP/1.1 ", 0) == 0
             ? std::stoi(response.substr(9, 3))
             : -1;
}

// A body is limited however it is sent: a chunked one is refused at its headers, and the
// 100 MB that follow are never kept.
TEST_F(ServeTest, ChunkedBodiesAreRefusedWithBoundedMemory) {
  const std::size_t before = resident_kib();
  Raw raw(server_->port());
  ASSERT_TRUE(raw.connected());
  const std::string host = "127.0.0.1:" + std::to_string(server_->port());
  ASSERT_TRUE(raw.send("POST /api/click HTTP/1.1\r\nHost: " + host +
                       "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
  const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
  for (int i = 0; i < 100 && raw.send(chunk); ++i) {
  }
  const std::string answer = raw.receive(std::chrono::seconds(5));
  EXPECT_EQ(status_of(answer), 411) << answer.substr(0, 200);
  EXPECT_LT(resident_kib(), before + 32 * 1024) << "KiB resident after a 100 MB chunked body";
  // A length over the limit is refused before the body is read.
  Raw large(server_->port());
  ASSERT_TRUE(
      large.send("POST /api/click HTTP/1.1\r\nHost: " + host +
                 "\r\nContent-Type: application/json\r\nContent-Length: 104857600\r\n\r\n"));
  EXPECT_EQ(status_of(large.receive(std::chrono::seconds(5))), 413);
  EXPECT_EQ(get_json("/api/panel")["windows"][0]["ident"], 0);
}

// What a page of another site could send, and what frames it: refused, and said in headers.
TEST_F(ServeTest, RefusesWhatAnotherSiteCouldSend) {
  const std::string host = "127.0.0.1:" + std::to_string(server_->port());
  auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
  const std::string policy = page->get_header_value("Content-Security-Policy");
  EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
  // The page carries the token for its own requests.
  EXPECT_NE(page->body.find(server_->token()), std::string::npos);

  const std::string body = R"({"token":61,"value":101})";
  struct Case {
    const char* what;
    std::string headers;
    int status;
  };
  const Case cases[] = {
      {"text/plain, as a form or a simple fetch sends it",
       "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()), 415},
      {"no type", "Content-Length: " + std::to_string(body.size()), 415},
      {"two Host headers",
       "Host: " + host +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()),
       400},
      {"two Origin headers",
       "Origin: http://" + host +
           "\r\nOrigin: http://attacker.example\r\nContent-Type: "
           "application/json\r\nContent-Length: " +
           std::to_string(body.size()),
       400},
      {"a cross-site fetch, as the browser marks it",
       "Sec-Fetch-Site: cross-site\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()),
       403},
      {"JSON with its charset",
       "Content-Type: application/json; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()),
       200},
  };
  for (const Case& c : cases) {
    Raw raw(server_->port());
    ASSERT_TRUE(raw.send("POST /api/tokens HTTP/1.1\r\nHost: " + host + "\r\n" + c.headers +
                         "\r\nConnection: close\r\n\r\n" + body));
    const std::string answer = raw.receive(std::chrono::seconds(10), true);
    EXPECT_EQ(status_of(answer), c.status) << c.what << "\n" << answer.substr(0, 300);
  }
}

// Connections that send their headers a byte at a time are cut, and meanwhile the page is
// answered.
TEST(ServeSlowClients, AreCutWhileThePageIsAnswered) {
  bench::ServeOptions options;
  options.panel = std::string(DEMO_DIR) + "/orvalen_instr.cfg";
  options.port = 0;
  options.resolver = demo_resolver;
  options.request_deadline_ms = 1500;
  bench::LiveServer server(options);
  std::thread thread([&] { server.run(); });
  std::vector<std::unique_ptr<Raw>> slow;
  for (int i = 0; i < 24; ++i) {
    slow.push_back(std::make_unique<Raw>(server.port()));
    ASSERT_TRUE(slow.back()->send("GET / HTTP/1.1\r\nHo"));
  }
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(10, 0);
  // A byte now and then, well within the reads' own timeout, until the bench cuts them.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::size_t cut = 0;
  bool answered = false;
  while (cut < slow.size() && std::chrono::steady_clock::now() < until) {
    auto page = client.Get("/api/panel");
    answered = answered || (page && page->status == 200);
    cut = 0;
    for (auto& s : slow) {
      s->receive(std::chrono::milliseconds(1));
      if (!s->closed() && !s->send("s")) s->receive(std::chrono::milliseconds(1));
      if (s->closed()) ++cut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(answered) << "the page was not answered among slow connections";
  EXPECT_EQ(cut, slow.size()) << "slow connections still open";
  auto after = client.Get("/api/panel");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  server.stop();
  thread.join();
}

// A window a gauge of the panel closes or opens is told to the pages, as the buttons' are.
TEST_F(ServeTest, AWindowAGaugeTogglesIsStreamed) {
  auto open_of = [&](int ident) {
    const json panel = get_json("/api/panel");
    for (const json& w : panel["windows"]) {
      if (w["ident"] == ident) return w["open"].get<bool>();
    }
    return false;
  };
  const bool was_open = open_of(10004);
  std::string seen;
  std::atomic<bool> subscribed{false};
  const std::string wanted = std::string("event: window\ndata: {\"ident\":10004,\"open\":") +
                             (was_open ? "false" : "true");
  std::thread reader([&] {
    httplib::Client stream("127.0.0.1", server_->port());
    stream.set_read_timeout(10, 0);
    const auto start = std::chrono::steady_clock::now();
    stream.Get("/api/stream", [&](const char* data, std::size_t size) {
      subscribed = true;
      seen.append(data, size);
      return seen.find(wanted) == std::string::npos &&
             std::chrono::steady_clock::now() - start < std::chrono::seconds(10);
    });
  });
  for (int i = 0; i < 100 && !subscribed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // GPS_Toggle, gauge07 of window 10000 at (325, 10), 38 wide, names window 10004.
  auto result = post("/api/click", R"({"window":10000,"x":344,"y":29})");
  ASSERT_TRUE(result);
  EXPECT_EQ(json::parse(result->body)["taken"], true) << result->body;
  reader.join();
  EXPECT_NE(seen.find(wanted), std::string::npos);
  EXPECT_EQ(open_of(10004), !was_open);
}

TEST_F(ServeTest, ServesAModulesSoundsByNameAndNumberOnly) {
  auto wave = client_->Get("/api/wave/Orvalen_Instr/10.wav");
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->status, 200);
  EXPECT_EQ(wave->body.substr(0, 4), "RIFF");
  EXPECT_EQ(client_->Get("/api/wave/Orvalen_Instr/99999.wav")->status, 404);
  EXPECT_EQ(client_->Get("/api/wave/Zandrel_Instr/10.wav")->status, 404);
  EXPECT_EQ(client_->Get("/api/wave/..%2F..%2Fetc/10.wav")->status, 404);
}

// What the session did replays as a scenario with every expectation holding.
TEST_F(ServeTest, TheRecordingReplays) {
  EXPECT_EQ(post("/api/click", R"({"window":10003,"x":30,"y":30,"action":"down"})")->status, 200);
  EXPECT_EQ(post("/api/click", R"({"window":10003,"x":30,"y":30,"action":"up"})")->status, 200);
  // The cycle after the click, which the recording checks the switch in.
  for (int i = 0; i < 100 && recording().find("\nexpect value ") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(post("/api/tokens", R"({"token":61,"value":120.5})")->status, 200);
  EXPECT_EQ(get_json("/api/tokens")["tokens"].size() > 10, true);
  EXPECT_EQ(post("/api/atc", R"({"text":"N\"12\\3"})")->status, 200);
  EXPECT_EQ(post("/api/failure", R"({"kind":20,"on":true})")->status, 200);
  EXPECT_EQ(post("/api/window", R"({"ident":10003,"open":false})")->status, 200);
  EXPECT_EQ(post("/api/click", R"({"window":10003,"x":30,"y":30})")->status, 400);
  EXPECT_EQ(post("/api/window", R"({"ident":10003,"open":true})")->status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const std::string script = recording();
  // The module's own state is the session's until its host is gone.
  stop();
  for (const char* line : {"\nclick w2.gauge0 13 13 left\n", "\nset 61 120.5\n",
                           "\natc \"N\\\"12\\\\3\"\n", "\nfail 20 on\n", "\nclose 10003\n",
                           "\nopen 10003\n", "\nsim on\n", "\nexpect events 66241 play:10",
                           // The switch as a watcher sees it after the click: off.
                           "\nexpect value w2.gauge0 2 0\n"}) {
    EXPECT_NE(script.find(line), std::string::npos) << line << "\n" << script;
  }
  std::ostringstream out;
  bench::ScenarioRunner runner(out, demo_resolver);
  runner.run("session.scenario", script);
  EXPECT_EQ(runner.failed(), 0) << out.str() << script;
  EXPECT_GT(runner.passed(), 2);
}

// A panel as aircraft ship it: its windows over their bitmaps, placeholders listed as missing,
// the virtual-cockpit texture among the windows, and each window's place on the screen.
TEST(ServeRealPanel, ShowsBitmapsPlaceholdersTexturesAndTheScreenLayout) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("serve_real_" + std::to_string(getpid()));
  fs::remove_all(root);
  bench::ServeOptions options;
  options.panel = test_panel::write_test_panel(root, TEST_PANELS).string();
  options.port = 0;
  options.resolver = demo_resolver;
  auto server = std::make_unique<bench::LiveServer>(options);
  std::thread thread([&] { server->run(); });
  httplib::Client client("127.0.0.1", server->port());
  client.set_read_timeout(10, 0);

  const auto result = client.Get("/api/panel");
  ASSERT_TRUE(result);
  const json panel = json::parse(result->body);
  EXPECT_EQ(panel["screen"], (json{{"width", 1024}, {"height", 768}}));
  const json& windows = panel["windows"];
  ASSERT_EQ(windows.size(), 5u) << "four windows before the break in the titles, one texture";
  const json& main = windows[0];
  EXPECT_EQ(main["width"], 1024);
  EXPECT_EQ(main["height"], 768) << "one size_mm number: the bitmap's proportions";
  EXPECT_EQ(main["screen"],
            (json{{"x", 0}, {"y", 0}, {"width", 1024}, {"height", 768}, {"order", 0}}));
  EXPECT_EQ(main["gauges"][1]["name"], "fs9gps!gps_500");
  EXPECT_EQ(main["gauges"][1]["missing"], true);
  // The GPS window (zorder 2) is drawn over the others.
  EXPECT_EQ(windows[2]["screen"],
            (json{{"x", 20}, {"y", 38}, {"width", 205}, {"height", 154}, {"order", 3}}));
  EXPECT_EQ(windows[4]["texture"], "$Panel_1");
  EXPECT_FALSE(windows[4].contains("screen"));

  // A window's frame as the page gets it; an empty picture when there is none.
  const auto frame = [&](const std::string& path) {
    host::render::Rgba picture;
    std::string error;
    const auto png = client.Get(path);
    if (png) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(png->body.data());
      EXPECT_TRUE(host::render::read_png({bytes, png->body.size()}, picture, error)) << error;
    }
    return picture;
  };
  // The main window's frame: the marker of its 1024 bitmap, and the outside clear.
  for (const char* query : {"", "?night=1"}) {
    const host::render::Rgba picture = frame(std::string("/api/window/0.png") + query);
    ASSERT_EQ(picture.width, 1024);
    const render_test::Rgb marker = *query ? test_panel::NIGHT_MARKER : test_panel::MARKER;
    const std::uint8_t* at = picture.at(980, 720);
    EXPECT_EQ((render_test::Rgb{at[0], at[1], at[2]}), marker) << query;
    EXPECT_EQ(picture.at(100, 100)[3], 0) << query;
  }
  // The texture at its pixel size.
  const host::render::Rgba picture = frame("/api/window/" + windows[4]["ident"].dump() + ".png");
  EXPECT_EQ(picture.width, 256);
  server->stop();
  thread.join();
  fs::remove_all(root);
}

// The Zandrel demo with its radios switched on by its cockpit actions, as `demo` shows it: six
// events every cycle, which the recording keeps as one run, and which replays.
TEST(ServeZandrel, RunsTheCockpitAndRecordsRepeatedEventsAsRuns) {
  bench::ServeOptions options;
  options.panel = std::string(DEMO_DIR) + "/zandrel_instr.cfg";
  options.vars = std::string(DEMO_DIR) + "/zandrel_instr.flight";
  options.port = 0;
  options.resolver = demo_resolver;
  std::string script;
  {
    bench::LiveServer server(options);
    std::thread thread([&] { server.run(); });
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(10, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    script = client.Get("/api/recording")->body;
    server.stop();
    thread.join();
  }
  const std::size_t cockpit = script.find("# What the pilot does once the panel is up, ");
  ASSERT_NE(cockpit, std::string::npos) << script;
  EXPECT_NE(script.find("\nclick w4.gauge0 20 100", cockpit), std::string::npos) << script;
  // One line for every cycle since: the radios' events as one run.
  const std::size_t last = script.rfind("\nexpect events ");
  ASSERT_NE(last, std::string::npos);
  const std::string line = script.substr(last + 1, script.find('\n', last + 1) - last - 1);
  const std::string run = line.substr(line.rfind(' ') + 1);
  EXPECT_NE(run.find(','), std::string::npos) << line;
  EXPECT_NE(run.find('*'), std::string::npos) << line;
  EXPECT_LT(line.size(), 120u) << line;
  std::ostringstream out;
  bench::ScenarioRunner runner(out, demo_resolver);
  runner.run("session.scenario", script);
  EXPECT_EQ(runner.failed(), 0) << out.str() << script;
}

}  // namespace

namespace {

std::string slurp_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The layout editor over HTTP, on a copy of a test aircraft's panel: every op, the panel and
// the host following, 400 for a bad edit, 403 without --edit or the token, 409 on a conflict.
TEST(ServeEdit, EditsUndoesAndSavesThePanelOnlyWithItsToken) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("serve_edit_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(fs::path(PANEL_FILES) / "Aircraft" / "Carrier" / "panel", dir,
           fs::copy_options::recursive);
  const fs::path file = dir / "panel.cfg";
  const std::string original = slurp_file(file);

  for (const bool edit : {false, true}) {
    SCOPED_TRACE(edit);
    bench::ServeOptions options;
    options.panel = file.string();
    options.port = 0;
    options.resolver = demo_resolver;
    options.edit = edit;
    bench::LiveServer server(options);
    std::thread thread([&] { server.run(); });
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(10, 0);
    const httplib::Headers token = {{"X-Bench-Token", server.token()}};
    auto post = [&](const char* path, const std::string& body, const httplib::Headers& h) {
      auto r = client.Post(path, h, body, "application/json");
      EXPECT_TRUE(r) << path;
      return r ? std::make_pair(r->status, r->body) : std::make_pair(0, std::string());
    };
    const std::string move = R"({"op":"move","window":0,"gauge":"g01","x":270,"y":415})";
    EXPECT_EQ(post("/api/edit", move, {}).first, 403);
    EXPECT_EQ(post("/api/edit", move, {{"X-Bench-Token", std::string(32, '0')}}).first, 403);
    EXPECT_EQ(post("/api/save", "{}", {}).first, 403);
    EXPECT_EQ(client.Get("/api/panel.cfg")->status, 403);
    EXPECT_EQ(json::parse(client.Get("/api/panel")->body)["edit"], edit);
    if (!edit) {
      EXPECT_EQ(post("/api/edit", move, token).first, 403);
      EXPECT_EQ(client.Get("/api/panel.cfg", token)->status, 403);
      server.stop();
      thread.join();
      continue;
    }
    // Every op; each answers what the session holds now.
    struct Step {
      std::string body;
      int status;
    };
    const Step steps[] = {
        {move, 200},
        {R"({"op":"size","window":0,"gauge":"g01","w":150})", 200},
        {R"({"op":"add","window":0,"name":"Zandrel_Instr!Timer","x":10,"y":10,"w":80})", 200},
        {R"({"op":"parameters","window":0,"gauge":"g06","text":"1"})", 200},
        {R"({"op":"order","window":0,"gauge":"g06","before":"g00"})", 200},
        {R"({"op":"window","window":0,"keys":{"title":"Main"}})", 200},
        {R"({"op":"group","edits":[{"op":"move","window":0,"gauge":"g00","x":40,"y":400},
                                   {"op":"remove","window":0,"gauge":"g06"}]})",
         200},
        {R"({"op":"move","window":0,"gauge":"g99","x":1,"y":1})", 400},
        {R"({"op":"size","window":0,"gauge":"g01","w":0})", 400},
        {R"({"op":"add","window":0,"name":"Zandrel_Instr!Nothing","x":1,"y":1})", 400},
        {R"({"op":"move","window":0,"gauge":"g01","x":"NaN","y":1})", 400},
        {"not json", 400},
    };
    for (const Step& s : steps) {
      const auto [status, body] = post("/api/edit", s.body, token);
      EXPECT_EQ(status, s.status) << s.body << ": " << body;
    }
    const auto panel_cfg = client.Get("/api/panel.cfg", token);
    ASSERT_TRUE(panel_cfg);
    EXPECT_NE(panel_cfg->body.find("GAUGE01=Zandrel_Instr!Attitude, 270, 415, 150\r\n"),
              std::string::npos);
    EXPECT_NE(panel_cfg->body.find("GAUGE00=Zandrel_Instr!Airspeed_Kts, 40, 400, 200\r\n"),
              std::string::npos);
    EXPECT_EQ(panel_cfg->body.find("Timer"), std::string::npos);
    // The page's panel follows: the gauge is where the file says, and still runs.
    const json main = json::parse(client.Get("/api/panel")->body)["windows"][0];
    EXPECT_EQ(main["title"], "Main");
    EXPECT_EQ(main["gauges"][1]["id"], "g01");
    EXPECT_EQ(main["gauges"][4]["parameters"], "tRADIO_STACK_PANEL");
    EXPECT_EQ(main["keys"]["size_mm"], "1024,768");
    EXPECT_EQ(main["gauges"][1]["x"], 270);
    EXPECT_EQ(main["gauges"][1]["w"], 150);
    EXPECT_EQ(client.Get("/api/window/0.png")->status, 200);

    // Undone to the title, redone once: the file saved is that, with a backup of the original.
    EXPECT_EQ(post("/api/edit", R"({"op":"undo"})", token).first, 200);
    EXPECT_EQ(post("/api/edit", R"({"op":"undo"})", token).first, 200);
    const auto redo = post("/api/edit", R"({"op":"redo"})", token);
    EXPECT_EQ(redo.first, 200);
    EXPECT_EQ(json::parse(redo.second)["redo"], true);
    const std::string expected = client.Get("/api/panel.cfg", token)->body;
    EXPECT_EQ(slurp_file(file), original);  // nothing written before the save
    const auto saved = post("/api/save", "{}", token);
    ASSERT_EQ(saved.first, 200) << saved.second;
    EXPECT_EQ(json::parse(saved.second)["backup"], file.string() + ".bak");
    EXPECT_EQ(slurp_file(file), expected);
    EXPECT_EQ(slurp_file(file.string() + ".bak"), original);

    // The author changed the file meanwhile: 409, and their file stays.
    std::ofstream(file, std::ios::binary | std::ios::app) << "// theirs\r\n";
    const std::string theirs = slurp_file(file);
    EXPECT_EQ(
        post("/api/edit", R"({"op":"move","window":0,"gauge":"g01","x":5,"y":5})", token).first,
        200);
    EXPECT_EQ(post("/api/save", "{}", token).first, 409);
    EXPECT_EQ(slurp_file(file), theirs);

    // Windows: one sized (its picture drawn at the new size), one added, one removed (the
    // windows after it renumbered, their gauges running on).
    auto png_size = [&](const std::string& path) {
      const auto r = client.Get(path);
      EXPECT_TRUE(r && r->status == 200 && r->body.size() > 24) << path;
      if (!r || r->body.size() <= 24) return std::make_pair(0, 0);
      auto word = [&](std::size_t at) {
        const auto* b = reinterpret_cast<const unsigned char*>(r->body.data() + at);
        return (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
      };
      return std::make_pair(word(16), word(20));
    };
    EXPECT_EQ(png_size("/api/window/10090.png"), std::make_pair(420, 220));
    EXPECT_EQ(
        post("/api/edit", R"({"op":"window","window":10090,"keys":{"size_mm":"600,320"}})", token)
            .first,
        200);
    EXPECT_EQ(png_size("/api/window/10090.png"), std::make_pair(600, 320));
    const auto added =
        post("/api/edit", R"({"op":"add_window","title":"Trim","w":300,"h":200})", token);
    ASSERT_EQ(added.first, 200) << added.second;
    EXPECT_EQ(json::parse(added.second)["window"], 20000);
    EXPECT_EQ(
        post("/api/edit",
             R"({"op":"add","window":20000,"name":"Zandrel_Instr!Timer","x":10,"y":10})", token)
            .first,
        200);
    EXPECT_EQ(png_size("/api/window/20000.png"), std::make_pair(300, 200));
    EXPECT_EQ(post("/api/edit", R"({"op":"remove_window","window":50})", token).first, 200);
    const json after = json::parse(client.Get("/api/panel")->body);
    std::vector<std::pair<std::uint32_t, int>> idents;
    for (const json& w : after["windows"]) {
      if (w["kind"] == "window") idents.emplace_back(w["ident"], w["number"]);
    }
    EXPECT_EQ(idents, (std::vector<std::pair<std::uint32_t, int>>{
                          {0, 0}, {225, 1}, {10090, 2}, {20000, 3}}));
    EXPECT_EQ(client.Get("/api/window/50.png")->status, 400);
    EXPECT_EQ(png_size("/api/window/10090.png"), std::make_pair(600, 320));
    // The messages follow the edits, tied to their gauges: the foreign GPS of the main panel.
    bool gps = false;
    for (const json& m : after["message_places"]) {
      if (m.value("gauge", "") == "g03" && m.value("window", 1) == 0) gps = true;
    }
    EXPECT_TRUE(gps) << after["message_places"].dump(1);
    // check's own rules too, after each edit: the airspeed moved off the panel's right edge.
    EXPECT_EQ(
        post("/api/edit", R"({"op":"move","window":0,"gauge":"g00","x":1000,"y":0})", token).first,
        200);
    const json checked = json::parse(client.Get("/api/panel")->body);
    bool outside = false;
    for (std::size_t i = 0; i < checked["messages"].size(); ++i) {
      if (checked["messages"][i].get<std::string>().find("reaches outside its window") !=
              std::string::npos &&
          checked["message_places"][i].value("gauge", "") == "g00") {
        outside = true;
      }
    }
    EXPECT_TRUE(outside) << checked["messages"].dump(1);
    const auto gauges = client.Get("/api/gauges", token);
    ASSERT_TRUE(gauges);
    EXPECT_EQ(gauges->status, 200);
    EXPECT_GT(json::parse(gauges->body)["gauges"].size(), 100u);
    EXPECT_EQ(client.Get("/api/gauges")->status, 403);
    server.stop();
    thread.join();
  }
  fs::remove_all(dir);
}

}  // namespace
