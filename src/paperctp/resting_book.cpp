// The price reach of a tick over the resting orders of its instrument.
#include "paperctp/resting_book.h"

#include "paperctp/paper_matching.h"

namespace paperCTP {

// An invalid price is skipped, and floor keeps the caller's value when none is valid.
bool buyFloorOf(const CThostFtdcDepthMarketDataField& t, double& floor) {
  bool any = false;
  auto take = [&](double p) {
    if (!isValidPrice(p)) return;
    floor = any ? std::min(floor, p) : p;
    any = true;
  };
  take(t.AskPrice1);
  // Without a valid last price only the ask counts. Ask 101, last 100 and bids 99 and 98 give
  // floor 98.
  if (isValidPrice(t.LastPrice)) {
    take(t.LastPrice);
    for (double p : {t.BidPrice1, t.BidPrice2, t.BidPrice3, t.BidPrice4, t.BidPrice5}) take(p);
  }
  return any;
}

// Bid 99, last 100 and asks 101 and 102 give ceiling 102.
bool sellCeilingOf(const CThostFtdcDepthMarketDataField& t, double& ceiling) {
  bool any = false;
  auto take = [&](double p) {
    if (!isValidPrice(p)) return;
    ceiling = any ? std::max(ceiling, p) : p;
    any = true;
  };
  take(t.BidPrice1);
  if (isValidPrice(t.LastPrice)) {
    take(t.LastPrice);
    for (double p : {t.AskPrice1, t.AskPrice2, t.AskPrice3, t.AskPrice4, t.AskPrice5}) take(p);
  }
  return any;
}

}  // namespace paperCTP
