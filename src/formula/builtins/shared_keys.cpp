#include "formula/builtins/shared_keys.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace zrformula {

void SharedKeys::replace(const int32_t* times, int32_t n) {
    // Room for an eighth more bars than now, so that a growing series takes a new block seldom.
    const int32_t slots = tillerbay::seriesGrowthFor(n + n / 8);
    auto block = std::make_shared<KeyBlock>();
    block->keys.reset(new (std::nothrow) int32_t[static_cast<std::size_t>(slots)]());
    if (!block->keys) {
        block_.reset();
        count_ = 0;
        return;
    }
    block->capacity = slots;
    if (n > 0) std::memcpy(block->keys.get(), times, sizeof(int32_t) * static_cast<std::size_t>(n));
    block_ = std::move(block);
    count_ = n;
}

void SharedKeys::refresh(const tillerbay::ZROHLCDataSerial* bars, int32_t start) {
    if (!bars) {
        barsTimes_ = nullptr;
        barsSerial_ = 0;
        return;
    }
    const int32_t n = bars->count();
    const int32_t* times = bars->times;
    const bool unchanged = block_ && bars->serialNumber == barsSerial_ && bars->changeMark() == barsMark_ &&
                           times == barsTimes_ && n == count_;
    barsTimes_ = times;
    barsSerial_ = bars->serialNumber;
    barsMark_ = bars->changeMark();
    if (unchanged) return;
    if (!block_ || block_->capacity < tillerbay::seriesGrowthFor(n)) return replace(times, n);
    int32_t* keys = block_->keys.get();
    // The keys the series of the block may show: those below its count.
    const int32_t kept = std::min(n, count_);
    const int32_t from = start >= 0 && start <= kept ? start : 0;
    const bool same = n >= count_ && (kept <= from || std::memcmp(keys + from, times + from,
                                                                  sizeof(int32_t) * static_cast<std::size_t>(kept - from)) == 0);
    if (!same) {
        // Only this formula holds the block: nothing reads the keys that change.
        if (block_.use_count() > 1) return replace(times, n);
        std::memcpy(keys, times, sizeof(int32_t) * static_cast<std::size_t>(n));
        std::fill(keys + n, keys + std::max(n, count_), 0);
        count_ = n;
        return;
    }
    if (n > count_) std::memcpy(keys + count_, times + count_, sizeof(int32_t) * static_cast<std::size_t>(n - count_));
    count_ = n;
}

KeyedSeries::KeyedSeries(const char* name, int32_t period, int32_t n) : ZRXYDataSeries(name, period, n), ownTimes_(times) {}

KeyedSeries::~KeyedSeries() { times = ownTimes_; }

bool KeyedSeries::grow(int32_t n) {
    std::lock_guard<tillerbay::SeriesMutex> lock(mutex);
    times = ownTimes_;
    block_.reset();
    const bool grown = reserve(n);
    ownTimes_ = times;
    return grown;
}

bool KeyedSeries::show(const std::shared_ptr<KeyBlock>& block) {
    if (!block || block->capacity < capacity) return false;
    if (block_.get() != block.get()) block_ = block;  // the count is taken only for a new block
    times = block->keys.get();
    return true;
}

bool KeyedSeries::extend(const KeyBlock& block, int32_t n) {
    if (block_.get() != &block || times != block.keys.get() || n > capacity || block.capacity < capacity) return false;
    std::lock_guard<tillerbay::SeriesMutex> lock(mutex);
    return reserve(n);  // the arrays have room: only the count changes, the keys stay the block's
}

void KeyedSeries::ownKeys() {
    times = ownTimes_;
    block_.reset();
}

}  // namespace zrformula
