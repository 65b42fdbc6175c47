// gauge-bench serve: the panel of a panel.cfg running live, flown from a local web page. The host
// runs on the thread that calls run(); the HTTP server's threads hand it commands through a
// queue and wait for the answers.
#pragma once

#include <atomic>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/scenario.h"

namespace bench {

struct ServeOptions {
  std::string panel;  // the panel.cfg
  std::string vars;   // a flight state script run before the panel comes up, or empty
  std::string listen = "127.0.0.1";
  int port = 8018;  // 0: a free one
  bool simulation = true;
  // The layout editor: edits of the panel through /api/edit, saved back by /api/save.
  bool edit = false;
  // What the pilot does once the panel is up, as `demo` does it; empty: PANEL.cockpit beside the
  // panel when there is one.
  std::string cockpit;
  // How long a connection may take to send a request's headers and body (and, kept alive, the
  // next one's) before it is cut.
  int request_deadline_ms = 10000;
  ModuleResolver resolver = find_module;
  std::vector<std::string> gauge_dirs;  // --gauges DIR
  std::string aircraft;                 // --aircraft DIR
  // The simulator's screen: the bitmaps it shows and the screen layout's size.
  int screen_width = 1024;
  int screen_height = 768;
};

// The panel file (or the flight state) cannot be read: "FILE: error: why".
struct PanelUnreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class LiveServer {
 public:
  // Loads the panel and binds the port. A malformed panel throws ScriptError; a port that
  // cannot be bound, std::runtime_error.
  explicit LiveServer(const ServeOptions& options);
  ~LiveServer();
  LiveServer(const LiveServer&) = delete;
  LiveServer& operator=(const LiveServer&) = delete;

  int port() const;
  // The panel's warnings and errors, "FILE:LINE: warning: ...".
  std::vector<std::string> messages() const;
  // "http://127.0.0.1:8018/"; listening beyond loopback, with "?token=SECRET".
  std::string address() const;
  // Every address the page can be reached at, with the token when one is required.
  std::vector<std::string> addresses() const;
  // The secret of this server: required with every request when listening beyond loopback
  // (as the X-Bench-Token header or the cookie the page gets), handed only to its own page.
  std::string token() const;

  // Runs the host at 18 panel cycles a second and serves until stop() or until `interrupted`
  // turns true; then the server stops and the panel's windows close.
  void run(const std::atomic<bool>* interrupted = nullptr);
  // From any thread.
  void stop();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The command: prints the address, serves until Ctrl-C.
int serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace bench
