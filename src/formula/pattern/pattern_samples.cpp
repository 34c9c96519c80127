// Cutting library samples out of a contract's bars and ticks.
#include <algorithm>
#include <cmath>
#include <vector>

#include "formula/pattern/pattern_tasks.h"

namespace tillerbay {
namespace {

constexpr std::int32_t kBarWindow = 60;
constexpr std::int32_t kTickWindow = 300;
constexpr std::int32_t kSteps = kPatternHorizon;
// Four hours. A longer pause between two neighbouring bars makes an outcome that spans it
// unusable.
constexpr std::int32_t kMaxStepGapSeconds = 14400;
constexpr std::int64_t kTickStepMs = 3000;
// Equals the furthest tick outcome, 20 steps of 3000 ms.
constexpr std::int64_t kLastDayTailMs = 60000;

double midOf(const BtkTick& tick) noexcept { return (static_cast<double>(tick.bid) + static_cast<double>(tick.ask)) / 2; }

}  // namespace

// Appends one record per bar that has a full window behind it and 20 bars ahead of it. Bars up to
// the symbol's last stored time are skipped, so repeating a scan on the same series adds nothing.
// Returns the number appended, 0 when there is nothing new, or -1 for unusable input or a failure
// before the first append.
std::int32_t buildKlineSamples(PatternLibrary& library, const IKlinePatternAlgo& algorithm, const char* symbol,
                               const double* opens, const double* highs, const double* lows, const double* closes,
                               const std::int32_t* times, std::int32_t count) {
    if (symbol == nullptr || closes == nullptr || times == nullptr || count < kBarWindow ||
        algorithm.dimension() != library.dimension()) {
        return -1;
    }
    const std::int64_t last = library.lastTimeOf(symbol);
    // The newest bar that can become a sample is count - 21. If it is already stored, the feature
    // computation is spared.
    if (count < kBarWindow + kSteps || times[count - kSteps - 1] <= last) return 0;
    const std::size_t d = static_cast<std::size_t>(algorithm.dimension());
    std::vector<float> features(static_cast<std::size_t>(count) * d);
    if (algorithm.computeFeatures(opens, highs, lows, closes, times, count, kBarWindow, features.data()) < 0) return -1;
    std::int32_t appended = 0;
    float outcomes[kSteps];
    for (std::int32_t i = kBarWindow - 1; i <= count - kSteps - 1; ++i) {
        const float* row = features.data() + static_cast<std::size_t>(i) * d;
        if (times[i] <= last || std::isnan(row[0]) || !(closes[i] > 0)) continue;
        bool gap = false;
        // Checks the 20 steps after bar i; a pause inside the window before it does not matter
        // here.
        for (std::int32_t s = 0; s < kSteps && !gap; ++s) gap = times[i + s + 1] - times[i + s] > kMaxStepGapSeconds;
        if (gap) continue;
        // Outcomes are relative changes against the sample's own close: 100 followed by 101 stores
        // 0.01.
        for (std::int32_t k = 0; k < kSteps; ++k) outcomes[k] = static_cast<float>(closes[i + 1 + k] / closes[i] - 1);
        if (!library.append(symbol, times[i], row, outcomes)) return appended > 0 ? appended : -1;
        ++appended;
    }
    return appended;
}

// Works like buildKlineSamples, but outcomes are measured in time instead of bars: step v compares
// the mid price with that of the last tick of the same trading day at or before 3 s * v later.
std::int32_t buildTickSamples(PatternLibrary& library, const ITickPatternAlgo& algorithm, const char* symbol,
                              const BtkTick* ticks, std::int32_t count, double minTick) {
    if (symbol == nullptr || ticks == nullptr || count < kTickWindow || algorithm.dimension() != library.dimension()) {
        return -1;
    }
    const std::int64_t last = library.lastTimeOf(symbol);
    const std::size_t d = static_cast<std::size_t>(algorithm.dimension());
    std::vector<float> features(static_cast<std::size_t>(count) * d);
    if (algorithm.computeFeatures(ticks, count, kTickWindow, minTick, features.data()) < 0) return -1;
    const BtkTick& final = ticks[count - 1];
    const std::int32_t lastDate = final.tradingDay;
    const std::int64_t finalMs = sessionMs(final.time);
    // One forward-only position per step. Ticks are visited in time order, so a target never moves
    // back within a day, and the steps share the work instead of searching again from each tick.
    std::int32_t cursor[kSteps] = {};
    std::int32_t appended = 0;
    float outcomes[kSteps];
    for (std::int32_t k = kTickWindow - 1; k < count; ++k) {
        const std::int64_t key = tickTimeKey(ticks[k]);
        const float* row = features.data() + static_cast<std::size_t>(k) * d;
        const double mid0 = midOf(ticks[k]);
        if (key <= last || std::isnan(row[0]) || !(mid0 > 0)) continue;
        const std::int64_t ms = sessionMs(ticks[k].time);
        // On the newest trading day the last 60 s are held back, because later ticks may still
        // arrive and change their outcomes; a later build can add them. On earlier days a target
        // beyond the end settles for the day's last tick.
        if (ticks[k].tradingDay == lastDate && finalMs < ms + kLastDayTailMs) continue;
        bool usable = true;
        for (std::int32_t v = 1; v <= kSteps; ++v) {
            std::int32_t& c = cursor[v - 1];
            const std::int64_t target = ms + kTickStepMs * v;
            // Lifts a cursor left behind by skipped ticks or by the previous day up to the current
            // tick, so an outcome never comes from before its sample.
            c = std::max(c, k);
            while (c + 1 < count && ticks[c + 1].tradingDay == ticks[k].tradingDay && sessionMs(ticks[c + 1].time) <= target) ++c;
            const double mid = midOf(ticks[c]);
            if (!(mid > 0)) {
                usable = false;
                break;
            }
            outcomes[v - 1] = static_cast<float>(mid / mid0 - 1);
        }
        if (!usable) continue;
        if (!library.append(symbol, key, row, outcomes)) return appended > 0 ? appended : -1;
        ++appended;
    }
    return appended;
}

}  // namespace tillerbay
