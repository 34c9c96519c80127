/*
 * Supplies the arithmetic that indicators are assembled from: comparisons, averages, extremes,
 * pivots and trend runs over a series. Functions that return a series allocate a new one on the
 * source's time axis, which the caller owns, and start work at the first valid bar. The single-bar
 * functions serve incremental updates; the Step ones read the output's previous bar, so the caller
 * must store each result before asking for the next. Bar indexes are mostly taken as given, and a
 * second series must be at least as long as the first. Trend runs are built once over all bars and
 * then carried on one bar at a time.
 */
#include "formula/indicators/series_helpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace zrformula {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

SeriesOwner makeLike(const ZRXYDataSeries& source, const char* name, double fill) {
    return std::make_unique<ZRXYDataSeries>(name, source.period, source.count(), source.times, fill);
}

double at(const ZRXYDataSeries& s, int32_t i) { return s.values[i]; }

}  // namespace

// Returns the bar count when all values are NaN, so loops that start here simply do not run.
int32_t firstValid(const ZRXYDataSeries& series) {
    const int32_t n = series.count();
    for (int32_t i = 0; i < n; ++i)
        if (!std::isnan(series.values[i])) return i;
    return n;
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so those cases are
// settled first. The rest truncates toward zero: 0.9 gives 0. NaN becomes INT32_MIN, which matches
// none of the directions 1, 0 and -1.
int32_t directionOf(double value) {
    if (std::isnan(value)) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

SeriesOwner notna(const ZRXYDataSeries& s) {
    auto out = makeLike(s, "notna", 0.0);
    for (int32_t i = 0; i < s.count(); ++i) out->values[i] = std::isnan(at(s, i)) ? 0.0 : 1.0;
    return out;
}

// Bars before the first positive value count as 0, not NaN: -1, 2, -1, -1 gives 0, 0, 1, 2. A NaN
// after the start counts as not positive.
SeriesOwner barsSincePositive(const ZRXYDataSeries& s) {
    auto out = makeLike(s, "nz", kNaN);
    int32_t lastPositive = -1;
    for (int32_t i = firstValid(s); i < s.count(); ++i) {
        if (at(s, i) > 0) {
            out->values[i] = 0;
            lastPositive = i;
        } else {
            out->values[i] = lastPositive < 0 ? 0 : i - lastPositive;
        }
    }
    return out;
}

// Only the leading NaN bars of s stay NaN; later, a NaN in either series compares false and gives
// 0.
SeriesOwner lessThan(const ZRXYDataSeries& s, const ZRXYDataSeries& other) {
    auto out = makeLike(s, "LT", kNaN);
    for (int32_t i = firstValid(s); i < s.count(); ++i) out->values[i] = at(other, i) > at(s, i) ? 1.0 : 0.0;
    return out;
}

SeriesOwner greaterThan(const ZRXYDataSeries& s, const ZRXYDataSeries& other) {
    auto out = makeLike(s, "GT", kNaN);
    for (int32_t i = firstValid(s); i < s.count(); ++i) out->values[i] = at(s, i) > at(other, i) ? 1.0 : 0.0;
    return out;
}

// A NaN in `other` keeps the value of s, while a NaN in s stays NaN, because both fail the
// comparison. maxWith behaves the same way.
SeriesOwner minWith(const ZRXYDataSeries& s, const ZRXYDataSeries& other) {
    auto out = makeLike(s, "min", kNaN);
    for (int32_t i = firstValid(s); i < s.count(); ++i) out->values[i] = at(s, i) > at(other, i) ? at(other, i) : at(s, i);
    return out;
}

SeriesOwner maxWith(const ZRXYDataSeries& s, const ZRXYDataSeries& other) {
    auto out = makeLike(s, "max", kNaN);
    for (int32_t i = firstValid(s); i < s.count(); ++i) out->values[i] = at(other, i) > at(s, i) ? at(other, i) : at(s, i);
    return out;
}

// The widest of the bar's own range and the distances from the previous close to its high and low.
// High 12, low 10 and a previous close of 15 give 5. Without a previous bar or close the plain
// range is used.
double trueRangeAt(const ZRXYDataSeries& high, const ZRXYDataSeries& low, const ZRXYDataSeries& close, int32_t i) {
    const double h = at(high, i), l = at(low, i);
    if (i == 0 || std::isnan(at(high, i - 1))) return h - l;
    const double c = at(close, i - 1);
    double range = h - l;
    if (std::isnan(c)) return range;
    const double up = std::fabs(h - c), down = std::fabs(l - c);
    if (up > range) range = up;
    if (down > range) range = down;
    return range;
}

SeriesOwner trueRange(const ZRXYDataSeries& high, const ZRXYDataSeries& low, const ZRXYDataSeries& close) {
    auto out = makeLike(close, "truerange", kNaN);
    for (int32_t i = firstValid(close); i < close.count(); ++i) out->values[i] = trueRangeAt(high, low, close, i);
    return out;
}

double smaAt(const ZRXYDataSeries& s, int32_t n, int32_t i) {
    if (n < 1 || i < n - 1) return kNaN;
    double sum = 0;
    for (int32_t k = i - n + 1; k <= i; ++k) sum += at(s, k);
    return sum / n;
}

// Unlike smaAt, a window reaching before bar 0 is cut short instead of giving NaN: n = 5 at bar 2
// sums bars 0 to 2. A non-positive n gives 0.
double seriesWindowSum(const ZRXYDataSeries& s, int32_t n, int32_t i) {
    double sum = 0;
    for (int32_t k = std::max(0, i - n + 1); k <= i && n > 0; ++k) sum += at(s, k);
    return sum;
}

// A NaN in the window's first bar makes the result NaN, as nothing compares below it; a NaN
// further on is skipped.
double seriesLowest(const ZRXYDataSeries& s, int32_t n, int32_t i) {
    if (n < 1 || i < n - 1) return kNaN;
    double low = at(s, i - n + 1);
    for (int32_t k = i - n + 2; k <= i; ++k)
        if (at(s, k) < low) low = at(s, k);
    return low;
}

double seriesHighest(const ZRXYDataSeries& s, int32_t n, int32_t i) {
    if (n < 1 || i < n - 1) return kNaN;
    double high = at(s, i - n + 1);
    for (int32_t k = i - n + 2; k <= i; ++k)
        if (at(s, k) > high) high = at(s, k);
    return high;
}

// Seeded with the plain mean of the first n valid values, then each bar takes 1/n of the new
// value. For 1, 2, 3, 6 and n = 3 the seed is 2 and the next value 6/3 + 2 * 2/3 = 3.33. A NaN
// previous output counts as 0.
SeriesOwner rma(const ZRXYDataSeries& s, int32_t n) {
    auto out = makeLike(s, "RMA", kNaN);
    const int32_t f = firstValid(s);
    const int32_t seed = f + n - 1;
    if (n < 1 || seed >= s.count()) return out;
    out->values[seed] = smaAt(s, n, seed);
    const double alpha = 1.0 / n;
    for (int32_t i = seed + 1; i < s.count(); ++i) {
        const double p = std::isnan(out->values[i - 1]) ? 0.0 : out->values[i - 1];
        out->values[i] = alpha * at(s, i) + (1 - alpha) * p;
    }
    return out;
}

// Gives the value rma would at bar i, provided `output` already holds bar i - 1.
double rmaStep(const ZRXYDataSeries& output, const ZRXYDataSeries& input, int32_t n, int32_t i) {
    const int32_t seed = firstValid(input) + n - 1;
    if (n < 1 || i < seed) return kNaN;
    if (i == seed) return smaAt(input, n, i);
    const double alpha = 1.0 / n;
    const double p = std::isnan(at(output, i - 1)) ? 0.0 : at(output, i - 1);
    return alpha * at(input, i) + (1 - alpha) * p;
}

SeriesOwner ema(const ZRXYDataSeries& s, int32_t n) {
    auto out = makeLike(s, "EMA", kNaN);
    if (n < 1) return out;
    const double alpha = 2.0 / (n + 1);
    for (int32_t i = firstValid(s) + n - 1; i < s.count(); ++i) {
        const double previous = i > 0 ? out->values[i - 1] : kNaN;
        // A NaN previous value seeds the average again from a plain mean, so the line recovers
        // once n clean values follow a gap.
        out->values[i] = std::isnan(previous) ? smaAt(s, n, i) : alpha * at(s, i) + (1 - alpha) * previous;
    }
    return out;
}

double emaStep(const ZRXYDataSeries& output, const ZRXYDataSeries& input, int32_t n, int32_t i) {
    if (n < 1 || i < firstValid(input) + n - 1) return kNaN;
    const double previous = i > 0 ? at(output, i - 1) : kNaN;
    if (std::isnan(previous)) return smaAt(input, n, i);
    const double alpha = 2.0 / (n + 1);
    return alpha * at(input, i) + (1 - alpha) * previous;
}

// Starts from the input itself when there is no previous output. With alpha 0.25, previous 100 and
// input 104 the result is 101.
double adaptiveStep(const ZRXYDataSeries& output, const ZRXYDataSeries& input, const ZRXYDataSeries& alpha, int32_t i) {
    const double previous = i > 0 ? at(output, i - 1) : kNaN;
    if (std::isnan(previous)) return at(input, i);
    return at(alpha, i) * at(input, i) + (1 - at(alpha, i)) * previous;
}

// Keeps a running sum, adding the new bar and dropping the one n back. The input must have no NaN
// after its first valid bar, because one that enters the sum never leaves it.
SeriesOwner sma(const ZRXYDataSeries& s, int32_t n) {
    auto out = makeLike(s, "SMA", kNaN);
    const int32_t f = firstValid(s);
    if (n < 1 || f + n > s.count()) return out;
    double sum = 0;
    for (int32_t k = f; k < f + n; ++k) sum += at(s, k);
    out->values[f + n - 1] = sum / n;
    for (int32_t i = f + n; i < s.count(); ++i) {
        sum += at(s, i) - at(s, i - n);
        out->values[i] = sum / n;
    }
    return out;
}

SeriesOwner wma21(const ZRXYDataSeries& s) {
    auto out = makeLike(s, "WMA", kNaN);
    for (int32_t i = firstValid(s) + 20; i < s.count(); ++i) {
        double sum = 0;
        // The weights fall from 441 for the current bar to 21 for the oldest and add up to 21 *
        // 231 = 4851, the divisor below, so a constant input is returned unchanged.
        for (int32_t k = 0; k <= 20; ++k) sum += 21.0 * (21 - k) * at(s, i - k);
        out->values[i] = sum / 4851.0;
    }
    return out;
}

// Weighted mean of the current bar and up to lookback + 1 earlier ones, cut off at bar 0. `weight`
// shapes the decay and is no multiplier: with bandwidth 8 and weight 1 the scale is 128, and the
// bar 8 back counts 1 / (1 + 64/128) = 0.667. The bandwidth must not be 0.
double kernelRegressionAt(const ZRXYDataSeries& s, int32_t lookback, int32_t bandwidth, double weight, int32_t i) {
    const double scale = static_cast<double>(2 * bandwidth * bandwidth) * weight;
    double sum = 0, weights = 0;
    for (int32_t j = 0; j <= lookback + 1 && i - j >= 0; ++j) {
        const double w = std::pow(1.0 + static_cast<double>(j) * j / scale, -weight);
        sum += w * at(s, i - j);
        weights += w;
    }
    return sum / weights;
}

SeriesOwner kernelRegression(const ZRXYDataSeries& s, int32_t lookback, int32_t bandwidth, double weight) {
    auto out = makeLike(s, "y", 0.0);
    const int32_t f = firstValid(s);
    // Copies the leading NaN values over the 0 fill, so these bars do not read as real zeros.
    for (int32_t i = 0; i < f; ++i) out->values[i] = at(s, i);
    for (int32_t i = f; i < s.count(); ++i) out->values[i] = kernelRegressionAt(s, lookback, bandwidth, weight, i);
    return out;
}

// Divides by n, not n - 1: the values 1 and 3 give 1. Needs 0 <= a <= b.
double windowVariance(const ZRXYDataSeries& s, int32_t a, int32_t b) {
    const int32_t n = b - a + 1;
    double sum = 0;
    for (int32_t k = a; k <= b; ++k) sum += at(s, k);
    const double mean = sum / n;
    double squares = 0;
    for (int32_t k = a; k <= b; ++k) squares += (at(s, k) - mean) * (at(s, k) - mean);
    return squares / n;
}

namespace {

// The extreme of s..i, a later bar winning ties; its index is returned when it is i - right.
template <class Better>
double pivotAt(const ZRXYDataSeries& s, int32_t i, int32_t left, int32_t right, Better atLeastAsGood) {
    // With left 5 and right 2, bar 10 examines bars 3 to 10 and can only confirm bar 8, so a pivot
    // is known `right` bars late.
    const int32_t first = i - left - right;
    if (first < 0 || i >= s.count()) return kNaN;
    int32_t found = -1;
    for (int32_t k = first; k <= i; ++k) {
        const double v = at(s, k);
        if (std::isnan(v)) continue;
        if (found < 0 || atLeastAsGood(v, at(s, found))) found = k;
    }
    // If all values are NaN, found stays -1; that cannot equal i - right for a non-negative left,
    // since i >= left + right here.
    return found == i - right ? at(s, found) : kNaN;
}

}  // namespace

// With >=, an equal high after the candidate cancels it, while an equal one before it does not.
double pivotHighAt(const ZRXYDataSeries& s, int32_t i, int32_t left, int32_t right) {
    return pivotAt(s, i, left, right, [](double v, double best) { return v >= best; });
}

double pivotLowAt(const ZRXYDataSeries& s, int32_t i, int32_t left, int32_t right) {
    return pivotAt(s, i, left, right, [](double v, double best) { return v <= best; });
}

SeriesOwner pivotHigh(const ZRXYDataSeries& s, int32_t left, int32_t right) {
    auto out = makeLike(s, "PIVOT_HIGH", kNaN);
    for (int32_t i = firstValid(s); i < s.count(); ++i) out->values[i] = pivotHighAt(s, i, left, right);
    return out;
}

SeriesOwner pivotLow(const ZRXYDataSeries& s, int32_t left, int32_t right) {
    auto out = makeLike(s, "PIVOT_LOW", kNaN);
    for (int32_t i = firstValid(s); i < s.count(); ++i) out->values[i] = pivotLowAt(s, i, left, right);
    return out;
}

// clear alone keeps the capacity; shrink_to_fit asks for the memory back as well.
void clearSegments(TrendSegmentList& list) {
    list.clear();
    list.shrink_to_fit();
}

namespace {

// Opens a run of one bar; extend later moves only its end fields.
tillerbay::TrendSegment segmentAt(const ZRXYDataSeries& direction, const ZRXYDataSeries& line, int32_t i,
                                  int32_t dir) {
    tillerbay::TrendSegment s;
    s.startIndex = s.startIndexCopy = s.endIndex = i;
    s.startTime = direction.times[i];
    s.direction = dir;
    s.lineStartTime = s.lineEndTime = line.times[i];
    s.startValue = s.endValue = line.values[i];
    return s;
}

void extend(tillerbay::TrendSegment& s, const ZRXYDataSeries& line, int32_t i) {
    s.endIndex = i;
    s.lineEndTime = line.times[i];
    s.endValue = line.values[i];
}

// One bar of the segment rule. A last record without a direction takes the bar's direction when it
// has one (building) or -1 (updating); an all-zero start therefore opens a falling run at bar 0.
void applyBar(const ZRXYDataSeries& direction, const ZRXYDataSeries& line, TrendSegmentList& list, int32_t i,
              bool building) {
    const int32_t v = directionOf(direction.values[i]);
    // Refers into the list, so it must not be used after a push_back, which may reallocate.
    tillerbay::TrendSegment& last = list.back();
    if (v == 1) {
        if (last.direction == 0) last.direction = 1;
        else if (last.direction == 1) extend(last, line, i);
        else list.push_back(segmentAt(direction, line, i, 1));
        return;
    }
    // Every flag other than 1 counts as falling here, NaN included.
    if (last.direction == 0 && (!building || v != 0)) last.direction = building ? v : -1;
    else if (last.direction == -1) extend(last, line, i);
    else list.push_back(segmentAt(direction, line, i, -1));
}

}  // namespace

void buildSegments(const ZRXYDataSeries& direction, const ZRXYDataSeries& line, TrendSegmentList& list) {
    list.clear();
    const int32_t n = std::min(direction.count(), line.count());
    if (n <= 0) return;
    // Flags 0 0 1 1 0 give a = 2: a lead run without direction over bars 0 and 1, a rising run
    // over bars 2 and 3 and a falling one from bar 4.
    int32_t a = 0;
    while (a < n && direction.values[a] == 0.0) ++a;
    if (a == n) a = 0;
    if (a > 0) {
        tillerbay::TrendSegment lead = segmentAt(direction, line, 0, directionOf(direction.values[0]));
        extend(lead, line, a - 1);
        list.push_back(lead);
    }
    list.push_back(segmentAt(direction, line, a, directionOf(direction.values[a])));
    // Starts at a again although its record exists; for a rising bar this only rewrites the same
    // end.
    for (int32_t i = a; i < n; ++i) applyBar(direction, line, list, i, true);
}

// Accepts the last run's end bar again, so repeated ticks with an unchanged direction rewrite its
// end and add no run. Earlier bars are ignored, as is an empty list.
void updateSegments(const ZRXYDataSeries& direction, const ZRXYDataSeries& line, TrendSegmentList& list, int32_t i) {
    if (list.empty() || i < list.back().endIndex || i < 0 || i >= direction.count() || i >= line.count()) return;
    applyBar(direction, line, list, i, false);
}

}  // namespace zrformula
