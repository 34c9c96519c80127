/*
 * Keeps the ticks of one contract both in memory and in a file, and lets the file grow only with
 * ticks later than the last one held. Opening reads the records in, takes the later of the
 * header's last time and the last record's, and notes where the whole records end. Appending
 * writes from that end and moves the last time along with each tick, then rewrites the header.
 * Both the file operations and the comparisons rest on the adjusted time, which puts a night
 * session ahead of the day session of the same date.
 */
#include "formula/pattern/tick_store.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/byte_fields.h"
#include "core/file_system.h"

namespace tillerbay {
namespace {

// The closing zero is the eighth magic byte and takes part in the comparison on reading.
constexpr char kMagic[8] = {'Q', 'K', 'B', 'T', 'K', 'S', '1', '\0'};
constexpr std::int32_t kFormatVersion = 1;
constexpr std::size_t kReadChunkRecords = 4096;

// Strictly later only: a tick with the same day and adjusted time as the last one counts as
// already stored.
bool isNewer(const BtkTick& tick, std::int32_t lastDate, std::int32_t lastTime) noexcept {
    return tick.tradingDay > lastDate || (tick.tradingDay == lastDate && adjustedTickTime(tick.time) > lastTime);
}

}  // namespace

// For example 210000000 (21:00) becomes -30000000, which sorts before 90000000 (09:00) of the same
// trading day. The result is for comparing; differences are not durations, since the digits are
// still hours, minutes and seconds.
std::int32_t adjustedTickTime(std::int32_t time) noexcept { return time < 200000000 ? time : time - 240000000; }

// Splits the decimal digits, so 93015500 gives 9 h, 30 min, 15 s and 500 ms, or 34215500. 21:00
// gives 75600000 - 86400000 = -10800000.
std::int64_t sessionMs(std::int32_t time) noexcept {
    const std::int64_t t = time;
    const std::int64_t hh = t / 10000000;
    const std::int64_t mm = t / 100000 % 100;
    const std::int64_t ss = t / 1000 % 100;
    const std::int64_t ms = t % 1000;
    std::int64_t out = (hh * 3600 + mm * 60 + ss) * 1000 + ms;
    if (time >= 200000000) out -= 86'400'000;
    return out;
}

// The 5e7 offset keeps the part below the date positive: the earliest night time, 20:00, is
// -14400000 and yields 35600000. The largest stays under 1e9, so keys of neighbouring dates cannot
// overlap.
std::int64_t tickTimeKey(const BtkTick& tick) noexcept {
    return static_cast<std::int64_t>(tick.tradingDay) * 1'000'000'000 + 50'000'000 + sessionMs(tick.time);
}

// Lower-casing makes both spellings of a contract share one store.
std::string tickStorePath(const std::string& contract) {
    if (!isPatternCode(contract)) return {};
    return patternDataDir() + "/btk/" + lowerPatternCode(contract) + "_tick.btk";
}

TickStore::~TickStore() { close(); }

bool TickStore::open(const std::string& path, PatternFileMode mode) {
    close();
    path_ = path;
    mode_ = mode;
    recreated_ = false;
    const bool writing = mode == PatternFileMode::ReadWrite;
    file_ = std::fopen(path.c_str(), writing ? "r+b" : "rb");
    if (file_ != nullptr && readWhole()) {
        // The last record wins only when it is later. A header that is ahead stays as it is, for
        // instance when records beyond the reading limit were left unread.
        if (!ticks_.empty()) {
            const BtkTick& last = ticks_.back();
            const std::int32_t adjusted = adjustedTickTime(last.time);
            if (last.tradingDay > lastDate_) {
                lastDate_ = last.tradingDay;
                lastTime_ = adjusted;
            } else if (last.tradingDay == lastDate_ && adjusted > lastTime_) {
                lastTime_ = adjusted;
            }
        }
        // Excludes a partial record at the tail, so that the next append starts on a record
        // boundary.
        dataEnd_ = wholeRecordsEnd(file_, kTickStoreHeaderBytes, kTickStoreRecordBytes);
        return true;
    }
    ticks_.clear();
    lastDate_ = lastTime_ = 0;
    if (!writing) {
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    // A file that opened but failed the header check is kept as a backup first, because create()
    // truncates whatever is at the path.
    if (file_ != nullptr) {
        if (!moveAsideToBackup(file_, path)) return false;
        recreated_ = true;
    }
    return create();
}

// Expects a freshly opened file positioned at its start. False means a short header, another magic
// or another version; an empty record area is still a success.
bool TickStore::readWhole() {
    unsigned char header[kTickStoreHeaderBytes];
    if (std::fread(header, 1, sizeof header, file_) != sizeof header) return false;
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
    if (numberAt<std::int32_t>(header, 8) != kFormatVersion) return false;
    lastDate_ = numberAt<std::int32_t>(header, 12);
    lastTime_ = numberAt<std::int32_t>(header, 16);
    // The chunk is a whole number of records, so no record straddles two full reads. In the last,
    // short read the division drops an incomplete record: 50 bytes give two ticks.
    std::vector<unsigned char> chunk(kReadChunkRecords * kTickStoreRecordBytes);
    while (ticks_.size() < kTickStoreMaxRecords) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file_);
        const std::size_t whole = got / kTickStoreRecordBytes;
        for (std::size_t r = 0; r < whole && ticks_.size() < kTickStoreMaxRecords; ++r) {
            BtkTick tick;
            std::memcpy(&tick, chunk.data() + r * kTickStoreRecordBytes, sizeof tick);
            ticks_.push_back(tick);
        }
        if (got < chunk.size()) break;
    }
    return true;
}

bool TickStore::create() {
    const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
    std::error_code ec;
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) makeDirectories(parent.generic_string());
    file_ = std::fopen(path_.c_str(), "w+b");
    if (file_ == nullptr) return false;
    ticks_.clear();
    lastDate_ = lastTime_ = 0;
    dataEnd_ = static_cast<long>(kTickStoreHeaderBytes);
    if (!writeHeader()) {
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

// Refuses a read-only store, which is what lets close() call it in either mode.
bool TickStore::writeHeader() {
    if (file_ == nullptr || mode_ != PatternFileMode::ReadWrite) return false;
    unsigned char header[kTickStoreHeaderBytes] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    putNumberAt<std::int32_t>(header, 8, kFormatVersion);
    putNumberAt<std::int32_t>(header, 12, lastDate_);
    putNumberAt<std::int32_t>(header, 16, lastTime_);
    const long position = std::ftell(file_);
    if (std::fseek(file_, 0, SEEK_SET) != 0) return false;
    const bool written = std::fwrite(header, 1, sizeof header, file_) == sizeof header;
    // Puts the position back, but at least past the header, so that a write after the first header
    // of a new file cannot land on it.
    const long back = position > static_cast<long>(kTickStoreHeaderBytes) ? position : static_cast<long>(kTickStoreHeaderBytes);
    std::fseek(file_, back, SEEK_SET);
    return written;
}

std::size_t TickStore::appendNewer(const std::vector<BtkTick>& ticks) {
    if (file_ == nullptr || mode_ != PatternFileMode::ReadWrite) return 0;
    std::size_t appended = 0;
    if (std::fseek(file_, dataEnd_, SEEK_SET) == 0) {
        for (const BtkTick& tick : ticks) {
            // The last time advances inside the loop, so repeated or out-of-order ticks within the
            // batch are skipped too.
            if (!isNewer(tick, lastDate_, lastTime_)) continue;
            // A failed write leaves the end offset unmoved, and the next append overwrites the
            // fragment.
            if (std::fwrite(&tick, 1, sizeof tick, file_) != sizeof tick) break;
            dataEnd_ += static_cast<long>(sizeof tick);
            ticks_.push_back(tick);
            lastDate_ = tick.tradingDay;
            lastTime_ = adjustedTickTime(tick.time);
            ++appended;
        }
    }
    // The header follows the records; if the program stops in between, open() recovers the last
    // time from the last record.
    if (writeHeader()) std::fflush(file_);
    return appended;
}

void TickStore::close() {
    if (file_ != nullptr) {
        if (writeHeader()) std::fflush(file_);
        std::fclose(file_);
        file_ = nullptr;
    }
    ticks_.clear();
    lastDate_ = lastTime_ = 0;
}

}  // namespace tillerbay
