#pragma once
// ZROHLCDataSerial: the bar (candle) series — time, open, high, low, close and volume per bar.
//
// Storage is one block holding six columns back to back (times int32, opens, highs, lows, closes
// double, volumes int32), so a series costs one allocation and copies are whole column copies.
// Capacity grows in steps of 1024; a long series' block (8192 slots and more) has room in each column
// for an eighth more than the capacity, so that appending bars to it mostly takes no copy. An empty
// slot holds time 0, NaN prices, volume 0.
//
// Locking: operations marked "locked" hold the series' own mutex for their whole run (a relock by the
// same thread throws std::system_error). copyFrom, mergeSeries and alignTo lock only this series: the
// caller keeps the other unchanged meanwhile. timeAt and valueAt lock but do not check the index:
// callers keep 0 <= i < count. count, truncateFrom, updateCloseRange and dump take no lock.
//
// It is also the auto-trades' bar series (AutoTradeBarSeries): the worker merges ticks into it.

#include <cstdint>
#include <memory>

#include "chart/engine/series/zr_base_data_serial.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"

namespace tillerbay {

class ZROHLCDataSerial : public ZRBaseDataSerial, public AutoTradeBarSeries {
public:
    // capacity = the smallest multiple of 1024 not below count (0 for 0); every slot empty.
    ZROHLCDataSerial(const char* name, std::int32_t period, std::int32_t count);
    // The same with the first count keys copied from `times`.
    ZROHLCDataSerial(const char* name, std::int32_t period, std::int32_t count, const std::int32_t* times);
    ~ZROHLCDataSerial() override;

    std::int32_t count() const override { return dataCount; }
    std::int32_t timeAt(std::int32_t i) const override;
    double valueAt(std::int32_t i) const override;
    std::int32_t indexOf(double t, std::int32_t first, std::int32_t last) const override;
    std::int32_t indexOf(double t) const override;
    std::int32_t lowerBound(double t) const override;  // tolerance 5e-8
    ZROHLCDataSerial* clone() const override;  // statistics carried, maxVolume and derivativeMarket not
    std::int32_t firstValidIndex() const override;  // first bar whose close is not NaN; count when none
    void updateRange() override;
    void updateRange(std::int32_t first, std::int32_t last) override;

    // Locked. Room for n bars and count = n (also when smaller; the slots beyond keep their contents).
    // False, and nothing changed, when a larger block cannot be allocated.
    bool reserve(std::int32_t n);
    std::int32_t lastTime() const;  // locked; 0 when empty
    // Locked. Throws std::runtime_error when i is outside 0..count-1.
    void setBar(std::int32_t i, std::int32_t time, double open, double high, double low, double close,
                std::int32_t volume);
    // Replaces the contents by a copy of other's (name, period, bars, label, statistics); keeps its own
    // zone offset, maxVolume and derivativeMarket. Copying the series onto itself changes nothing.
    ZROHLCDataSerial* copyFrom(const ZROHLCDataSerial& other);
    // Locked. A new series of bars first..last (last = first - 1: empty), its range computed.
    ZROHLCDataSerial* cloneRange(std::int32_t first, std::int32_t last) const;
    // Merges other's bars by time; other's bar replaces one of the same key. False when no block.
    bool mergeSeries(const ZROHLCDataSerial& other);
    // A new series on other's keys carrying this series' bars (NaN and 0 where a key is missing).
    ZROHLCDataSerial* alignTo(const ZROHLCDataSerial& other) const;
    // Drops trailing bars keyed at or after cutoff; how many went.
    std::int32_t truncateFrom(std::int32_t cutoff);
    void updateCloseRange(std::int32_t last);  // statistics from the closes of bars 0..last
    void dump() const;                          // the last five bars to the trace log and standard output

    // The bars' change mark: a count raised by every change this series makes to its bars (their keys,
    // prices, count or block), so that a reader that kept the mark and serialNumber it last saw learns
    // in O(1) that nothing changed since. Code that writes the arrays itself (as the K-line cache
    // does) calls markChanged() once it is done.
    std::uint64_t changeMark() const noexcept { return changeMark_; }
    void markChanged() noexcept { ++changeMark_; }

    // Live ticks (bar_periods.h): locked; the key from the bar-time rule with tickMode on. A tick whose
    // bucket is not after the last bar updates the last bar. A tick is dropped when the series cannot grow.
    void mergeBar(std::int64_t time, double open, double high, double low, double close, double volume) override;
    void mergeBarWithSession(std::int64_t time, double open, double high, double low, double close, double volume,
                             bool cffex, int dayClose, int nightClose, int zoneOffset) override;
    // The same with the bar key already worked out by the bar-time rule (tickMode on), for a caller
    // that merges one tick into several series and keys each period once.
    void mergeBarAtKey(std::int32_t key, double open, double high, double low, double close, double volume);
    // The auto-trades' merges: locked, true when the tick started a bar. A run takes the series of
    // exactly this type from its start, each locked in turn, the bar key worked out once per period.
    bool mergeTick(const AutoTradeBarTick& tick) override;
    std::size_t mergeTickRun(std::span<AutoTradeBarSeries* const> run, const AutoTradeBarTick& tick,
                             bool* opened) override;
    // Locked. A new series of the longer period, bucketed on the wall clock of this series' zone offset.
    ZROHLCDataSerial* resampleToPeriod(std::int32_t period) const;

    std::int32_t barCount() const override { return dataCount; }
    std::int32_t barTime(std::int32_t i) const override { return timeAt(i); }
    double barClose(std::int32_t i) const override { return valueAt(i); }
    std::unique_ptr<AutoTradeBarSeries> cloneBarRange(std::int32_t first, std::int32_t last) const override {
        return std::unique_ptr<AutoTradeBarSeries>(cloneRange(first, last));
    }
    std::unique_ptr<AutoTradeBarSeries> copyBars() const override { return std::unique_ptr<AutoTradeBarSeries>(clone()); }
    std::int32_t truncateBarsFrom(std::int32_t cutoff) override { return truncateFrom(cutoff); }
    void setBarZoneOffset(std::int32_t seconds) override { timeZoneOffset = seconds; }

    bool derivativeMarket = false;
    std::int32_t* times = nullptr;
    double* opens = nullptr;
    double* highs = nullptr;
    double* lows = nullptr;
    double* closes = nullptr;
    std::int32_t* volumes = nullptr;
    double maxVolume = 0;
    std::int32_t maxVolumeIndex = 0;

private:
    // A block for a capacity of `slots`, those slots empty (null when it cannot be allocated, or for
    // 0 slots); with emptySlots false the caller fills every slot itself. The room beyond is left as
    // it comes.
    static std::unique_ptr<double[]> allocateBlock(std::int32_t slots, bool emptySlots = true);
    // count = n with only the slots from n on emptied: the K-line cache writes bars 0..n-1 itself.
    bool prepareForFill(std::int32_t n);
    friend class KlineDiskCache;
    void install(std::unique_ptr<double[]> block, std::int32_t slots) noexcept;
    bool growTo(std::int32_t n);  // unlocked reserve
    void computeRange(std::int32_t first, std::int32_t last);
    void appendBarFrom(std::int32_t& at, const ZROHLCDataSerial& from, std::int32_t i) noexcept;
    // Unlocked: the tick into the last bar or a new one; true when it started a bar (false also for a
    // tick dropped because the series cannot grow).
    bool foldTick(std::int32_t key, double open, double high, double low, double close, double volume);

    std::unique_ptr<double[]> storage_;
    std::int32_t stride_ = 0;  // slots per column in the block, capacity <= stride_
    std::uint64_t changeMark_ = 0;
};

}  // namespace tillerbay
