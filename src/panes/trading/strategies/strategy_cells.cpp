/*
 * Turns a strategy into the text and colour of its list cells in two steps. readDisplayValues()
 * gathers the figures into a StrategyDisplay, and strategyCell() formats one column of it without
 * looking up the strategy again. The split lets a caller total the figures without formatting
 * them, or format a made-up StrategyDisplay to measure how wide its text gets.
 */
#include "panes/trading/strategies/strategy_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/byte_fields.h"
#include "core/code_page.h"
#include "core/number_format.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"

namespace panes::trading {

namespace {

using platform::ui::RGB;

constexpr platform::ui::COLORREF kWhite = RGB(255, 255, 255);
constexpr platform::ui::COLORREF kGrey = RGB(180, 180, 180);

void takeRecord(const FutureStrategy& s, StrategyDisplay& d) {
  d.sequence = s.sequence;
  d.name = fieldText(s.strategy_name, sizeof s.strategy_name);
  d.accountId = fieldText(s.account_id, sizeof s.account_id);
  d.status = s.status;
  // The low four bits of blockedLegs raise the expired mark: 0x2 sets it, 0x10 does not.
  d.legExpired = (s.blockedLegs & 0xF) != 0;
  d.direction = s.direction;
  d.quantity = s.accumulate_quantity;
  d.commission = s.accumulate_commission;
  // The first leg's tick sets the price format of the row; a record without legs falls back to
  // 0.01.
  d.tick = s.leg_count > 0 ? s.legs[0].mintick : 0.01;
}

// Rounds to whole units, halves away from zero: 12.5 gives "13". The colour follows the unrounded
// value, so 0.3 shows "0" in the `above` colour.
StrategyCell profitCell(double value, platform::ui::COLORREF above, platform::ui::COLORREF below) {
  if (!std::isfinite(value)) return {"-", below};
  char text[32];
  const double rounded = std::round(value);
  std::snprintf(text, sizeof text, "%.0f", rounded == 0 ? 0.0 : rounded);  // never "-0"
  return {text, value == 0 ? kWhite : value > 0 ? above : below};
}

StrategyCell priceCell(double price, double tick) {
  char text[32];
  return {formatPriceByTick(price, tick, text), kWhite};
}

}  // namespace

StrategyDisplay readDisplayValues(const FutureStrategy& row) {
  StrategyDisplay d;
  const std::shared_ptr<FutureStrategy> cached = getClientFutureStrategy(row.id);
  ClientStrategyAnnex annex;
  // Both lookups have to succeed. A cached strategy without an annex is read from the row like an
  // uncached one, so the two sources do not mix.
  if (!cached || !clientStrategyAnnex(row.id, &annex)) {
    takeRecord(row, d);
    return d;
  }
  takeRecord(*cached, d);
  d.tradeLocked = cached->is_trade_locked != 0;
  const int legs = std::clamp(cached->leg_count, 0, kStrategyMaxLegs);
  for (int i = 0; i < legs; ++i) d.legLocked = d.legLocked || cached->legs[i].is_trade_locked != 0;
  d.lastPrice = annex.internalPriceShown;
  d.positionPrice = annex.holdCostShown;
  d.strategyPrice = annex.averageCostShown;
  // The annex uses other names than the columns: floatProfitShown fills the position column and
  // closeProfitShown the floating one, which the group header sums.
  d.positionProfit = annex.floatProfitShown;
  d.floatingProfit = annex.closeProfitShown;
  return d;
}

StrategyCell strategyCell(const StrategyDisplay& d, int column, const std::string& accountName) {
  char text[64];
  switch (column) {
    case kStratSequence:
      std::snprintf(text, sizeof text, "%d", d.sequence);
      return {text, kWhite};
    case kStratAccount: return {accountName, kWhite};
    case kStratName: return {d.name, kWhite};
    case kStratStatus: {
      std::string status = utf8ToAcpString(strategyStatusName(d.status));
      if (d.legExpired) status += utf8ToAcpString("(腿到期)");
      // The expired mark wins over the status colour: status 6 is red alone and grey with the
      // mark.
      const platform::ui::COLORREF colour = d.legExpired                      ? kGrey
                                            : d.status >= 5 && d.status <= 10 ? RGB(255, 0, 0)
                                            : d.status == 1                   ? kWhite
                                                                              : kGrey;
      return {status, colour};
    }
    case kStratTotalPosition:
      std::snprintf(text, sizeof text, "%d", d.quantity);
      return {text, d.direction == 0 ? kWhite : d.direction == 1 ? RGB(255, 0, 0) : RGB(0, 255, 0)};
    case kStratPositionProfit: return profitCell(d.positionProfit, RGB(255, 50, 50), RGB(53, 172, 53));
    case kStratFloatingProfit: return profitCell(d.floatingProfit, RGB(255, 0, 0), RGB(56, 152, 72));
    case kStratLastPrice: return priceCell(d.lastPrice, d.tick);
    case kStratPositionPrice: return priceCell(d.positionPrice, d.tick);
    case kStratStrategyPrice: return priceCell(d.strategyPrice, d.tick);
    case kStratCommission:
      std::snprintf(text, sizeof text, "%.2f", d.commission);
      return {text, kWhite};
    default: return {};
  }
}

}  // namespace panes::trading
