// The trading panes' row stores against plain code doing the same work, timed in the same iteration
// ("ratio"): a 5,000-order snapshot merged and shown (at most 1.5 times a hash-map merge and a stable
// sort of the same records), and one tick over 2,000 position rows (at most 1.5 times a plain loop of
// the same arithmetic, which writes the shown copy as the pane does).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "panes/trading/orders/order_rows.h"
#include "panes/trading/positions/position_rows.h"
#include "shared/records/qk_tick.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both benchmarks drive a row store and a hand-written equivalent with identical input in each
// iteration, sum the time per side and report the quotient. The order benchmark starts from an
// empty store every time, so it measures building the list. The position benchmark keeps its rows
// across iterations and changes only the tick, so it measures updating them in place.
double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The first record carries marker 0x0001 and the last 0x0100, so a snapshot of one record carries
// both.
std::vector<QKOrderUpdate> orderSnapshot(int n) {
  std::vector<QKOrderUpdate> out(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    QKOrderUpdate& u = out[static_cast<std::size_t>(i)];
    std::snprintf(u.order.reserved0, sizeof u.order.reserved0, "8001");
    // The reference differs for every record, so the snapshot holds no two identical orders.
    std::snprintf(u.order.OrderRef, sizeof u.order.OrderRef, "%d", 100000 + i);
    std::snprintf(u.order.BrokerID, sizeof u.order.BrokerID, "9999");
    std::snprintf(u.order.InvestorID, sizeof u.order.InvestorID, "8001");
    std::snprintf(u.order.InsertDate, sizeof u.order.InsertDate, "20240610");
    // The times repeat every 60 records: i = 1 and i = 61 both give 10:13:01. A large snapshot
    // therefore has many ties in time for the sort to deal with.
    std::snprintf(u.order.InsertTime, sizeof u.order.InsertTime, "%02d:%02d:%02d", 9 + (i * 7 % 6), i * 13 % 60, i % 60);
    u.order.status = i % 8;
    u.marker = static_cast<uint16_t>((i == 0 ? 0x0001 : 0) | (i + 1 == n ? 0x0100 : 0));
  }
  return out;
}

void BM_OrderSnapshotAgainstHashMapMerge(benchmark::State& state) {
  const std::vector<QKOrderUpdate> snapshot = orderSnapshot(5000);
  double storeSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    // Created before the clock starts and destroyed after both timings, so neither is measured.
    panes::trading::OrderRowStore store;
    const Clock::time_point t0 = Clock::now();
    for (const QKOrderUpdate& u : snapshot) store.merge(u);
    store.rebuild(panes::trading::kOrderTabAll, "");
    benchmark::DoNotOptimize(store.display().data());
    storeSeconds += seconds(t0);

    const Clock::time_point t1 = Clock::now();
    std::unordered_map<std::string, QKOrderData> byKey;
    // Pointers to the map's elements stay valid when it rehashes, so this list can keep arrival
    // order while the map grows.
    std::vector<const QKOrderData*> order;
    for (const QKOrderUpdate& u : snapshot) {
      // try_emplace leaves an existing entry alone, so a repeated key needs the assignment in the
      // else branch for the latest record to win, while the order keeps its first place in the
      // list.
      auto [it, added] = byKey.try_emplace(panes::trading::orderRowKey(u.order), u.order);
      if (added) order.push_back(&it->second);
      else it->second = u.order;
    }
    // Later keys come first, and the stable sort leaves orders with equal keys in the order they
    // arrived.
    std::stable_sort(order.begin(), order.end(), [](const QKOrderData* a, const QKOrderData* b) {
      return panes::trading::orderTimeKey(*a) > panes::trading::orderTimeKey(*b);
    });
    std::vector<QKOrderData> shown;
    shown.reserve(order.size());
    for (const QKOrderData* o : order) shown.push_back(*o);
    benchmark::DoNotOptimize(shown.data());
    plainSeconds += seconds(t1);
  }
  state.counters["ratio"] = storeSeconds / plainSeconds;
}
BENCHMARK(BM_OrderSnapshotAgainstHashMapMerge)->Unit(benchmark::kMillisecond);

void BM_TickOverPositionRowsAgainstPlainLoop(benchmark::State& state) {
  panes::trading::PositionRowStore store;
  for (int i = 0; i < 2000; ++i) {
    QKPositionSnapshotRecord r{};
    std::snprintf(r.accountId, sizeof r.accountId, "8001");
    std::snprintf(r.contract, sizeof r.contract, "rb2410");
    r.direction = i % 2;
    r.totalPosition = 1 + i % 9;
    // 34,800 per lot is ten times 3,480, the price the ticks start around, so profits stay small
    // and change sign as the price moves.
    r.openCost = 34800.0 * r.totalPosition;
    r.firstOfBatch = i == 0 ? 1 : 0;
    r.lastOfBatch = i == 1999 ? 1 : 0;
    store.merge(r);
  }
  store.rebuild("", [](const std::string&) { return 0; });
  // Copied after the rebuild, so the plain loop starts from the same rows as the store. The second
  // copy stands for the list on show, which the loop has to write as well.
  std::vector<panes::trading::PositionRow> plain = store.rows();
  std::vector<panes::trading::PositionRow> plainShown = store.rows();
  const panes::trading::AccountContract rb{true, "rb", 1, 10, false};
  const auto lookup = [&rb](int32_t, const std::string&) { return rb; };
  QKTick tick{};
  std::snprintf(tick.instrumentId, sizeof tick.instrumentId, "rb2410");
  double storeSeconds = 0, plainSeconds = 0;
  double price = 3480;
  for (auto _ : state) {
    // Climbs by 1 to 3,521 and then drops to 3,480, so each tick differs from the one before and
    // the marks really change.
    price = price > 3520 ? 3480 : price + 1;
    tick.bidPrice1 = price;
    tick.askPrice1 = price + 1;
    const Clock::time_point t0 = Clock::now();
    store.applyTick(tick, lookup);
    benchmark::DoNotOptimize(store.display().data());
    storeSeconds += seconds(t0);

    const Clock::time_point t1 = Clock::now();
    // Building the string is part of the timed work, as the comparison with every row needs it.
    const std::string code = tick.instrumentId;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      panes::trading::PositionRow& r = plain[i];
      if (r.contract != code) continue;
      // Direction 0 is marked at the bid and the other at the ask, the side of the book each would
      // close against.
      const double side = r.direction == 0 ? tick.bidPrice1 : tick.askPrice1;
      // An unusable price leaves the row with its previous mark.
      if (!panes::trading::usableBookPrice(side)) continue;
      const double average = panes::trading::positionAveragePrice(r, rb.multiple);
      const double volume = static_cast<double>(r.totalPosition) * rb.multiple;
      // With an average of 3,480, 2 lots and a multiple of 10, a bid of 3,485 gives direction 0 a
      // profit of 5 * 20 = 100. The ask of 3,486 gives the other direction -6 * 20 = -120.
      r.markProfit = r.direction == 0 ? (side - average) * volume : (average - side) * volume;
      plainShown[i].markProfit = r.markProfit;  // the shown copy, as the pane keeps it
    }
    benchmark::DoNotOptimize(plain.data());
    benchmark::DoNotOptimize(plainShown.data());
    plainSeconds += seconds(t1);
  }
  state.counters["ratio"] = storeSeconds / plainSeconds;
}
BENCHMARK(BM_TickOverPositionRowsAgainstPlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
