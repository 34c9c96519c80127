/*
 * Builds, grows, copies and measures a series held as two parallel arrays, where slot i of the
 * keys belongs to slot i of the values. The public constructors funnel into one private
 * constructor, which allocates the arrays; reserve and copyFrom later swap in new ones. Element
 * access goes straight to the arrays, so a pointer taken from them goes stale once the series
 * grows or is copied over. The statistics are a snapshot: after values change, updateRange must
 * run again before they are read.
 */
#include "chart/engine/series/zr_xy_data_series.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <sstream>
#include <string>

#include "chart/engine/series/bar_periods.h"
#include "chart/engine/series/series_text.h"
#include "core/trace_print.h"

namespace tillerbay {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Lock = std::lock_guard<SeriesMutex>;

}  // namespace

// Order matters here: the slots are set to NaN first, then source or fill overwrites only the
// first n. With n = 3 and fill 0, slots 0 to 2 hold 0 and the rest stay NaN. keys and source must
// hold at least n elements.
ZRXYDataSeries::ZRXYDataSeries(const char* text, std::int32_t periodCode, std::int32_t n, std::int32_t slots,
                               const std::int32_t* keys, const double* source, const double* fill)
    : ZRBaseDataSerial(text, periodCode) {
    Lock lock(mutex);
    if (n < 0) n = 0;
    if (slots > 0) {
        const std::size_t s = static_cast<std::size_t>(slots);
        times = new (std::nothrow) std::int32_t[s]();
        values = new (std::nothrow) double[s];
        // Failure leaves an empty series with null arrays and capacity 0, not an exception. A
        // later reserve can still allocate from that state.
        if (times == nullptr || values == nullptr) {
            freeArrays();
            return;
        }
        for (std::size_t i = 0; i < s; ++i) values[i] = kNaN;
        capacity = slots;
    }
    dataCount = n;
    const std::size_t k = static_cast<std::size_t>(n);
    if (keys != nullptr && k > 0) std::memcpy(times, keys, 4 * k);
    if (source != nullptr && k > 0) std::memcpy(values, source, 8 * k);
    if (fill != nullptr) {
        for (std::size_t i = 0; i < k; ++i) values[i] = *fill;
    }
}

ZRXYDataSeries::ZRXYDataSeries(std::int32_t periodCode)
    : ZRXYDataSeries(nullptr, periodCode, 0, kSeriesGrowStep, nullptr, nullptr, nullptr) {}
ZRXYDataSeries::ZRXYDataSeries(const char* text, std::int32_t periodCode, std::int32_t n)
    : ZRXYDataSeries(text, periodCode, n, seriesCapacityFor(n), nullptr, nullptr, nullptr) {}
ZRXYDataSeries::ZRXYDataSeries(const char* text, std::int32_t periodCode, std::int32_t n, double fill)
    : ZRXYDataSeries(text, periodCode, n, seriesCapacityFor(n), nullptr, nullptr, &fill) {}
ZRXYDataSeries::ZRXYDataSeries(const char* text, std::int32_t periodCode, std::int32_t n, const std::int32_t* keys)
    : ZRXYDataSeries(text, periodCode, n, seriesCapacityFor(n), keys, nullptr, nullptr) {}
ZRXYDataSeries::ZRXYDataSeries(const char* text, std::int32_t periodCode, std::int32_t n, const std::int32_t* keys,
                               double fill)
    : ZRXYDataSeries(text, periodCode, n, seriesCapacityFor(n), keys, nullptr, &fill) {}
ZRXYDataSeries::ZRXYDataSeries(const char* text, std::int32_t periodCode, std::int32_t n, const std::int32_t* keys,
                               const double* source)
    : ZRXYDataSeries(text, periodCode, n, seriesCapacityFor(n), keys, source, nullptr) {}

// The guard is released when this body ends, before the base class destroys the mutex.
ZRXYDataSeries::~ZRXYDataSeries() {
    Lock lock(mutex);
    freeArrays();
}

// Takes no lock itself, as both callers already hold it. Clearing the pointers and counts together
// keeps capacity in step with what is allocated.
void ZRXYDataSeries::freeArrays() noexcept {
    delete[] times;
    delete[] values;
    times = nullptr;
    values = nullptr;
    capacity = 0;
    dataCount = 0;
}

std::int32_t ZRXYDataSeries::indexOf(double t, std::int32_t first, std::int32_t last) const {
    Lock lock(mutex);
    return exactKeySearch(times, dataCount, t, first, last);
}

// Leaves locking to the three-argument overload; the guard there must be the only one this thread
// holds on the mutex.
std::int32_t ZRXYDataSeries::indexOf(double t) const { return indexOf(t, 0, dataCount - 1); }

std::int32_t ZRXYDataSeries::lowerBound(double t) const {
    Lock lock(mutex);
    return lowerBoundKey(times, dataCount, t, 5e-7);
}

// The copy's capacity is worked out from the count, so spare slots of this series are not carried
// over.
ZRXYDataSeries* ZRXYDataSeries::clone() const {
    Lock lock(mutex);
    auto* copy = new ZRXYDataSeries(name, period, dataCount, times, values);
    copy->copyStatisticsFrom(*this);
    return copy;
}

std::int32_t ZRXYDataSeries::firstValidIndex() const {
    Lock lock(mutex);
    for (std::int32_t i = 0; i < dataCount; ++i) {
        if (!std::isnan(values[i])) return i;
    }
    return dataCount;
}

void ZRXYDataSeries::updateRange() { updateRange(0, dataCount - 1); }

void ZRXYDataSeries::updateRange(std::int32_t first, std::int32_t last) {
    Lock lock(mutex);
    if (last > dataCount - 1) last = dataCount - 1;
    // A range ending before the first point reads as no range at all (nothing to index).
    if (dataCount < 1 || last < 0) {
        firstKey = 0, lastKey = 1, minValue = 0, maxValue = 1, minRatio = 0, maxRatio = 1;
        return;
    }
    if (first < 0) first = 0;
    // A first beyond last collapses to the single point at last: with 10 points, first 7 and last
    // 4 measure only point 4.
    const std::int32_t start = first < last ? first : last;
    firstKey = times[start];
    lastKey = times[last];
    const double base = values[start];
    double low = 999999999999.0, high = -999999999999.0;
    // NaN fails both comparisons, so gaps are skipped. The strict tests keep the earliest index
    // among equal extremes.
    for (std::int32_t i = start; i <= last; ++i) {
        if (values[i] < low) low = values[i], minIndex = i;
        if (values[i] > high) high = values[i], maxIndex = i;
    }
    minValue = low;
    maxValue = high;
    // The ratios are relative to the first value in the range: base 50 with low 40 and high 60
    // gives about -0.2 and 0.2.
    minRatio = minValue / base - 1;
    maxRatio = maxValue / base - 1;
}

// Shrinking only lowers the count. After reserve(3) on five points, reserve(5) brings points 3 and
// 4 back with their old contents, so callers must overwrite what they expose.
bool ZRXYDataSeries::reserve(std::int32_t n) {
    if (capacity < n) {
        const std::int32_t slots = seriesGrowthFor(n);
        const std::size_t s = static_cast<std::size_t>(slots);
        auto* keys = new (std::nothrow) std::int32_t[s]();
        auto* data = new (std::nothrow) double[s];
        // Both new arrays must exist before the old ones are released; this is what keeps the
        // series intact on failure.
        if (keys == nullptr || data == nullptr) {
            delete[] keys;
            delete[] data;
            return false;
        }
        const std::size_t old = static_cast<std::size_t>(capacity);
        // Copies the whole old capacity, not just the counted points, so values already written
        // past the count survive growth.
        if (old > 0) {
            std::memcpy(keys, times, 4 * old);
            std::memcpy(data, values, 8 * old);
        }
        for (std::size_t i = old; i < s; ++i) data[i] = kNaN;
        delete[] times;
        delete[] values;
        times = keys;
        values = data;
        capacity = slots;
    }
    dataCount = n < 0 ? 0 : n;
    return true;
}

// Allocates before releasing anything, so when memory runs out the series keeps its former
// contents.
void ZRXYDataSeries::copyFrom(const ZRXYDataSeries& other) {
    if (&other == this) return;
    Lock lock(mutex);
    const std::size_t s = static_cast<std::size_t>(other.capacity);
    std::int32_t* keys = nullptr;
    double* data = nullptr;
    if (s > 0) {
        keys = new (std::nothrow) std::int32_t[s];
        data = new (std::nothrow) double[s];
        if (keys == nullptr || data == nullptr) {
            delete[] keys;
            delete[] data;
            return;
        }
        std::memcpy(keys, other.times, 4 * s);
        std::memcpy(data, other.values, 8 * s);
    }
    delete[] times;
    delete[] values;
    times = keys;
    values = data;
    capacity = other.capacity;
    dataCount = other.dataCount;
}

// Pairs the series by index, not by key, so a and b need at least dataCount slots. A NaN here is
// not above 0 and picks b: values 1, 0, NaN take a, b, b.
ZRXYDataSeries* ZRXYDataSeries::select(const ZRXYDataSeries& a, const ZRXYDataSeries* b) const {
    auto* chosen = new ZRXYDataSeries(nullptr, period, dataCount, times);
    for (std::int32_t i = 0; i < dataCount; ++i) {
        chosen->values[i] = (b == nullptr || values[i] > 0) ? a.values[i] : b->values[i];
    }
    return chosen;
}

// Only trailing NaNs are trimmed: 3, NaN, 5, NaN, NaN leaves a count of 3, with the inner gap
// kept. All NaN gives 0.
void ZRXYDataSeries::updateValidCount() {
    Lock lock(mutex);
    std::int32_t n = dataCount;
    while (n > 0 && std::isnan(values[n - 1])) --n;
    dataCount = n;
}

// Works by index over this series' own count, so a and b must reach that far. Either may be this
// series, since a slot is read before it is written.
void ZRXYDataSeries::assignAverage(const ZRXYDataSeries& a, const ZRXYDataSeries& b) {
    Lock lock(mutex);
    for (std::int32_t i = 0; i < dataCount; ++i) values[i] = (a.values[i] + b.values[i]) * 0.5;
}

double ZRXYDataSeries::mean() const {
    Lock lock(mutex);
    if (dataCount == 0) return kNaN;
    double sum = 0;
    for (std::int32_t i = 0; i < dataCount; ++i) sum += values[i];
    return sum / dataCount;
}

void ZRXYDataSeries::dump() const {
    Lock lock(mutex);
    if (times == nullptr) return;
    TracePrint("%s", (std::string("XYDataSerial: ") + name + " " + std::to_string(period) + "\n").c_str());
    // With 12 points the listing starts at index 7; with five or fewer it starts at 0.
    for (std::int32_t i = dataCount > 5 ? dataCount - 5 : 0; i < dataCount; ++i) {
        std::ostringstream line;
        line << i << "/" << dataCount << " " << localSeriesTime(times[i], false) << " " << values[i] << "\n";
        TracePrint("%s", line.str().c_str());
    }
}

void ZRXYDataSeries::dumpAll() const {
    Lock lock(mutex);
    if (times == nullptr) return;
    TracePrint("%s", (std::string("DataSerial: ") + name + " " + std::to_string(dataCount) + "\n").c_str());
    for (std::int32_t i = 0; i < dataCount; ++i) {
        std::ostringstream line;
        // Negative keys are printed as time 0.
        line << i << " " << localSeriesTime(times[i] < 0 ? 0 : times[i], period == PERIOD_DAY) << " " << values[i]
             << "\n";
        TracePrint("%s", line.str().c_str());
    }
}

}  // namespace tillerbay
