/*
 * Turns closing prices into two adaptive averages, flags where each one rises and groups the flags
 * into trend runs. Per bar, the absolute close changes and their window sum give an efficiency
 * ratio, which sets the smoothing weight of the adaptive line. That line's three-bar EMA yields a
 * bar-to-bar change, and the spread of those changes is the noise filter the flag is judged
 * against. Each step reads the previous bar's results from the same series, so bars must be
 * computed in ascending order. The full calculation creates the series that the incremental one
 * extends.
 */
#include "formula/indicators/kama_core.h"

#include "core/trace_print.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

namespace tillerbay {

std::atomic<bool> kamaCoreDiagnostics{false};

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using zrformula::adaptiveStep;
using zrformula::emaStep;
using zrformula::seriesLowest;
using zrformula::seriesWindowSum;
using zrformula::windowVariance;

struct LineNames {
    const char *sum, *volat, *direction, *er, *ssc, *constant, *dma, *kama, *amadiff, *fil, *redflag;
};
constexpr LineNames kLine1{"sum1", "volat1", "direction1", "er1", "ssc1", "constant", "dma1", "kama1", "amadiff1", "fil", "redflag1"};
constexpr LineNames kLine2{"sum2", "volat2", "direction2", "er2", "ssc2", "constant2", "dma2", "kama2", "amadiff2", "fil2", "redflag2"};

// The order here must match the name list in createLine, which hands out names by position.
template <class F>
void forEachSeries(KamaCore::Line& line, F f) {
    for (auto* s : {&line.sum, &line.volat, &line.direction, &line.er, &line.ssc, &line.constant, &line.dma,
                    &line.kama, &line.amadiff, &line.fil, &line.redflag})
        f(*s);
}

void createLine(KamaCore::Line& line, const LineNames& names, const ZRXYDataSeries& close) {
    const char* const list[] = {names.sum, names.volat, names.direction, names.er, names.ssc, names.constant,
                                names.dma, names.kama, names.amadiff, names.fil, names.redflag};
    int k = 0;
    forEachSeries(line, [&](std::unique_ptr<ZRXYDataSeries>& s) {
        s = std::make_unique<ZRXYDataSeries>(list[k++], close.period, close.count(), close.times, kNaN);
    });
}

// Population standard deviation of the last `bars` changes; one NaN in the window makes the result
// NaN.
double filterAt(const ZRXYDataSeries& amadiff, int32_t i, int32_t bars) {
    return i >= bars ? std::sqrt(windowVariance(amadiff, i - bars + 1, i)) : kNaN;
}

// Rising when the line stands above its three-bar low by more than a tenth of the filter. A NaN on
// either side makes the comparison false, so warm-up bars get 0 rather than NaN.
double lowestRule(const ZRXYDataSeries& kama, const ZRXYDataSeries& fil, int32_t i) {
    return kama.values[i] - seriesLowest(kama, 3, i) > 0.1 * fil.values[i] ? 1.0 : 0.0;
}

// Keeps the previous bar's flag until the line moves against it by at least half the filter, with
// a floor of 0.02. A filter of 0.1 gives a threshold of 0.05: a set flag survives a change of
// -0.03 and drops at -0.06. A previous flag that is neither 0 nor 1 leaves the bar's value as it
// was.
void hysteresis(KamaCore::Line& line, int32_t i) {
    const double p = line.redflag->values[i - 1];
    const double d = line.amadiff->values[i];
    const double fil = line.fil->values[i];
    const double threshold = std::isnan(fil) ? 0.02 : std::max(0.5 * fil, 0.02);
    if (p == 1.0) line.redflag->values[i] = (d >= 0 || (d < 0 && std::fabs(d) < threshold)) ? 1.0 : 0.0;
    else if (p == 0.0) line.redflag->values[i] = (d <= 0 || (d > 0 && std::fabs(d) < threshold)) ? 0.0 : 1.0;
}

}  // namespace

KamaCore::~KamaCore() { reset(); }

void KamaCore::reset() {
    close.reset();
    for (Line* line : {&line1, &line2}) {
        forEachSeries(*line, [](std::unique_ptr<ZRXYDataSeries>& s) { s.reset(); });
        zrformula::clearSegments(line->segments);
    }
}

// Needs i >= n for the close n bars back, and volat at bar i already filled. The statements run in
// dependency order.
void KamaCore::computeBar(Line& line, int32_t n, double power, int32_t i) {
    const double* c = close->values;
    line.direction->values[i] = c[i] - c[i - n];
    line.er->values[i] = std::fabs(line.direction->values[i] / line.volat->values[i]);
    // Ratio 0 maps to about 0.0645 and ratio 1 to about 0.6667. Cubed, these become roughly
    // 0.00027 and 0.296, so a directionless market almost freezes the line.
    line.ssc->values[i] = line.er->values[i] * 0.6021505376344085 + 0.06451612903225806;
    line.constant->values[i] = std::pow(line.ssc->values[i], power);
    line.dma->values[i] = adaptiveStep(*line.dma, *close, *line.constant, i);
    line.kama->values[i] = emaStep(*line.kama, *line.dma, 3, i);
    // No average exists before bar n, so that bar's change is set to 0 instead of NaN.
    line.amadiff->values[i] = i == n ? 0.0 : line.kama->values[i] - line.kama->values[i - 1];
}

void KamaCore::dumpLines() const {
    if (line1.kama) line1.kama->dump();
    if (line2.kama) line2.kama->dump();
}

void KamaCore::calculateKAMACoreFull(const ZROHLCDataSerial& bars) {
    reset();
    const int32_t count = bars.count();
    close = std::make_unique<ZRXYDataSeries>("close", bars.period, count, bars.times, bars.closes);
    // Leaves both lines null, which makes calculateIncremental return at once afterwards.
    if (count < n1 || count < n2) return;
    createLine(line1, kLine1, *close);
    createLine(line2, kLine2, *close);
    const double* c = close->values;
    // sum has no value at bar 0, so a window sum stays NaN while it still reaches that bar, that
    // is, before bar n.
    for (int32_t i = 1; i < count; ++i) {
        line1.sum->values[i] = line2.sum->values[i] = std::fabs(c[i] - c[i - 1]);
        line1.volat->values[i] = seriesWindowSum(*line1.sum, n1, i);
        line2.volat->values[i] = seriesWindowSum(*line2.sum, n2, i);
    }
    // With both windows at 100 the loop starts at bar 100, the smoothed line at 102, its change at
    // 103 and the 20-bar filter at 122; the flags in between are 0.
    const int32_t first = std::max({20, n1, n2});
    for (int32_t i = first; i < count; ++i) {
        computeBar(line2, n2, power2, i);
        line2.fil->values[i] = i > 19 ? filterAt(*line2.amadiff, i, 20) : kNaN;
        line2.redflag->values[i] = lowestRule(*line2.kama, *line2.fil, i);
        computeBar(line1, n1, power1, i);
        line1.fil->values[i] = i > 19 ? filterAt(*line1.amadiff, i, 20) : kNaN;
        line1.redflag->values[i] = lowestRule(*line1.kama, *line1.fil, i);
    }
    // Relaxed order is enough because the switch publishes no other data.
    if (kamaCoreDiagnostics.load(std::memory_order_relaxed)) dumpLines();
    zrformula::buildSegments(*line1.redflag, *line1.kama, line1.segments);
    zrformula::buildSegments(*line2.redflag, *line2.kama, line2.segments);
    const TrendSegmentList& s1 = line1.segments;
    if (s1.size() >= 3) {
        const TrendSegment& before = s1[s1.size() - 2];
        const TrendSegment& last = s1.back();
        const std::string text = "len1:" + std::to_string(before.endIndex - before.startIndexCopy + 1) +
                                 " dir1:" + std::to_string(before.direction) +
                                 " len2:" + std::to_string(last.endIndex - last.startIndexCopy + 1) +
                                 " dir2:" + std::to_string(last.direction);
        TracePrint("calculateKAMACoreFull %s\n", text.c_str());
    }
}

void KamaCore::calculateIncremental(const ZROHLCDataSerial& bars, int32_t includeLast) {
    const int32_t count = bars.count();
    const int32_t end = includeLast == 1 ? count : count - 1;
    if (!close || !line1.kama || !line2.kama || end < 1 || end < n1 || end < n2) return;
    const int32_t lastKey = close->count() > 0 ? close->times[close->count() - 1] : 0;
    // Work resumes at the last bar already held, not after it, since its close may have moved
    // since.
    int32_t s = bars.indexOf(lastKey);
    if (s < 0) s = bars.lowerBound(lastKey);
    auto resize = [end](ZRXYDataSeries& series) {
        std::lock_guard<SeriesMutex> lock(series.mutex);
        return series.reserve(end);
    };
    bool grown = resize(*close);
    // resize comes first in the && so that every series is still resized after one has failed.
    for (Line* line : {&line1, &line2})
        forEachSeries(*line, [&](std::unique_ptr<ZRXYDataSeries>& series) { grown = resize(*series) && grown; });
    if (!grown) return;
    const int32_t first = std::max({20, n1, n2, s});
    for (int32_t i = first; i < end; ++i) {
        {
            std::lock_guard<SeriesMutex> lock(close->mutex);
            close->times[i] = bars.times[i];
            close->values[i] = bars.closes[i];
        }
        for (Line* line : {&line1, &line2})
            forEachSeries(*line, [&](std::unique_ptr<ZRXYDataSeries>& series) { series->times[i] = bars.times[i]; });
        const double* c = close->values;
        line1.sum->values[i] = line2.sum->values[i] = std::fabs(c[i] - c[i - 1]);
        line1.volat->values[i] = seriesWindowSum(*line1.sum, n1, i);
        line2.volat->values[i] = seriesWindowSum(*line2.sum, n2, i);
        computeBar(line2, n2, power2, i);
        computeBar(line1, n1, power1, i);
        line2.fil->values[i] = filterAt(*line2.amadiff, i, 10);
        // hysteresis below replaces this value whenever the previous flag is 0 or 1; it stands
        // only otherwise.
        line2.redflag->values[i] = lowestRule(*line2.kama, *line2.fil, i);
        line1.fil->values[i] = i > 19 ? filterAt(*line1.amadiff, i, 20) : kNaN;
        hysteresis(line1, i);
        hysteresis(line2, i);
    }
    zrformula::updateSegments(*line1.redflag, *line1.kama, line1.segments, end - 1);
    zrformula::updateSegments(*line2.redflag, *line2.kama, line2.segments, end - 1);
    if (kamaCoreDiagnostics.load(std::memory_order_relaxed)) {
        bars.dump();
        dumpLines();
    }
}

}  // namespace tillerbay
