// Tick-map reads per second by 7 reader threads while 1 writer publishes the same contracts without
// pause; every read tick is checked for consistency (all its fields come from one publish).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "broker/tick_map.h"

namespace {

constexpr int kReaders = 7;
constexpr int kContracts = 64;

// One writer runs across all iterations, while each iteration starts and joins its own readers.
// The codes are filled and registered before any thread starts and never change afterwards, so the
// threads share them without a lock.
void BM_TickMapSevenReadersOneWriter(benchmark::State& state) {
  auto map = std::make_unique<TickMap>();
  std::vector<std::string> codes;
  for (int i = 0; i < kContracts; ++i) {
    codes.push_back("c" + std::to_string(2400 + i));
    register_contract(*map, codes.back().c_str());
  }
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> reads{0}, torn{0}, misses{0}, writes{0};
  std::thread writer([&] {
    QKTick t{};
    for (uint64_t n = 1; !stop.load(std::memory_order_relaxed); ++n) {
      const std::string& c = codes[n % kContracts];
      std::snprintf(t.instrumentId, sizeof t.instrumentId, "%s", c.c_str());
      // Every number comes from n, so fields of two publishes disagree: n = 5 gives prices 5 and
      // turnover 10, n = 69 gives 69 and 138.
      t.lastPrice = t.bidPrice1 = t.askPrice1 = static_cast<double>(n);
      t.turnover = 2.0 * static_cast<double>(n);
      // The cast can wrap in a long run, but both fields wrap alike, so readers compare them with
      // each other and not with the price.
      t.volume = t.openInterest = static_cast<int32_t>(n);
      map->publish(t);
      writes.fetch_add(1, std::memory_order_relaxed);
    }
  });
  for (auto _ : state) {
    std::vector<std::thread> readers;
    const uint64_t perReader = 200000;
    for (int r = 0; r < kReaders; ++r) {
      // r is captured by value because the loop changes it while earlier readers run; it also
      // staggers the contracts they start at.
      readers.emplace_back([&, r] {
        QKTick out{};
        uint64_t local = 0, bad = 0, miss = 0;
        for (uint64_t i = 0; i < perReader; ++i) {
          if (map->read(codes[(i + r) % kContracts].c_str(), out)) {
            // Exact comparison of doubles works here, since doubling a double loses nothing. A
            // tick of all zeros passes too.
            if (out.bidPrice1 != out.lastPrice || out.askPrice1 != out.lastPrice || out.volume != out.openInterest ||
                out.turnover != 2.0 * out.lastPrice)
              ++bad;
            ++local;
          } else {
            ++miss;
          }
        }
        // Totals are added once per reader, keeping shared counters out of the measured loop.
        reads.fetch_add(local);
        torn.fetch_add(bad);
        misses.fetch_add(miss);
      });
    }
    for (auto& t : readers) t.join();
  }
  // The writer uses the map and the codes by reference, so it must be joined before they are
  // destroyed.
  stop.store(true);
  writer.join();
  // Failed reads count as items too: 7 * 200,000 = 1,400,000 per iteration.
  state.SetItemsProcessed(static_cast<int64_t>(reads.load() + misses.load()));
  state.counters["torn_ticks"] = static_cast<double>(torn.load());
  state.counters["lost_races"] = static_cast<double>(misses.load());
  state.counters["writes"] = static_cast<double>(writes.load());
}
// Wall time sets the rate, as the benchmark's own thread mostly waits in join.
BENCHMARK(BM_TickMapSevenReadersOneWriter)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
