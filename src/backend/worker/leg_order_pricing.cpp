/*
 * Pure arithmetic behind sending a leg order: a retry count becomes extra ticks, these and the
 * latest book become a limit price, and the position counters become the lots and action of a
 * futures close. The functions keep no state, so a result depends on the arguments alone.
 */
#include "backend/worker/leg_order_pricing.h"

#include <algorithm>
#include <cmath>

#include "shared/records/qk_tick_book.h"

int legOrderExtraTicks(int retryCount, bool option) noexcept {
  static constexpr int kByRetry[11] = {0, 0, 0, 1, 2, 4, 8, 10, 20, 40, 40};
  const int r = std::clamp(retryCount, 0, 10);
  return (option ? 1 : 0) + kByRetry[r];
}

double snapPriceToTick(double price, double tick) noexcept {
  // Written as a negated comparison so that a NaN tick also returns here, as zero and negative
  // ones do.
  if (!(tick > 0)) return price;
  if (tick == 1.0) return std::trunc(price);
  return std::round(price / tick) * tick;
}

double legOrderPrice(int direction, int priceMode, double ownPrice, int strategyType, double tick, int extra,
                     const QKTick& t) noexcept {
  const bool buy = direction == 1;
  const double step = (tick > 0 ? tick : 0) * extra;
  const double bid = bookBidOf(t), ask = bookAskOf(t);
  double price = buy ? ask + step : bid - step;
  if (priceMode != 1) {
    if (ownPrice != 0)
      price = ownPrice;
    else if (strategyType == 1 && priceMode == 2)
      price = buy ? bid : ask;
  }
  // Snapping comes before the limits: a limit price that lies off the tick grid is then sent
  // exactly as given.
  price = snapPriceToTick(price, tick);
  // The tick is packed: its fields are read by value, never bound to a reference.
  const double upper = t.upperLimitPrice, lower = t.lowerLimitPrice;
  if (buy && upper > 0) price = std::min(price, upper);
  if (!buy && lower > 0) price = std::max(price, lower);
  return price;
}

CloseChoice futuresCloseChoice(bool shfeRules, int direction, int wanted, int ydLong, int ydShort, int tdLong,
                               int tdShort) noexcept {
  const bool sell = direction != 1;
  const int yesterday = std::max(0, sell ? ydLong : ydShort);
  const int today = std::max(0, sell ? tdLong : tdShort);
  // With yesterday 3, today 2 and wanted 4 this gives 4 lots with action 1; under the SHFE rules
  // the same input gives 2 lots with action 3.
  if (!shfeRules) return {std::min(yesterday + today, wanted), 1};
  if (today >= 1) return {std::min(today, wanted), 3};
  if (yesterday >= 1) return {std::min(yesterday, wanted), 1};
  return {0, 1};
}
