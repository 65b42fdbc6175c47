// gauge-bench: runs gauge modules outside the simulator, for panel authors and gauge developers.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "bench/demo.h"
#include "bench/scenario.h"

namespace {

constexpr const char* USAGE =
    "usage:\n"
    "  gauge-bench demo [--out DIR]           show both modules' demo panels\n"
    "  gauge-bench list MODULE                the gauge table: order, name, width, pictures\n"
    "  gauge-bench run SCRIPT... [--trace]    run scenario scripts\n";

void pictures(const gauge::ELEMENT_HEADER* element, std::vector<std::int32_t>& ids, int depth) {
  if (element == nullptr || depth > 64) return;
  if (element->bitmap_id >= 0) {
    std::uint32_t count = 1;
    if (element->kind == gauge::ElementKind::icon) {
      count = reinterpret_cast<const gauge::ELEMENT_ICON*>(element)->image_count;
    }
    for (std::uint32_t i = 0; i < count; ++i)
      ids.push_back(element->bitmap_id + static_cast<std::int32_t>(i));
  }
  if (element->children == nullptr) return;
  for (std::size_t i = 0; element->children[i] != nullptr; ++i) {
    pictures(element->children[i], ids, depth + 1);
  }
}

int list(const std::string& name) {
  const std::string path = bench::find_module(name);
  if (path.empty()) {
    std::cerr << "gauge-bench: no module \"" << name << "\"\n";
    return 2;
  }
  host::Host host;
  const host::Module& module = host.load_module(path);
  int order = 0;
  for (const gauge::GAUGEHDR* header : module.gauges()) {
    std::vector<std::int32_t> ids;
    if (header->elements != nullptr) pictures(header->elements[0], ids, 0);
    std::cout << ++order << "\t" << header->name << "\t" << header->width_mm << " mm\t";
    for (std::size_t i = 0; i < ids.size(); ++i) std::cout << (i ? " " : "") << ids[i];
    std::cout << "\n";
  }
  return 0;
}

int run(const std::vector<std::string>& args) {
  bool trace = false;
  std::vector<std::string> scripts;
  for (const std::string& arg : args) {
    if (arg == "--trace") {
      trace = true;
    } else {
      scripts.push_back(arg);
    }
  }
  if (scripts.empty()) {
    std::cerr << USAGE;
    return 2;
  }
  bench::ScenarioRunner runner(std::cout);
  runner.set_trace(trace);
  for (const std::string& script : scripts) {
    std::ifstream in(script, std::ios::binary);
    if (!in) {
      std::cerr << script << ": cannot read the script\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
      runner.run(script, text.str());
    } catch (const bench::ScriptError& e) {
      std::cout.flush();
      std::cerr << e.what() << "\n";
      return 2;
    }
  }
  std::cout << runner.passed() << " passed, " << runner.failed() << " failed\n";
  return runner.failed() == 0 ? 0 : 1;
}

int demo() {
  bench::ScenarioRunner runner(std::cout);
  try {
    runner.run("demo", bench::demo_scenario());
  } catch (const bench::ScriptError& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
  bench::describe(*runner.host(), std::cout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Transcripts compare byte for byte with the Linux bench's: no CR before each newline.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << USAGE;
    return 2;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  try {
    if (command == "demo") return demo();
    if (command == "list" && args.size() == 1) return list(args[0]);
    if (command == "run") return run(args);
  } catch (const std::exception& e) {
    std::cerr << "gauge-bench: " << e.what() << "\n";
    return 2;
  }
  std::cerr << USAGE;
  return 2;
}
