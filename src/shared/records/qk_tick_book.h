#pragma once
// The best prices of a tick as an order meets them. A contract locked at its upper limit shows no ask
// (nobody sells under the limit, and no order may sell above it) and one locked at its lower limit no
// bid; the empty side comes as 0 or DBL_MAX. A buy at limit-up joins the queue at the limit, a sell at
// limit-down likewise, so the empty side of a locked book reads as that limit. The book counts as
// locked when its last price or its other side's best level stands at the limit. An empty side of a
// book that is not locked stays as it came: there is no price to meet.

#include <cmath>

#include "shared/records/qk_tick.h"

// A price a book level or a trade can show: above 0 and below 1e308 (0, DBL_MAX and NaN are not).
inline bool isShownPrice(double p) noexcept { return p > 0 && p < 1e308; }

// The best price a buy meets: AskPrice1, or the upper limit while the book is locked there.
inline double bookAskOf(const QKTick& t) noexcept {
  // The tick is packed: its fields are read by value.
  const double ask = t.askPrice1, upper = t.upperLimitPrice, last = t.lastPrice, bid = t.bidPrice1;
  if (isShownPrice(ask) || !isShownPrice(upper)) return ask;
  return std::abs(last - upper) < 1e-8 || std::abs(bid - upper) < 1e-8 ? upper : ask;
}

// The best price a sell meets: BidPrice1, or the lower limit while the book is locked there.
inline double bookBidOf(const QKTick& t) noexcept {
  const double bid = t.bidPrice1, lower = t.lowerLimitPrice, last = t.lastPrice, ask = t.askPrice1;
  if (isShownPrice(bid) || !isShownPrice(lower)) return bid;
  return std::abs(last - lower) < 1e-8 || std::abs(ask - lower) < 1e-8 ? lower : bid;
}
