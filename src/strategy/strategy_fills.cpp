// Fills of strategy leg orders: booked on the leg order and its batch, on the strategy leg (a leg
// never crosses zero in one trade) and on the strategy; the end of a leg order tells the strategy
// whether it is flat; a failed opening batch evens out its unpaired legs. Run-loop thread.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "backend/worker/worker_persistence.h"
#include "core/backend_total_log.h"
#include "core/number_format.h"
#include "core/strategy_trigger_line.h"
#include "core/trace_print_utf8.h"
#include "db/db_write_record.h"
#include "db/db_write_request.h"
#include "db/node_option.h"
#include "db/strategy_data.h"
#include "db/trigger_line_data.h"
#include "shared/records/commission_ratios.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/exchange_type.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/autotrade_model/zr_auto_trade_tools.h"
#include "shared/records/qk_trade_records.h"
#include "strategy/engine_working.h"
#include "strategy/future_strategy_tools.h"

namespace {

int sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Settles a strategy that has become flat. Amounts are signed cash, negative for a buy and
// positive for a sale, so with no lots left their sum less the commissions is the realised result.
// Buying 2 at 100 and selling them at 103 with multiplier 10 gives -2000 + 2060 = 60 before fees.
// The running totals are kept.
void clearFlatFigures(FutureStrategy& s) {
  s.hold_accumulate_amount = 0;
  s.hold_accumulate_commission = 0;
  s.hold_average_cost_price = 0;
  s.hold_offset_gain_loss = 0;
  s.average_cost_price = 0;
  s.offset_gain_loss = s.accumulate_amount - s.accumulate_commission;
  s.stop_trigger_time = 0;
  setStrategyBreakEven(s, false);
}

}  // namespace

double FutureStrategyTools::computeCommission(const ContractTradeInfo& info, const QKTradeData& trade, double amount,
                                              int t, int y) {
  return commissionAt(commissionRatiosOf(info), trade, amount, t, y);  // the refresher may be writing them meanwhile
}

// t and y are the closed lots opened today and earlier. They matter for closes on the futures
// kinds; when both are zero the offset flag picks the rate. The sign of amount is dropped because
// a fee is a cost on either side, and a kind outside both groups pays 0.
double FutureStrategyTools::commissionAt(const CommissionRatios& r, const QKTradeData& trade, double amount, int t,
                                         int y) {
  const double a = std::abs(amount);
  const double v = trade.Volume;
  const uint8_t kind = worker_.exchangeType();
  const bool futures = worker_.account() == nullptr || kind == 0 || kind == 1 || kind == 2 || kind == 4;
  if (futures) {
    if (trade.offsetFlag == 0) return a * r.openByMoney + v * r.openByVolume;
    if (t > 0 || y > 0) {
      // The turnover is split evenly per lot so that each part pays its own rates: 3 lots worth
      // 3000 with t = 1 and y = 2 pay the close-today rates on 1000 and the close rates on 2000.
      // The test on Volume avoids a division by zero.
      const double g = trade.Volume < 1 ? 0 : a / v;
      return t * g * r.closeTodayByMoney + t * r.closeTodayByVolume + y * g * r.closeByMoney + y * r.closeByVolume;
    }
    if (trade.offsetFlag == 2) return v * r.closeTodayByVolume + a * r.closeTodayByMoney;
    return v * r.closeByVolume + a * r.closeByMoney;
  }
  if (kind == static_cast<uint8_t>(ExchangeType::SOPT)) {
    // Opening by a sale (direction 1) costs nothing here; opening by a purchase pays by lots and
    // by money.
    if (trade.offsetFlag == 0) return trade.direction == 1 ? 0 : v * r.openByVolume + a * r.openByMoney;
    if (trade.offsetFlag == 2) return v * r.closeTodayByVolume + a * r.closeTodayByMoney;
    return v * r.closeByVolume + a * r.closeByMoney;
  }
  return 0;
}

// Books one trade on leg g and carries it into the strategy's totals. a is the signed cash, c the
// fee, p and n the signed lots before and after, longs positive. The hold_ figures describe the
// lots now open, the others the leg's whole life. The strategy's own position is not touched:
// applyStrategyFill or recomputePositionFromLegs has to follow.
void FutureStrategyTools::applyLegTrade(FutureStrategy& s, FutureStrategyLeg& g, const ContractTradeInfo& info,
                                        const QKTradeData& trade, double a, double c, double lastOpenPrice) {
  const double m = info.multiplier;
  const int p = g.accumulate_quantity;
  const int n = trade.direction == 0 ? p + trade.Volume : p - trade.Volume;
  const bool opening = trade.offsetFlag == 0;
  if (opening) {
    if (g.status == 0) g.status = 1;
    g.last_open_trade_price = lastOpenPrice;
  }
  if (n != 0) {
    if (p != 0 && sign(p) == sign(n)) {
      // Added lots are averaged in. With multiplier 10, 2 long lots at 100 hold -2000; buying 1 at
      // 106 adds -1060, and 3060 / (3 * 10) gives 102. The minus sign and the signed n together
      // make the price positive for shorts too.
      if (std::abs(p) < std::abs(n)) {
        g.hold_accumulate_amount += a;
        g.hold_average_cost_price = -g.hold_accumulate_amount / (n * m);
      } else {
        // A reduction keeps the average and restates the cash at it, so the closing price does not
        // shift the cost of what is left: from 3 lots at 102, selling 1 leaves -2 * 102 * 10 =
        // -2040. The gain shows in accumulate_amount.
        g.hold_accumulate_amount = -n * g.hold_average_cost_price * m;
      }
      g.hold_accumulate_commission += c;
    } else if (p != 0) {
      TracePrintUtf8("[PNL-INVARIANT] 腿持仓跨零点(不应发生): contract=%s pre=%d new=%d price=%.4f\n", g.contract, p, n,
                     trade.Price);
      g.hold_accumulate_commission += c;
      // The old cost says nothing about the new side, so the lots left are valued as if entered at
      // this trade's price. onLegFill caps a close at the held lots, which keeps its closes out of
      // this branch.
      g.hold_average_cost_price = trade.Price;
      g.hold_accumulate_amount = -n * trade.Price * m;
    } else {
      g.hold_accumulate_amount += a;
      g.hold_average_cost_price = -g.hold_accumulate_amount / (n * m);
      g.hold_accumulate_commission += c;
    }
    g.accumulate_amount += a;
    g.accumulate_commission += c;
    // Spreads the leg's whole cash history over the lots left, so realised gains lower a long's
    // cost. After buying 2 at 100 and selling 1 at 110 with multiplier 10, -2000 + 1100 = -900
    // puts the last lot at 90, while the hold average stays 100.
    g.average_cost_price = -g.accumulate_amount / (n * m);
  } else {
    // With no lots left an average would divide by zero, so the prices are cleared. The
    // accumulated amount and commission carry on into the leg's next round.
    g.hold_accumulate_amount = 0;
    g.hold_accumulate_commission = 0;
    g.hold_average_cost_price = 0;
    g.offset_gain_loss = 0;
    g.average_cost_price = 0;
    g.accumulate_amount += a;
    g.accumulate_commission += c;
  }
  g.accumulate_quantity = n;
  g.hold_offset_gain_loss = 0;
  if (opening && p == 0) g.hold_begin_time = static_cast<int32_t>(now());
  // Summed again from the legs because a leg's hold figures may have been restated or cleared
  // above, which merely adding a and c would miss. The lifetime totals below just grow.
  s.hold_accumulate_amount = 0;
  s.hold_accumulate_commission = 0;
  for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i) {
    s.hold_accumulate_amount += s.legs[i].hold_accumulate_amount;
    s.hold_accumulate_commission += s.legs[i].hold_accumulate_commission;
  }
  s.accumulate_amount += a;
  s.accumulate_commission += c;
}

// Stores what the fee is computed from, to be priced later. The strategy is kept by id and the leg
// by index, since the strategy may be gone when the rates arrive. g must be an element of s.legs,
// because the index comes from pointer subtraction.
void FutureStrategyTools::noteFeeAwaitingRates(FutureStrategy& s, const FutureStrategyLeg& g, const QKTradeData& trade,
                                               double amount, int t, int y) {
  FeeAwaitingRates fee;
  fee.strategyId = s.id;
  fee.leg = static_cast<int>(&g - s.legs);
  fee.contract = g.contract;
  fee.direction = trade.direction;
  fee.offsetFlag = trade.offsetFlag;
  fee.volume = trade.Volume;
  fee.closedToday = t;
  fee.closedEarlier = y;
  fee.amount = amount;
  feesAwaitingRates_.push_back(std::move(fee));
  char text[256];
  std::snprintf(text, sizeof text, "策略[%d] %s 手续费率尚未查到, 本笔%d手成交的手续费暂记0, 查到费率后补记", s.sequence,
                g.contract, trade.Volume);
  worker_.writeOperationLog(&s, &g, 3, text);
}

// Charges the waiting fees whose rates have become known. It runs before each fill is booked and
// in the periodic strategy scan, so a fee is made up even when no further trade follows.
void FutureStrategyTools::chargeFeesAwaitingRates() {
  if (feesAwaitingRates_.empty()) return;
  for (auto it = feesAwaitingRates_.begin(); it != feesAwaitingRates_.end();) {
    const ContractTradeInfo* info = worker_.contractInfo(it->contract.c_str());
    // With the rates still unknown the entry stays for the next call. If the contract, the
    // strategy or the leg cannot be found, nothing is charged and the entry is dropped at the end
    // of the loop.
    if (info != nullptr && !commissionRatiosKnown(commissionRatiosOf(*info))) {
      ++it;
      continue;
    }
    FutureStrategy* s = findStrategy(it->strategyId);
    if (info != nullptr && s != nullptr && it->leg >= 0 && it->leg < s->leg_count && it->leg < kStrategyMaxLegs) {
      // commissionAt reads just the direction, offset flag and volume of a trade, so a zeroed
      // record with these set is enough to price the fee.
      QKTradeData trade;
      std::memset(&trade, 0, sizeof trade);
      std::snprintf(trade.InstrumentID, sizeof trade.InstrumentID, "%s", it->contract.c_str());
      trade.direction = it->direction;
      trade.offsetFlag = it->offsetFlag;
      trade.Volume = it->volume;
      const double c = computeCommission(*info, trade, it->amount, it->closedToday, it->closedEarlier);
      FutureStrategyLeg& g = s->legs[it->leg];
      g.accumulate_commission += c;
      // A leg that has gone flat since had its hold figures cleared, and the late fee then belongs
      // to its lifetime total alone.
      if (g.accumulate_quantity != 0) g.hold_accumulate_commission += c;
      s->accumulate_commission += c;
      s->hold_accumulate_commission = 0;
      for (int i = 0; i < s->leg_count && i < kStrategyMaxLegs; ++i)
        s->hold_accumulate_commission += s->legs[i].hold_accumulate_commission;
      tillerbay::ZRAutoTrade* autoTrade = s->strategy_type == 1 ? autoTradeOf(*s) : nullptr;
      // clearFlatFigures fixed this result when the position ended, without the late fee, so it is
      // worked out again.
      if (s->accumulate_quantity == 0) {
        s->offset_gain_loss = s->accumulate_amount - s->accumulate_commission;
        if (s->status == kStrategyClosed) {
          // Its result was taken without this fee: the strategy's and its auto-trade's are mended.
          s->final_gain_loss -= c;
          if (autoTrade != nullptr) {
            autoTrade->totalFinalGainLoss -= c;
            worker_.persist(makeAutoTradeWrite(kDbAutoTradeResult, *autoTrade));
          }
        }
      }
      // The auto-trade's card holds the strategy's result, open or closed, with the fee: no tick may
      // follow to send it (a stopped auto-trade's round, the market still).
      if (autoTrade != nullptr) worker_.autoTrades().publishDetail(*autoTrade);
      enqueueStrategyWrite(&worker_, s, kDbStrategyActualPrice);
      enqueueStrategyLegWrite(&worker_, s, &g);
      char text[256];
      std::snprintf(text, sizeof text, "策略[%d] %s 手续费率已查到, 补记此前%d手成交的手续费 %.2f", s->sequence, g.contract,
                    it->volume, c);
      worker_.writeOperationLog(s, &g, 1, text);
    }
    it = feesAwaitingRates_.erase(it);
  }
}

// Moves the strategy's position by a signed lots, for strategies whose single leg and position are
// the same number. Status becomes 1 when lots remain; on reaching zero it is left for the caller
// to decide.
void FutureStrategyTools::applyStrategyFill(FutureStrategy& s, int a) {
  const int before = s.accumulate_quantity;
  const int n = before + a;
  s.accumulate_quantity = n;
  if (n == 0) clearFlatFigures(s);
  if (n != 0 && before == 0) {
    // A new position starts with both stop prices at the far end of its losing side, -DBL_MAX for
    // a long and DBL_MAX for a short, so no real price can have reached them yet.
    const double marker = n > 0 ? -DBL_MAX : DBL_MAX;
    s.actual_init_stop_price = marker;
    s.actual_trail_stop_price = marker;
  }
  if (s.leg_count > 0) s.last_open_trade_price = s.legs[0].last_open_trade_price;
  s.direction = sign(n);
  if (n != 0) s.status = 1;
}

// Derives a multi-leg strategy's position from what its legs hold, in units of num lots per leg.
// The leg with the most units decides, and the first one wins a tie. With setRunning false the
// status is left as it is.
void FutureStrategyTools::recomputePositionFromLegs(FutureStrategy& s, bool setRunning) {
  int best = 0, position = 0;
  for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i) {
    const FutureStrategyLeg& g = s.legs[i];
    if (g.accumulate_quantity == 0) continue;
    // Rounds up, so a partly filled unit counts: 3 lots with num 2 give (3 + 1) / 2 = 2 units. The
    // sign compares the holding with the leg's own direction, so 3 short lots on a leg with a
    // negative direction make a position of +2.
    const int units = g.num == 0 ? 0 : (std::abs(g.accumulate_quantity) + g.num - 1) / g.num;
    if (units > best) {
      best = units;
      position = units * sign(g.accumulate_quantity) * sign(g.direction);
    }
  }
  s.accumulate_quantity = position;
  if (position == 0) clearFlatFigures(s);
  s.direction = sign(position);
  if (setRunning && position != 0) s.status = 1;
}

// Books a trade that has no leg order or batch to update. The split into today's and earlier lots
// is passed as zero, so the offset flag chooses a close's rate. The leg is booked first because
// recomputePositionFromLegs reads it.
void FutureStrategyTools::bookOfflineTrade(FutureStrategy& s, FutureStrategyLeg& g, const ContractTradeInfo& info,
                                           const QKTradeData& trade) {
  const int sd = trade.direction == 0 ? 1 : -1;
  const double a = -(trade.Volume * trade.Price * info.multiplier * sd);
  chargeFeesAwaitingRates();
  const CommissionRatios rates = commissionRatiosOf(info);  // one copy: the fee and whether it waits
  const double c = commissionAt(rates, trade, a, 0, 0);
  if (!commissionRatiosKnown(rates)) noteFeeAwaitingRates(s, g, trade, a, 0, 0);
  applyLegTrade(s, g, info, trade, a, c, trade.offsetFlag == 0 ? trade.Price : g.last_open_trade_price);
  if (s.is_multi_leg != 0 && s.leg_count > 1)
    recomputePositionFromLegs(s, true);
  else
    applyStrategyFill(s, sd * trade.Volume);
}

// Books one fill in an order the later steps rely on: the in-flight mark is cleared before
// batchHasInFlight is asked, and the leg is booked before onLegOrderFinished derives the position
// from it. The leg order counts what it really traded, while the leg and the strategy take at most
// what was held. Without a strategy, a leg or a known contract nothing is booked.
void FutureStrategyTools::onLegFill(StrategyBatchLegOrder& l, const QKTradeData& filled, int t, int y) {
  StrategyBatchOrder* b = l.pBatchOrder;
  if (b == nullptr || b->pStrategy == nullptr || l.leg == nullptr) return;
  FutureStrategy& s = *b->pStrategy;
  FutureStrategyLeg& g = *l.leg;
  const ContractTradeInfo* info = worker_.contractInfo(filled.InstrumentID);
  if (info == nullptr) return;
  // A close books only the lots the leg holds on the closed side: lots beyond them were another's
  // at the counter, never a new opposite position of this strategy.
  QKTradeData trade = filled;
  if (filled.offsetFlag != 0) {
    // A closing buy reduces a short and a closing sale a long; a leg on the other side counts as
    // holding zero. With 3 long lots, a closing sale of 5 with t = 2 and y = 3 is booked as 3 lots
    // with t = 2 and y = 1, and the other 2 are reported.
    const int held = std::max(0, filled.direction == 0 ? -g.accumulate_quantity : g.accumulate_quantity);
    if (filled.Volume > held) {
      trade.Volume = held;
      t = std::min(t, held);
      y = std::min(y, held - t);
      reportCloseBeyondHeld(s, g, *b, filled, held);
    }
  }
  const int sd = trade.direction == 0 ? 1 : -1;
  const double a = -trade.Volume * trade.Price * info->multiplier * sd;
  // A fee still waiting on this contract is charged before this fill is booked, so a close never
  // takes its result without it.
  chargeFeesAwaitingRates();
  const CommissionRatios rates = commissionRatiosOf(*info);  // one copy: the fee and whether it waits
  const double c = commissionAt(rates, trade, a, t, y);
  if (trade.Volume > 0 && !commissionRatiosKnown(rates)) noteFeeAwaitingRates(s, g, trade, a, t, y);
  if (trade.offsetFlag == 0) l.last_open_trade_price = trade.Price;
  l.trade_price = trade.Price;
  // Counting the capped volume here would keep an order with surplus lots below origin_volume, and
  // its batch would stay in flight.
  l.trade_volume += filled.Volume;  // the order itself traded all of it
  l.accumulate_quantity += sd * trade.Volume;
  l.accumulate_amount += a;
  l.accumulate_commission += c;
  if (l.trade_volume >= l.origin_volume) {
    setBatchLegInFlight(*b, l.slot, false);
    worker_.applyLegOrderEvent(&l, kLegFullFill);
  } else {
    char text[256];
    std::snprintf(text, sizeof text, "策略[%d] 批[%lld] %s 部分成交%d/%d手@%f", s.sequence, static_cast<long long>(b->id),
                  g.contract, l.trade_volume, l.origin_volume, trade.Price);
    worker_.writeOperationLog(&s, &g, 0, text);
    worker_.applyLegOrderEvent(&l, kLegPartialFill);
  }
  if (trade.Volume > 0) applyLegTrade(s, g, *info, trade, a, c, l.last_open_trade_price);
  BatchWorking& w = batchWorking(*b);
  b->amount += a;
  w.commission += c;
  const double m = info->multiplier;
  if (s.is_multi_leg == 0 || s.leg_count <= 1) {
    b->trade_volume = l.trade_volume;
    w.signedTraded += sd * trade.Volume;
    // The average over the batch's fills so far. signedTraded cancels the sign of the cash:
    // selling 2 at 100 with multiplier 10 gives -2000 / (-2 * 10) = 100.
    if (a != 0 && w.signedTraded != 0) b->trade_price = -b->amount / (w.signedTraded * m);
    w.lastUpdate = now();
  } else if (!batchHasInFlight(*b)) {
    // A multi-leg batch is priced once no leg is in flight, as the cash of half a combination
    // gives no spread. Buying one leg at 100 and selling the other at 90, one lot each with
    // multiplier 10, nets -100; with direction 1 and one unit the price becomes 10. The multiplier
    // is that of the contract just filled.
    b->trade_volume = b->origin_volume;
    w.signedTraded += b->origin_volume * b->direction;
    if (w.signedTraded != 0 && b->direction != 0)
      b->trade_price = b->amount / (b->direction * w.signedTraded) * (b->direction == 1 ? -1 : 1) / m;
    w.lastUpdate = now();
  }
  StrategyTriggerLine* line = b->triggerLine;
  // The uncapped volume is counted, because the line follows its orders and not the strategy's
  // holding.
  if (line != nullptr && (line->trigged_action == 3 || line->trigged_action == 4)) line->tradedVolume += filled.Volume;
  // A resting line is filled once all its lots are, whichever of its orders filled them.
  if (line != nullptr && (line->trigged_action == 3 || line->trigged_action == 4) && line->status == 0 &&
      line->tradedVolume >= line->trigged_position) {
    line->status = 2;
    line->finishedTime = static_cast<int32_t>(now());
    enqueueTriggerLineWrite(&worker_, line, kDbTriggerLineUpdate);
    emitTriggerLineSnapshot(worker_, *line);
  }
  // This runs on partial fills too. It gets the capped trade, so the strategy moves by the booked
  // lots. continueRollback comes last because this fill may be the one it waits for.
  onLegOrderFinished(*b, l, &trade);
  continueRollback(*b);
}

// Needs the uncapped fill to name the surplus: 5 lots closed with 3 held leaves 2 unbooked. Such a
// surplus means the account and the strategy disagree, hence the request to reconcile.
void FutureStrategyTools::reportCloseBeyondHeld(FutureStrategy& s, const FutureStrategyLeg& g, const StrategyBatchOrder& b,
                                                const QKTradeData& trade, int held) {
  char text[512];
  std::snprintf(text, sizeof text,
                "策略[%d] 批[%lld] %s 平仓成交%d手, 本策略该方向只持有%d手: 多出的%d手不记入本策略(不作反向开仓), "
                "账户持仓与策略持仓不符, 请查看策略持仓对账",
                s.sequence, static_cast<long long>(b.id), g.contract, trade.Volume, held, trade.Volume - held);
  worker_.writeOperationLog(&s, &g, 3, text);
  worker_.requestStrategyReconcile();
}

// Brings the strategy up to date in dependent steps: its position, then what a close that left it
// flat leads to, then its prices and the auto-trade. trade may be null, which counts as zero lots.
void FutureStrategyTools::onLegOrderFinished(StrategyBatchOrder& b, StrategyBatchLegOrder& l, const QKTradeData* trade) {
  if (b.pStrategy == nullptr) return;
  FutureStrategy& s = *b.pStrategy;
  const int a = trade ? (trade->direction == 0 ? trade->Volume : -trade->Volume) : 0;
  const bool opening = l.action == 0;
  bool fromFlat = false;
  // Asked before the position is updated, since the fill itself would hide that the strategy was
  // flat.
  if (opening && s.accumulate_quantity == 0 && (s.status == 1 || s.status == 2 || s.status == 0)) {
    // An opening fill on a flat strategy re-bases its stop lines at the next valuation.
    s.rebaseFlag = true;
    fromFlat = true;
  }
  const ContractTradeInfo* info = l.leg ? worker_.contractInfo(l.leg->contract) : nullptr;
  if (s.is_multi_leg == 0 || s.leg_count <= 1) {
    if (b.type == 0) applyStrategyFill(s, a);
  } else if (!batchHasInFlight(b)) {
    // Until every leg has ended, the legs would give a lopsided position. A batch of type 0 also
    // sets the strategy running; a one-leg order of another type re-derives the position and
    // leaves the status alone.
    if (b.type == 0) {
      recomputePositionFromLegs(s, true);
    } else if (l.type == kLegKindOneLeg) {
      recomputePositionFromLegs(s, false);
      if (info != nullptr && s.accumulate_quantity != 0) {
        s.hold_average_cost_price = -s.hold_accumulate_amount / (s.accumulate_quantity * info->multiplier);
        s.average_cost_price = -s.accumulate_amount / (s.accumulate_quantity * info->multiplier);
      }
      if (l.leg != nullptr) {
        l.leg->hold_offset_gain_loss = 0;
        l.leg->offset_gain_loss = 0;
      }
    }
  }
  // Status 10, set after a failed rollback, is left out so that going flat does not wipe a state
  // that asks for manual handling.
  if (!opening && s.status != 10 && s.accumulate_quantity == 0) {
    if (s.ruleSet.isQ1) {
      const int former = s.status;
      s.status = 3;
      char text[256];
      std::snprintf(text, sizeof text, "策略[%d](id=%lld) 平仓后持仓归零, 按设置「平仓后关闭策略」自动关闭 (关闭前status=%d)",
                    s.sequence, static_cast<long long>(s.id), former);
      writeBackendTotalLog(worker_.account() ? worker_.account()->id : "-", s.id, 0, s.autotrade_id,
                           total_log_level::Info, text);
      std::snprintf(text, sizeof text, "策略[%d] 平仓后持仓归零, 按设置「平仓后关闭策略」已自动关闭", s.sequence);
      worker_.writeOperationLog(&s, nullptr, 1, text);
      if (s.strategy_type != 1) closeActiveTriggerLinesOfStrategy(s.id, "平仓后自动关闭");
    } else {
      s.direction = 0;
      s.status = 1;
      enqueueStrategyWrite(&worker_, &s, kDbStrategyStatusDirection);
      // The pair starts at opposite far ends, so the first ordinary price compared with either one
      // replaces it.
      s.hhv_price = -999999;
      s.llv_price = 999999;
    }
    s.actual_init_stop_price = 0;
    s.actual_trail_stop_price = 0;
    s.trail_stop_gain_loss = 0;
  }
  (void)fromFlat;
  // The first leg's contract is preferred whichever leg has just traded; this order's contract is
  // the fallback.
  const ContractTradeInfo* leg0 = s.leg_count > 0 ? worker_.contractInfo(s.legs[0].contract) : info;
  calculateStrategyInternalPrice(s, leg0 != nullptr ? leg0 : info);
  notifyAutoTradeFill(s, trade, leg0 != nullptr ? leg0 : info);
  // The manager is called after position, status and prices are settled, so it does not see a
  // half-updated strategy.
  if (s.strategy_type == 1)
    if (tillerbay::ZRAutoTrade* autoTrade = autoTradeOf(s))
      worker_.autoTrades().manager().onAutotradeBatchFinished(*autoTrade, l, trade);
  // An opening whose batch has nothing more in flight may have made combinable option lots: the
  // periodic pass considers declaring them.
  if (opening && stockOptionAccount() && !batchHasInFlight(b)) queueCombinationTask(s.id, 1, 0);
}

// Handles a failed leg order by what it was for. A one-leg order or a closing batch just ends; a
// failed rollback order puts the strategy in status 10; a failure while a rollback already waits
// only ends that leg. Otherwise an opening has failed: the rest of the batch is stopped and the
// unpaired lots are rolled back, at once or after the working legs end.
void FutureStrategyTools::rollbackFailedBatch(StrategyBatchOrder& b, StrategyBatchLegOrder& l) {
  FutureStrategy* s = b.pStrategy;
  FutureStrategyLeg* g = l.leg;
  char text[512];
  const bool closeBatch = b.offset != kBatchOffsetOpen;
  // The leg's state and the batch's in-flight mark change together, since continueRollback looks
  // at the one and batchHasInFlight stands for the other.
  auto dequeue = [&](StrategyBatchLegOrder& leg) {
    worker_.applyLegOrderEvent(&leg, kLegRejected);
    setBatchLegInFlight(b, leg.slot, false);
  };
  if (l.type == kLegKindOneLeg || closeBatch) {
    dequeue(l);
    if (s != nullptr) {
      const ContractTradeInfo* info = g ? worker_.contractInfo(g->contract) : nullptr;
      std::snprintf(text, sizeof text, "%s%s[%s] 清除队列标志位", l.type == kLegKindOneLeg ? "订单失败: " : "平仓失败: ",
                    info ? info->name : "", g ? g->contract : "");
      emitStrategyNotice(s, "error", text);
    }
  } else if (l.type == kLegKindRollback) {
    dequeue(l);
    if (s != nullptr) {
      std::snprintf(text, sizeof text, "策略[%d] 批[%lld] 回滚失败: %s", s->sequence, static_cast<long long>(b.id),
                    g ? g->contract : "?");
      worker_.writeOperationLog(s, g, 2, text);
      // Several rollback orders can fail. The first one changes the status, stops the trigger
      // lines and raises the notice; later ones add just the log line above.
      if (s->status != 10) {
        s->status = 10;
        enqueueStrategyWrite(&worker_, s, kDbStrategyStatus);
        closeActiveTriggerLinesOfStrategy(s->id);
        std::snprintf(text, sizeof text, "策略[%d] 回滚失败, 存在未对冲敞口, 已置异常并停用触发线, 请人工处置", s->sequence);
        emitStrategyNotice(s, "error", text);
        std::snprintf(text, sizeof text, "策略[%d] 批[%lld] 回滚失败兜底: 置异常+触发线失活, 请人工处置", s->sequence,
                      static_cast<long long>(b.id));
        worker_.writeOperationLog(s, nullptr, 3, text);
      }
    }
  } else if (batchWorking(b).rollbackWaiting != 0) {
    // Another leg of a batch whose rollback waits ended badly: it only ends.
    dequeue(l);
    worker_.dequeueLegOrder(&l);
    // This leg may have been the last one waited for, in which case the rollback is sized now.
    continueRollback(b);
  } else {
    dequeue(l);
    // Puts the plan at its end, so that no further planned leg goes out for a batch being undone.
    b.nextPlan = b.planCount;
    // Legs of the batch still working are cancelled first and their end is waited for: the rollback
    // sizes its orders from what really traded once every leg has ended.
    int working = 0;
    for (int i = 0; i < b.legOrderCount && i < kBatchMaxLegOrders; ++i) {
      StrategyBatchLegOrder* other = b.legOrders[i];
      if (other == nullptr || other == &l || isTerminalLegState(other->state)) continue;
      worker_.dequeueLegOrder(other);
      if (other->state == kLegNew) {
        // Never sent: it ends here.
        worker_.applyLegOrderEvent(other, kLegRejected);
        setBatchLegInFlight(b, other->slot, false);
        continue;
      }
      // Counted even when cancelWorkingLeg cannot send yet for want of an order id: the order may
      // still trade, so the rollback has to wait for it.
      ++working;
      cancelWorkingLeg(*other);
    }
    if (working > 0 && s != nullptr) {
      // While this is set, StrategyEngineHooks::onLegOrderReport sends the batch's reports to
      // onRollbackLegReport. Sizing now would miss lots that trade before the cancels take effect.
      batchWorking(b).rollbackWaiting = 1;
      std::snprintf(text, sizeof text, "策略[%d] 批[%lld] 开仓失败, 撤销%d笔未完成腿单, 等待其结束后回滚", s->sequence,
                    static_cast<long long>(b.id), working);
      worker_.writeOperationLog(s, nullptr, 2, text);
    } else {
      sizeRollbackOrders(b);
    }
  }
  // Reached from every branch, so a failed leg of any kind voids its batch. voidTime keeps the
  // first failure, and a trigger line still at status 0 ends with status 3.
  setBatchVoided(b);
  BatchWorking& w = batchWorking(b);
  if (w.voidTime == 0) w.voidTime = now();
  StrategyTriggerLine* line = b.triggerLine;
  if (line != nullptr && line->status == 0) {
    line->status = 3;
    enqueueTriggerLineWrite(&worker_, line, kDbTriggerLineStatus);
    emitTriggerLineSnapshot(worker_, *line);
  }
}

// onRollbackLegReport calls this again on reports of an order still working, which gives a cancel
// held back for a missing id its chance. The test for kLegCancelling keeps a second cancel from
// going out.
void FutureStrategyTools::cancelWorkingLeg(StrategyBatchLegOrder& leg) {
  // Without the exchange's order id the cancel goes out once its acceptance is reported.
  if (leg.order_sys_id[0] == '\0' || leg.leg == nullptr || leg.state == kLegCancelling) return;
  const ContractTradeInfo* info = worker_.contractInfo(leg.leg->contract);
  const bool queued = worker_.enqueueCancelRequest(leg.order_sys_id, leg.leg->contract, info ? info->exchange : "") == 0;
  worker_.applyLegOrderEvent(&leg, kLegCancelSent);
  if (queued) worker_.logProgramCancel(leg, "回滚");
}

void FutureStrategyTools::onRollbackLegReport(StrategyBatchLegOrder& leg, const QKOrderData& order) {
  StrategyBatchOrder* b = leg.pBatchOrder;
  if (b == nullptr || batchWorking(*b).rollbackWaiting == 0) return;
  const bool ended = order.status == order_status::Cancelled || order.status == order_status::PartCancelled ||
                     order.status == order_status::AllTraded || order.status == order_status::Rejected;
  if (ended) {
    // The exchange's total is noted because the end of an order can be reported before its trades.
    // An order cancelled after 2 of 5 lots keeps the rollback waiting until onLegFill has booked
    // those 2.
    setLegReportedTraded(leg, order.VolumeTraded);
    if (!isTerminalLegState(leg.state)) {
      if (order.status == order_status::Rejected)
        worker_.applyLegOrderEvent(&leg, kLegRejected);
      else if (order.status != order_status::AllTraded)
        worker_.applyLegOrderEvent(&leg, order.VolumeTraded > 0 ? kLegCancelPartDone : kLegCancelDone);
    }
    // A fully traded order keeps its mark and state here; onLegFill settles both when the last
    // trade is booked.
    if (order.status != order_status::AllTraded) setBatchLegInFlight(*b, leg.slot, false);
  } else if (!isTerminalLegState(leg.state)) {
    cancelWorkingLeg(leg);
  }
  continueRollback(*b);
}

// Goes on once each leg has ended and its announced trades are booked. It is called after every
// event that could complete this and does nothing when no rollback waits.
void FutureStrategyTools::continueRollback(StrategyBatchOrder& b) {
  BatchWorking& w = batchWorking(b);
  if (w.rollbackWaiting == 0) return;
  for (int i = 0; i < b.legOrderCount && i < kBatchMaxLegOrders; ++i) {
    const StrategyBatchLegOrder* o = b.legOrders[i];
    if (o == nullptr) continue;
    if (!isTerminalLegState(o->state)) return;
    // The trades its end announced are still to be booked.
    if (legReportedTraded(*o) > o->trade_volume) return;
  }
  // Cleared before the new orders exist: with the flag still set, their reports would reach
  // onRollbackLegReport, which cancels an order that is still working.
  w.rollbackWaiting = 0;
  sizeRollbackOrders(b);
}

// Keeps the lots that pair up across the filled legs and sends opposite orders for the excess.
// This depends on a node option; without it, or without a strategy, the batch just drops its leg
// orders and what filled stays held.
void FutureStrategyTools::sizeRollbackOrders(StrategyBatchOrder& b) {
  FutureStrategy* s = b.pStrategy;
  char text[512];
  if (nodeOption().m_is_singal_strategy_open_fail_rollback != 0 && s != nullptr) {
    FutureStrategyLeg* legs[4] = {};
    int filled[4] = {}, dir[4] = {};
    int count = 0;
    const int n = b.legOrderCount;
    StrategyBatchLegOrder* orders[kBatchMaxLegOrders];
    std::memcpy(orders, b.legOrders, sizeof orders);
    for (int i = 0; i < n && i < kBatchMaxLegOrders; ++i) {
      StrategyBatchLegOrder* o = orders[i];
      if (o == nullptr || o->trade_volume <= 0 || o->type != kLegKindOrdinary || legRolledBack(*o) != 0) continue;
      // Marked as used, so that the same fills are not rolled back again should another leg of the
      // batch fail later.
      legRolledBack(*o) = 1;
      int k = 0;
      while (k < count && legs[k] != o->leg) ++k;
      if (k == count) {
        if (count >= 4) continue;
        legs[count] = o->leg;
        dir[count] = o->direction;
        ++count;
      }
      filled[k] += o->trade_volume;
    }
    // The fills are collected by now, so the list is emptied and the batch then holds just the
    // rollback orders made below.
    b.inFlightMask = 0;
    b.inFlightMaskHigh = 0;
    b.legOrderCount = 0;
    int pairs = 0;
    if (count >= 2) {
      pairs = 1 << 30;
      // The leg with the fewest complete units sets the number of groups. With num 1 and 2 and
      // fills of 3 and 4, min(3 / 1, 4 / 2) = 2 groups stay, which leaves 1 lot of the first leg
      // and none of the second. If a single leg filled, pairs is 0 and all its lots are excess.
      for (int k = 0; k < count; ++k) pairs = std::min(pairs, filled[k] / std::max(1, legs[k] ? legs[k]->num : 1));
    }
    std::string summary;
    for (int k = 0; k < count; ++k) {
      const int num = std::max(1, legs[k] ? legs[k]->num : 1);
      int excess = filled[k] - pairs * num;
      if (excess <= 0 || legs[k] == nullptr) continue;
      char piece[96];
      std::snprintf(piece, sizeof piece, "%s(撇腿%d手), ", legs[k]->contract, excess);
      summary += piece;
      ContractTradeInfo* info = worker_.contractInfo(legs[k]->contract);
      while (excess > 0) {
        // The excess is cut into orders within the size limit: 250 lots with a cap of 100 go out
        // as 100, 100 and 50. A cap below 1 ends the loop, which would otherwise not advance.
        const int lots = capOrderVolume(info, nodeOption().m_ctp_single_order_position_upepr_limit, excess);
        if (lots < 1) break;
        const int before = b.legOrderCount;
        // The order runs against the filled direction. Its kind lets rollbackFailedBatch tell a
        // failed rollback from a failed opening. An unchanged legOrderCount means no order was
        // added, and the loop stops instead of repeating.
        createLegOrder(b, legs[k], -dir[k], lots, 1, 0, 1, kLegKindRollback, true);
        if (b.legOrderCount == before) break;
        excess -= lots;
      }
    }
    if (!summary.empty()) {
      // Removes the comma and space that follow the last piece.
      summary.resize(summary.size() - 2);
      std::snprintf(text, sizeof text, "策略[%d] 批[%lld] 开仓失败回滚撇腿: %s (成对%d组保留)", s->sequence,
                    static_cast<long long>(b.id), summary.c_str(), pairs);
      worker_.writeOperationLog(s, nullptr, 2, text);
    } else if (count >= 2) {
      std::snprintf(text, sizeof text, "策略[%d] 批[%lld] 开仓失败但各腿已成对(%d组)无撇腿, 保留为组合持仓", s->sequence,
                    static_cast<long long>(b.id), pairs);
      worker_.writeOperationLog(s, nullptr, 2, text);
    }
  } else {
    b.inFlightMask = 0;
    b.inFlightMaskHigh = 0;
    b.legOrderCount = 0;
  }
}

// Counts a fill on the line itself and books nothing on a strategy. The line is stored on each
// fill, so a partly filled one keeps its count, and stored again with status 2 once the lots reach
// trigged_position. The snapshot goes out last and shows the final state.
void FutureStrategyTools::onTriggerLineFill(StrategyTriggerLine& line, const QKTradeData& trade) {
  const ContractTradeInfo* info = worker_.contractInfo(trade.InstrumentID);
  if (info == nullptr) return;
  line.tradePrice = trade.Price;
  line.tradedVolume += trade.Volume;
  enqueueTriggerLineWrite(&worker_, &line, kDbTriggerLineUpdate);
  char price[64] = "";
  formatPriceByTick(trade.Price, info->minTick, price);
  char text[256];
  std::snprintf(text, sizeof text, "%s价格%s%s%s%d手成交", trade.InstrumentID, price, trade.direction == 0 ? "买" : "卖",
                orderOffsetText(trade.offsetFlag), trade.Volume);
  worker_.writeOperationLog(nullptr, nullptr, 1, text);
  if (line.tradedVolume >= line.trigged_position) {
    line.status = 2;
    line.finishedTime = static_cast<int32_t>(now());
    enqueueTriggerLineWrite(&worker_, &line, kDbTriggerLineUpdate);
  }
  emitTriggerLineSnapshot(worker_, line);
}
