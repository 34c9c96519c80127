#pragma once
// TickStore: the best-quote ticks of one contract, accumulated over many downloads in one file,
// <root>/data/pattern/btk/<contract>_tick.btk (contract in lower case).
//
// File (little-endian): a 24-byte header, "QKBTKS1\0", int32 format version 1, int32 last date
// (YYYYMMDD), int32 last adjusted time, int32 0; then 20-byte BtkTick records in the order received.
// A partial record at the end is ignored (the next tick is written over it); a header that lags behind the last record is corrected from
// it on open. A file with another magic or version is moved aside to "<path>.bak" and an empty store
// is made (`recreated`); a read-only open refuses it instead and creates nothing.
//
// Night ticks (20:00:00.000 on) come before the day session of the same date: their adjusted time is
// time - 240000000 and their session milliseconds are negative. One object per thread.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/backtest_tick.h"
#include "formula/pattern/pattern_paths.h"

namespace tillerbay {

using BtkTick = BacktestTick;
static_assert(sizeof(BtkTick) == 20, "a tick store record is 20 bytes");

inline constexpr std::size_t kTickStoreHeaderBytes = 24;
inline constexpr std::size_t kTickStoreRecordBytes = 20;
// More records than this are left on disk unread (about 1 GB of ticks).
inline constexpr std::size_t kTickStoreMaxRecords = 50'000'000;

// time when before 20:00:00.000, else time - 240000000.
std::int32_t adjustedTickTime(std::int32_t time) noexcept;
// Milliseconds since midnight of a HHMMSSmmm time, less a day for night times.
std::int64_t sessionMs(std::int32_t time) noexcept;
// date x 1e9 + 5e7 + sessionMs(time): sorts the ticks of a trading day in the order they came.
std::int64_t tickTimeKey(const BtkTick& tick) noexcept;
// The store of a contract; empty for a code that is not letters and digits (at most 32).
std::string tickStorePath(const std::string& contract);

class TickStore {
public:
    TickStore() = default;
    ~TickStore();
    TickStore(const TickStore&) = delete;
    TickStore& operator=(const TickStore&) = delete;

    // Opens (or, writing, creates) the store; all of its ticks are read into memory.
    bool open(const std::string& path, PatternFileMode mode = PatternFileMode::ReadWrite);
    // Writes the header (when writing) and closes; the memory is emptied.
    void close();
    bool writeHeader();
    // Appends the ticks newer than the last one stored, in the order given; returns how many.
    std::size_t appendNewer(const std::vector<BtkTick>& ticks);

    bool isOpen() const noexcept { return file_ != nullptr; }
    bool recreated() const noexcept { return recreated_; }
    std::int32_t lastDate() const noexcept { return lastDate_; }
    std::int32_t lastTime() const noexcept { return lastTime_; }
    const std::vector<BtkTick>& ticks() const noexcept { return ticks_; }
    const std::string& path() const noexcept { return path_; }

private:
    bool readWhole();
    bool create();

    std::string path_;
    std::FILE* file_ = nullptr;
    long dataEnd_ = 0;  // the end of the last whole record on disk, where the next one goes
    PatternFileMode mode_ = PatternFileMode::ReadWrite;
    bool recreated_ = false;
    std::int32_t lastDate_ = 0;
    std::int32_t lastTime_ = 0;
    std::vector<BtkTick> ticks_;
};

}  // namespace tillerbay
