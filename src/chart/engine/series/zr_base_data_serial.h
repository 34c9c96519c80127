#pragma once
// ZRBaseDataSerial: the abstract data series every chart, renderer, axis, indicator, formula,
// auto-trade and pattern search programs against. A column store of points indexed from 0, each
// with a time key: signed 32-bit seconds since 1970-01-01 00:00 UTC, appended in ascending order by
// the producers (nothing here sorts them). A NaN price means "no value".
//
// Statistics (firstKey .. maxRatio) are not kept current by most operations: readers call
// updateRange first. Bar series are ZROHLCDataSerial; value and (x, y) series are in zr_xy_data_series.h.

#include <cstdint>

#include "chart/engine/series/series_mutex.h"

namespace tillerbay {

inline constexpr int kSeriesTextMax = 64;
inline constexpr std::int32_t kSeriesGrowStep = 1024;
inline constexpr std::int32_t kDefaultSeriesZoneOffset = 28800;

// The smallest multiple of 1024 not below n (constructors), and the next multiple above n (growth).
inline std::int32_t seriesCapacityFor(std::int32_t n) noexcept {
    return n <= 0 ? 0 : (n + kSeriesGrowStep - 1) / kSeriesGrowStep * kSeriesGrowStep;
}
inline std::int32_t seriesGrowthFor(std::int32_t n) noexcept { return (n / kSeriesGrowStep + 1) * kSeriesGrowStep; }

class ZRBaseDataSerial {
public:
    ZRBaseDataSerial(const char* name, std::int32_t period);
    virtual ~ZRBaseDataSerial();
    ZRBaseDataSerial(const ZRBaseDataSerial&) = delete;
    ZRBaseDataSerial& operator=(const ZRBaseDataSerial&) = delete;

    virtual std::int32_t count() const = 0;                                  // slot 0
    virtual std::int32_t timeAt(std::int32_t i) const = 0;                   // slot 1
    virtual double valueAt(std::int32_t i) const = 0;                        // slot 2 (the close of a bar)
    virtual std::int32_t indexOf(double t, std::int32_t first, std::int32_t last) const = 0;  // slot 3, else -1
    virtual std::int32_t indexOf(double t) const = 0;                        // slot 4
    virtual std::int32_t lowerBound(double t) const = 0;                     // slot 5
    virtual ZRBaseDataSerial* clone() const = 0;                             // slot 6, owned by the caller
    virtual std::int32_t firstValidIndex() const = 0;                        // slot 7
    virtual void updateRange() = 0;                                          // slot 8
    virtual void updateRange(std::int32_t first, std::int32_t last) = 0;     // slot 9

    // Names and labels longer than 64 characters are cut.
    void setName(const char* text) noexcept;
    void setLabel(const char* text) noexcept;

    // Unique in the process for this series' life; the number a SeriesRef checks.
    const std::uint64_t serialNumber;
    mutable SeriesMutex mutex;
    std::int32_t capacity = 0;  // slots of each array; a multiple of 1024
    char name[kSeriesTextMax + 1] = {};
    char label[kSeriesTextMax + 1] = {};
    std::int32_t period = 0;  // PERIOD_TYPE
    std::int32_t timeZoneOffset = kDefaultSeriesZoneOffset;
    std::int32_t dataCount = 0;  // points in use, 0 <= dataCount <= capacity
    // The last range computed by updateRange.
    double firstKey = 0;
    double lastKey = 0;
    double minValue = 0;
    double maxValue = 0;
    std::int32_t minIndex = 0;
    std::int32_t maxIndex = 0;
    double minRatio = 0;
    double maxRatio = 0;

protected:
    // Copies label and firstKey .. maxRatio from another series.
    void copyStatisticsFrom(const ZRBaseDataSerial& other) noexcept;
};

// A series as a holder that does not own it keeps it (a plot and its parallel renderers): the pointer
// and the serial number the series had when taken. get() answers null once that series has been
// destroyed, even when a new series took its address, so a holder never reads a released one. Every
// series is entered in a process-wide live set when built and leaves it when destroyed; a check takes
// that set's lock, so hold the pointer get() gave for one step, not longer.
class SeriesRef {
public:
    SeriesRef() = default;
    SeriesRef(const ZRBaseDataSerial* series) noexcept;  // NOLINT: a pointer stands for its ref
    const ZRBaseDataSerial* get() const noexcept;
    operator const ZRBaseDataSerial*() const noexcept { return get(); }  // NOLINT
    const ZRBaseDataSerial* operator->() const noexcept { return get(); }
    const ZRBaseDataSerial& operator*() const noexcept { return *get(); }  // only after a check for null
    // The serial number taken (0 for none).
    std::uint64_t serial() const noexcept { return serial_; }
    // True when a series was taken and has been destroyed since.
    bool released() const noexcept { return pointer_ != nullptr && get() == nullptr; }
    // Whether this is a reference to `live`, a series the caller knows to be alive; without the lock.
    bool refersTo(const ZRBaseDataSerial* live) const noexcept {
        return live != nullptr && pointer_ == live && serial_ == live->serialNumber;
    }

private:
    const ZRBaseDataSerial* pointer_ = nullptr;
    std::uint64_t serial_ = 0;
};

// Copies at most 64 characters of `text` (null reads as empty) into a 65-byte field.
void copySeriesText(char (&field)[kSeriesTextMax + 1], const char* text) noexcept;

// The exact search over sorted keys shared by the series (tolerance 5e-9): the index of t in
// keys[first..last], or -1; -1 also when first < 0, last >= count or last < first.
std::int32_t exactKeySearch(const std::int32_t* keys, std::int32_t count, double t, std::int32_t first,
                            std::int32_t last) noexcept;
// The first index whose key is not below t - eps; 0 before the first key, -1 past the last or when empty.
template <class Key>
std::int32_t lowerBoundKey(const Key* keys, std::int32_t count, double t, double eps) noexcept {
    if (count <= 0) return -1;
    if (static_cast<double>(keys[0]) > t + eps) return 0;
    if (t - eps > static_cast<double>(keys[count - 1])) return -1;
    const double target = t - eps;
    std::int32_t lo = 0;
    std::int32_t hi = count - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (target <= static_cast<double>(keys[mid])) hi = mid - 1;
        else lo = mid + 1;
    }
    return lo;
}

}  // namespace tillerbay
