#pragma once
// The bars' time keys as a formula's result series show them: one block of keys a formula, refreshed
// once a run, that every result series over the bars points at, instead of a copy of the keys in each
// series. A block is never changed where a series may read it: the keys a series shows (those below
// the block's count) stay as they were for as long as any series holds the block; keys that change
// there go to a new block, which the series take as they are computed again. Only the slots past the
// block's count are written in place, as the bars grow, and no series reads those.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"

#include <cstdint>
#include <memory>
#include <typeinfo>

namespace zrformula {

struct KeyBlock {
    std::unique_ptr<int32_t[]> keys;
    int32_t capacity = 0;
};

class SharedKeys {
public:
    // Makes the block hold the keys of bars 0 .. count-1 (none without bars). With start >= 0 the
    // keys before it are taken as unchanged since the last run, as the run itself takes them.
    // Allocates only when the bars outgrow the block or a key a series shows has changed. Bars whose
    // change mark is the one of the last refresh are taken as they were, their keys not compared.
    void refresh(const tillerbay::ZROHLCDataSerial* bars, int32_t start);

    // Whether a series of n values over `times` may show the block: times are the bars' keys of the
    // last refresh or the block's own, and the block holds n of them.
    bool covers(const int32_t* times, int32_t n) const {
        return block_ && n <= count_ && (times == barsTimes_ || times == block_->keys.get());
    }
    const std::shared_ptr<KeyBlock>& block() const { return block_; }

private:
    void replace(const int32_t* times, int32_t n);

    std::shared_ptr<KeyBlock> block_;
    const int32_t* barsTimes_ = nullptr;
    int32_t count_ = 0;
    // The bars of the last refresh (their serialNumber, 0 for none) and their change mark then.
    std::uint64_t barsSerial_ = 0;
    std::uint64_t barsMark_ = 0;
};

// A result series whose keys are a shared block's (its values are its own). The arrays it was made
// with are put back before it goes, so it frees only what it owns.
class KeyedSeries final : public tillerbay::ZRXYDataSeries {
public:
    KeyedSeries(const char* name, int32_t period, int32_t n);
    ~KeyedSeries() override;
    KeyedSeries(const KeyedSeries&) = delete;
    KeyedSeries& operator=(const KeyedSeries&) = delete;

    // Room for n values and count n, as reserve gives, on the series' own arrays; its keys are then
    // its own (stale) until show or a copy into them. Locks the series. False when it cannot grow.
    bool grow(int32_t n);
    // Shows the block's keys; false, and the series keeps its own keys, when the block has fewer
    // slots than the series.
    bool show(const std::shared_ptr<KeyBlock>& block);
    // The same as grow(n) then show(block), without touching the block's count, when the series
    // already shows `block` and both have room for n; false, with the series unchanged, otherwise.
    bool extend(const KeyBlock& block, int32_t n);
    // Takes its own keys back (their contents are stale: the caller copies the keys into them).
    void ownKeys();

private:
    std::shared_ptr<const KeyBlock> block_;
    int32_t* ownTimes_;
};

// The series as a KeyedSeries, or null. The class is final, so its type alone says so, which is
// cheaper to ask than a cast (it is asked of every node in every run, incremental ones too).
inline KeyedSeries* asKeyed(tillerbay::ZRXYDataSeries* series) {
    return series && typeid(*series) == typeid(KeyedSeries) ? static_cast<KeyedSeries*>(series) : nullptr;
}

}  // namespace zrformula
