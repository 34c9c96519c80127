// Ticks from the market-data adapter's callback through the kind's ring and dispatcher to the
// subscribed workers, against a bare single-producer ring of 320-byte ticks in the same run:
// - capacity at full speed (ticks per second through the adapter with 32 subscribers);
// - latency from the callback to each worker's tick handler (p50, p99) at a steady rate with 1 and
//   32 subscribers, with the same figures of the bare ring and their ratios;
// - the processor time the whole process used per second of the run (cpu_cores), the wake-up calls
//   the posts made and the sleeps the workers took, with every drop counted (queue full, worker ring
//   full). On a shared machine the absolute figures are noisy; the ratios are the ones to watch.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "shared/runtime/account_worker.h"
#include "shared/runtime/cpu_pause.h"
#include "broker/md_dispatcher.h"
#include "broker/qk_ctp_md_api.h"
#include "broker/tick_map.h"
#include "platform/os/clock.h"

namespace {

constexpr uint8_t kKind = 5;

int64_t wallNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Percentiles {
  double p50Us = 0;
  double p99Us = 0;
};

Percentiles percentiles(std::vector<int64_t>& samples) {
  Percentiles p;
  if (samples.empty()) return p;
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) { return static_cast<double>(samples[static_cast<std::size_t>(q * (samples.size() - 1))]); };
  p.p50Us = at(0.50) / 1000.0;
  p.p99Us = at(0.99) / 1000.0;
  return p;
}

// Paces `ticks` calls of send() at `rate` per second on the calling thread.
template <typename Send>
void paced(int rate, int ticks, Send send) {
  const auto period = std::chrono::nanoseconds(1000000000LL / rate);
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < ticks; ++i) {
    next += period;
    while (std::chrono::steady_clock::now() < next) {
    }
    send(i);
  }
}

// The reference: one producer, one spinning consumer, 320-byte records copied in and out.
Percentiles bareRingAtRate(int rate, int ticks) {
  constexpr uint64_t kCells = 1024;
  struct alignas(64) Ring {
    alignas(64) std::atomic<uint64_t> write{0};
    alignas(64) std::atomic<uint64_t> read{0};
    QKTick cells[kCells];
  };
  auto ring = std::make_unique<Ring>();
  std::vector<int64_t> samples;
  samples.reserve(static_cast<std::size_t>(ticks));
  std::atomic<bool> done{false};
  std::thread consumer([&] {
    uint64_t r = 0;
    QKTick copy;
    while (!done.load(std::memory_order_acquire) || r != ring->write.load(std::memory_order_acquire)) {
      if (r == ring->write.load(std::memory_order_acquire)) {
        cpuPause();
        continue;
      }
      std::memcpy(&copy, &ring->cells[r & (kCells - 1)], sizeof copy);
      ring->read.store(++r, std::memory_order_release);
      samples.push_back(wallNs() - copy.receiveTimeNs);
    }
  });
  QKTick tick{};
  uint64_t w = 0;
  paced(rate, ticks, [&](int) {
    tick.receiveTimeNs = wallNs();
    while (w - ring->read.load(std::memory_order_acquire) >= kCells) cpuPause();
    std::memcpy(&ring->cells[w & (kCells - 1)], &tick, sizeof tick);
    ring->write.store(++w, std::memory_order_release);
  });
  done.store(true, std::memory_order_release);
  consumer.join();
  return percentiles(samples);
}

class LatencyWorker : public AccountWorker {
 public:
  explicit LatencyWorker(std::size_t capacity) : AccountWorker(kKind) { samples.reserve(capacity); }
  ~LatencyWorker() override { stopRunLoop(); }
  void onTick(const QKTick& tick, int32_t) override {
    if (samples.size() < samples.capacity()) samples.push_back(wallNs() - tick.receiveTimeNs);
    received.fetch_add(1, std::memory_order_release);
  }
  std::vector<int64_t> samples;
  std::atomic<uint64_t> received{0};
};

// The back end installs the real composer (tick map entry overlaid with the descriptor); here the
// worker only needs the receive time the descriptor carries.
bool composeForBench(AccountWorker& worker, const InboundEvent& event) {
  QKTick tick{};
  tick.receiveTimeNs = event.time;
  worker.deliverTick(tick, event.argA);
  return true;
}

void setSpin(int64_t microseconds) {
  AccountWorker::setSpinBeforeSleepNs(microseconds * 1000);
  mdDispatcher(kKind).setSpinBeforeSleepNs(microseconds * 1000);
}

struct Road {
  MdDispatcher& hub = mdDispatcher(kKind);
  std::unique_ptr<QKCtpMdApi> adapter = std::make_unique<QKCtpMdApi>();
  std::vector<std::unique_ptr<LatencyWorker>> workers;
  CThostFtdcDepthMarketDataField depth{};
  uint64_t queuedAtStart = hub.ticksQueued();  // the hub is process-wide and counts across roads
  uint64_t queueDropsAtStart = hub.queueFullDrops();

  Road(int subscribers, std::size_t samplesPerWorker) {
    setTickEventComposer(&composeForBench);
    adapter->setExchangeType(kKind);
    hub.start(kKind, nullptr);
    hub.try_bind_primary(adapter.get(), nullptr, nullptr);
    for (int i = 0; i < subscribers; ++i) {
      workers.push_back(std::make_unique<LatencyWorker>(samplesPerWorker));
      workers.back()->startRunLoop();
      hub.post(MdControlCommand::addSubscriber(workers.back().get()));
      hub.post(MdControlCommand::subscribe("rb2410", workers.back().get()));
    }
    hub.wake();
    while (hub.pendingCommandCount() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    std::memset(&depth, 0, sizeof depth);
    std::snprintf(depth.InstrumentID, sizeof depth.InstrumentID, "rb2410");
    std::snprintf(depth.UpdateTime, sizeof depth.UpdateTime, "09:30:00");
    depth.LastPrice = 3500;
    depth.BidPrice1 = 3499;
    depth.AskPrice1 = 3501;
  }
  ~Road() {
    // The hub outlives this road: take the workers off it before they go (applied as it stops).
    for (auto& w : workers) hub.post(MdControlCommand::removeSubscriber(w.get()));
    hub.stop();
    hub.clear_primary(adapter.get());
  }
  void send(int volume) {
    depth.Volume = volume;
    adapter->OnRtnDepthMarketData(&depth);
  }
  // Waits (at most 5 s) until every worker has handled, missed or dropped each tick the hub queued.
  void waitAllReceived() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (hub.ticksDispatched() != hub.ticksQueued() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    const uint64_t queued = hub.ticksQueued() - queuedAtStart;
    for (auto& w : workers)
      while (w->received.load(std::memory_order_acquire) + w->inboundDropped() + w->tickMisses() < queued &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
  }
  template <typename F>
  double sum(F f) const {
    double n = 0;
    for (auto& w : workers) n += static_cast<double>(f(*w));
    return n;
  }
  void countDrops(benchmark::State& state) const {
    state.counters["queue_full_drops"] = static_cast<double>(hub.queueFullDrops() - queueDropsAtStart);
    state.counters["worker_ring_drops"] = sum([](const LatencyWorker& w) { return w.inboundDropped(); });
    state.counters["worker_tick_misses"] = sum([](const LatencyWorker& w) { return w.tickMisses(); });
  }
  void countWakes(benchmark::State& state, double ticks) const {
    const double posts = ticks * static_cast<double>(workers.size());
    state.counters["wake_calls_per_post"] =
        posts > 0 ? sum([](const LatencyWorker& w) { return w.wake().notifySent.load(); }) / posts : 0;
    state.counters["worker_sleeps_per_post"] =
        posts > 0 ? sum([](const LatencyWorker& w) {
                      return w.wake().wokenByNotify.load() + w.wake().wokenByTimeout.load();
                    }) / posts
                  : 0;
  }
};

// Args: subscribers, spin before sleep in microseconds. Capacity: the adapter calls as fast as it
// can; ticks it finds the queue full for go to the tick map only. dispatched_per_s counts the ticks
// the dispatcher handed to every subscriber, delivered_per_s the ticks a subscriber's handler got,
// both over the whole run up to the last delivery. The goal with 32 subscribers is 200,000 per second.
void BM_TickPathCapacity(benchmark::State& state) {
  const int subscribers = static_cast<int>(state.range(0));
  setSpin(state.range(1));
  Road road(subscribers, 0);
  const uint64_t dispatched0 = road.hub.ticksDispatched();
  int sent = 0;
  const int64_t cpu0 = platform::os::processCpuNs();
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) road.send(++sent);
  }
  road.waitAllReceived();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  state.SetItemsProcessed(sent);
  state.counters["dispatched_per_s"] = static_cast<double>(road.hub.ticksDispatched() - dispatched0) / wall;
  state.counters["delivered_per_s"] =
      road.sum([](const LatencyWorker& w) { return w.received.load(); }) / subscribers / wall;
  state.counters["cpu_cores"] = static_cast<double>(platform::os::processCpuNs() - cpu0) / 1e9 / wall;
  road.countDrops(state);
}
BENCHMARK(BM_TickPathCapacity)->Args({1, 200})->Args({32, 200})->Args({32, 20})->UseRealTime()->Unit(benchmark::kMicrosecond);

// Args: ticks per second paced by the producer, subscribers, spin before sleep in microseconds (the
// workers' and the dispatcher's). Half a second per iteration.
void BM_TickPathLatencyAtSteadyRate(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const int subscribers = static_cast<int>(state.range(1));
  setSpin(state.range(2));
  const int ticks = rate / 2;
  const Percentiles bare = bareRingAtRate(rate, ticks);
  Road road(subscribers, static_cast<std::size_t>(ticks) * 2);
  int sent = 0;
  double cpuNs = 0, wallS = 0;
  for (auto _ : state) {
    const int64_t cpu0 = platform::os::processCpuNs();
    const auto t0 = std::chrono::steady_clock::now();
    paced(rate, ticks, [&](int) { road.send(++sent); });
    cpuNs += static_cast<double>(platform::os::processCpuNs() - cpu0);
    wallS += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    road.waitAllReceived();
  }
  std::vector<int64_t> all;
  for (auto& w : road.workers) all.insert(all.end(), w->samples.begin(), w->samples.end());
  const Percentiles p = percentiles(all);
  state.SetItemsProcessed(sent);
  state.counters["p50_us"] = p.p50Us;
  state.counters["p99_us"] = p.p99Us;
  state.counters["bare_p50_us"] = bare.p50Us;
  state.counters["bare_p99_us"] = bare.p99Us;
  state.counters["p99_vs_bare"] = bare.p99Us > 0 ? p.p99Us / bare.p99Us : 0;
  // The pacing producer spins on one core; the rest is the dispatcher and the workers.
  state.counters["cpu_cores"] = wallS > 0 ? cpuNs / 1e9 / wallS : 0;
  road.countDrops(state);
  road.countWakes(state, sent);
}
BENCHMARK(BM_TickPathLatencyAtSteadyRate)
    ->Args({20000, 1, 0})
    ->Args({20000, 1, 20})
    ->Args({20000, 1, 200})
    ->Args({20000, 32, 0})
    ->Args({20000, 32, 20})
    ->Args({20000, 32, 200})
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
