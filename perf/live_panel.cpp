// The live panel's cost: gauge-bench serve on a demo panel with the simulated aircraft on,
// every window open and a page's stream read, while a token of every window changes each cycle
// (as the browser test animates it). Each iteration is ten seconds of wall time; the counters
// are the server's CPU (its threads' time: the host, the encoder and the HTTP threads, without
// this program's client threads) per second of wall time, the panel cycles per second and the
// bytes the stream sent.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/serve.h"
#include "perf/modules.h"

namespace {

using json = nlohmann::json;

using perf::module_by_name;

double process_cpu() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double thread_cpu() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_LivePanelAnimating(benchmark::State& state, const char* name) {
  bench::ServeOptions options;
  options.panel = std::string(GAUGE_DEMO_DIR) + "/" + name + ".cfg";
  options.vars = std::string(GAUGE_DEMO_DIR) + "/" + name + ".flight";
  options.port = 0;
  options.resolver = module_by_name;
  bench::LiveServer server(options);
  std::thread host([&] { server.run(); });

  // The page: one stream, read as it comes.
  std::atomic<bool> done{false};
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<double> reader_cpu{0};
  std::thread reader([&] {
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(5, 0);
    while (!done) {
      client.Get("/api/stream", [&](const char*, std::size_t size) {
        bytes += size;
        reader_cpu = thread_cpu();
        return !done.load();
      });
    }
    reader_cpu = thread_cpu();
  });

  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(5, 0);
  std::vector<int> tokens;
  if (auto read = client.Get("/api/tokens"); read && read->status == 200) {
    std::vector<int> all;
    for (const json& t : json::parse(read->body)["tokens"]) all.push_back(t["token"].get<int>());
    for (int t : {61, 390, 39, 23, 364, 8, 11, 22, 40}) {
      if (std::find(all.begin(), all.end(), t) != all.end()) tokens.push_back(t);
    }
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the windows drawn whole first

  for (auto _ : state) {
    const double cpu_before = process_cpu();
    const double reader_before = reader_cpu;
    const double poster_before = thread_cpu();
    const std::uint64_t bytes_before = bytes;
    std::uint64_t cycle_before = 0;
    if (auto s = client.Get("/api/status")) cycle_before = json::parse(s->body)["cycle"];
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(10); ++i) {
      const double t = i / 18.0;
      for (int token : tokens) {
        const double value = token == 23    ? (i % 2 ? 0x1872 : 0x1875)
                             : token == 364 ? static_cast<double>(i / 9 % 2)
                             : token == 390 ? 2000 + 500 * std::sin(t)
                             : token == 39  ? 90 * std::sin(t)
                                            : 100 + 40 * std::sin(t);
        client.Post("/api/tokens", json{{"token", token}, {"value", value}}.dump(),
                    "application/json");
      }
      std::this_thread::sleep_until(start + std::chrono::microseconds(55'555 * (i + 1)));
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::uint64_t cycle_after = cycle_before;
    if (auto s = client.Get("/api/status")) cycle_after = json::parse(s->body)["cycle"];
    const double clients = (thread_cpu() - poster_before) + (reader_cpu - reader_before);
    const double server_cpu = process_cpu() - cpu_before - clients;
    state.counters["server_core_percent"] = 100 * server_cpu / wall;
    state.counters["server_cpu_s_per_minute"] = 60 * server_cpu / wall;
    state.counters["cycles_per_s"] = static_cast<double>(cycle_after - cycle_before) / wall;
    state.counters["stream_kB_per_s"] = static_cast<double>(bytes - bytes_before) / wall / 1000;
    state.SetIterationTime(wall);
  }
  done = true;
  server.stop();
  host.join();
  reader.join();
}

}  // namespace

BENCHMARK_CAPTURE(BM_LivePanelAnimating, Orvalen_Instr, "orvalen_instr")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
#ifdef ZANDREL_MODULE
BENCHMARK_CAPTURE(BM_LivePanelAnimating, Zandrel_Instr, "zandrel_instr")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
#endif

BENCHMARK_MAIN();
