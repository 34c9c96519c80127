// The cost of one tick in the tick sink the back end installs at boot (the tick stored for the
// stream thread, which sends it through the transport slots), against the same tick pushed into a
// bare single-producer ring of 320-byte records drained by another thread, and against the tick sent
// straight through the transport slots on the producer's thread (the path without the hand-off).
// Read the ratios of the three in one run.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "backend/md_subscriptions.h"
#include "backend/transport_hooks.h"
#include "core/cache_line.h"
#include "shared/records/qk_tick.h"
#include "shared/runtime/cpu_pause.h"

namespace {

constexpr int kContracts = 64;

struct Ticks {
  QKTick t[kContracts];
  Ticks() {
    for (int c = 0; c < kContracts; ++c) {
      std::memset(&t[c], 0, sizeof(QKTick));
      std::snprintf(t[c].instrumentId, sizeof t[c].instrumentId, "rb%04d", 2400 + c);
      t[c].lastPrice = 3500;
    }
  }
};

// The reference: one producer, one consumer, a power-of-two ring of whole ticks.
struct BareRing {
  static constexpr std::size_t kSize = 8192;
  alignas(kCacheLineSize) std::atomic<uint64_t> head{0};
  alignas(kCacheLineSize) std::atomic<uint64_t> tail{0};
  alignas(kCacheLineSize) QKTick cells[kSize];
};

void BM_BareRingPush(benchmark::State& state) {
  auto ring = std::make_unique<BareRing>();
  Ticks ticks;
  std::atomic<bool> stop{false};
  std::thread consumer([&] {
    QKTick out;
    while (!stop.load(std::memory_order_relaxed)) {
      const uint64_t t = ring->tail.load(std::memory_order_relaxed);
      if (ring->head.load(std::memory_order_acquire) == t) {
        cpuPause();
        continue;
      }
      std::memcpy(&out, &ring->cells[t % BareRing::kSize], sizeof out);
      benchmark::DoNotOptimize(out);
      ring->tail.store(t + 1, std::memory_order_release);
    }
  });
  uint64_t h = 0;
  int c = 0;
  for (auto _ : state) {
    while (h - ring->tail.load(std::memory_order_acquire) >= BareRing::kSize) cpuPause();
    ticks.t[c].volume = static_cast<int32_t>(h);
    std::memcpy(&ring->cells[h % BareRing::kSize], &ticks.t[c], sizeof(QKTick));
    ring->head.store(++h, std::memory_order_release);
    c = (c + 1) % kContracts;
  }
  stop.store(true);
  consumer.join();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareRingPush)->UseRealTime();

void BM_TickSink(benchmark::State& state) {
  std::atomic<uint64_t> sent{0};
  installStreamPublisher([&](const StreamEvent&) { sent.fetch_add(1, std::memory_order_relaxed); });
  startTickStreamHandOff();
  Ticks ticks;
  int c = 0;
  int32_t v = 0;
  for (auto _ : state) {
    ticks.t[c].volume = ++v;
    publishTickToStream(0, ticks.t[c]);
    c = (c + 1) % kContracts;
  }
  stopTickStreamHandOff();
  installStreamPublisher(nullptr);
  state.SetItemsProcessed(state.iterations());
  state.counters["sent_share"] = static_cast<double>(sent.load()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TickSink)->UseRealTime();

void BM_TickThroughSlotsOnProducer(benchmark::State& state) {
  std::atomic<uint64_t> sent{0};
  installStreamPublisher([&](const StreamEvent&) { sent.fetch_add(1, std::memory_order_relaxed); });
  Ticks ticks;
  auto event = std::make_unique<StreamEvent>();
  int c = 0;
  int32_t v = 0;
  for (auto _ : state) {
    ticks.t[c].volume = ++v;
    buildTickEvent(0, ticks.t[c], *event);
    publishEvent(*event);
    c = (c + 1) % kContracts;
  }
  installStreamPublisher(nullptr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickThroughSlotsOnProducer)->UseRealTime();

}  // namespace
