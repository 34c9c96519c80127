// The bar-building operations of ZROHLCDataSerial: live ticks folded into the last bar or a new one,
// and bars aggregated into a longer period.

#include <mutex>
#include <typeinfo>

#include "chart/engine/series/bar_periods.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"

namespace tillerbay {
namespace {
using Lock = std::lock_guard<SeriesMutex>;

// The bar key of a tick at a period under the tick's rule (the plain rule reads China time).
std::int32_t barKeyOf(const AutoTradeBarTick& tick, std::int32_t period) {
    if (tick.sessions)
        return computeBarTime(tick.time, period, true, true, tick.cffex, tick.dayClose, tick.nightClose,
                              tick.zoneOffset);
    return computeBarTime(tick.time, period, true, false, false, -1, -1, 28800);
}
}  // namespace

bool ZROHLCDataSerial::foldTick(std::int32_t key, double open, double high, double low, double close,
                                double volume) {
    const auto bars = static_cast<std::int32_t>(volume);
    const bool opened = dataCount == 0 || times[dataCount - 1] < key;
    ++changeMark_;
    if (opened) {
        if (!growTo(dataCount + 1)) return false;  // no room: the tick is dropped
        const std::int32_t i = dataCount - 1;
        times[i] = key;
        opens[i] = open;
        highs[i] = high;
        lows[i] = low;
        closes[i] = close;
        volumes[i] = bars;
    } else {
        // The same bucket or a late tick: the last bar takes it.
        const std::int32_t i = dataCount - 1;
        if (high > highs[i]) highs[i] = high;
        if (low < lows[i]) lows[i] = low;
        if (volume > 0) volumes[i] += bars;
        closes[i] = close;
    }
    if (close > maxValue) maxValue = close;
    if (close < minValue) minValue = close;
    if (volumes[dataCount - 1] > maxVolume) {
        maxVolume = volumes[dataCount - 1];
        maxVolumeIndex = dataCount - 1;
    }
    return opened;
}

void ZROHLCDataSerial::mergeBar(std::int64_t time, double open, double high, double low, double close,
                                double volume) {
    Lock lock(mutex);
    foldTick(computeBarTime(time, period, true, false, false, -1, -1, 28800), open, high, low, close, volume);
}

void ZROHLCDataSerial::mergeBarWithSession(std::int64_t time, double open, double high, double low, double close,
                                           double volume, bool cffex, int dayClose, int nightClose,
                                           int zoneOffset) {
    Lock lock(mutex);
    foldTick(computeBarTime(time, period, true, true, cffex, dayClose, nightClose, zoneOffset), open, high, low,
             close, volume);
}

void ZROHLCDataSerial::mergeBarAtKey(std::int32_t key, double open, double high, double low, double close,
                                     double volume) {
    Lock lock(mutex);
    foldTick(key, open, high, low, close, volume);
}

bool ZROHLCDataSerial::mergeTick(const AutoTradeBarTick& tick) {
    Lock lock(mutex);
    return foldTick(barKeyOf(tick, period), tick.price, tick.price, tick.price, tick.price, tick.volume);
}

std::size_t ZROHLCDataSerial::mergeTickRun(std::span<AutoTradeBarSeries* const> run, const AutoTradeBarTick& tick,
                                           bool* opened) {
    if (run.empty()) return 0;
    // A kind derived from this one may merge in its own way: it goes alone, through its own call.
    if (typeid(*this) != typeid(ZROHLCDataSerial)) {
        opened[0] = mergeTick(tick);
        return 1;
    }
    const double price = tick.price, volume = tick.volume;
    std::int32_t keyedPeriod = 0, key = 0;
    bool keyed = false;
    std::size_t n = 0;
    do {
        auto& bars = static_cast<ZROHLCDataSerial&>(*run[n]);
        Lock lock(bars.mutex);
        if (!keyed || bars.period != keyedPeriod) {
            key = barKeyOf(tick, bars.period);
            keyedPeriod = bars.period;
            keyed = true;
        }
        opened[n] = bars.foldTick(key, price, price, price, price, volume);
    } while (++n < run.size() && run[n] != nullptr && typeid(*run[n]) == typeid(ZROHLCDataSerial));
    return n;
}

ZROHLCDataSerial* ZROHLCDataSerial::resampleToPeriod(std::int32_t target) const {
    Lock lock(mutex);
    ZROHLCDataSerial work(name, target, dataCount);
    work.timeZoneOffset = timeZoneOffset;
    std::int32_t bucket = -1;
    std::int32_t bucketKey = -1;
    double open = 0, high = 0, low = 0;
    std::int32_t volume = 0;
    for (std::int32_t i = 0; i < dataCount; ++i) {
        const std::int32_t key = computeBarTime(times[i], target, false, false, false, -1, -1, timeZoneOffset);
        if (bucket >= 0 && key == bucketKey) {
            if (highs[i] > high) high = highs[i];
            if (lows[i] < low) low = lows[i];
            volume += volumes[i];
        } else {
            ++bucket;
            bucketKey = key;
            open = opens[i];
            high = highs[i];
            low = lows[i];
            volume = volumes[i];
        }
        // The work series is private to this call: its bucket is written in place.
        work.times[bucket] = key;
        work.opens[bucket] = open;
        work.highs[bucket] = high;
        work.lows[bucket] = low;
        work.closes[bucket] = closes[i];
        work.volumes[bucket] = volume;
    }
    ZROHLCDataSerial* result = work.cloneRange(0, bucket);
    result->period = target;
    return result;
}

}  // namespace tillerbay
