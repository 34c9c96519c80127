/*
 * Runs two parallel chains from the close through an average, its smoothing and a colour to a
 * segment list, one chain for L1 and one for L2. A full calculation builds each stage over all
 * bars, while an update walks bar by bar, so there each stage must be written at bar i before the
 * next one reads it. After L1 or L2 changes, a full calculation has to come before the next
 * update, which would otherwise continue averages made with the old length.
 */
#include "formula/studies/ema_colour_study.h"

#include <mutex>

namespace tillerbay {
namespace {

// Needs i >= 1. An unchanged value counts as not rising, and so does a comparison with NaN.
double colourAt(const ZRXYDataSeries& smoothed, int32_t i) {
    return smoothed.values[i] > smoothed.values[i - 1] ? 1.0 : -1.0;
}

void resizeLocked(ZRXYDataSeries& series, int32_t n) {
    std::lock_guard<SeriesMutex> hold(series.mutex);
    series.reserve(n);
}

}  // namespace

void EMACore::reset() {
    close.reset();
    ema1.reset();
    ema1s.reset();
    ema2.reset();
    ema2s.reset();
    colour1.reset();
    colour2.reset();
    zrformula::clearSegments(segments1);
    zrformula::clearSegments(segments2);
}

void EMACore::calculate(const ZROHLCDataSerial* bars) {
    if (bars == nullptr) return;
    reset();
    const int32_t n = bars->count();
    close = std::make_unique<ZRXYDataSeries>("close", bars->period, n, bars->times, bars->closes);
    // Only close exists after this return, and update then does nothing because ema1 is null. With
    // lengths 10 and 30, 29 bars stop here and 30 go on.
    if (n < L1 || n < L2) return;
    ema1 = zrformula::ema(*close, L1);
    ema1s = zrformula::ema(*ema1, kSmoothing);
    ema2 = zrformula::ema(*close, L2);
    ema2s = zrformula::ema(*ema2, kSmoothing);
    colour1 = std::make_unique<ZRXYDataSeries>("ema1_color", bars->period, n, bars->times, 0.0);
    colour2 = std::make_unique<ZRXYDataSeries>("ema1_color", bars->period, n, bars->times, 0.0);
    // The first valid bar keeps colour 0.0, as it has no valid bar before it to compare with.
    for (int32_t i = bars->firstValidIndex() + 1; i < n; ++i) {
        colour1->values[i] = colourAt(*ema1s, i);
        colour2->values[i] = colourAt(*ema2s, i);
    }
    zrformula::buildSegments(*colour1, *ema1s, segments1);
    zrformula::buildSegments(*colour2, *ema2s, segments2);
}

void EMACore::update(const ZROHLCDataSerial* bars) {
    // Nothing to continue before a full computation has filled the averages.
    if (bars == nullptr || !close || !ema1) return;
    const int32_t n = bars->count();
    if (n < 1) return;
    int32_t s = 0;
    if (close->count() > 0) {
        // After a calculation over 50 bars, an update with 51 resumes at bar 49, whose prices may
        // have changed since, and stops there because bar 50 is still forming.
        const int32_t t = close->timeAt(close->count() - 1);
        s = bars->indexOf(t);
        if (s < 0) s = bars->lowerBound(t);
        if (s < 0) s = n - 1;  // no bar at or after the last computed one
    }
    // A non-null ema1 means calculate got past its length check, so all seven pointers are set.
    ZRXYDataSeries* all[] = {close.get(), ema1.get(), ema1s.get(), ema2.get(), ema2s.get(), colour1.get(), colour2.get()};
    for (ZRXYDataSeries* series : all) resizeLocked(*series, n - 1);
    const int32_t first = bars->firstValidIndex();
    for (int32_t i = s; i <= n - 2; ++i) {
        for (ZRXYDataSeries* series : all) series->times[i] = bars->times[i];
        close->values[i] = bars->closes[i];
        // Smoothed with the same length as the full computation, so an update equals a full run.
        ema1->values[i] = zrformula::emaStep(*ema1, *close, L1, i);
        ema1s->values[i] = zrformula::emaStep(*ema1s, *ema1, kSmoothing, i);
        ema2->values[i] = zrformula::emaStep(*ema2, *close, L2, i);
        ema2s->values[i] = zrformula::emaStep(*ema2s, *ema2, kSmoothing, i);
        colour1->values[i] = i > first ? colourAt(*ema1s, i) : 0.0;
        colour2->values[i] = i > first ? colourAt(*ema2s, i) : 0.0;
        // Reads the colour and smoothed value just written for bar i, so it has to come last in
        // the step.
        zrformula::updateSegments(*colour1, *ema1s, segments1, i);
        zrformula::updateSegments(*colour2, *ema2s, segments2, i);
    }
}

}  // namespace tillerbay
