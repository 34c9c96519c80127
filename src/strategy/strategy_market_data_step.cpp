// The strategy market-data step: readiness, session gate, evaluation price, stop test and execution
// and the automatic increase, for the strategies routed to a ticking contract or for all of them in
// the periodic pass. Run-loop thread of the worker; the early exits allocate nothing.

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_persistence.h"
#include "broker/tick_map.h"
#include "core/code_page.h"
#include "core/trading_session.h"
#include "db/strategy_data.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"
#include "strategy/engine_working.h"
#include "strategy/future_strategy_tools.h"
#include "shared/records/qk_tick_book.h"
#include "strategy/gbk_text.h"
#include "core/trace_print.h"

namespace {

// Monotonic clock for the stage timers. Its readings serve for differences alone and can't be
// compared with nowSeconds.
int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Rejects zero, negative and NaN prices, and through the upper bound also DBL_MAX (about 1.8e308)
// when it marks a missing price.
bool usable(double p) { return p > 0 && p < 1e308; }

// Zero and either DBL_MAX extreme mean that no stop line is set. Without this test a short
// position would count as stopped at any price against a line of 0.
bool isUnsetLine(double v) { return v == 0 || v == DBL_MAX || v == -DBL_MAX; }

}  // namespace

// Copies one byte less than the target holds and then writes the terminator, so the exchange code
// ends properly even when the source fills its field.
SessionTimes sessionTimesOfContract(const ContractTradeInfo& info) {
  SessionTimes t;
  t.kind = info.kind;
  std::memcpy(t.exchange, info.exchange, sizeof t.exchange - 1);
  t.exchange[sizeof t.exchange - 1] = '\0';
  t.dayOpen = info.dayOpen;
  t.dayClose = info.dayClose;
  t.nightOpen = info.nightOpen;
  t.nightClose = info.nightClose;
  return t;
}

// Turns nowSeconds into a time of day as HHMMSS and asks the contract's session table. Exchange
// types 1, 2 and 4 skip the table and count as open at all hours; for the others a null contract
// means closed.
bool FutureStrategyTools::inSession(const ContractTradeInfo* info, int64_t nowSeconds) const {
  const uint8_t kind = worker_.exchangeType();
  if (kind == 1 || kind == 2 || kind == 4) return true;
  // Type 7 uses the seconds as they come, the rest are moved eight hours ahead. With nowSeconds =
  // 5430 the shifted value is 34230, which gives 93030, that is 09:30:30.
  const int64_t t = nowSeconds + (kind == 7 ? 0 : 28800);
  // The second modulo keeps the result within 0..86399 for a negative t as well.
  const int64_t day = ((t % 86400) + 86400) % 86400;
  const int hhmmss = static_cast<int>((day / 3600) * 10000 + (day / 60 % 60) * 100 + day % 60);
  return info != nullptr && isExchangeSessionTime(sessionTimesOfContract(*info), hhmmss);
}

// Every leg must have data, and the first one lacking it ends the check. A leg with a route relies
// on the route's ready flag; one without is read from the tick map and needs usable bid, ask and
// last prices plus the valid mark. A strategy with no legs passes, which is why the market-data
// step tests leg_count beforehand.
bool FutureStrategyTools::isStrategyMarketDataReady(const FutureStrategy& s) {
  const int32_t slot = worker_.strategyPool().slotOf(&s);
  TickMap* map = worker_.tickMap();
  for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i) {
    const uint16_t route = slot >= 0 ? routes_.legRoute(slot, i) : MarketDataRoutes::kNoRoute;
    if (route != MarketDataRoutes::kNoRoute) {
      if (!routes_.ready(route)) return false;
      continue;
    }
    QKTick tick;
    bool valid = false;
    if (map == nullptr || !map->readWithValidity(s.legs[i].contract, tick, valid)) return false;
    if (!usable(bookBidOf(tick)) || !usable(bookAskOf(tick)) || !usable(tick.lastPrice) || !valid) return false;
  }
  return true;
}

// A bitmap limits the pass to the strategy slots whose bits are set, a null one visits all live
// strategies. scanStats_ has to be pointed at the matching counters first, because
// onHandleMarketDataStrategy dereferences it at once.
void FutureStrategyTools::runMarketDataStep(int64_t nowSeconds, const uint64_t* bitmap) {
  auto& pool = worker_.strategyPool();
  if (bitmap != nullptr) {
    scanStats_ = &tickScan;
    forEachRoutedBit(bitmap, MarketDataRoutes::kStrategyWords, [&](int32_t slot) {
      // A set bit may name a slot beyond the pool's peak or one already released, so both are
      // tested before the slot is used.
      if (static_cast<uint32_t>(slot) >= pool.peak() || pool.isReleased(static_cast<uint32_t>(slot))) return;
      onHandleMarketDataStrategy(nowSeconds, pool.slotAt(static_cast<uint32_t>(slot)));
    });
    return;
  }
  scanStats_ = &fullScan;
  pool.forEachLive([&](FutureStrategy& s) {
    // Handles the object only if the pool's lookup by id leads back to this same object.
    if (pool.find(s.id) == &s) onHandleMarketDataStrategy(nowSeconds, &s);
  });
}

// Runs one strategy through the gates in order, counting the reason for each early exit. t0 and t1
// take turns as start and end of a stage, so moving a step also changes what its timer measures.
void FutureStrategyTools::onHandleMarketDataStrategy(int64_t nowSeconds, FutureStrategy* strategy) {
  StrategyScanStats& stats = *scanStats_;
  ++stats.entries;
  if (strategy == nullptr) {
    ++stats.exitNull;
    return;
  }
  FutureStrategy& s = *strategy;
  // A stock-option combination request that went unanswered too long is given up here.
  int64_t t0 = steadyNs();
  // Placed ahead of all gates but the null test, so the timeout is checked even when the strategy
  // has no legs or no market data.
  checkCombActionTimeout(s);
  int64_t t1 = steadyNs();
  stageTimers[0].add(t1 - t0);
  if (s.leg_count <= 0) {
    ++stats.exitNoLegs;
    return;
  }
  if (s.blockedLegs != 0) {
    ++stats.exitNoContract;
    return;
  }
  t0 = steadyNs();
  const bool isReady = isStrategyMarketDataReady(s);
  t1 = steadyNs();
  stageTimers[1].add(t1 - t0);
  if (!isReady) {
    ++stats.exitNotReady;
    return;
  }
  const FutureStrategyLeg& leg0 = s.legs[0];
  const ContractTradeInfo* info =
      routes_.getLegContractInfo(&s, 0, leg0.account_id[0] ? leg0.account_id : s.account_id, leg0.contract);
  t0 = steadyNs();
  stageTimers[2].add(t0 - t1);
  if (info == nullptr) {
    ++stats.exitNoContract;
    return;
  }
  const bool session = inSession(info, nowSeconds);
  t1 = steadyNs();
  stageTimers[3].add(t1 - t0);
  // The leg's own tick size wins over the contract's when it is set.
  const double tick = leg0.mintick > 0 ? leg0.mintick : info->minTick;
  // Compares whole tick counts, and touching the line is enough. For a long position with a line
  // at tick 500, a price at 500 crosses and 501 does not; for a short one 500 crosses and 499 does
  // not. Either the initial or the trailing line suffices, and a direction other than 1 or -1
  // crosses nothing.
  auto crossed = [&](double price) {
    const long long pt = priceInTicks(price, tick);
    const double init = s.actual_init_stop_price, trail = s.actual_trail_stop_price;
    if (s.direction == 1)
      return (!isUnsetLine(init) && priceInTicks(init, tick) >= pt) || (!isUnsetLine(trail) && priceInTicks(trail, tick) >= pt);
    if (s.direction == -1)
      return (!isUnsetLine(init) && pt >= priceInTicks(init, tick)) || (!isUnsetLine(trail) && pt >= priceInTicks(trail, tick));
    return false;
  };
  // Outside the session the internal price is still refreshed for status 1, but a crossed line
  // leads to a log entry, not to an order.
  if (!session) {
    ++stats.exitSession;
    if (s.status == 1) {
      calculateStrategyInternalPrice(s, info);
      // ruleCheckTime holds the time of the last such warning and spaces them: after one at second
      // 1000 the next can come at 1060.
      if (s.ruleSet.isA0 && s.accumulate_quantity != 0 && nowSeconds - s.ruleCheckTime >= 60 && crossed(s.internalPrice)) {
        s.ruleCheckTime = nowSeconds;
        char text[320];
        std::snprintf(text, sizeof text, "策略[%d] 止损线已被穿越但未触发(时段闸): 合约[%s] 判定为不在交易时段, 请核对该合约交易时段表",
                      s.sequence, leg0.contract);
        worker_.writeOperationLog(&s, nullptr, 2, text);
      }
    }
    stageTimers[4].add(steadyNs() - t1);
    return;
  }
  ++stats.mainEvaluation;
  // A lock on the strategy or on one of its legs blocks both the stop and the increase, while the
  // internal price keeps being updated.
  bool locked = s.is_trade_locked != 0;
  for (int i = 0; i < s.leg_count && i < 4; ++i) locked = locked || s.legs[i].is_trade_locked != 0;
  if (locked) {
    if (s.status == 1) calculateStrategyInternalPrice(s, info);
    stageTimers[4].add(steadyNs() - t1);
    return;
  }
  // The evaluation price: where the whole position would close now.
  const double price = computeStrategyPrice(s, -s.direction, nullptr, false);
  // Remembers that the stop fired in this pass, so that the database write further down queues the
  // status reached after the close attempt, not the passing value 2.
  bool triggered = false;
  if (s.status == 1) {
    calculateStrategyInternalPrice(s, info);
    // The stop guards the whole position: armed on every pass while a position remains, also after
    // a break-even step closed part of it.
    const bool armed = s.ruleSet.isA0 && s.is_multi_leg == 0;
    if (armed && !std::isnan(price) && crossed(price)) {
      s.status = 2;
      s.stop_trigger_time = static_cast<int32_t>(nowSeconds);
      triggered = true;
    }
  }
  // Status 2 is a stop still to be sent, status 9 one already requested. Status 9 with lots left
  // enters again, which repeats a close that failed or was filled in part.
  if (s.status == 2 || (s.status == 9 && s.accumulate_quantity != 0)) {
    int q = std::abs(s.accumulate_quantity);
    const int position = q;
    // With break-even reached, b4_3 limits the lots to close: a position of 5 with b4_3 = 2 closes
    // 2.
    if (strategyBreakEven(s) && s.ruleSet.b4_3 != 0) {
      q = std::min(s.ruleSet.b4_3, position);
      if (q < position) s.status = 1;
    }
    // Keeps stops from piling up. A stop sent at second 100 holds back the next until 103, and a
    // batch still in flight holds it back for as long as it lasts.
    bool hold = q < 1 || (s.lastStopTime != 0 && nowSeconds - s.lastStopTime <= 2) || worker_.strategyHasBatchInFlight(&s);
    if (!hold) {
      std::ostringstream os;
      os << "策略[" << s.sequence << "] 触发止损 " << (s.direction == 1 ? "卖" : "买") << "平 " << " " << q << "手@" << price
         << "  止损价[" << s.actual_trail_stop_price << "]";
      worker_.writeOperationLog(&s, nullptr, 1, os.str().c_str());
      std::ostringstream memo;
      memo << "触发止损@" << price;
      copyGbkText(s.memo, sizeof s.memo, utf8ToAcpString(memo.str()));
      StrategyTriggerLine* line = createTriggerLine(s, s.direction == 1 ? 1 : 2, q);
      // The result is not examined. lastStopTime and status 9 are set either way, and a refused
      // close is tried again once the hold ends.
      closeStrategyPosition(s, line, q, 0, 1);
      s.lastStopTime = static_cast<int32_t>(nowSeconds);
      s.status = 9;
    }
  }
  if (triggered) enqueueStrategyWrite(&worker_, &s, kDbStrategyStatus);
  // Status is read again here, so a stop sent in this pass, which leaves 9, rules out an increase.
  // The spacing is strict: with e3 = 60 and an increase at second 100, the next is possible at
  // 161.
  if (s.status == 1 && s.ruleSet.isE && s.ruleSet.e0 >= 1 && !std::isnan(price) &&
      isPriceTouchStrategyIncreasePosition(s, info, price) && s.is_multi_leg == 0 && !info->isOption &&
      (s.lastAddTime == 0 || nowSeconds - s.lastAddTime > s.ruleSet.e3)) {
    std::ostringstream os;
    os << "满足加仓条件 (actualTrailStopPrice: " << s.actual_trail_stop_price << ", increaseCostPrice: " << s.increase_cost_price
       << ")";
    worker_.writeOperationLog(&s, nullptr, 1, os.str().c_str());
    // Stamped before the order is placed, so a rejected increase also waits out e3.
    s.lastAddTime = static_cast<int32_t>(nowSeconds);
    placeStrategyOrder(&s, nullptr, s.direction == 1 ? 1 : -1, s.ruleSet.e0);
  }
  stageTimers[4].add(steadyNs() - t1);
}

// Both conditions must hold: the trailing line far enough past the cost price, and the price far
// enough past the last opening trade. Multiplying by direction lets one formula serve long and
// short.
bool FutureStrategyTools::isPriceTouchStrategyIncreasePosition(FutureStrategy& s, const ContractTradeInfo* info,
                                                               double p) {
  const AutotradeRuleSet& r = s.ruleSet;
  if (!r.isE || r.e0 == 0) return false;
  if (r.r1 != 0 && std::abs(s.accumulate_quantity) >= r.r1) return false;
  if (worker_.account() == nullptr) {
    TracePrint("FutureStrategyTools::isPriceTouchStrategyIncreasePosition: account %s not found. \n", s.account_id);
    return false;
  }
  const double t = info ? info->minTick : 0;
  const int d = s.direction;
  // Tick distance times lots, with e1 added to the lots held. Trailing line at tick 105, cost at
  // 100, 2 lots and e1 = 1 give 5 * 3 = 15, which passes for e2 = 10.
  const bool e1 = (priceInTicks(s.actual_trail_stop_price, t) - priceInTicks(s.increase_cost_price, t)) *
                      (std::abs(s.accumulate_quantity) + r.e1) * d >
                  r.e2;
  // Without an earlier opening price this condition is met. Otherwise a long last opened at tick
  // 100 with e2 = 10 needs tick 111, since 110 is not more than 10 away.
  const bool e2 = s.last_open_trade_price == 0 ||
                  (priceInTicks(p, t) - priceInTicks(s.last_open_trade_price, t)) * d > r.e2;
  if (!(e1 && e2)) return false;
  std::ostringstream os;
  os << "满足加仓条件 (isE1:" << (e1 ? 1 : 0) << "(actualTrailStopPrice: " << s.actual_trail_stop_price
     << ", increaseCostPrice: " << s.increase_cost_price << "), isE2:" << (e2 ? 1 : 0) << ")";
  worker_.writeOperationLog(&s, nullptr, 0, os.str().c_str());
  return true;
}
