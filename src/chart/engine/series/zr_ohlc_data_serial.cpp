/*
 * Keeps bars as six parallel columns inside one owned block. Operations that replace the storage
 * fill a new block first and then hand it to install, which swaps the ownership, capacity, stride
 * and column pointers together, so a failed allocation leaves the old bars in place. Locked
 * operations share helpers that take no lock, such as computeRange and growTo, because SeriesMutex
 * refuses a relock by its holder. changeMark_ rises when storage or bars change. Searching and
 * merging rely on ascending times.
 */
#include "chart/engine/series/zr_ohlc_data_serial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "chart/engine/series/series_text.h"
#include "core/trace_print.h"

namespace tillerbay {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Lock = std::lock_guard<SeriesMutex>;

// Column offsets inside a block of `stride` slots per column, in doubles (a block is an array of
// 5 x stride doubles).
struct Columns {
    std::int32_t* times;
    double* opens;
    double* highs;
    double* lows;
    double* closes;
    std::int32_t* volumes;
};

// The two 4-byte columns together fill the width of one double column, hence five doubles per
// slot. With stride 1024, times starts at byte 0, opens at 4096, highs at 12288, lows at 20480,
// closes at 28672 and volumes at 36864, ending at 40960 = 5 * 1024 * 8. A stride in whole steps of
// 1024 keeps 4 * n a multiple of 8, so the doubles are aligned.
Columns columnsOf(double* block, std::int32_t stride) noexcept {
    auto* bytes = reinterpret_cast<unsigned char*>(block);
    const std::size_t n = static_cast<std::size_t>(stride);
    Columns c;
    c.times = reinterpret_cast<std::int32_t*>(bytes);
    c.opens = reinterpret_cast<double*>(bytes + 4 * n);
    c.highs = c.opens + n;
    c.lows = c.highs + n;
    c.closes = c.lows + n;
    c.volumes = reinterpret_cast<std::int32_t*>(c.closes + n);
    return c;
}

// Slots from..to-1 of every column empty: time 0, NaN prices, volume 0.
void clearSlots(const Columns& c, std::int32_t from, std::int32_t to) noexcept {
    if (to <= from) return;
    const std::size_t first = static_cast<std::size_t>(from), n = static_cast<std::size_t>(to - from);
    std::memset(c.times + first, 0, 4 * n);
    std::fill_n(c.opens + first, n, kNaN);
    std::fill_n(c.highs + first, n, kNaN);
    std::fill_n(c.lows + first, n, kNaN);
    std::fill_n(c.closes + first, n, kNaN);
    std::memset(c.volumes + first, 0, 4 * n);
}

// Copies slots 0..n-1 of every column.
void copySlots(const Columns& to, const Columns& from, std::int32_t n) noexcept {
    if (n <= 0) return;
    const std::size_t k = static_cast<std::size_t>(n);
    std::memcpy(to.times, from.times, 4 * k);
    std::memcpy(to.opens, from.opens, 8 * k);
    std::memcpy(to.highs, from.highs, 8 * k);
    std::memcpy(to.lows, from.lows, 8 * k);
    std::memcpy(to.closes, from.closes, 8 * k);
    std::memcpy(to.volumes, from.volumes, 4 * k);
}

// A long series' block keeps room beyond its capacity (an eighth more, in whole steps of 1024: none
// below 8192 slots), left uninitialised until the capacity grows into it. Appending bars to a long
// series then raises the capacity where the block lies instead of copying every column each 1024
// bars, and each move of the block leaves room for an eighth more.
std::int32_t strideFor(std::int32_t slots) noexcept {
    if (slots <= 0) return 0;
    // The order of the divisions rounds the extra room down to whole steps: 8192 slots get 1024
    // more (stride 9216), and 20480 slots give 2560, cut to 2048 (stride 22528).
    const std::int64_t room = static_cast<std::int64_t>(slots) / 8 / kSeriesGrowStep * kSeriesGrowStep;
    return static_cast<std::int32_t>(std::min<std::int64_t>(slots + room, std::numeric_limits<std::int32_t>::max() / 8));
}

}  // namespace

// Null means either that no slots were asked for or that memory ran out; prepareForFill tells them
// apart by slots > 0. Only the first `slots` entries of each column are emptied, not the spare
// room up to the stride.
std::unique_ptr<double[]> ZROHLCDataSerial::allocateBlock(std::int32_t slots, bool emptySlots) {
    if (slots <= 0) return nullptr;
    const std::int32_t stride = strideFor(slots);
    std::unique_ptr<double[]> block(new (std::nothrow) double[5 * static_cast<std::size_t>(stride)]);
    if (block && emptySlots) clearSlots(columnsOf(block.get(), stride), 0, slots);
    return block;
}

// Replaces the bars by n slots whose contents are not initialised: the caller must write every
// column of 0..n-1 before anything reads them. Only the tail is emptied, so n = 1500 gives 2048
// slots of which the last 548 are cleared. On failure the old bars remain.
bool ZROHLCDataSerial::prepareForFill(std::int32_t n) {
    const std::int32_t slots = seriesCapacityFor(n);
    std::unique_ptr<double[]> block = allocateBlock(slots, false);
    if (!block && slots > 0) return false;
    install(std::move(block), slots);
    dataCount = n;
    if (storage_) clearSlots(columnsOf(storage_.get(), stride_), n, slots);
    return true;
}

// `slots` must be the number the block was allocated for: the stride is worked out from it again,
// and another number would put the columns at wrong offsets. dataCount is not touched, so the
// caller sets it to fit the new block.
void ZROHLCDataSerial::install(std::unique_ptr<double[]> block, std::int32_t slots) noexcept {
    ++changeMark_;
    storage_ = std::move(block);
    capacity = storage_ ? slots : 0;
    stride_ = storage_ ? strideFor(slots) : 0;
    if (!storage_) {
        times = volumes = nullptr;
        opens = highs = lows = closes = nullptr;
        return;
    }
    const Columns c = columnsOf(storage_.get(), stride_);
    times = c.times;
    opens = c.opens;
    highs = c.highs;
    lows = c.lows;
    closes = c.closes;
    volumes = c.volumes;
}

ZROHLCDataSerial::ZROHLCDataSerial(const char* text, std::int32_t periodCode, std::int32_t n)
    : ZROHLCDataSerial(text, periodCode, n, nullptr) {}

ZROHLCDataSerial::ZROHLCDataSerial(const char* text, std::int32_t periodCode, std::int32_t n,
                                   const std::int32_t* keys)
    : ZRBaseDataSerial(text, periodCode) {
    Lock lock(mutex);
    const std::int32_t slots = seriesCapacityFor(n);
    install(allocateBlock(slots), slots);
    // A negative n counts as 0, and a failed allocation leaves a series with no points rather than
    // a count without columns.
    dataCount = storage_ ? (n < 0 ? 0 : n) : 0;
    if (keys != nullptr && dataCount > 0) std::memcpy(times, keys, 4 * static_cast<std::size_t>(dataCount));
}

ZROHLCDataSerial::~ZROHLCDataSerial() {
    Lock lock(mutex);
    install(nullptr, 0);
    dataCount = 0;
}

std::int32_t ZROHLCDataSerial::timeAt(std::int32_t i) const {
    Lock lock(mutex);
    return times[i];
}

double ZROHLCDataSerial::valueAt(std::int32_t i) const {
    Lock lock(mutex);
    return closes[i];
}

std::int32_t ZROHLCDataSerial::indexOf(double t, std::int32_t first, std::int32_t last) const {
    Lock lock(mutex);
    return exactKeySearch(times, dataCount, t, first, last);
}

std::int32_t ZROHLCDataSerial::indexOf(double t) const {
    Lock lock(mutex);
    return exactKeySearch(times, dataCount, t, 0, dataCount - 1);
}

std::int32_t ZROHLCDataSerial::lowerBound(double t) const {
    Lock lock(mutex);
    // Gives the first bar at or after t: with times {100, 160, 220}, t = 130 yields 1, t = 50
    // yields 0 and t = 300 yields -1.
    return lowerBoundKey(times, dataCount, t, 5e-8);
}

ZROHLCDataSerial* ZROHLCDataSerial::clone() const {
    Lock lock(mutex);
    // Built with no slots, so that the block installed next is the only allocation of bars.
    auto* copy = new ZROHLCDataSerial(name, period, 0);
    copy->timeZoneOffset = timeZoneOffset;
    // Every slot is copied, so the copy's block is not emptied first.
    if (storage_) copy->install(allocateBlock(capacity, false), capacity);
    // Each side needs its own stride, since equal capacities can have different ones: a block made
    // for 8192 slots has stride 9216 and keeps it when it grows to 9216 in place, while a fresh
    // block for 9216 has stride 10240.
    if (copy->storage_) copySlots(columnsOf(copy->storage_.get(), copy->stride_), columnsOf(storage_.get(), stride_), capacity);
    copy->dataCount = copy->storage_ ? dataCount : 0;
    copy->copyStatisticsFrom(*this);
    return copy;
}

std::int32_t ZROHLCDataSerial::firstValidIndex() const {
    Lock lock(mutex);
    for (std::int32_t i = 0; i < dataCount; ++i) {
        if (!std::isnan(closes[i])) return i;
    }
    // With no valid close the result is the count, one past the last index, and not -1.
    return dataCount;
}

void ZROHLCDataSerial::updateRange() {
    Lock lock(mutex);
    computeRange(0, dataCount - 1);
}

void ZROHLCDataSerial::updateRange(std::int32_t first, std::int32_t last) {
    Lock lock(mutex);
    computeRange(first, last);
}

void ZROHLCDataSerial::computeRange(std::int32_t first, std::int32_t last) {
    // Without bars, or with a reversed range, the statistics become the placeholder range 0..1;
    // minIndex, maxIndex and maxVolumeIndex keep their former values.
    if (dataCount == 0 || last < first) {
        firstKey = 0, lastKey = 1, minValue = 0, maxValue = 1, maxVolume = 0, minRatio = 0, maxRatio = 1;
        return;
    }
    // A range partly or wholly outside is pulled in rather than refused: with 10 bars, -5..3
    // becomes 0..3 and 12..20 becomes 9..9.
    if (first > dataCount - 1) first = dataCount - 1;
    if (first < 0) first = 0;
    if (last < 0) last = 0;
    if (last < first) last = first;
    if (last > dataCount - 1) last = dataCount - 1;
    firstKey = times[first];
    lastKey = times[last];
    double low = kNaN, high = kNaN, base = kNaN;
    std::int32_t lowAt = first, highAt = first, volumeAt = first;
    std::int32_t volume = volumes[first];
    for (std::int32_t i = first; i <= last; ++i) {
        // The isnan test on the running value lets the first real number in, since comparisons
        // with NaN are false. The strict comparisons keep the earliest bar among equals.
        if (!std::isnan(lows[i]) && (std::isnan(low) || lows[i] < low)) low = lows[i], lowAt = i;
        if (!std::isnan(highs[i]) && (std::isnan(high) || highs[i] > high)) high = highs[i], highAt = i;
        if (std::isnan(base) && !std::isnan(opens[i])) base = opens[i];
        if (volumes[i] > volume) volume = volumes[i], volumeAt = i;
    }
    maxVolume = volume;
    maxVolumeIndex = volumeAt;
    if (!std::isnan(low) && !std::isnan(high)) {
        minValue = low, minIndex = lowAt, maxValue = high, maxIndex = highAt;
        // The ratios are changes against the first valid open of the range: open 100, low 95 and
        // high 110 give -0.05 and 0.10. Without a valid open the lowest low is the base, so
        // minRatio becomes 0.
        if (std::isnan(base)) base = minValue;
        minRatio = minValue / base - 1;
        maxRatio = maxValue / base - 1;
    } else {
        minValue = 0, maxValue = 1, minIndex = maxIndex = first, minRatio = 0, maxRatio = 1;
    }
}

// Sets the count to n as well as making room, so a smaller n drops bars from the end while the
// capacity stays. If memory runs out, the count and the bars are unchanged.
bool ZROHLCDataSerial::growTo(std::int32_t n) {
    ++changeMark_;
    if (capacity < n) {
        const std::int32_t slots = seriesGrowthFor(n);
        // With capacity 8192 and stride 9216, n = 8193 asks for 9216 slots and stays in the block.
        // Later n = 9217 asks for 10240 and moves to a new block with stride 11264.
        if (storage_ && slots <= stride_) {
            // The block has the room: the new slots are emptied where they lie.
            clearSlots(columnsOf(storage_.get(), stride_), capacity, slots);
            capacity = slots;
        } else {
            // The new slots are emptied, the old ones copied over.
            std::unique_ptr<double[]> block = allocateBlock(slots, false);
            if (!block) return false;
            // The new block's columns are laid out with the stride allocateBlock used for the same
            // slot count.
            const Columns to = columnsOf(block.get(), strideFor(slots));
            const std::int32_t old = storage_ ? capacity : 0;
            if (storage_) copySlots(to, columnsOf(storage_.get(), stride_), old);
            clearSlots(to, old, slots);
            install(std::move(block), slots);
        }
    }
    dataCount = n < 0 ? 0 : n;
    return true;
}

// Unlike reserve on a std::vector, this changes the number of bars: afterwards dataCount is n, and
// the caller fills new bars through setBar or the columns.
bool ZROHLCDataSerial::reserve(std::int32_t n) {
    Lock lock(mutex);
    return growTo(n);
}

std::int32_t ZROHLCDataSerial::lastTime() const {
    Lock lock(mutex);
    return dataCount > 0 ? times[dataCount - 1] : 0;
}

void ZROHLCDataSerial::setBar(std::int32_t i, std::int32_t time, double open, double high, double low, double close,
                              std::int32_t volume) {
    Lock lock(mutex);
    // Only bars already counted can be written; a new bar needs reserve or a merge first. The
    // statistics are not updated here.
    if (i < 0 || i >= dataCount) throw std::runtime_error("非法越界 ZROHLCDataSerial index.");
    ++changeMark_;
    times[i] = time;
    opens[i] = open;
    highs[i] = high;
    lows[i] = low;
    closes[i] = close;
    volumes[i] = volume;
}

ZROHLCDataSerial* ZROHLCDataSerial::copyFrom(const ZROHLCDataSerial& other) {
    if (&other == this) return this;
    Lock lock(mutex);
    const std::int32_t slots = seriesGrowthFor(other.dataCount);
    std::unique_ptr<double[]> block = allocateBlock(slots);
    // When memory runs out the series is returned unchanged, so the returned pointer does not tell
    // success from failure.
    if (!block) return this;
    std::memcpy(name, other.name, sizeof(name));
    period = other.period;
    // The smaller capacity limits the copy both ways: a source of 100 bars in 4096 slots passes on
    // 1024 slots, and one of 1024 bars in 1024 slots fills half of the new 2048, the rest being
    // emptied already.
    if (other.storage_)
        copySlots(columnsOf(block.get(), strideFor(slots)), columnsOf(other.storage_.get(), other.stride_),
                  std::min(slots, other.capacity));
    install(std::move(block), slots);
    dataCount = other.dataCount;
    copyStatisticsFrom(other);
    return this;
}

// Both ends are included and must lie within this series. A last of first - 1 gives an empty copy,
// which is how resampleToPeriod ends for a series without bars, calling with 0 and -1.
ZROHLCDataSerial* ZROHLCDataSerial::cloneRange(std::int32_t first, std::int32_t last) const {
    Lock lock(mutex);
    const std::int32_t n = last - first + 1 > 0 ? last - first + 1 : 0;
    auto* copy = new ZROHLCDataSerial(name, period, n);
    copy->timeZoneOffset = timeZoneOffset;
    if (n > 0 && copy->storage_) {
        const std::size_t k = static_cast<std::size_t>(n);
        std::memcpy(copy->times, times + first, 4 * k);
        std::memcpy(copy->opens, opens + first, 8 * k);
        std::memcpy(copy->highs, highs + first, 8 * k);
        std::memcpy(copy->lows, lows + first, 8 * k);
        std::memcpy(copy->closes, closes + first, 8 * k);
        std::memcpy(copy->volumes, volumes + first, 4 * k);
    }
    // The range is computed afresh, because the copy's indices start at 0 and its bars may not
    // include the source's extremes. No lock is needed, as nobody else has the copy yet.
    copy->computeRange(0, copy->dataCount - 1);
    return copy;
}

// Writes at slot `at` and advances it. The room must exist already, and dataCount is left to the
// caller.
void ZROHLCDataSerial::appendBarFrom(std::int32_t& at, const ZROHLCDataSerial& from, std::int32_t i) noexcept {
    times[at] = from.times[i];
    opens[at] = from.opens[i];
    highs[at] = from.highs[i];
    lows[at] = from.lows[i];
    closes[at] = from.closes[i];
    volumes[at] = from.volumes[i];
    ++at;
}

bool ZROHLCDataSerial::mergeSeries(const ZROHLCDataSerial& other) {
    if (&other == this) return true;  // merging a series into itself replaces every bar by itself
    Lock lock(mutex);
    // Room for the sum of both counts is enough even when no time occurs in both series.
    const std::int32_t slots = seriesGrowthFor(dataCount + other.dataCount);
    std::unique_ptr<double[]> block = allocateBlock(slots);
    if (!block) return false;
    // Build into a scratch series viewing the new block, then install it.
    ZROHLCDataSerial merged(nullptr, period, 0);
    merged.install(std::move(block), slots);
    std::int32_t at = 0, i = 0, k = 0;
    while (i < dataCount && k < other.dataCount) {
        if (times[i] < other.times[k]) {
            merged.appendBarFrom(at, *this, i++);
        } else {
            // On equal times the bar of `other` wins and this series' bar is skipped. Times {10,
            // 20} merged with {20, 30} give 10 from this series, then 20 and 30 from the other.
            if (times[i] == other.times[k]) ++i;
            merged.appendBarFrom(at, other, k++);
        }
    }
    while (i < dataCount) merged.appendBarFrom(at, *this, i++);
    while (k < other.dataCount) merged.appendBarFrom(at, other, k++);
    // The block changes owner here; the next line clears the column pointers that the scratch
    // series still has into it.
    install(std::move(merged.storage_), slots);
    merged.install(nullptr, 0);
    dataCount = at;
    computeRange(0, dataCount - 1);
    return true;
}

// The result has exactly the times of `other`, and a bar only where this series has the same time:
// own times {10, 20, 30} against {10, 15, 30} fill slots 0 and 2, and the bar at 20 is left out.
// Its price range is not computed, so call updateRange before reading it.
ZROHLCDataSerial* ZROHLCDataSerial::alignTo(const ZROHLCDataSerial& other) const {
    Lock lock(mutex);
    auto* aligned = new ZROHLCDataSerial(name, period, other.dataCount, other.times);
    aligned->timeZoneOffset = timeZoneOffset;
    for (std::int32_t j = 0; j < aligned->dataCount; ++j) {
        const std::int32_t i = exactKeySearch(times, dataCount, aligned->times[j], 0, dataCount - 1);
        if (i < 0) continue;  // the slot stays NaN with volume 0
        aligned->opens[j] = opens[i];
        aligned->highs[j] = highs[i];
        aligned->lows[j] = lows[i];
        aligned->closes[j] = closes[i];
        aligned->volumes[j] = volumes[i];
    }
    return aligned;
}

// Counts back from the end and stops at the first bar before the cutoff, which relies on ascending
// times: {100, 200, 300} with cutoff 200 keeps one bar and returns 2. The capacity stays, and the
// price statistics are not recomputed.
std::int32_t ZROHLCDataSerial::truncateFrom(std::int32_t cutoff) {
    std::int32_t dropped = 0;
    while (dataCount > 0 && times[dataCount - 1] >= cutoff) --dataCount, ++dropped;
    if (dropped == 0) return 0;
    ++changeMark_;
    // The largest volume may have been in a dropped bar, and foldTick only ever raises maxVolume,
    // so it is searched again from zero over the bars kept.
    maxVolume = 0;
    maxVolumeIndex = 0;
    for (std::int32_t i = 0; i < dataCount; ++i) {
        if (volumes[i] > maxVolume) maxVolume = volumes[i], maxVolumeIndex = i;
    }
    return dropped;
}

// Takes the range from closes alone, over bars 0..last. Closes 10, NaN, 12 with a first open of 8
// give 10 at index 0, 12 at index 2, and ratios 0.25 and 0.5. The volume statistics are not
// touched.
void ZROHLCDataSerial::updateCloseRange(std::int32_t last) {
    if (dataCount == 0 || last < 0) return;
    if (last > dataCount - 1) last = dataCount - 1;
    firstKey = times[0];
    lastKey = times[last];
    double low = kNaN, high = kNaN, base = kNaN;
    std::int32_t lowAt = 0, highAt = 0;
    for (std::int32_t i = 0; i <= last; ++i) {
        const double c = closes[i];
        if (!std::isnan(c) && (std::isnan(low) || c < low)) low = c, lowAt = i;
        if (!std::isnan(c) && (std::isnan(high) || c > high)) high = c, highAt = i;
        if (std::isnan(base) && !std::isnan(opens[i])) base = opens[i];
    }
    // With no valid close the former price range stays, although firstKey and lastKey have already
    // moved.
    if (std::isnan(low)) return;
    minValue = low, minIndex = lowAt, maxValue = high, maxIndex = highAt;
    if (std::isnan(base)) base = minValue;
    minRatio = minValue / base - 1;
    maxRatio = maxValue / base - 1;
}

void ZROHLCDataSerial::dump() const {
    if (!storage_) return;
    TracePrint("%s", (std::string("DataSerial: ") + name + " " + std::to_string(period) + "\n").c_str());
    // Shows the last five bars at most.
    const std::int32_t from = dataCount > 5 ? dataCount - 5 : 0;
    for (std::int32_t i = from; i < dataCount; ++i) {
        std::ostringstream line;
        line << i << "/" << dataCount << " " << localSeriesTime(times[i], false) << " " << opens[i] << " " << highs[i] << " "
             << lows[i] << " " << closes[i] << "\t" << volumes[i] << "\n";
        TracePrint("%s", line.str().c_str());
    }
}

}  // namespace tillerbay
