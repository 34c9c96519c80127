// Ticks from the market-data adapter's callback through the kind's ring and dispatcher to 32
// subscribed workers: throughput at full speed, and the latency from the callback to each worker's
// tick handler (p50, p99) at a steady rate, with every drop counted (queue full, worker ring full).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "shared/runtime/account_worker.h"
#include "broker/md_dispatcher.h"
#include "broker/qk_ctp_md_api.h"
#include "broker/tick_map.h"

namespace {

constexpr uint8_t kKind = 5;
constexpr int kWorkers = 32;

int64_t wallNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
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

struct Road {
  MdDispatcher& hub = mdDispatcher(kKind);
  std::unique_ptr<QKCtpMdApi> adapter = std::make_unique<QKCtpMdApi>();
  std::vector<std::unique_ptr<LatencyWorker>> workers;
  CThostFtdcDepthMarketDataField depth{};
  uint64_t queuedAtStart = hub.ticksQueued();  // the hub is process-wide and counts across roads

  explicit Road(std::size_t samplesPerWorker) {
    setTickEventComposer(&composeForBench);
    adapter->setExchangeType(kKind);
    hub.start(kKind, nullptr);
    hub.try_bind_primary(adapter.get(), nullptr, nullptr);
    for (int i = 0; i < kWorkers; ++i) {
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
  uint64_t workerDrops() const {
    uint64_t n = 0;
    for (auto& w : workers) n += w->inboundDropped();
    return n;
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
  uint64_t tickMisses() const {
    uint64_t n = 0;
    for (auto& w : workers) n += w->tickMisses();
    return n;
  }
};

void BM_TickPathFullSpeed(benchmark::State& state) {
  Road road(0);
  uint64_t sent = 0;
  uint64_t queueDropsBefore = road.hub.queueFullDrops();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      road.depth.Volume = static_cast<int>(++sent);
      road.adapter->OnRtnDepthMarketData(&road.depth);
    }
  }
  while (road.hub.ticksDispatched() != road.hub.ticksQueued()) std::this_thread::yield();
  state.SetItemsProcessed(static_cast<int64_t>(sent));
  state.counters["queue_full_drops"] = static_cast<double>(road.hub.queueFullDrops() - queueDropsBefore);
  state.counters["worker_ring_drops"] = static_cast<double>(road.workerDrops());
}
BENCHMARK(BM_TickPathFullSpeed)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Arg: ticks per second, paced by the producer.
void BM_TickPathLatencyAtSteadyRate(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const int ticks = rate / 2;  // half a second per iteration
  Road road(static_cast<std::size_t>(ticks) * 8);
  uint64_t sent = 0;
  uint64_t queueDropsBefore = road.hub.queueFullDrops();
  const auto period = std::chrono::nanoseconds(1000000000LL / rate);
  for (auto _ : state) {
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < ticks; ++i) {
      next += period;
      while (std::chrono::steady_clock::now() < next) {
      }
      road.depth.Volume = static_cast<int>(++sent);
      road.adapter->OnRtnDepthMarketData(&road.depth);
    }
    road.waitAllReceived();
  }
  std::vector<int64_t> all;
  for (auto& w : road.workers) all.insert(all.end(), w->samples.begin(), w->samples.end());
  std::sort(all.begin(), all.end());
  auto pct = [&](double p) { return all.empty() ? 0.0 : static_cast<double>(all[static_cast<std::size_t>(p * (all.size() - 1))]); };
  state.SetItemsProcessed(static_cast<int64_t>(sent));
  state.counters["p50_us"] = pct(0.50) / 1000.0;
  state.counters["p99_us"] = pct(0.99) / 1000.0;
  state.counters["queue_full_drops"] = static_cast<double>(road.hub.queueFullDrops() - queueDropsBefore);
  state.counters["worker_ring_drops"] = static_cast<double>(road.workerDrops());
  state.counters["worker_tick_misses"] = static_cast<double>(road.tickMisses());
}
BENCHMARK(BM_TickPathLatencyAtSteadyRate)->Arg(2000)->Arg(20000)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
