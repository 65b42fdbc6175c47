// Whole processes, started as a shell starts them: `gauge-bench run` of a short script, and a bare
// C++ program beside it as the yardstick. The ratio is taken from pairs of starts, one of each,
// so that both see the same machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

extern char** environ;

namespace {

// Starts the program with its output thrown away and waits for it; false when it failed.
bool start(const std::vector<const char*>& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const char* word : command) argv.push_back(const_cast<char*>(word));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::vector<const char*> RUN = {GAUGE_BENCH, "run", START_SCRIPT};
const std::vector<const char*> BARE = {BARE_PROGRAM};

double seconds(const std::vector<const char*>& command, bool& ok) {
  const auto t0 = std::chrono::steady_clock::now();
  ok = start(command) && ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ProcessStart(benchmark::State& state, const std::vector<const char*>& command) {
  std::vector<double> ratios;
  bool ok = true;
  for (auto _ : state) {
    const double own = seconds(command, ok);
    state.PauseTiming();
    ratios.push_back(own / seconds(BARE, ok));
    state.ResumeTiming();
  }
  if (!ok) {
    state.SkipWithError("the program failed");
    return;
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters["over_bare_program"] = ratios[ratios.size() / 2];
}

}  // namespace

BENCHMARK_CAPTURE(BM_ProcessStart, GaugeBenchRun, RUN)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_ProcessStart, BareProgram, BARE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
