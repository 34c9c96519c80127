#include "chart/engine/series/zr_base_data_serial.h"

#include <cstring>

namespace tillerbay {

void copySeriesText(char (&field)[kSeriesTextMax + 1], const char* text) noexcept {
    std::memset(field, 0, sizeof(field));
    if (text == nullptr) return;
    std::size_t n = 0;
    while (n < kSeriesTextMax && text[n] != '\0') ++n;
    std::memcpy(field, text, n);
}

ZRBaseDataSerial::ZRBaseDataSerial(const char* text, std::int32_t periodCode) : period(periodCode) {
    copySeriesText(name, text);
}

ZRBaseDataSerial::~ZRBaseDataSerial() = default;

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
    if (hi >= first && t - keys[hi] <= kEps) return hi;
    if (lo <= last && keys[lo] - t <= kEps) return lo;
    return -1;
}

}  // namespace tillerbay
