// Trigger lines: evaluation on ticks and in the periodic pass (touch test, timed and armed lines),
// firing as a strategy order or a message, the engine's own stop record lines, direct orders of lines
// without a strategy, and closing and deleting. Run-loop thread of the worker.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_persistence.h"
#include "broker/tick_map.h"
#include "core/china_time.h"
#include "core/number_format.h"
#include "core/strategy_trigger_line.h"
#include "core/trading_session.h"
#include "db/id_manager.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/qk_tick.h"
#include "strategy/engine_working.h"
#include "strategy/future_strategy_tools.h"
#include "shared/records/qk_tick_book.h"

namespace {

// Stage timings come from the steady clock, so a change of the wall clock cannot distort them.
int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A line can still act while its status is 0 (waiting) or 6 (touched, held for the next session)
// and no touch time is stored. Holding a line therefore has to clear trigged_time as well, or it
// would never be evaluated again.
bool activeLine(const StrategyTriggerLine& l) { return (l.status == 0 || l.status == 6) && l.trigged_time == 0; }
// Actions 3 and 4 are priced at the line's own y1 and are never touch-tested; 1 and 2 act when the
// price reaches the line.
bool restingLine(const StrategyTriggerLine& l) { return l.trigged_action == 3 || l.trigged_action == 4; }

bool anyPriceMode(const FutureStrategy& s) {
  for (int i = 0; i < s.leg_count && i < 4; ++i)
    if (s.legs[i].price_mode != 0) return true;
  return false;
}

// A contract that is not in the table counts as expired. An expireDate of 0 never expires;
// otherwise the contract lasts one more day, so 1000000 expires from 1086400 on.
bool expired(const ContractTradeInfo* info, int64_t now) {
  return info == nullptr || (info->expireDate > 0 && now >= static_cast<int64_t>(info->expireDate) + 86400);
}

}  // namespace

// With a bitmap, only the lines whose slots are set in it are evaluated; without one, the whole
// pool is walked. Either way lineStats_ must be pointed at a counter set first, because
// evaluateTriggerLine dereferences it unchecked.
void FutureStrategyTools::scanTriggerLines(int64_t nowSeconds, const uint64_t* bitmap) {
  auto& pool = worker_.triggerLinePool();
  if (bitmap != nullptr) {
    lineStats_ = &tickLineScan;
    forEachRoutedBit(bitmap, MarketDataRoutes::kTriggerWords, [&](int32_t slot) {
      // A routed bit may name a slot that is beyond the pool's peak or already released, so both
      // are ruled out before slotAt.
      if (static_cast<uint32_t>(slot) >= pool.peak() || pool.isReleased(static_cast<uint32_t>(slot))) return;
      evaluateTriggerLine(nowSeconds, *pool.slotAt(static_cast<uint32_t>(slot)));
    });
    return;
  }
  lineStats_ = &fullLineScan;
  pool.forEachLive([&](StrategyTriggerLine& l) {
    // Only the record that the pool finds under its own id is evaluated; another record carrying
    // the same id is passed over.
    if (pool.find(l.id) == &l) evaluateTriggerLine(nowSeconds, l);
  });
}

// Runs one line through a chain of gates, each with its own counter, then the touch test, then the
// action. The early returns leave the line unchanged, so it is tried again at a later scan.
void FutureStrategyTools::evaluateTriggerLine(int64_t nowSeconds, StrategyTriggerLine& line) {
  TriggerLineScanStats& st = *lineStats_;
  ++st.scanned;
  if (!activeLine(line)) {
    ++st.final;
    return;
  }
  if (restingLine(line)) {
    ++st.resting;
    return;
  }
  int64_t t0 = steadyNs();
  FutureStrategy* s = findStrategy(line.strategy_id);
  lineStageTimers[0].add(steadyNs() - t0);
  if (s == nullptr) {
    ++st.noStrategy;
    return;
  }
  // A type 1 strategy counts only when it has an auto-trade and at least one leg with a price
  // mode. Whatever the type, the strategy's status must be 0 or 1.
  if ((s->strategy_type == 1 && (s->autotrade_id == 0 || !anyPriceMode(*s))) || (s->status != 0 && s->status != 1)) {
    ++st.inactive;
    return;
  }
  bool locked = s->is_trade_locked != 0;
  // One locked leg among the first four holds back the whole strategy.
  for (int i = 0; i < s->leg_count && i < 4; ++i) locked = locked || s->legs[i].is_trade_locked != 0;
  if (locked) {
    ++st.locked;
    return;
  }
  t0 = steadyNs();
  const bool isReady = isStrategyMarketDataReady(*s);
  int64_t t1 = steadyNs();
  lineStageTimers[1].add(t1 - t0);
  if (!isReady) {
    ++st.notReady;
    return;
  }
  const ContractTradeInfo* info = worker_.contractInfo(line.contract);
  t0 = steadyNs();
  lineStageTimers[2].add(t0 - t1);
  if (info == nullptr) {
    ++st.noContract;
    return;
  }
  const bool session = inSession(info, nowSeconds);
  t1 = steadyNs();
  lineStageTimers[3].add(t1 - t0);
  if (!session) {
    ++st.session;
    return;
  }
  bool touched = false;
  const bool armed = line.status == 6;
  double prices[5] = {std::nan(""), 0, 0, 0, 0};
  // An armed line was touched earlier, so it fires on passing the gates, with no new touch test
  // and no second touch message. prices[0] stays NaN on this path.
  if (line.status == 6) {
    line.status = 1;
    line.trigged_time = static_cast<int32_t>(now());
    touched = true;
  } else {
    ++st.touchTests;
    const int64_t t2 = steadyNs();
    touched = touchTest(*s, line, info->minTick, prices);
    lineStageTimers[4].add(steadyNs() - t2);
    if (touched) {
      ++st.touched;
      line.status = 1;
      line.trigged_time = static_cast<int32_t>(now());
      char touch[64];
      formatPriceByTick(prices[0], info->minTick, touch);
      char text[512];
      char prefix[32];
      std::snprintf(prefix, sizeof prefix, "策略[%d]", s->sequence);
      if (s->is_multi_leg != 0) {
        char legs[4][98] = {};
        for (int i = 0; i < 4 && i < s->leg_count; ++i) {
          // A leg price of 0 means none was filled in; its text stays empty and prints as nothing.
          if (prices[1 + i] == 0) continue;
          char p[64];
          formatPriceByTick(prices[1 + i], info->minTick, p);
          std::snprintf(legs[i], sizeof legs[i], "%s(%s)", s->legs[i].contract, p);
        }
        std::snprintf(text, sizeof text, "%s 价格触线@%s %s %s %s %s", prefix, touch, legs[0], legs[1], legs[2], legs[3]);
      } else {
        std::snprintf(text, sizeof text, "%s 价格触线@%s", prefix, touch);
      }
      worker_.writeOperationLog(s, nullptr, 1, text);
      emitTriggerLineSnapshot(worker_, line);
    }
  }
  if (line.status == 1) {
    // A line may watch one strategy and act for another: action_strategy_id names the second, and
    // 0 means the watched strategy itself.
    FutureStrategy* target = line.action_strategy_id != 0 ? findStrategy(line.action_strategy_id) : s;
    if (line.trigged_action == 0) {
      const double tick = info->minTick;
      // Without a fresh price from the touch test, the last price seen stands in.
      const double p = std::isnan(prices[0]) ? line.lastSeenPrice : prices[0];
      // Shifts UTC seconds by eight hours so that plain division gives the local clock: 0 becomes
      // 28800 and prints as 08:00.
      const int64_t local = static_cast<int64_t>(now()) + 28800;
      char text[160];
      char px[64];
      formatPriceByTick(snapToTick(p, tick), tick, px);
      std::snprintf(text, sizeof text, "[%02d:%02d]价格触线@%s", static_cast<int>((local / 3600) % 24),
                    static_cast<int>((local / 60) % 60), px);
      emitStrategyNotice(s, "info", text);
    } else if (target != nullptr) {
      // The closing minute is judged by the first leg of the strategy that acts, whose hours may
      // differ from those of the line's contract.
      const ContractTradeInfo* own = target->leg_count > 0 ? worker_.contractInfo(target->legs[0].contract) : info;
      const uint8_t kind = worker_.exchangeType();
      const SessionTimes times = own ? sessionTimesOfContract(*own) : SessionTimes{};
      // The worker's clock, so that the closing minute is the one the engine's own time shows.
      ZoneTime z{};
      // The clock is compared as hour * 100 + minute, so 14:59 is 1459. Without contract
      // information the minute is never taken as closing.
      const bool closing = own != nullptr && breakDownAtZone(now(), kind == 7 ? 0 : 28800, &z) &&
                           isClosingMinuteAt(&times, z.hour * 100 + z.minute);
      if (closing) {
        // Nothing goes out in a session's closing minute: the line keeps its touch, armed to fire at
        // the first evaluation of the next session.
        line.status = 6;
        line.trigged_time = 0;
        // A line already armed on entry goes back to waiting silently, so evaluations repeated
        // within the closing minute tell the user once.
        if (!armed) {
          char text[256];
          std::snprintf(text, sizeof text, "策略[%d] 触发线(id=%lld) 收盘前一分钟触线, 不发单, 保留触发至下一交易时段开盘",
                        s->sequence, static_cast<long long>(line.id));
          emitStrategyNotice(s, "info", text);
        }
      } else if ((line.trigged_action == 1 || line.trigged_action == 2) && target->strategy_type == 1 &&
                 target->autotrade_id != 0 && anyPriceMode(*target)) {
        // A strategy an auto-trade runs: the touch is the auto-trade's to act on.
        const std::string refused = handOffTouchedLine(*target, line);
        // An empty answer means the hand-off was accepted. Any text is the reason for refusal, and
        // the line ends in status 3 with that reason shown.
        if (!refused.empty()) {
          char text[512];
          std::snprintf(text, sizeof text, "策略[%d] 触发线(id=%lld) %s", s->sequence, static_cast<long long>(line.id),
                        refused.c_str());
          line.status = 3;
          line.finishedTime = static_cast<int32_t>(now());
          emitStrategyNotice(s, "error", text);
        }
      } else if (line.trigged_action == 1 || line.trigged_action == 2) {
        // An empty result is a failed order, explained by lastError(). Action 1 passes direction 1
        // and action 2 passes -1.
        if (placeStrategyOrder(target, &line, line.trigged_action == 1 ? 1 : -1, line.trigged_position).empty()) {
          char text[512];
          std::snprintf(text, sizeof text, "策略[%d] 触发线(id=%lld) 发单失败: %s", s->sequence,
                        static_cast<long long>(line.id), lastError().c_str());
          line.status = 3;
          line.finishedTime = static_cast<int32_t>(now());
          emitStrategyNotice(s, "error", text);
        }
      }
    } else {
      // The strategy the line acts for is gone: the touch fails, and the user is told.
      char text[256];
      std::snprintf(text, sizeof text, "策略[%d] 触发线(id=%lld) 目标策略[%lld]已不存在, 不发单", s->sequence,
                    static_cast<long long>(line.id), static_cast<long long>(line.action_strategy_id));
      line.status = 3;
      line.finishedTime = static_cast<int32_t>(now());
      emitStrategyNotice(s, "error", text);
    }
  }
  // Written after the action, so the queued write and the snapshot follow the final status: 1 when
  // it went through, 3 when it failed, 6 when it was held.
  if (touched) {
    enqueueTriggerLineWrite(&worker_, &line, kDbTriggerLineTriggeredTime);
    emitTriggerLineSnapshot(worker_, line);
  }
  // A held line is active again and keeps its route; a line that fired or failed loses it, so
  // ticks no longer reach it.
  if (!activeLine(line)) routes_.unrouteTriggerLine(line);
}

// Returns whether the line is touched now. It also changes the line: a timed line gets its target
// moment, a price line its lastSeenPrice. When given, prices[0] receives the price tested and the
// slots after it are handed on for the legs' prices.
bool FutureStrategyTools::touchTest(FutureStrategy& s, StrategyTriggerLine& line, double tick, double* prices) {
  // Both x values must be set and different, otherwise the line never touches, timed lines
  // included.
  if (line.x1 == 0 || line.x2 == 0 || line.x1 == line.x2) return false;
  if (line.is_on_time != 0) {
    if (line.status != 0) return false;
    // The target is fixed at the first evaluation and only compared afterwards. Working it out
    // anew each time would keep moving it to the next occurrence, and the moment would never be
    // reached.
    if (line.on_time_target > 0) return now() >= line.on_time_target;
    const int64_t target = nextOccurrenceOfHhmm(now(), line.on_time_long, worker_.exchangeType() == 7 ? 0 : 28800);
    if (target > 0) {
      line.on_time_target = target;
      enqueueTriggerLineWrite(&worker_, &line, kDbTriggerLineAction);
    }
    return false;
  }
  const long long w = priceInTicks(line.y1, tick);
  // The side decides which price is tested: action 1 uses the ask, action 2 the bid, and other
  // actions the last price.
  const int h = line.trigged_action == 1 ? 1 : line.trigged_action == 2 ? -1 : 0;
  const int64_t t0 = steadyNs();
  double p = std::nan("");
  if (line.leg_id != 0) {
    for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i) {
      if (s.legs[i].id != line.leg_id) continue;
      QKTick t;
      TickMap* map = worker_.tickMap();
      // With no tick for the leg, p stays NaN: there is no touch, and lastSeenPrice keeps its
      // value for the next comparison.
      if (map == nullptr || !map->read(s.legs[i].contract, t)) break;
      // Once any leg has a price mode, the modes replace the side: 1 is the bid, 2 the ask, and
      // anything else the last price.
      if (anyPriceMode(s)) {
        const int m = s.legs[i].price_mode;
        p = m == 1 ? bookBidOf(t) : m == 2 ? bookAskOf(t) : t.lastPrice;
      } else {
        p = h == 1 ? bookAskOf(t) : h == -1 ? bookBidOf(t) : t.lastPrice;
      }
      break;
    }
  } else {
    p = computeStrategyPrice(s, h, prices ? prices + 1 : nullptr, true);
  }
  lineStageTimers[5].add(steadyNs() - t0);
  if (std::isnan(p)) return false;
  const int64_t t1 = steadyNs();
  // The first price seen has no predecessor and is compared with itself, so it touches only when
  // it lies exactly on the line.
  const double v = std::isnan(line.lastSeenPrice) ? p : line.lastSeenPrice;
  line.lastSeenPrice = p;
  lineStageTimers[6].add(steadyNs() - t1);
  if (prices != nullptr) prices[0] = p;
  // Comparing whole ticks keeps floating-point noise out of the test. With the line at 100, a move
  // from 98 to 101 touches although 100 was never seen, while a move from 100 to 101 does not,
  // because the earlier price was already on the line.
  const long long u = priceInTicks(p, tick), vt = priceInTicks(v, tick);
  return (vt < w && w <= u) || (vt > w && w >= u) || u == w;
}

// Builds a line for an immediate order of the strategy and routes it. Returns null with lastError
// set when the pool is full. No database write is queued here.
StrategyTriggerLine* FutureStrategyTools::createTriggerLine(FutureStrategy& s, int action, int lots) {
  const int64_t id = IDManager::instance().nextTriggerLineId();
  StrategyTriggerLine* line = newTriggerLine(id);
  if (line == nullptr) {
    setLastError("触发线池已满");
    return nullptr;
  }
  std::snprintf(line->user_id, sizeof line->user_id, "%s", s.user_id);
  std::snprintf(line->account_id, sizeof line->account_id, "%s", s.account_id);
  line->strategy_id = s.id;
  line->y1 = line->y2 = 0;
  line->horizon_type = 1;
  line->status = 0;
  const int64_t t = now();
  // Two past moments an hour apart, which meets touchTest's demand for different, non-zero x
  // values.
  line->x1 = static_cast<int32_t>(t - 4200);
  line->x2 = static_cast<int32_t>(t - 600);
  if (s.leg_count > 0) std::snprintf(line->contract, sizeof line->contract, "%s", s.legs[0].contract);
  line->trigged_position = lots;
  line->trigged_action = action;
  std::snprintf(line->trigged_desc, sizeof line->trigged_desc, "%s", "立即单");
  routes_.routeTriggerLine(*line);
  return line;
}

// Returns 0 whether or not the id exists, so deleting twice is harmless.
int FutureStrategyTools::deleteTriggerLine(int64_t id) {
  auto& pool = worker_.triggerLinePool();
  StrategyTriggerLine* line = pool.find(id);
  if (line == nullptr) return 0;
  // A line that has not fired has its row deleted; one with status 1, 2, 3 or 5 is marked as
  // deleted instead.
  if (line->status == 0 || line->status == 6) {
    enqueueTriggerLineWrite(&worker_, line, kDbTriggerLineDelete);
    line->status = 5;
  } else if (line->status == 1 || line->status == 2 || line->status == 3 || line->status == 5) {
    line->status = 5;
    enqueueTriggerLineWrite(&worker_, line, kDbTriggerLineMarkDeleted);
  }
  line->finishedTime = static_cast<int32_t>(now());
  // The removal notice and the unrouting both read the record, so they come before the pool
  // forgets it.
  pushTriggerLineRemoved(*line);
  routes_.unrouteTriggerLine(*line);
  pool.forget(id);
  return 0;
}

// Drops the strategy's lines whatever their status, at most 4096 a call. No orders are cancelled
// here, and rows are deleted only when deleteRows is set.
int FutureStrategyTools::removeTriggerLinesOfStrategy(int64_t strategyId, bool deleteRows) {
  auto& pool = worker_.triggerLinePool();
  std::vector<int64_t> ids;
  pool.forEachLive([&](StrategyTriggerLine& l) {
    if (pool.find(l.id) != &l || l.strategy_id != strategyId || ids.size() >= 4096) return;
    pushTriggerLineRemoved(l);
    if (deleteRows) enqueueTriggerLineWrite(&worker_, &l, kDbTriggerLineDelete);
    routes_.unrouteTriggerLine(l);
    l.finishedTime = static_cast<int32_t>(now());
    ids.push_back(l.id);
  });
  // Forgetting waits until the walk is over, so that the pool does not change while it is being
  // iterated.
  for (int64_t id : ids) pool.forget(id);
  return 0;
}

// Closes an active line and returns whether it did. The record stays in the pool: the caller must
// forget it, and may still read it until then.
bool FutureStrategyTools::closeTriggerLine(StrategyTriggerLine& line, FutureStrategy* strategy, bool keepResting) {
  if (!activeLine(line)) return false;
  // Orders are cancelled before anything is changed, so if cancelling fails the line stays active
  // and can be closed later. keepResting skips the cancelling.
  if (restingLine(line) && !keepResting && cancelTriggerLineOrders(strategy, line) != 0) return false;
  line.status = 5;
  line.finishedTime = static_cast<int32_t>(now());
  enqueueTriggerLineWrite(&worker_, &line, kDbTriggerLineStatus);
  pushTriggerLineRemoved(line);
  routes_.unrouteTriggerLine(line);
  return true;
}

// Closes and forgets the strategy's active lines. A line whose orders cannot be cancelled is left
// in place, and the return value is 0 even then.
int FutureStrategyTools::closeActiveTriggerLinesOfStrategy(int64_t strategyId, const char* why) {
  auto& pool = worker_.triggerLinePool();
  std::vector<StrategyTriggerLine*> lines;
  pool.forEachLive([&](StrategyTriggerLine& l) {
    if (pool.find(l.id) == &l && l.strategy_id == strategyId && activeLine(l) && lines.size() < 4096) lines.push_back(&l);
  });
  FutureStrategy* s = findStrategy(strategyId);
  for (StrategyTriggerLine* l : lines) {
    // Asked before closing, since closing cancels the very orders this looks for.
    const bool working = restingLine(*l) && restingLineWorking(*l);
    if (!closeTriggerLine(*l, s, false)) continue;
    if (working && why != nullptr) {
      const ContractTradeInfo* info = worker_.contractInfo(l->contract);
      char price[64] = "";
      formatPriceByTick(l->y1, info != nullptr ? info->minTick : 0.01, price);
      char text[320];
      std::snprintf(text, sizeof text, "策略[%d] %s, 撤销挂单 %s %s%d手@%s", s != nullptr ? s->sequence : 0, why, l->contract,
                    l->trigged_action == 3 ? "买" : "卖", l->trigged_position, price);
      worker_.writeOperationLog(s, nullptr, 1, text);
    }
    pool.forget(l->id);
  }
  return 0;
}

// Does nothing unless the strategy has blocked legs. Returns the number of lines closed;
// closeTriggerLine turns down those no longer active.
int FutureStrategyTools::closeTriggerLinesOfStrategy(FutureStrategy& s, int64_t nowSeconds) {
  if (s.blockedLegs == 0) return 0;
  auto& pool = worker_.triggerLinePool();
  std::vector<StrategyTriggerLine*> lines;
  pool.forEachLive([&](StrategyTriggerLine& l) {
    if (pool.find(l.id) == &l && l.strategy_id == s.id && lines.size() < 4096) lines.push_back(&l);
  });
  int closed = 0;
  for (StrategyTriggerLine* l : lines) {
    // For an expired or unknown contract no cancel is attempted, so a failing cancel cannot keep
    // the line open.
    const bool keep = expired(worker_.contractInfo(l->contract), nowSeconds);
    if (closeTriggerLine(*l, &s, keep)) {
      ++closed;
      pool.forget(l->id);
    }
  }
  return closed;
}

// Handles lines that belong to no strategy, or to one that can no longer be found, once their
// contract has expired. No cancel is attempted for them.
int FutureStrategyTools::closeExpiredOrphanTriggerLines(int64_t nowSeconds) {
  auto& pool = worker_.triggerLinePool();
  std::vector<StrategyTriggerLine*> lines;
  pool.forEachLive([&](StrategyTriggerLine& l) {
    if (pool.find(l.id) != &l || !activeLine(l)) return;
    if (l.strategy_id != 0 && findStrategy(l.strategy_id) != nullptr) return;
    if (expired(worker_.contractInfo(l.contract), nowSeconds) && lines.size() < 4096) lines.push_back(&l);
  });
  int closed = 0;
  for (StrategyTriggerLine* l : lines) {
    if (!closeTriggerLine(*l, nullptr, true)) continue;
    ++closed;
    char text[256];
    std::snprintf(text, sizeof text, "[LEG-EXPIRED] 触发线(id=%lld) 合约 %s 过期(不挂策略), 关闭", static_cast<long long>(l->id),
                  l->contract);
    worker_.writeOperationLog(nullptr, nullptr, 2, text);
    pool.forget(l->id);
  }
  return closed;
}

// Sends the line's orders directly. Returns -2 when the contract is unknown, 0 when the action is
// outside 1 to 4, and otherwise the result of the last send.
int FutureStrategyTools::fireTriggerLine(StrategyTriggerLine& line) {
  ContractTradeInfo* info = worker_.contractInfo(line.contract);
  if (info == nullptr) {
    setLastError("合约信息缺失(合约已不在合约表)");
    return -2;
  }
  const bool buy = line.trigged_action == 1 || line.trigged_action == 3;
  const bool touch = line.trigged_action == 1 || line.trigged_action == 2;
  double price = 0;
  int fak = 0;
  if (line.multileg_contract_id == 0) {
    // A touch order is priced at the day's limit on its own side with fak set, while a resting
    // order waits at y1.
    if (touch) {
      QKTick t{};
      if (TickMap* map = worker_.tickMap()) map->read(line.contract, t);
      price = buy ? t.upperLimitPrice : t.lowerLimitPrice;
      fak = 1;
    } else {
      price = line.y1;
    }
  }
  if (line.trigged_action < 1 || line.trigged_action > 4) return 0;
  const int direction = buy ? 1 : -1;
  auto send = [&](int action, int lots) {
    const uint32_t ref = IDManager::instance().nextOrderRef();
    return worker_.sendTriggerLineOrder(ref, &line, info, price, direction, action, fak, lots);
  };
  int rc = 0;
  // A fixed offset sends the whole position as one order: 1 maps to action 0, 2 to 1 and 3 to 3.
  // Any other offset closes opposite lots first and opens with the rest.
  if (line.trigged_offset >= 1 && line.trigged_offset <= 3) {
    rc = send(line.trigged_offset == 1 ? 0 : line.trigged_offset == 2 ? 1 : 3, line.trigged_position);
  } else {
    int left = line.trigged_position;
    const int today = buy ? info->tdShortLots : info->tdLongLots;
    const int earlier = buy ? info->ydShortLots : info->ydLongLots;
    // SHFE and INE get separate closes for today's and earlier lots. Buying 5 against 2 short lots
    // of today and 1 earlier sends 2 with action 3, 1 with action 1 and 2 with action 0; elsewhere
    // it is 3 with action 1 and 2 with action 0.
    const bool todayFirst = std::strcmp(info->exchange, "SHFE") == 0 || std::strcmp(info->exchange, "INE") == 0;
    if (todayFirst) {
      const int a = std::min(today, left);
      if (a > 0 && rc == 0) rc = send(3, a), left -= a;
      const int b = std::min(earlier, left);
      if (b > 0 && rc == 0) rc = send(1, b), left -= b;
    } else {
      const int a = std::min(today + earlier, left);
      if (a > 0 && rc == 0) rc = send(1, a), left -= a;
    }
    // Opens what the closes did not cover, and only if they all succeeded. Orders already sent are
    // not taken back.
    if (left > 0 && rc == 0) rc = send(0, left);
  }
  return rc;
}
