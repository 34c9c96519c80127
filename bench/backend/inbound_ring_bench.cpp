// Descriptors per second through one worker's inbound ring: four producer threads post, the worker's
// run loop drains them 64 per pass and counts each in its handler; the wake-up calls the posts made.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "shared/runtime/account_worker.h"

namespace {

class CountingWorker : public AccountWorker {
 public:
  CountingWorker() : AccountWorker(0) {}
  ~CountingWorker() override { stopRunLoop(); }
  void onAutotradeBuilt(int64_t, void*, bool) override { handled.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<uint64_t> handled{0};
};

void BM_InboundRingFourProducers(benchmark::State& state) {
  constexpr int kProducers = 4;
  const int perProducer = static_cast<int>(state.range(0));
  auto worker = std::make_unique<CountingWorker>();
  worker->startRunLoop();
  uint64_t target = 0;
  for (auto _ : state) {
    target += static_cast<uint64_t>(kProducers) * perProducer;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([&worker, perProducer] {
        InboundEvent e = makeInboundEvent(kInboundAutotradeBuilt, 0);
        for (int i = 0; i < perProducer; ++i) {
          e.time = 0;
          while (!worker->postInboundEvent(e, true)) {
          }
        }
      });
    }
    for (auto& t : producers) t.join();
    while (worker->handled.load(std::memory_order_relaxed) < target) std::this_thread::yield();
  }
  worker->stopRunLoop();
  state.SetItemsProcessed(static_cast<int64_t>(target));
  state.counters["dropped_attempts"] = static_cast<double>(worker->inboundDropped());
  // Posts that found the loop asleep and made the batch's one wake-up call.
  state.counters["wake_calls_per_post"] =
      static_cast<double>(worker->wake().notifySent.load()) / static_cast<double>(target ? target : 1);
}
BENCHMARK(BM_InboundRingFourProducers)->Arg(16384)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
