#pragma once
// Book tests shared by the matching at entry and the tick intake.

#include <vector>

#include "platform/ctp/ThostFtdcUserApiStruct.h"

namespace paperCTP {

// Below DBL_MAX and at least 1e-8 in magnitude: a price of 0 or DBL_MAX is an empty book level.
bool isValidPrice(double price);
// The volume shown at the price on the order's side of the book (bids for a buy), or -1 when the
// price is not among the shown levels; `better` tells whether the price lies inside a shown level.
int bookVolumeAtPrice(const CThostFtdcDepthMarketDataField& tick, char direction, double price, bool& better);
// The crossing test of an order against the ticks of its legs (one tick per leg, in order). Leg i
// trades on the order's side for even i and the other side for odd i; the spread adds even legs
// and subtracts odd ones. An empty opposite level never crosses. `prices` gets the leg prices.
bool crossesBook(const CThostFtdcOrderField& order, const std::vector<CThostFtdcDepthMarketDataField>& ticks,
                 std::vector<double>& prices);

}  // namespace paperCTP
