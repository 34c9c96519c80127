// The chart model's shared parts against their bare references, each pair timed alternately in one
// run and reported as a ratio:
// - RingPush/Ratio: 7,200 ticks made and pushed into the intraday tick queue (64-byte records with
//   their reference counts, the queue's exclusive lock) against the same number of plain shared
//   records stored into a bare ring of shared pointers (goal <= 1.5).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "support/ratio_timing.h"
#include "chart/engine/plot/dom_tick_queue.h"
#include "chart/model/dom/ctp_dom_core.h"

namespace {

using chart::engine::DomTickQueue;
using chart::engine::kIntradayTickCapacity;

struct PlainTick {
  double lastPrice = 0, bestBid = 0, bestAsk = 0;
  int32_t volume = 0, delta = 0;
  double time = 0;
  QKTick marketData{};
};

void RingPushRatio(benchmark::State& state) {
  DomTickQueue queue(kIntradayTickCapacity);
  std::vector<std::shared_ptr<const PlainTick>> bare(static_cast<size_t>(kIntradayTickCapacity));
  size_t bareTail = 0;
  std::vector<double> subject, reference;
  for (auto _ : state) {
    subject.push_back(bench_timing::microseconds([&] {
      for (int32_t i = 0; i < kIntradayTickCapacity; ++i) {
        auto r = chart::model::makeDomTick();
        r->lastPrice = 3500 + i;
        queue.push(std::move(r));
      }
    }));
    reference.push_back(bench_timing::microseconds([&] {
      for (int32_t i = 0; i < kIntradayTickCapacity; ++i) {
        auto r = std::make_shared<PlainTick>();
        r->lastPrice = 3500 + i;
        bare[bareTail] = std::move(r);
        bareTail = (bareTail + 1) % bare.size();
      }
    }));
    benchmark::DoNotOptimize(queue.count);
    benchmark::DoNotOptimize(bare.data());
  }
  state.counters["queue_us"] = bench_timing::median(subject);
  state.counters["bare_us"] = bench_timing::median(reference);
  state.counters["ratio"] = bench_timing::median(subject) / bench_timing::median(reference);
}
BENCHMARK(RingPushRatio)->Name("RingPush/Ratio")->Iterations(40)->Unit(benchmark::kMicrosecond);

}  // namespace
