// The performance pane's three probes as benchmarks: the pool-with-index churn, the SPSC tick ring,
// and ticks through the run loop of a worker that only counts them.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <thread>

#include "shared/runtime/inbound_event.h"
#include "shared/runtime/throughput_bench.h"
#include "shared/records/qk_tick.h"

namespace {

// Reports rates from two self-contained probes and from a live worker fed by this thread. The
// probes receive a time budget and return totals, while the worker benchmark installs a composer,
// starts the run loop, posts batches and waits for them to be handled.
constexpr double kProbeSeconds = 0.25;

void BM_PoolMapChurn(benchmark::State& state) {
  utils::PoolMapBenchmarkResult last;
  for (auto _ : state) {
    last = utils::runPoolMapBenchmark(kProbeSeconds);
    benchmark::DoNotOptimize(last);
  }
  // Only the last iteration's result is kept. Dividing by its reported elapsed time, not the
  // requested 0.25 s, accounts for a run that overshoots.
  state.counters["created_per_s"] = static_cast<double>(last.created) / last.elapsedSeconds;
  state.counters["recycled_per_s"] = static_cast<double>(last.recycled) / last.elapsedSeconds;
  state.counters["peak_slots"] = static_cast<double>(last.peakSlotsInUse);
}
BENCHMARK(BM_PoolMapChurn)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TickRingSpsc(benchmark::State& state) {
  utils::RingBenchmarkResult last;
  for (auto _ : state) {
    last = utils::runRingBenchmark(kProbeSeconds);
    benchmark::DoNotOptimize(last);
  }
  state.counters["ticks_per_s"] = static_cast<double>(last.consumed) / last.elapsedSeconds;
  state.counters["full_attempts"] = static_cast<double>(last.fullAttempts);
}
BENCHMARK(BM_TickRingSpsc)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The composer the market-data layer would install: hands every tick event a fixed tick.
bool composeFixedTick(AccountWorker& worker, const InboundEvent& event) {
  // Built once on the first call, so later events pay only for delivery.
  static const QKTick tick = [] {
    QKTick t;
    std::memset(&t, 0, sizeof t);
    t.lastPrice = 100.0;
    return t;
  }();
  worker.deliverTick(tick, event.argA);
  return true;
}

void BM_CountingWorkerTicks(benchmark::State& state) {
  // Installed before the run loop starts, so the first tick already finds it.
  setTickEventComposer(&composeFixedTick);
  const int64_t batch = state.range(0);
  std::unique_ptr<utils::CountingWorker> worker(new utils::CountingWorker(0));
  worker->startRunLoop();
  uint64_t posted = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < batch; ++i) {
      InboundEvent event = makeInboundEvent(kInboundTick, worker->identity());
      event.setTickPrices(100.0, 99.0, 101.0);
      // A refused post is retried with the same event, so posted counts only accepted ones.
      while (!worker->postInboundEvent(event, true)) {
        std::this_thread::yield();
      }
      ++posted;
    }
    // Both counts run across iterations: with batches of 4096, the second waits for 8192. Waiting
    // here makes the time include handling as well as posting.
    while (worker->handledTicks() < posted) {
      std::this_thread::yield();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(posted));
  // The worker is destroyed before the composer it relies on is removed.
  worker.reset();
  setTickEventComposer(nullptr);
}
BENCHMARK(BM_CountingWorkerTicks)->Arg(4096)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
