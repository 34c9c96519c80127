// Broker callbacks into one worker, and one order through the send gate: four producer threads call the adapter's order callback as the
// broker API's threads do (copy into the global order pool, post to the inbound ring); the worker's
// run loop books each order and gives its slot back. Reported: callbacks per second, the p99 and
// maximum of one callback's own time on the broker thread, the run loop's enqueue-to-dispatch mean
// and maximum, and the heap allocations on both paths (must stay 0; the benchmark fails otherwise,
// unless the machine slowed a pass down enough to make the worker report it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "backend/worker/ctp_account_worker.h"
#include "broker/fixed_object_pools.h"
#include "broker/qk_trader_api.h"
#include "support/allocation_counter.h"

namespace {

// An adapter that sends nothing: only its callback members are used.
class SilentTrader final : public QKTraderApi {
 public:
  int NextRequestId() override { return 1; }
  int QueryInstruments(const char*, int) override { return -1; }
  int QueryTradingAccount(int) override { return -1; }
  int QueryPositions(const char*, int) override { return -1; }
  int QueryCommissionRate(const char*, int) override { return -1; }
  int QueryOptionCommissionRate(const char*, int) override { return -1; }
  int QueryOrders(const char*, int) override { return -1; }
  int QueryTrades(const char*, int) override { return -1; }
  int QueryProducts(const char*, int) override { return -1; }
  int QuerySettlementInfo(const char*, int) override { return -1; }
  int QueryCombPositions(int) override { return -1; }
  int QueryMarginRate(const char*, int) override { return -1; }
  int QueryOptionTradeCost(const char*, double, double, int) override { return -1; }
  bool CreateApi(const char*) override { return true; }
  void Release() override {}
  void Connect(const char*) override {}
  int SetCredentials(const char*, const char*, const char*) override { return 0; }
  int Authenticate(const char*, const char*, const char*, const char*) override { return 0; }
  int ConfirmSettlement() override { return 0; }
  int InsertOrder(const QKOrderRequest&) override { return 0; }
  int CancelOrder(const char*, const char*, const char*) override { return -1; }
  int InsertCombAction(const QKCombActionInput&) override { return 0; }
  int UpdateUserPassword(const char*, const char*, int) override { return kTraderNotSupported; }
  int LastPasswordErrorId() override { return 0; }
  const char* LastPasswordErrorMsg() override { return ""; }
  bool WaitConnected(int) override { return true; }
  bool WaitAuthenticated(int) override { return true; }
  bool WaitLoggedIn(int) override { return true; }
  bool WaitSettlementConfirmed(int) override { return true; }
  bool WaitInstrumentsLoaded(int) override { return true; }
};

constexpr int kProducers = 4;
constexpr int kOrdersPerProducer = 64;  // distinct orders, reported over and over (the book holds them)

void BM_BrokerCallbacksIntoOneWorker(benchmark::State& state) {
  if (!createFixedObjectPools()) {
    state.SkipWithError("no pools");
    return;
  }
  const int perProducer = static_cast<int>(state.range(0));
  auto worker = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  auto* trader = new SilentTrader();
  worker->attachTrader(trader);
  worker->setup();
  // The event bridge's part: the worker's order events are taken as they come.
  std::atomic<bool> draining{true};
  worker->setEventSinkAttached(true);
  std::thread bridge([&] {
    while (draining.load(std::memory_order_acquire)) {
      if (worker->peekOutboundEvent() != nullptr)
        worker->popOutboundEvent();
      else
        std::this_thread::yield();
    }
  });
  std::vector<QKOrderData> orders(kProducers * kOrdersPerProducer);
  for (std::size_t i = 0; i < orders.size(); ++i) {
    std::memset(&orders[i], 0, sizeof orders[i]);
    std::snprintf(orders[i].OrderRef, sizeof orders[i].OrderRef, "%u", 1215000000u + static_cast<unsigned>(i));
    std::snprintf(orders[i].InstrumentID, sizeof orders[i].InstrumentID, "rb2410");
    orders[i].FrontID = 1;
    orders[i].SessionID = 2;
    orders[i].status = order_status::Accepted;
  }
  // Warm-up: every order is in the book, so the measured reports only update it.
  for (const QKOrderData& o : orders) trader->onOrder(o);
  while (g_order_pool->freeCount() != g_order_pool->capacity()) std::this_thread::yield();

  std::vector<std::vector<uint32_t>> durations(kProducers, std::vector<uint32_t>(static_cast<std::size_t>(perProducer)));
  uint64_t allocs = 0, total = 0;
  for (auto _ : state) {
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    producers.reserve(kProducers);
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([&, p] {
        while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
        auto& mine = durations[static_cast<std::size_t>(p)];
        for (int i = 0; i < perProducer; ++i) {
          // Keep the pool from filling: a full pool drops the report (and would start a re-query).
          while (g_order_pool->freeCount() < 256) std::this_thread::yield();
          const QKOrderData& o = orders[static_cast<std::size_t>(p * kOrdersPerProducer + i % kOrdersPerProducer)];
          const auto t0 = std::chrono::steady_clock::now();
          trader->onOrder(o);
          mine[static_cast<std::size_t>(i)] = static_cast<uint32_t>(
              std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
        }
      });
    }
    const uint64_t before = heapAllocations.load();  // the threads exist and wait
    go.store(true, std::memory_order_release);
    for (auto& t : producers) t.join();
    while (g_order_pool->freeCount() != g_order_pool->capacity()) std::this_thread::yield();
    allocs += heapAllocations.load() - before;
    total += static_cast<uint64_t>(kProducers) * perProducer;
  }
  std::vector<uint32_t> all;
  for (auto& d : durations) all.insert(all.end(), d.begin(), d.end());
  std::sort(all.begin(), all.end());
  state.SetItemsProcessed(static_cast<int64_t>(total));
  state.counters["callback_p99_ns"] = all.empty() ? 0 : all[all.size() * 99 / 100];
  state.counters["callback_max_ns"] = all.empty() ? 0 : all.back();
  const uint64_t n = worker->latencyCount();
  state.counters["dispatch_mean_ns"] = n ? static_cast<double>(worker->latencySumNs()) / static_cast<double>(n) : 0;
  state.counters["dispatch_max_ns"] = static_cast<double>(worker->latencyMaxNs());
  state.counters["dropped"] = static_cast<double>(worker->droppedReports());
  state.counters["allocs"] = static_cast<double>(allocs);
  // A pass slowed down by the machine writes its (rate-limited) report, which formats a text: only a
  // run without such reports judges the paths themselves.
  const uint64_t slowReports = worker->slowEvents() + worker->slowPeriodicCount();
  state.counters["slow_reports"] = static_cast<double>(slowReports);
  worker->setEventSinkAttached(false);
  draining.store(false, std::memory_order_release);
  bridge.join();
  worker->clearAll();
  if (allocs != 0 && slowReports == 0) state.SkipWithError("the callback or dispatch path allocated");
}
BENCHMARK(BM_BrokerCallbacksIntoOneWorker)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One order through the send gate to the adapter: the order slot registered, the insert called, the
// slot freed again (as the order's end would); no allocation allowed.
void BM_GateOrderSend(benchmark::State& state) {
  auto worker = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  worker->attachTrader(new SilentTrader());
  worker->setSendLimitersOn(false);
  QKOrderRequest request;
  std::memset(&request, 0, sizeof request);
  std::snprintf(request.instrumentId, sizeof request.instrumentId, "rb2410");
  std::snprintf(request.exchangeId, sizeof request.exchangeId, "SHFE");
  request.price = 3500;
  request.volume = 1;
  unsigned ref = 1215000000;
  uint64_t allocs = 0;
  for (auto _ : state) {
    std::snprintf(request.orderRef, sizeof request.orderRef, "%u", ++ref);
    const uint64_t before = heapAllocations.load(std::memory_order_relaxed);
    const int rc = worker->gateOrderSend(request, 0, 1, true, nullptr, nullptr);
    if (OrderSlot* slot = worker->orderSlots().findOrderSlot(request.orderRef, 0, 0))
      worker->orderSlots().finishOrderSlot(*slot);
    allocs += heapAllocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(rc);
  }
  state.counters["allocs"] = static_cast<double>(allocs);
  worker->clearAll();
  if (allocs != 0) state.SkipWithError("gateOrderSend allocated");
}
BENCHMARK(BM_GateOrderSend);

}  // namespace
