#pragma once
// Book tests shared by the matching at entry and the tick intake.

#include <cfloat>
#include <cmath>
#include <vector>

#include "platform/ctp/ThostFtdcUserApiStruct.h"

namespace paperCTP {

// Product classes '2' and '6' are options.
inline bool isOptionClass(char productClass) { return productClass == '2' || productClass == '6'; }
// The other side: '0' (buy) becomes '1', anything else '0'.
inline char oppositeDirection(char direction) { return direction == '0' ? '1' : '0'; }
// Contingent conditions '5'..'8' wait for the last price to pass the stop price.
inline bool isConditionalOrder(char contingentCondition) {
  return contingentCondition == '5' || contingentCondition == '6' || contingentCondition == '7' ||
         contingentCondition == '8';
}

// Below DBL_MAX and at least 1e-8 in magnitude: a price of 0 or DBL_MAX is an empty book level.
inline bool isValidPrice(double price) { return price < DBL_MAX && std::fabs(price) >= 1e-8; }
// A price the matcher may trade or mark at: finite, positive and not the empty-level mark DBL_MAX.
inline bool isTradablePrice(double price) { return std::isfinite(price) && price > 0 && price < DBL_MAX; }
// The day's limit prices bounding a tick; none known when both are 0.
struct LimitPrices {
  double lower = 0;
  double upper = 0;
  bool known() const { return upper > 0; }
};
// How far either side of the pre-settlement price a futures price may lie on a day whose limit
// prices are not known: half of it.
inline constexpr double kNoLimitBand = 0.5;
// The tick's own limit prices when it carries a sound pair (finite, positive, lower not above
// upper), else none.
LimitPrices ownLimitPrices(const CThostFtdcDepthMarketDataField& tick);
// Whether a contract of the product class may move beyond the band of kNoLimitBand in a day: an
// option's price may grow many times over, a combination's spread is no price level of its own.
inline bool movesBeyondTheBand(char productClass) { return isOptionClass(productClass) || productClass == '3'; }
// The bounds of the day for a tick: its own limit prices, else `knownLimits` (the last known for
// its contract), else, unless `unbanded` (movesBeyondTheBand), the band of kNoLimitBand around the
// pre-settlement price (`knownPreSettlement` when sound, else the tick's own); none when nothing
// is known.
LimitPrices dayBoundsOf(const CThostFtdcDepthMarketDataField& tick, const LimitPrices& knownLimits,
                        double knownPreSettlement, bool unbanded);
// Whether every price the tick shows can trade and mark: its last, settlement and pre-settlement
// prices and its five bid and ask levels (0 and DBL_MAX show none) are finite and positive and,
// when `bounds` are known, within them.
bool tickPricesSound(const CThostFtdcDepthMarketDataField& tick, const LimitPrices& bounds);
// The volume shown at the price on the order's side of the book (bids for a buy), or -1 when the
// price is not among the shown levels; `better` tells whether the price lies inside a shown level.
int bookVolumeAtPrice(const CThostFtdcDepthMarketDataField& tick, char direction, double price, bool& better);
// The crossing test of an order against the ticks of its legs (one tick per leg, in order). Leg i
// trades on the order's side for even i and the other side for odd i; the spread adds even legs
// and subtracts odd ones. An empty opposite level never crosses. `prices` gets the leg prices.
bool crossesBook(const CThostFtdcOrderField& order, const std::vector<CThostFtdcDepthMarketDataField>& ticks,
                 std::vector<double>& prices);

}  // namespace paperCTP
