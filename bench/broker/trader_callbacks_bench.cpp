// Order and trade reports through the CTP trader adapter's callback path: the broker record is
// converted into the program's record and handed to the installed callback, which copies it into a
// fixed pool slot as the account worker does. Reported per second, with the number of heap
// allocations on the path (must stay 0; the benchmark fails otherwise).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "shared/runtime/fixed_object_pool.h"
#include "broker/ctp_conversions.h"
#include "broker/qk_ctp_trader_api.h"
#include "support/allocation_counter.h"

namespace {

CThostFtdcOrderField sampleOrder() {
  CThostFtdcOrderField o;
  std::memset(&o, 0, sizeof o);
  std::strcpy(o.BrokerID, "9999");
  std::strcpy(o.InvestorID, "00123");
  std::strcpy(o.InstrumentID, "rb2410");
  std::strcpy(o.ExchangeID, "SHFE");
  std::strcpy(o.OrderRef, "1001");
  std::strcpy(o.OrderSysID, "      778899");
  std::strcpy(o.StatusMsg, "\xc8\xab\xb2\xbf\xb3\xc9\xbd\xbb");
  o.Direction = '0';
  o.CombOffsetFlag[0] = '0';
  o.OrderStatus = '1';
  o.LimitPrice = 3500;
  o.VolumeTotalOriginal = 5;
  o.VolumeTraded = 2;
  o.VolumeTotal = 3;
  return o;
}

CThostFtdcTradeField sampleTrade() {
  CThostFtdcTradeField t;
  std::memset(&t, 0, sizeof t);
  std::strcpy(t.InstrumentID, "rb2410");
  std::strcpy(t.ExchangeID, "SHFE");
  std::strcpy(t.TradeID, "   123");
  std::strcpy(t.OrderRef, "1001");
  t.Direction = '1';
  t.OffsetFlag = '3';
  t.Price = 3501;
  t.Volume = 2;
  return t;
}

template <class Report>
void runReports(benchmark::State& state, QKCtpTraderApi& adapter, Report report) {
  report(adapter);  // warm up the thread's buffers
  const uint64_t before = heapAllocations.load();
  for (auto _ : state) report(adapter);
  const uint64_t allocated = heapAllocations.load() - before;
  state.SetItemsProcessed(state.iterations());
  state.counters["allocations"] = static_cast<double>(allocated);
  if (allocated != 0) state.SkipWithError("the callback path allocated memory");
}

void BM_OrderReport(benchmark::State& state) {
  FixedObjectPool pool(kOrderPoolCapacity, kOrderRecordSize);
  QKCtpTraderApi adapter;
  adapter.onOrder = [&pool](const QKOrderData& order) {
    const FixedObjectPool::Handle h = pool.claim(&order);
    benchmark::DoNotOptimize(h);
    pool.release(h);
  };
  CThostFtdcOrderField order = sampleOrder();
  runReports(state, adapter, [&order](QKCtpTraderApi& a) { a.OnRtnOrder(&order); });
}
BENCHMARK(BM_OrderReport);

void BM_TradeReport(benchmark::State& state) {
  FixedObjectPool pool(kOrderPoolCapacity, sizeof(QKTradeData));
  QKCtpTraderApi adapter;
  adapter.onTrade = [&pool](const QKTradeData& trade) {
    const FixedObjectPool::Handle h = pool.claim(&trade);
    benchmark::DoNotOptimize(h);
    pool.release(h);
  };
  CThostFtdcTradeField trade = sampleTrade();
  runReports(state, adapter, [&trade](QKCtpTraderApi& a) { a.OnRtnTrade(&trade); });
}
BENCHMARK(BM_TradeReport);

// The bare conversion, the reference for the callback path above.
void BM_OrderConversionOnly(benchmark::State& state) {
  CThostFtdcOrderField order = sampleOrder();
  QKOrderData out;
  for (auto _ : state) {
    convertCtpOrder(order, out, CtpBuild::Futures);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrderConversionOnly);

}  // namespace
