#pragma once
// The quote tick a market snapshot stands for: what a table paints for a contract that has no live
// tick. Receive times, exchange id and exchange kind stay zero; the update time is hhmm.

#include "shared/records/qk_tick.h"

namespace tillerbay {
struct MarketSnapshotRecord;
}

namespace panes::contracts {

QKTick snapshotRecordTick(const tillerbay::MarketSnapshotRecord& record);

// The prices a snapshot tick carries past the broker fields; 0 in a live tick, which has none.
struct TickDayPrices {
  double open = 0, high = 0, low = 0, preSettlement = 0;
};
TickDayPrices tickDayPrices(const QKTick& tick);
// A snapshot's day prices with a later live price taken in: the high and low stretched to it, the open
// the snapshot's (the live price when the snapshot has none).
TickDayPrices withLivePrice(TickDayPrices day, double last);

}  // namespace panes::contracts
