#pragma once
// How a strategy's leg order is priced and how many lots a close may take: the extra ticks a retry
// adds, the price from the latest tick (own price, aggressive price or the own side of the book for
// an auto-trade's resting order), snapped to the tick and kept inside the day's limits, and the lots
// and offset a futures close takes from the position counters by the exchange's close-today rule.

#include <cstdint>

struct QKTick;

// Extra ticks of a send: 1 for an option contract, plus 0, 0, 1, 2, 4, 8, 10, 20, 40 for retries 1 to 9
// and 40 from 10 on (nothing for retry 0).
int legOrderExtraTicks(int retryCount, bool option) noexcept;

// Snapped to the nearest multiple of the tick (halves away from zero; a tick of exactly 1 truncates).
double snapPriceToTick(double price, double tick) noexcept;

// Direction 1 buys, anything else sells. Price mode 1: the ask (buy) or bid (sell) moved by `extra`
// ticks against the order; other modes: the leg's own price, or, when it is 0, the own side of the
// book for an auto-trade strategy (type 1) of price mode 2, else as mode 1. Then snapped and limited
// by the upper (buy) or lower (sell) limit price when the tick carries one.
double legOrderPrice(int direction, int priceMode, double ownPrice, int strategyType, double tick, int extra,
                     const QKTick& latest) noexcept;

struct CloseChoice {
  int lots;
  int action;  // 1 close, 3 close today
};
// Futures close of `wanted` lots: a sell closes long positions, a buy short ones. SHFE and INE close
// today's lots first (close today), then yesterday's (close); other exchanges close both at once.
CloseChoice futuresCloseChoice(bool shfeRules, int direction, int wanted, int ydLong, int ydShort, int tdLong,
                               int tdShort) noexcept;
