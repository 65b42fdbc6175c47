#include "bench/soak.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
#define GAUGE_LEAK_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAUGE_LEAK_SANITIZER 1
#endif
#endif
#if GAUGE_LEAK_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

#include "bench/scenario.h"
#include "host/host.h"
#include "host/numbers.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace bench {
namespace {

// A generator of our own (splitmix64): the standard distributions differ between libraries,
// and a seed must give the same run everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }
  int between(int low, int high) {  // low .. high
    return low + static_cast<int>(below(static_cast<std::uint64_t>(high - low) + 1));
  }
  std::size_t index(std::size_t n) { return static_cast<std::size_t>(below(n)); }
  bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }

 private:
  std::uint64_t state_;
};

// The values a host may hand a gauge, ordinary ones and the worst.
std::string random_value(Random& random) {
  switch (random.below(14)) {
    case 0: return "0";
    case 1: return "1";
    case 2: return "-1";
    case 3: return "0.5";
    case 4: return "nan";
    case 5: return "inf";
    case 6: return "-inf";
    case 7: return "1e300";
    case 8: return "-1e300";
    case 9: return "4294967296";
    case 10: return "16384";
    case 11:
      return "0x" + [&] {
        std::ostringstream hex;
        hex << std::hex << random.below(0x10000);
        return hex.str();
      }();
    case 12: return host::format_number(static_cast<double>(random.between(-100000, 100000)));
    default: return host::format_number(static_cast<double>(random.between(-100000, 100000)) / 64);
  }
}

struct Placed {
  std::string id;
  std::vector<gauge::PIXRECT> boxes;  // click areas, gauge pixels
  std::vector<std::uint32_t> flags;
  std::uint32_t window = 0;
};

void collect_boxes(const std::vector<host::MouseArea>& areas,
                   const std::vector<gauge::MOUSERECT>& rects, Placed& placed) {
  for (const host::MouseArea& area : areas) {
    for (std::size_t i = 0; i < area.children.size(); ++i) {
      placed.boxes.push_back(area.child_boxes[i]);
      placed.flags.push_back(rects[static_cast<std::size_t>(area.children[i])].click_flags);
    }
    collect_boxes(area.areas, rects, placed);
  }
}

constexpr std::uint32_t SOAK_WINDOWS = 3;

}  // namespace

std::vector<std::string> soak_script(const std::string& module_path, const SoakOptions& options) {
#if GAUGE_LEAK_SANITIZER
  // The first look runs the gauges in this process; what they leak is the child runs' finding.
  __lsan::ScopedDisabler no_leak_reports;
#endif
  // A first look at the module: its gauges, their click areas, the tokens and failures they use.
  host::Host host;
  host::Module& module = host.load_module(module_path);
  host.set_token_tracking(true);
  std::vector<Placed> placed;
  std::vector<std::string> lines = {"module " + options.module};
  std::set<std::uint32_t> failures;
  std::uint32_t window = ~0u;
  for (std::size_t g = 0; g < module.gauges().size(); ++g) {
    const gauge::GAUGEHDR* header = module.gauges()[g];
    for (const char* copy : {"a", "b"}) {  // twice: copies share their gauge's module state
      Placed p;
      p.id = "g" + std::to_string(g + 1) + copy;
      p.window = static_cast<std::uint32_t>(g % SOAK_WINDOWS);
      host::Placement& placement = host.place(p.id, module, header->name, p.window);
      collect_boxes(placement.mouse_areas(), placement.mouse_rects(), p);
      for (const auto& element : placement.elements()) {
        for (const gauge::FAILURE_RECORD* f = element->record.header.failures;
             f != nullptr && f->kind != 0; ++f) {
          failures.insert(f->kind);
        }
      }
      if (p.window != window) lines.push_back("window " + std::to_string(window = p.window));
      lines.push_back("place " + p.id + " " + header->name);
      placed.push_back(std::move(p));
    }
  }
  for (std::uint32_t w = 0; w < SOAK_WINDOWS; ++w) host.open_window(w);
  host.update();
  for (const Placed& p : placed) {
    for (int x = 0; x < 400; x += 40) {
      for (int y = 0; y < 400; y += 40) host.tooltip(*host.find(p.id), x, y);
    }
  }
  std::vector<std::uint32_t> tokens(host.tokens_read().begin(), host.tokens_read().end());
  for (std::uint32_t w = 0; w < SOAK_WINDOWS; ++w) lines.push_back("open " + std::to_string(w));
  lines.push_back("sim on");

  Random random(options.seed);
  std::vector<bool> open(SOAK_WINDOWS, true);
  const std::vector<std::uint32_t> kinds(failures.begin(), failures.end());
  for (std::uint64_t cycle = 0; cycle < options.cycles; ++cycle) {
    const int actions = random.between(1, 4);
    for (int a = 0; a < actions; ++a) {
      const std::uint64_t roll = random.below(100);
      if (roll < 45 && !tokens.empty()) {
        lines.push_back("set " + std::to_string(tokens[random.index(tokens.size())]) + " " +
                        random_value(random));
      } else if (roll < 80 && !placed.empty()) {
        const Placed& p = placed[random.index(placed.size())];
        if (p.boxes.empty()) continue;
        const std::size_t i = random.index(p.boxes.size());
        const gauge::PIXRECT& box = p.boxes[i];
        const int x = box.x + random.between(-2, std::max(0, box.width + 1));
        const int y = box.y + random.between(-2, std::max(0, box.height + 1));
        const std::string at = p.id + " " + std::to_string(x) + " " + std::to_string(y);
        if ((p.flags[i] & gauge::CLICK_LEFT_DRAG) != 0 && random.chance(50)) {
          lines.push_back("drag " + at);
        } else {
          std::string line = "click " + at + (random.chance(30) ? " right" : " left");
          if ((p.flags[i] & gauge::CLICK_REPEAT) != 0 && random.chance(30)) {
            line += " repeat " + std::to_string(random.between(2, 5));
          }
          lines.push_back(line);
        }
      } else if (roll < 90 && !placed.empty()) {
        const Placed& p = placed[random.index(placed.size())];
        lines.push_back("tooltip " + p.id + " " + std::to_string(random.between(-5, 400)) + " " +
                        std::to_string(random.between(-5, 400)));
      } else if (roll < 95) {
        const std::uint32_t kind = kinds.empty() ? static_cast<std::uint32_t>(random.between(1, 30))
                                                 : kinds[random.index(kinds.size())];
        lines.push_back("fail " + std::to_string(kind) + (random.chance(50) ? " on" : " off"));
      } else {
        const std::size_t w = random.index(SOAK_WINDOWS);
        lines.push_back((open[w] ? "close " : "open ") + std::to_string(w));
        open[w] = !open[w];
      }
    }
    lines.push_back("update");
  }
  return lines;
}

namespace {

std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

struct Outcome {
  bool failed = false;
  std::string report;  // what the run printed of its finding, without line numbers
  std::string output;
};

// A sanitizer's stack frame ("    #1 0x4f2a in faulty::readout(gauge::ELEMENT_STRING*) f.cpp:9")
// that names code of the bench or a gauge, not the sanitizer's runtime or the C library's
// allocator and string functions: its function.
std::string frame_function(const std::string& line) {
  const std::size_t in = line.find(" in ");
  if (line.find('#') == std::string::npos || in == std::string::npos) return {};
  // The function, without the file or library that ends the line.
  std::string function = line.substr(in + 4);
  if (const std::size_t space = function.rfind(' '); space != std::string::npos) {
    function.resize(space);
  }
  static constexpr std::string_view RUNTIME[] = {"__asan",
                                                 "__interceptor",
                                                 "__sanitizer",
                                                 "__lsan",
                                                 "__ubsan",
                                                 "operator new",
                                                 "operator delete",
                                                 "malloc",
                                                 "calloc",
                                                 "realloc",
                                                 "free",
                                                 "mem",
                                                 "str",
                                                 "__libc",
                                                 "std::"};
  for (const std::string_view prefix : RUNTIME) {
    if (function.compare(0, prefix.size(), prefix) == 0) return {};
  }
  return function;
}

// What a finding is, without what changes from run to run (line numbers of the script,
// addresses, sizes): our own report's words after its FILE:LINE ("Faulty_Instr!Faulty
// (instance f) crashed in update 2: SIGSEGV"), or a sanitizer's kind and the first function of
// the bench or a gauge that its report names ("AddressSanitizer: heap-buffer-overflow in
// leaky::readout(gauge::ELEMENT_STRING*)"). A shorter script that fails the same way is then the
// same finding.
std::string finding_of(const std::string& output) {
  std::istringstream lines(output);
  std::string kind;
  for (std::string line; std::getline(lines, line);) {
    if (kind.empty()) {
      const std::size_t at = line.find(": ");
      const bool ours = line.find(" crashed in ") != std::string::npos ||
                        line.find(" wrote past ") != std::string::npos;
      if (ours && at != std::string::npos) return line.substr(at + 2);
      const std::size_t error = line.find("ERROR: ");
      const std::size_t runtime = line.find("runtime error: ");
      if (error != std::string::npos && (line.find("Sanitizer") != std::string::npos)) {
        kind = line.substr(error + 7);
        // "AddressSanitizer: heap-buffer-overflow on address 0x...": the kind, not the address.
        if (const std::size_t on = kind.find(" on "); on != std::string::npos) kind.resize(on);
        if (const std::size_t pc = kind.find(" (pc "); pc != std::string::npos) kind.resize(pc);
      } else if (runtime != std::string::npos) {
        // "FILE:LINE:COLUMN: runtime error: signed integer overflow: 2147483647 + 1 ...": where
        // in the code, and what, without the values.
        std::string what = line.substr(runtime);
        if (const std::size_t colon = what.find(':', 15); colon != std::string::npos) {
          what.resize(colon);
        }
        return line.substr(0, runtime) + what;
      }
    } else if (std::string function = frame_function(line); !function.empty()) {
      return kind + " in " + function;
    }
  }
  return kind;
}

#if defined(_WIN32)
// Runs a script in a child process, so that a crash ends only the child: this bench again, with
// `run` on the script written to a file, its output to another file.
Outcome run_child(const std::string& file, const std::string& text) {
  (void)file;
  Outcome outcome;
  char directory[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, directory);
  char script[MAX_PATH];
  char capture[MAX_PATH];
  if (length == 0 || length >= MAX_PATH || GetTempFileNameA(directory, "gbs", 0, script) == 0 ||
      GetTempFileNameA(directory, "gbo", 0, capture) == 0) {
    outcome.failed = true;
    outcome.report = "no temporary file for the child run";
    return outcome;
  }
  std::ofstream(script, std::ios::binary) << text;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE output = CreateFileA(capture, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  char self[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string line = "\"" + std::string(self, n) + "\" run \"" + script + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION child{};
  std::fflush(nullptr);
  DWORD status = 2;
  if (output != INVALID_HANDLE_VALUE && n > 0 && n < MAX_PATH &&
      CreateProcessA(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &child)) {
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  std::ifstream in(capture, std::ios::binary);
  outcome.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  in.close();
  DeleteFileA(script);
  DeleteFileA(capture);
  // The run's closing line names no finding; its line numbers and file name go with FILE:LINE.
  outcome.failed = status != 0;
  outcome.report = finding_of(outcome.output);
  if (outcome.failed && outcome.report.empty()) {
    outcome.report = "exit status " + std::to_string(status);
  }
  return outcome;
}
#else
// Runs a script in a child process, so that a crash or a sanitizer's exit ends only the child.
Outcome run_child(const std::string& file, const std::string& text) {
  char capture[] = "/tmp/gauge-bench-soak-XXXXXX";
  const int fd = mkstemp(capture);
  Outcome outcome;
  if (fd < 0) return outcome;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(fd, 1);
    dup2(fd, 2);
    int status = 0;
    ScenarioRunner runner(std::cout);
    try {
      runner.run(file, text);
      status = runner.failed() == 0 ? 0 : 1;
    } catch (const std::exception& e) {
      std::cout << e.what() << "\n";
      status = 2;
    }
    std::cout.flush();
    // An ordinary exit, so that the sanitizers' exit checks (LeakSanitizer's) run and can fail
    // it; with the host and its modules still loaded, so that a leak's report names the gauge's
    // code and what the host holds counts as reachable.
    std::exit(status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(fd);
  std::ifstream in(capture, std::ios::binary);
  outcome.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(capture);
  outcome.failed = !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  outcome.report = finding_of(outcome.output);
  if (outcome.failed && outcome.report.empty())
    outcome.report = "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status)
                                                                       : 128 + WTERMSIG(status));
  return outcome;
}

#endif

}  // namespace

int soak(const SoakOptions& options, std::ostream& out, std::ostream& err) {
  const std::string path = find_module(options.module);
  if (path.empty()) {
    err << "soak: no module \"" << options.module << "\"\n";
    return 2;
  }
#if !defined(_WIN32)
  // The module stays mapped at one address for the soak's life, so that the sanitizers' reports
  // in the child runs (which load it again) name its functions.
  void* const kept = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  struct Unload {
    void* handle;
    ~Unload() {
      if (handle != nullptr) dlclose(handle);
    }
  } unload{kept};
#endif
  std::vector<std::string> lines;
  try {
    lines = soak_script(path, options);
  } catch (const std::exception& e) {
    err << "soak: " << e.what() << "\n";
    return 2;
  }
  const std::string file = options.reproducer.empty()
                               ? "soak-" + options.module.substr(options.module.rfind('/') + 1) +
                                     "-" + std::to_string(options.seed) + ".scenario"
                               : options.reproducer;
  Outcome outcome = run_child(file, join(lines));
  if (!outcome.failed) {
    out << "soak " << options.module << ": " << options.cycles << " cycles, seed " << options.seed
        << ": nothing found\n";
    return 0;
  }
  const std::string finding = outcome.report;
  err << "soak " << options.module << ": found: " << finding << "\n";

  // The header (module, windows, placements, open, sim) stays; the random actions are cut down:
  // first everything after the failing cycle, then chunks of every size while the same finding
  // still shows.
  std::size_t header = 0;
  while (header < lines.size() && lines[header] != "sim on") ++header;
  ++header;
  std::vector<std::string> actions(lines.begin() + static_cast<std::ptrdiff_t>(header),
                                   lines.end());
  auto fails = [&](const std::vector<std::string>& candidate) {
    std::vector<std::string> script(lines.begin(),
                                    lines.begin() + static_cast<std::ptrdiff_t>(header));
    script.insert(script.end(), candidate.begin(), candidate.end());
    const Outcome o = run_child(file, join(script));
    return o.failed && o.report == finding;
  };
  int runs = 0;
  constexpr int MAX_RUNS = 400;
  // Halve from the end while the finding stays within the first part.
  while (actions.size() > 1 && runs < MAX_RUNS) {
    std::vector<std::string> front(
        actions.begin(), actions.begin() + static_cast<std::ptrdiff_t>(actions.size() / 2));
    ++runs;
    if (!fails(front)) break;
    actions = std::move(front);
  }
  for (std::size_t chunk = std::max<std::size_t>(actions.size() / 2, 1);
       chunk >= 1 && runs < MAX_RUNS; chunk /= 2) {
    for (std::size_t start = 0; start < actions.size() && runs < MAX_RUNS;) {
      std::vector<std::string> candidate(actions.begin(),
                                         actions.begin() + static_cast<std::ptrdiff_t>(start));
      candidate.insert(
          candidate.end(),
          actions.begin() + static_cast<std::ptrdiff_t>(std::min(start + chunk, actions.size())),
          actions.end());
      ++runs;
      if (!candidate.empty() && fails(candidate)) {
        actions = std::move(candidate);
      } else {
        start += chunk;
      }
    }
    if (chunk == 1) break;
  }
  std::vector<std::string> script(lines.begin(),
                                  lines.begin() + static_cast<std::ptrdiff_t>(header));
  script.insert(script.end(), actions.begin(), actions.end());
  std::ofstream(file, std::ios::binary)
      << "# gauge-bench soak " << options.module << " --cycles " << options.cycles << " --seed "
      << options.seed << ": " << finding << "\n"
      << join(script);
  err << "soak: reproducer " << file << " (" << script.size() << " lines, " << runs
      << " runs to find it)\n";
  return 1;
}

}  // namespace bench
