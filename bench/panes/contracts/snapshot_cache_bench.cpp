// A request of a page of 2,000 codes that are all cached against the plain hash lookups it is made
// of, timed in the same iteration ("ratio", at most 2): once a page's snapshots are in, asking for
// them again costs a lookup per code and nothing more.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "contract/frontend_services.h"
#include "panes/contracts/snapshot_tick_cache.h"
#include "shared/records/qk_tick.h"
#include "snapshot_bench_services.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void BM_CachedRequestAgainstHashLookups(benchmark::State& state) {
  std::vector<std::string> codes;
  for (int i = 0; i < 2000; ++i) codes.push_back("rb2410C" + std::to_string(3000 + i));
  std::atomic<bool> stored{false};
  panes::contracts::SnapshotTickCache cache(snapshot_bench::answeringAt(1.0, stored));
  cache.request(codes, reinterpret_cast<platform::ui::HWND>(uintptr_t{1}), nullptr);
  while (!stored) std::this_thread::yield();
  std::unordered_map<std::string, QKTick> plain;
  for (const std::string& c : codes) plain.emplace(c, QKTick{});

  double requestSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    std::vector<std::string> page = codes;  // the caller hands over its list as a request does
    const Clock::time_point t0 = Clock::now();
    cache.request(std::move(page), nullptr, nullptr);
    requestSeconds += seconds(t0);
    page = codes;
    const Clock::time_point t1 = Clock::now();
    std::vector<std::string> missing;
    missing.reserve(page.size());
    for (std::string& c : page)
      if (plain.find(c) == plain.end()) missing.push_back(std::move(c));
    benchmark::DoNotOptimize(missing.data());
    plainSeconds += seconds(t1);
  }
  state.counters["ratio"] = requestSeconds / plainSeconds;
}
BENCHMARK(BM_CachedRequestAgainstHashLookups)->Unit(benchmark::kMicrosecond);

}  // namespace
