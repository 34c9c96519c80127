#pragma once
// The quote tick a market snapshot stands for: what a table paints for a contract that has no live
// tick. Receive times, exchange id and exchange kind stay zero; the update time is hhmm.

#include "shared/records/qk_tick.h"

namespace tillerbay {
struct MarketSnapshotRecord;
}

namespace panes::contracts {

QKTick snapshotRecordTick(const tillerbay::MarketSnapshotRecord& record);

}  // namespace panes::contracts
