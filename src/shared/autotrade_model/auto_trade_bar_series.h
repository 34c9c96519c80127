#pragma once
// The bar series an auto-trade reads its signals from, as the account worker feeds it: live ticks
// are folded into bars (open, high, low and close the tick's price, its volume since the previous
// tick), with or without the product's session rules. The chart engine's data series implements it;
// the worker merges ticks, one series at a time or all series of a contract's tick in one call, and
// each merge tells whether it started a bar.
//
// A series is built off the run loop and handed to the worker with its ownership; from then on it
// is used on the worker's run-loop thread only.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

namespace tillerbay {

// One tick as it is merged into bar series: its time (epoch seconds), its price (open, high, low and
// close alike) and its volume since the previous tick, with the product's session rule when
// `sessions` is set (CFFEX day sessions, the day and night closes HHMM and the offset of the
// exchange's wall clock in seconds).
struct AutoTradeBarTick {
    std::int64_t time = 0;
    double price = 0;
    double volume = 0;
    bool sessions = false;
    bool cffex = false;
    int dayClose = 0;
    int nightClose = 0;
    int zoneOffset = 0;
};

class AutoTradeBarSeries {
public:
    virtual ~AutoTradeBarSeries() = default;
    virtual std::int32_t barCount() const = 0;
    // The time key (epoch seconds) and the close of bar i, 0 <= i < barCount().
    virtual std::int32_t barTime(std::int32_t i) const { (void)i; return 0; }
    virtual double barClose(std::int32_t i) const { (void)i; return std::numeric_limits<double>::quiet_NaN(); }
    // The index of the bar at `time`, -1 when none; the index where `time` would be inserted.
    std::int32_t indexOfBarTime(std::int32_t time) const;
    std::int32_t barInsertionIndex(std::int32_t time) const;
    // A new series of bars first..last, and a copy of the whole series; null when it cannot be made.
    virtual std::unique_ptr<AutoTradeBarSeries> cloneBarRange(std::int32_t first, std::int32_t last) const {
        (void)first; (void)last;
        return nullptr;
    }
    virtual std::unique_ptr<AutoTradeBarSeries> copyBars() const { return nullptr; }
    // Drops the bars at or after `cutoff`; how many went.
    virtual std::int32_t truncateBarsFrom(std::int32_t cutoff) { (void)cutoff; return 0; }
    // Seconds east of UTC of the bars' wall clock.
    virtual void setBarZoneOffset(std::int32_t seconds) { (void)seconds; }
    // A tick at `time` (epoch seconds) without the session rules.
    virtual void mergeBar(std::int64_t time, double open, double high, double low, double close,
                          double volume) = 0;
    // The same with the product's session rules: CFFEX day sessions, the day and night closes (HHMM)
    // and the offset of the exchange's wall clock in seconds.
    virtual void mergeBarWithSession(std::int64_t time, double open, double high, double low, double close,
                                     double volume, bool cffex, int dayClose, int nightClose,
                                     int zoneOffset) = 0;
    // The tick merged by its rule; true when it started a bar. The default merges through the two
    // calls above and compares the bar counts around it.
    virtual bool mergeTick(const AutoTradeBarTick& tick);
    // The tick merged into this series, the first of `run`, and into as many of the series after it
    // as this one's own kind takes in the same pass; opened[i] tells whether run[i] started a bar.
    // Returns how many series it merged (at least this one). The default merges itself alone.
    virtual std::size_t mergeTickRun(std::span<AutoTradeBarSeries* const> run, const AutoTradeBarTick& tick,
                                     bool* opened);
};

// The tick merged into every series of `series` (none null), each kind's run in one call;
// opened[i] tells whether series[i] started a bar.
void mergeTickIntoEach(std::span<AutoTradeBarSeries* const> series, const AutoTradeBarTick& tick, bool* opened);

}  // namespace tillerbay
