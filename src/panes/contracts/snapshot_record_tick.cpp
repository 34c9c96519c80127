/*
 * Converts a snapshot record into a quote tick and reads the day prices back out of it. Values
 * without a named tick field are copied as raw bytes to fixed offsets in the tick's tail; the
 * writer and the reader share the offset constants, so the two must change together. A separate
 * step widens day prices with a later live price.
 */
#include "panes/contracts/snapshot_record_tick.h"

#include <cfloat>
#include <cstring>

#include "contract/frontend_services.h"

namespace panes::contracts {

namespace {
// The tick's tail past the broker fields: open, high and low, then the snapshot's extra values.
constexpr std::size_t kOpenOffset = 256, kHighOffset = 264, kLowOffset = 272, kFurtherPriceOffset = 280,
                      kPreSettlementOffset = 288, kFurtherValueOffset = 296, kFurtherQuantityOffset = 304;
// The quantity sits at the highest offset, so this one check keeps all the tail writes inside the
// tick.
static_assert(kFurtherQuantityOffset + sizeof(int32_t) <= sizeof(QKTick));

// Truncated toward zero; values a 32-bit field cannot hold (NaN included) give 0.
int32_t truncated(double v) {
  // The bounds are exclusive and one beyond the range, so 2147483647.9 still becomes 2147483647.
  // NaN fails both comparisons.
  return v > -2147483649.0 && v < 2147483648.0 ? static_cast<int32_t>(v) : 0;
}

template <class T>
void put(QKTick& tick, std::size_t offset, T value) {
  // Copying bytes avoids any alignment or aliasing demand on the offset.
  std::memcpy(reinterpret_cast<unsigned char*>(&tick) + offset, &value, sizeof value);
}
template <class T>
T get(const QKTick& tick, std::size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&tick) + offset, sizeof value);
  return value;
}

}  // namespace

TickDayPrices tickDayPrices(const QKTick& tick) {
  return TickDayPrices{get<double>(tick, kOpenOffset), get<double>(tick, kHighOffset), get<double>(tick, kLowOffset),
                       get<double>(tick, kPreSettlementOffset)};
}

TickDayPrices withLivePrice(TickDayPrices day, double last) {
  // The negated comparison also turns away NaN; such a price leaves the day unchanged.
  if (!(last > 0) || last == DBL_MAX) return day;
  if (day.open <= 0) day.open = last;
  // A value of 0 means missing. With high 105 and low 98, a last price of 107 raises the high to
  // 107 and leaves the low.
  if (day.high <= 0 || last > day.high) day.high = last;
  if (day.low <= 0 || last < day.low) day.low = last;
  return day;
}

QKTick snapshotRecordTick(const tillerbay::MarketSnapshotRecord& r) {
  QKTick t{};
  // Copies a fixed number of bytes whatever the code's length, so the record's code field must be
  // at least that long.
  std::memcpy(t.instrumentId, r.code, sizeof t.instrumentId - 1);
  t.instrumentId[sizeof t.instrumentId - 1] = 0;
  t.lastPrice = r.lastPrice;
  t.bidPrice1 = r.bidPrice;
  t.askPrice1 = r.askPrice;
  t.bidVolume1 = r.bidVolumes[0];
  t.askVolume1 = r.askVolumes[0];
  t.upperLimitPrice = r.upperLimitPrice;
  t.lowerLimitPrice = r.lowerLimitPrice;
  t.volume = r.volume;
  for (int i = 0; i < 4; ++i) {
    t.bidPrice[i] = r.bidPrices2To5[i];
    t.askPrice[i] = r.askPrices2To5[i];
    // The record's volumes start at level one while its price arrays start at level two, hence the
    // shifted index.
    t.bidVolume[i] = r.bidVolumes[i + 1];
    t.askVolume[i] = r.askVolumes[i + 1];
  }
  t.openInterest = truncated(r.openInterest);
  t.turnover = r.turnover;
  t.preClosePrice = r.preClosePrice;
  // 52200 seconds gives 14 * 100 + 1800 / 60 = 1430.
  t.updateTime = r.timeOfDay / 3600 * 100 + r.timeOfDay % 3600 / 60;
  put(t, kOpenOffset, r.open);
  put(t, kHighOffset, r.high);
  put(t, kLowOffset, r.low);
  put(t, kFurtherPriceOffset, r.furtherPrice);
  put(t, kPreSettlementOffset, r.preSettlementPrice);
  put(t, kFurtherValueOffset, r.furtherValue);
  put(t, kFurtherQuantityOffset, truncated(r.furtherQuantity));
  return t;
}

}  // namespace panes::contracts
