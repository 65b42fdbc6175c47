// Any bytes, as a scenario script: the runner either runs it or stops at a FILE:LINE message.
// No module is ever found (a script may name any path, and loading one is not the parser's
// business), so every command runs up to where it needs a gauge; nothing may read outside the
// text or trap on a number (the sanitizers watch).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "bench/scenario.h"

namespace {

void require(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::ostringstream out;
  bench::ScenarioRunner runner(out, [](const std::string&) { return std::string(); });
  runner.set_trace(size % 2 == 0);
  try {
    runner.run("fuzz.scenario", text);
  } catch (const bench::ScriptError& error) {
    require(std::string_view(error.what()).rfind("fuzz.scenario:", 0) == 0);
  }
  return 0;
}
