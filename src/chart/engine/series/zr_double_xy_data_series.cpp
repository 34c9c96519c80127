/*
 * Stores (x, y) points in two separate double arrays of a length fixed at construction. The series
 * runs on its own name, period, lock and count instead of the base class's fields, but publishes
 * its range through the base's firstKey, lastKey, minValue and maxValue. Points start as NaN and
 * are filled through setAt; the range is computed only when updateRange is called. The searches
 * bisect xs, so they rely on ascending x values.
 */
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <sstream>
#include <string>

#include "chart/engine/series/zr_xy_data_series.h"
#include "core/trace_print_utf8.h"
#include "core/trace_print.h"

namespace tillerbay {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Lock = std::lock_guard<SeriesMutex>;
std::atomic<bool> rangeRefusalReported{false};

}  // namespace

ZRDoubleXYDataSeries::ZRDoubleXYDataSeries(const char* text, std::int32_t periodCode, std::int32_t n)
    : ZRBaseDataSerial(nullptr, 0) {
    Lock lock(ownMutex);
    if (text != nullptr) std::strncpy(ownName, text, kNameMax);
    ownPeriod = periodCode;
    if (n <= 0) return;
    const std::size_t k = static_cast<std::size_t>(n);
    xs = new (std::nothrow) double[k];
    ys = new (std::nothrow) double[k];
    // The two columns exist together or not at all: if one allocation fails the other is released,
    // and the return comes before the count is set.
    if (xs == nullptr || ys == nullptr) {
        delete[] xs;
        delete[] ys;
        xs = ys = nullptr;
        return;
    }
    // NaN marks a point not yet set; computeRange passes over it.
    for (std::size_t i = 0; i < k; ++i) xs[i] = ys[i] = kNaN;
    pointCount = n;
}

ZRDoubleXYDataSeries::~ZRDoubleXYDataSeries() {
    Lock lock(ownMutex);
    delete[] xs;
    delete[] ys;
    xs = ys = nullptr;
    pointCount = 0;
}

std::int32_t ZRDoubleXYDataSeries::count() const {
    Lock lock(ownMutex);
    return pointCount;
}

std::int32_t ZRDoubleXYDataSeries::timeAt(std::int32_t i) const {
    Lock lock(ownMutex);
    if (xs == nullptr || i < 0 || i >= pointCount) return 0;
    // The cast drops the fraction, so an x of 12.7 reads as 12 here; xAt gives the full value.
    return static_cast<std::int32_t>(xs[i]);
}

double ZRDoubleXYDataSeries::valueAt(std::int32_t i) const {
    Lock lock(ownMutex);
    if (ys == nullptr || i < 0 || i >= pointCount) return 0;
    return ys[i];
}

double ZRDoubleXYDataSeries::xAt(std::int32_t i) const {
    Lock lock(ownMutex);
    if (xs == nullptr || i < 0 || i >= pointCount) return 0;
    return xs[i];
}

// The bounds are not used: the search covers the whole series.
std::int32_t ZRDoubleXYDataSeries::indexOf(double t, std::int32_t, std::int32_t) const { return indexOf(t); }

std::int32_t ZRDoubleXYDataSeries::indexOf(double t) const {
    constexpr double kEps = 5e-9;
    std::int32_t lo = 0, hi = pointCount - 1;
    while (hi >= lo) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (t < xs[mid] - kEps) hi = mid - 1;
        else if (t > xs[mid] + kEps) lo = mid + 1;
        else return mid;
    }
    if (hi >= 0 && t - xs[hi] <= kEps) return hi;
    if (lo <= pointCount - 1 && xs[lo] - t <= kEps) return lo;
    return -1;
}

std::int32_t ZRDoubleXYDataSeries::lowerBound(double t) const {
    Lock lock(ownMutex);
    // The tolerance is wider than in indexOf: with xs {1, 2, 3}, t = 2.0000004 still yields index
    // 1, while t = 2.1 yields 2.
    return lowerBoundKey(xs, pointCount, t, 5e-7);
}

ZRDoubleXYDataSeries* ZRDoubleXYDataSeries::clone() const {
    Lock lock(ownMutex);
    auto* copy = new ZRDoubleXYDataSeries(ownName, ownPeriod, pointCount);
    // The counts differ when the copy could not allocate its arrays; it is then returned empty.
    // The range fields are not copied, so the copy needs its own updateRange.
    if (copy->pointCount == pointCount && pointCount > 0) {
        std::memcpy(copy->xs, xs, 8 * static_cast<std::size_t>(pointCount));
        std::memcpy(copy->ys, ys, 8 * static_cast<std::size_t>(pointCount));
    }
    return copy;
}

void ZRDoubleXYDataSeries::updateRange() {
    Lock lock(ownMutex);
    computeRange(0, pointCount - 1);
}

void ZRDoubleXYDataSeries::updateRange(std::int32_t first, std::int32_t last) {
    Lock lock(ownMutex);
    computeRange(first, last);
}

void ZRDoubleXYDataSeries::computeRange(std::int32_t first, std::int32_t last) {
    firstKey = lastKey = minValue = maxValue = kNaN;
    // A single point is refused too, because first equals last: updateRange() on a one-point
    // series yields keys 0..1 and values 0..1.
    if (pointCount <= 0 || xs == nullptr || ys == nullptr || first < 0 || last >= pointCount || first >= last) {
        // The flag is shared by all series of this kind, so one refusal is traced per process run;
        // exchange lets just one thread win.
        if (!rangeRefusalReported.exchange(true)) {
            TracePrintUtf8("[XYDS-RANGE] 无效区间, 范围退化为 0/1(图会变空白): begin=%d end=%d length=%d x=%p y=%p\n",
                           first, last, pointCount, static_cast<void*>(xs), static_cast<void*>(ys));
        }
        firstKey = 0, lastKey = 1, maxValue = 1, minValue = 0;
        return;
    }
    for (std::int32_t i = first; i <= last; ++i) {
        // x and y are judged separately, and infinities are skipped like NaN. The first finite
        // number seeds both ends: xs 3, NaN, 1, 5 give firstKey 3 then 1, and lastKey 3 then 5. If
        // no y is finite, minValue and maxValue stay NaN.
        if (std::isfinite(xs[i])) {
            if (std::isnan(firstKey)) firstKey = lastKey = xs[i];
            else if (xs[i] < firstKey) firstKey = xs[i];
            else if (xs[i] > lastKey) lastKey = xs[i];
        }
        if (std::isfinite(ys[i])) {
            if (std::isnan(minValue)) minValue = maxValue = ys[i];
            else if (ys[i] < minValue) minValue = ys[i];
            else if (ys[i] > maxValue) maxValue = ys[i];
        }
    }
}

std::int32_t ZRDoubleXYDataSeries::nearestIndex(double x) const {
    if (xs == nullptr || pointCount <= 0) return -1;
    if (pointCount == 1 || x <= xs[0]) return 0;
    // An x at or beyond either end takes the end point without a search.
    if (x >= xs[pointCount - 1]) return pointCount - 1;
    std::int32_t lo = 0, hi = pointCount - 1;
    while (lo < hi) {
        const std::int32_t mid = (lo + hi) / 2;
        if (x < xs[mid]) hi = mid - 1;
        else if (x > xs[mid]) lo = mid + 1;
        else return mid;
    }
    if (hi < 0) hi = 0;
    if (hi > pointCount - 1) hi = pointCount - 1;
    return hi;
}

// Overwrites an existing point: i must lie in 0..count-1. The stored range is left as it was until
// the next updateRange.
void ZRDoubleXYDataSeries::setAt(std::int32_t i, double x, double y) {
    Lock lock(ownMutex);
    xs[i] = x;
    ys[i] = y;
}

void ZRDoubleXYDataSeries::dump() const {
    Lock lock(ownMutex);
    if (xs == nullptr) return;
    // Diagnostics only: the trace print, never standard output.
    TracePrint("%s", ("DataSerial: " + std::string(ownName) + " " + std::to_string(ownPeriod) + "\n").c_str());
    // Long series show their last 100 points: with 250 points the loop starts at index 150.
    for (std::int32_t i = pointCount > 100 ? pointCount - 100 : 0; i < pointCount; ++i) {
        std::ostringstream line;
        line << i << "/" << pointCount << " " << xs[i] << ", " << ys[i] << "\n";
        TracePrint("%s", line.str().c_str());
    }
}

}  // namespace tillerbay
