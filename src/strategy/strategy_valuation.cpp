// Strategy valuation: the internal price of the legs, the extremes, average costs, floating and
// realised profit, the stop lines (initial, trailing, break-even), the cost after a planned increase,
// the commission of closing now and the closing figures. Run-loop thread of the worker.

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "backend/worker/ctp_account_worker.h"
#include "broker/tick_map.h"
#include "core/china_time.h"
#include "db/node_option.h"
#include "shared/records/commission_ratios.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/qk_tick.h"
#include "strategy/engine_working.h"
#include "shared/records/qk_tick_book.h"
#include "strategy/future_strategy_tools.h"
#include "core/trace_print.h"

// Turns ticks and accumulated cash flows into the prices, profits and stop lines of a strategy.
// calculateStrategyInternalPrice drives the work: it values the legs, asks computeStrategyPrice
// for the price at which the strategy could be closed, updates the extremes and average costs, and
// then lets computeTrailStop propose a stop. Each step reads fields the previous one wrote, so
// their order matters. NaN stands for "no price" or "no proposal" between the methods. Rounding to
// the tick goes halves away from zero, and a tick that is not positive leaves the price as it is.
double snapToTick(double price, double tick) noexcept {
  if (!(tick > 0)) return price;
  return std::round(price / tick) * tick;
}

// Whole tick counts can be compared exactly where doubles cannot: 10.4 at a tick of 0.2 gives 52.
// Without a positive tick the price itself is rounded to a whole number.
long long priceInTicks(double price, double tick) noexcept {
  return tick > 0 ? std::llrint(price / tick) : std::llrint(price);
}

namespace {

bool readTick(CTPAccountWorker& w, const char* code, QKTick& tick) {
  TickMap* map = w.tickMap();
  return map != nullptr && code != nullptr && code[0] && map->read(code, tick);
}

// side is the direction of the trade to be made: a buy (1) pays the ask, a sell (-1) gets the bid,
// and other values take the last price.
double sidePrice(const QKTick& t, int side) {
  if (side == 1) return bookAskOf(t);
  if (side == -1) return bookBidOf(t);
  return t.lastPrice;
}

// One leg with a mode switches the whole strategy to modes, so legs with mode 0 are then priced at
// last instead of by side.
bool anyPriceMode(const FutureStrategy& s) {
  for (int i = 0; i < s.leg_count && i < 4; ++i)
    if (s.legs[i].price_mode != 0) return true;
  return false;
}

void consoleLine(const char* text) { TracePrint("%s%s\n", nowBeijingText(), text); }

}  // namespace

// One leg gives its plain price. Several give the sum of signed leg prices, weighted by lots and
// multiplier. A leg without a tick makes the whole result NaN, though legPrices may already hold
// the legs before it.
double FutureStrategyTools::computeStrategyPrice(const FutureStrategy& s, int side, double* legPrices,
                                                 bool usePriceModes) {
  const double nan = std::nan("");
  if (s.leg_count <= 0) return nan;
  const bool modes = usePriceModes && anyPriceMode(s);
  auto legPrice = [&](int i, int t, double& out) {
    QKTick tick;
    if (!readTick(worker_, s.legs[i].contract, tick)) return false;
    if (modes) {
      const int m = s.legs[i].price_mode;
      out = m == 1 ? bookBidOf(tick) : m == 2 ? bookAskOf(tick) : tick.lastPrice;
    } else {
      out = sidePrice(tick, t);
    }
    if (legPrices != nullptr && i < 4) legPrices[i] = out;
    return true;
  };
  if (s.leg_count == 1) {
    if (!modes && side != 0 && side != 1 && side != -1) return nan;
    double p = 0;
    return legPrice(0, side, p) ? p : nan;
  }
  // The largest multiplier, at least 1, is the common unit. Long 1 lot at 100 with multiplier 10
  // against short 2 lots at 80 with multiplier 5 gives 100 - 80 = 20.
  double m = 1.0;
  for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i)
    if (s.legs[i].multiplier > m) m = s.legs[i].multiplier;
  double sum = 0;
  for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i) {
    const FutureStrategyLeg& leg = s.legs[i];
    double p = 0;
    // Buying the strategy means selling its short legs: side 1 times direction -1 asks for the
    // bid.
    if (!legPrice(i, side * leg.direction, p)) return nan;
    if (std::isnan(sum)) sum = 0;
    sum += leg.direction * p * leg.num * leg.multiplier / m;
  }
  return sum;
}

// Prices the closing of the whole position at the close-today rates. Legs without contract data
// add nothing to the total.
double FutureStrategyTools::estimateCloseCommission(FutureStrategy& s, int side) {
  const double q = std::abs(s.accumulate_quantity);
  auto legCost = [&](const ContractTradeInfo& info, const char* code, int num, int t) {
    QKTick tick;
    double price = 0;
    if (readTick(worker_, code, tick)) price = t == 1 ? bookAskOf(tick) : t == -1 ? bookBidOf(tick) : tick.lastPrice;
    // The commission refresher may be writing the rates meanwhile: one consistent copy of them.
    const CommissionRatios rates = commissionRatiosOf(info);
    // Two lots at 4000 with multiplier 10 and a rate of 0.0001 cost 8.00 by money; 0.5 per lot
    // adds 1.00, together 9.00. Each leg is rounded to 0.01 before the legs are summed.
    const double money = std::abs(q * price * num * info.multiplier) * rates.closeTodayByMoney;
    const double volume = q * num * rates.closeTodayByVolume;
    return std::round((money + volume) / 0.01) * 0.01;
  };
  if (s.leg_count > 1) {
    double total = 0;
    for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i) {
      const FutureStrategyLeg& leg = s.legs[i];
      const ContractTradeInfo* info = routes_.getLegContractInfo(&s, i, leg.account_id, leg.contract);
      if (info != nullptr) total += legCost(*info, leg.contract, leg.num, side * leg.direction);
    }
    return total;
  }
  const ContractTradeInfo* info = worker_.contractInfo(s.underlying);
  if (info == nullptr) return 0;
  return legCost(*info, s.underlying, 1, side);
}

// Only proposes a stop; the caller decides whether it may replace the current one. NaN means that
// no rule applies.
double FutureStrategyTools::computeTrailStop(FutureStrategy& s, double tick) {
  const int d = s.direction;
  const double e = d == 1 ? s.hhv_price : s.llv_price;
  const double a = s.hold_average_cost_price;
  double candidate = std::nan("");
  if (s.trail_stop_tick != 0 && s.trail_stop_type == 0) {
    // A fixed distance behind the best price: 10 ticks of 1 give 4040 for a long whose high is
    // 4050, and 3960 for a short whose low is 3950.
    candidate = e - d * s.trail_stop_tick * tick;
  } else if (s.trail_stop_type == 1) {
    const double init = s.actual_init_stop_price;
    // Zero, infinite and plus or minus DBL_MAX mark an initial stop that is not set, so there is
    // nothing to trail from.
    if (init != 0 && std::isfinite(init) && init != DBL_MAX && init != -DBL_MAX && a != 0) {
      const double g = (e - a) * d;
      const int divisor = s.trail_stop_divisor < 2 ? 2 : s.trail_stop_divisor;
      // The stop advances by a share of the best gain. Long at 4000 with initial stop 3980, high
      // 4030 and divisor 2: 3980 + 30 / 2 = 3995. Without a gain it stays at the initial stop.
      candidate = g > 0 ? snapToTick(d * g / divisor + init, tick) : init;
    }
  }
  const AutotradeRuleSet& r = s.ruleSet;
  if (r.isB4 && (d == 1 || d == -1) && (e - a) * d >= r.b4_1) {
    // The break-even line lies b4_2 ticks beyond the average cost: 4002 for a long at 4000 with 2
    // ticks of 1. It wins only if tighter than the candidate, and only then is the strategy
    // marked.
    const double v = snapToTick(d * r.b4_2 * tick + s.average_cost_price, tick);
    const bool take = std::isnan(candidate) || (d == 1 ? v > candidate : candidate > v);
    if (take) {
      setStrategyBreakEven(s, true);
      candidate = v;
    }
  }
  return candidate;
}

// Returns -1 if no leg examined has contract data.
int32_t FutureStrategyTools::earliestLegExpiry(FutureStrategy& s) {
  int32_t best = -1;
  for (int i = (s.leg_count < 4 ? s.leg_count : 4) - 1; i >= 0; --i) {
    const ContractTradeInfo* info = worker_.contractInfo(s.legs[i].contract);
    if (info == nullptr) continue;
    if (best < 0 || info->expireDate < best) best = info->expireDate;
  }
  return best;
}

// Needs contract data even for a strategy with legs. When a later step finds no price, it returns
// with profits already refreshed but price, extremes and stops still at their old values.
void FutureStrategyTools::calculateStrategyInternalPrice(FutureStrategy& s, const ContractTradeInfo* info) {
  if (info == nullptr) {
    consoleLine(" calculateStrategyInternalPrice contractInfo is null.");
    return;
  }
  // Cash flow plus market value gives profit. Buying 2 lots at 4000 with multiplier 10 books
  // -80000; at a bid of 4010 the position is worth 80200, so the profit is 200.
  s.offset_gain_loss = s.accumulate_amount;
  s.hold_offset_gain_loss = 0;
  s.hold_accumulate_commission = 0;
  s.trail_stop_gain_loss = 0;
  const bool lastPriceProfit = nodeOption().m_is_profit_use_last_price != 0;
  for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i) {
    FutureStrategyLeg& leg = s.legs[i];
    s.hold_accumulate_commission += leg.hold_accumulate_commission;
    const ContractTradeInfo* legInfo =
        routes_.getLegContractInfo(&s, i, leg.account_id[0] ? leg.account_id : s.account_id, leg.contract);
    if (legInfo == nullptr) continue;
    double v = 0;
    QKTick tick;
    if (readTick(worker_, leg.contract, tick)) {
      const int q = leg.accumulate_quantity;
      // An open position is valued at what closing would fetch, bid for long and ask for short,
      // unless the node option asks for the last price.
      const double price = (q == 0 || lastPriceProfit) ? tick.lastPrice : q > 0 ? bookBidOf(tick) : bookAskOf(tick);
      v = q * price * leg.multiplier;
    }
    leg.hold_offset_gain_loss = v + leg.hold_accumulate_amount;
    leg.offset_gain_loss = v + leg.accumulate_amount;
    s.hold_offset_gain_loss += leg.hold_offset_gain_loss;
    s.offset_gain_loss += v;
  }
  double m = info->multiplier;
  double t = info->minTick;
  if (s.leg_count > 0) {
    const ContractTradeInfo* leg0 = routes_.getLegContractInfo(
        &s, 0, s.legs[0].account_id[0] ? s.legs[0].account_id : s.account_id, s.legs[0].contract);
    if (leg0 == nullptr) {
      consoleLine(" calculateStrategyInternalPrice legContractInfo is null.");
      return;
    }
    // The first leg's multiplier and tick replace those of info, and all price and stop figures
    // below use them.
    m = leg0->multiplier;
    t = leg0->minTick;
  }
  const double c = computeStrategyPrice(s, -s.direction, nullptr, true);
  if (std::isnan(c) || c == DBL_MAX) return;
  s.internalPrice = c;
  s.closeCommissionEstimate = estimateCloseCommission(s, -s.direction);
  // A rebase, or two zero extremes, restarts both at the current price.
  if (s.rebaseFlag || (s.hhv_price == 0 && s.llv_price == 0)) {
    s.hhv_price = c;
    s.llv_price = c;
  } else {
    if (c > s.hhv_price) s.hhv_price = c;
    if (c < s.llv_price) s.llv_price = c;
  }
  const int p = s.accumulate_quantity;
  if (p != 0 && m != 0) {
    // Bought lots carry a negative amount, hence the minus: 80000 / (2 * 10) = 4000.
    s.hold_average_cost_price = -s.hold_accumulate_amount / (p * m);
    s.average_cost_price = -s.accumulate_amount / (p * m);
  } else {
    s.hold_average_cost_price = 0;
    s.average_cost_price = 0;
  }
  // Must follow the averages, which it reads, and precede computeTrailStop, which reads the
  // initial stop set here. With average 4000 and 20 ticks of 1, a long gets 3980. The early
  // returns above leave the flag set, so the rebase waits for a usable price.
  if (s.rebaseFlag) {
    s.rebaseFlag = false;
    s.last_open_trade_price = s.hold_average_cost_price;
    s.actual_init_stop_price = s.hold_average_cost_price - s.init_stop_tick * t * s.direction;
    s.actual_trail_stop_price = s.actual_init_stop_price;
    s.hold_begin_time = static_cast<int32_t>(now());
  }
  const double x = computeTrailStop(s, t);
  if (s.direction == 1) {
    if (!std::isnan(x) && (x > s.actual_trail_stop_price || s.actual_trail_stop_price == -DBL_MAX))
      s.actual_trail_stop_price = x;
  } else if (s.direction == -1) {
    // A short's stop may only come down. Zero and DBL_MAX mean no stop yet, and zero needs its own
    // test because no positive price lies below it.
    if (!std::isnan(x)) {
      if (s.actual_trail_stop_price == 0 || s.actual_trail_stop_price == DBL_MAX)
        s.actual_trail_stop_price = x;
      else if (x < s.actual_trail_stop_price)
        s.actual_trail_stop_price = x;
    }
  } else {
    s.actual_trail_stop_price = 0;
  }
  // The result if the position were closed at the trailing stop: 2 * 3995 * 10 - 80000 = -100.
  if (p != 0 && s.direction != 0) s.trail_stop_gain_loss = p * s.actual_trail_stop_price * m + s.accumulate_amount;
  const int n = p + s.direction * s.ruleSet.e0;
  // Average cost after adding e0 lots at the current price: 2 lots at 4000 plus 1 at 4020 give
  // 4006.67.
  s.increase_cost_price = n != 0 && m != 0 ? std::abs((s.accumulate_amount - s.direction * c * s.ruleSet.e0 * m) / (n * m)) : 0;
  // With no position left the cash flow is the realised result, and commission is taken off only
  // here.
  if (s.status == 3 && p == 0) {
    s.final_close_price = c;
    s.final_close_time = s.lastTradeTime;
    s.final_gain_loss = s.accumulate_amount - s.accumulate_commission;
  }
}
