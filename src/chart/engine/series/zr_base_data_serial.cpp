/*
 * Gives each series an identity that outlasts its address, and holds the text and key-search
 * helpers. The constructor enters the series in a process-wide map from address to serial number
 * and the destructor removes it. SeriesRef keeps both values and looks them up again on every
 * get(), under the map's own mutex.
 */
#include "chart/engine/series/zr_base_data_serial.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace tillerbay {

namespace {

// The series alive now, each with its serial number.
struct LiveSeries {
    std::mutex mutex;
    std::unordered_map<const ZRBaseDataSerial*, std::uint64_t> serials;  // guarded by mutex
};

LiveSeries& liveSeries() {
    static LiveSeries* live = new LiveSeries();  // never destroyed: series may outlive static teardown
    return *live;
}

std::uint64_t enterLiveSeries(const ZRBaseDataSerial* series) {
    static std::atomic<std::uint64_t> next{0};
    // Pre-increment makes the first serial 1, so 0 stays free for a reference that holds no
    // series.
    const std::uint64_t serial = ++next;
    LiveSeries& live = liveSeries();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.serials[series] = serial;
    return serial;
}

}  // namespace

SeriesRef::SeriesRef(const ZRBaseDataSerial* series) noexcept
    : pointer_(series), serial_(series != nullptr ? series->serialNumber : 0) {}

const ZRBaseDataSerial* SeriesRef::get() const noexcept {
    if (pointer_ == nullptr) return nullptr;
    LiveSeries& live = liveSeries();
    std::lock_guard<std::mutex> lock(live.mutex);
    const auto it = live.serials.find(pointer_);
    // The address alone is not enough: if a series with serial 5 dies and serial 9 is built at the
    // same address, the entry is found but 9 differs from 5, so null is returned.
    return it != live.serials.end() && it->second == serial_ ? pointer_ : nullptr;
}

void copySeriesText(char (&field)[kSeriesTextMax + 1], const char* text) noexcept {
    std::memset(field, 0, sizeof(field));
    if (text == nullptr) return;
    std::size_t n = 0;
    while (n < kSeriesTextMax && text[n] != '\0') ++n;
    // At most 64 bytes are written into the zeroed 65, so the text stays terminated even when it
    // was cut.
    std::memcpy(field, text, n);
}

ZRBaseDataSerial::ZRBaseDataSerial(const char* text, std::int32_t periodCode)
    : serialNumber(enterLiveSeries(this)), period(periodCode) {
    copySeriesText(name, text);
}

ZRBaseDataSerial::~ZRBaseDataSerial() {
    LiveSeries& live = liveSeries();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.serials.erase(this);
}

void ZRBaseDataSerial::setName(const char* text) noexcept { copySeriesText(name, text); }
void ZRBaseDataSerial::setLabel(const char* text) noexcept { copySeriesText(label, text); }

void ZRBaseDataSerial::copyStatisticsFrom(const ZRBaseDataSerial& other) noexcept {
    std::memcpy(label, other.label, sizeof(label));
    firstKey = other.firstKey;
    lastKey = other.lastKey;
    minValue = other.minValue;
    maxValue = other.maxValue;
    minIndex = other.minIndex;
    maxIndex = other.maxIndex;
    minRatio = other.minRatio;
    maxRatio = other.maxRatio;
}

std::int32_t exactKeySearch(const std::int32_t* keys, std::int32_t count, double t, std::int32_t first,
                            std::int32_t last) noexcept {
    // For present-day keys near 1.7e9 neighbouring doubles lie about 2.4e-7 apart, so adding or
    // subtracting 5e-9 rounds back to the key and the match is in effect exact.
    constexpr double kEps = 5e-9;
    if (first < 0 || last >= count || last < first) return -1;
    std::int32_t lo = first;
    std::int32_t hi = last;
    while (hi >= lo) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const double key = keys[mid];
        if (t < key - kEps) hi = mid - 1;
        else if (t > key + kEps) lo = mid + 1;
        else return mid;
    }
    // The loop ends with hi just below lo, around the place where t would go; both neighbours get
    // a last tolerance test before -1.
    if (hi >= first && t - keys[hi] <= kEps) return hi;
    if (lo <= last && keys[lo] - t <= kEps) return lo;
    return -1;
}

}  // namespace tillerbay
