/*
 * Keeps pattern samples in a binary file and mirrors them in memory. Opening checks the header
 * against the requested parameters, loads the symbol table and the records, then raises the
 * table's times from the records. Appending writes to disk first and extends the in-memory arrays
 * only once the whole record is written, so index i means the same sample in all three. The header
 * is not rewritten per append but by writeHeader, which close also calls. PatternFileGuard is
 * separate: PatternLibrary takes no lock itself, so callers sharing a path must hold a guard
 * around their use.
 */
#include "formula/pattern/pattern_library.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "core/byte_fields.h"
#include "core/file_system.h"

namespace tillerbay {
namespace {

constexpr char kMagic[8] = {'Q', 'K', 'P', 'A', 'T', '1', '\0', '\0'};
constexpr std::int32_t kFormatVersion = 1;
// The table starts right after the int32 count at 52, and 56 + 128 x 41 = 5304 fills the header
// exactly.
constexpr std::size_t kTableOffset = 56;

// Copies at most 32 characters into a zeroed field, so the result is terminated and its unused
// bytes are zero on disk. A null symbol gives an empty one.
void copySymbol(char (&out)[kPatternSymbolBytes], const char* symbol) noexcept {
    std::memset(out, 0, sizeof out);
    if (symbol != nullptr) std::memcpy(out, symbol, strnlen(symbol, kPatternSymbolBytes - 1));
}

}  // namespace

std::string patternLibraryPath(const std::string& product, const std::string& layer, const std::string& algorithm) {
    if (!isPatternCode(product)) return {};
    return patternDataDir() + "/" + lowerPatternCode(product) + "_" + layer + "." + algorithm + ".pat";
}

bool samePatternSymbol(const char* a, const char* b) noexcept {
    return std::strncmp(a, b, kPatternSymbolBytes - 1) == 0;
}

PatternLibrary::~PatternLibrary() { close(); }

bool PatternLibrary::open(const std::string& path, const char* algorithmName, std::int32_t algorithmVersion,
                          std::int32_t dimension, std::int32_t window, PatternFileMode mode) {
    // Finishes any library already open, including its header, before path_ and the other fields
    // are replaced.
    close();
    path_ = path;
    mode_ = mode;
    // Stored ahead of reading because readWhole compares the header with these members. Zeroing
    // first makes the 24-byte comparison exact, padding included.
    std::memset(algorithm_, 0, sizeof algorithm_);
    if (algorithmName != nullptr) std::memcpy(algorithm_, algorithmName, strnlen(algorithmName, sizeof algorithm_ - 1));
    algorithmVersion_ = algorithmVersion;
    dimension_ = dimension > 0 ? dimension : 0;
    window_ = window;
    recreated_ = false;
    const bool writing = mode == PatternFileMode::ReadWrite;
    file_ = std::fopen(path.c_str(), writing ? "r+b" : "rb");
    if (file_ != nullptr && readWhole()) {
        // Measured on the file rather than from records_, because loading stops at
        // kPatternMaxRecords and the file may hold more.
        dataEnd_ = wholeRecordsEnd(file_, kPatternHeaderBytes, recordBytes());
        return true;
    }
    records_.clear();
    features_.clear();
    outcomes_.clear();
    symbols_.clear();
    if (!writing) {
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    if (file_ != nullptr) {
        // create opens with "w+b", which truncates, so it must not run unless the old file has
        // been moved away.
        if (!moveAsideToBackup(file_, path)) return false;
        recreated_ = true;
    }
    return create();
}

bool PatternLibrary::readWhole() {
    std::vector<unsigned char> header(kPatternHeaderBytes);
    if (std::fread(header.data(), 1, header.size(), file_) != header.size()) return false;
    const unsigned char* h = header.data();
    if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return false;
    if (numberAt<std::int32_t>(h, 8) != kFormatVersion) return false;
    if (std::memcmp(h + 12, algorithm_, sizeof algorithm_) != 0) return false;
    // These fields fix the record size and what the stored numbers mean, so one difference rejects
    // the whole file.
    if (numberAt<std::int32_t>(h, 36) != algorithmVersion_ || numberAt<std::int32_t>(h, 40) != dimension_ ||
        numberAt<std::int32_t>(h, 44) != kPatternHorizon || numberAt<std::int32_t>(h, 48) != window_) {
        return false;
    }
    if (dimension_ <= 0) return false;
    const std::int32_t entries = numberAt<std::int32_t>(h, 52);
    // Bounds the count read from disk so the loop stays inside the header buffer: -3 loads 0
    // entries and 500 loads 128.
    const std::size_t loaded = entries <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(entries), kPatternMaxSymbols);
    for (std::size_t e = 0; e < loaded; ++e) {
        const unsigned char* at = h + kTableOffset + e * kPatternSymbolEntryBytes;
        PatternSymbolEntry entry;
        std::memcpy(entry.symbol, at, kPatternSymbolBytes);
        // The bytes come from disk and may lack a terminator, so one is forced.
        entry.symbol[kPatternSymbolBytes - 1] = '\0';
        entry.lastTime = numberAt<std::int64_t>(at, kPatternSymbolBytes);
        symbols_.push_back(entry);
    }
    const std::size_t bytes = recordBytes();
    const std::size_t d = static_cast<std::size_t>(dimension_);
    std::vector<unsigned char> record(bytes);
    // A short read ends the loop, which drops a partial tail. With dimension 10 a record is 161
    // bytes: features at 41-80 and outcomes at 81-160.
    while (records_.size() < kPatternMaxRecords && std::fread(record.data(), 1, bytes, file_) == bytes) {
        PatternRecordKey key;
        std::memcpy(key.symbol, record.data(), kPatternSymbolBytes);
        key.symbol[kPatternSymbolBytes - 1] = '\0';
        key.time = numberAt<std::int64_t>(record.data(), kPatternSymbolBytes);
        records_.push_back(key);
        const std::size_t f = features_.size();
        features_.resize(f + d);
        std::memcpy(features_.data() + f, record.data() + 41, 4 * d);
        const std::size_t o = outcomes_.size();
        outcomes_.resize(o + kPatternHorizon);
        std::memcpy(outcomes_.data() + o, record.data() + 41 + 4 * d, 4 * kPatternHorizon);
    }
    // Catches up with appends made after the header was last written: a table time of 100 with a
    // record at 140 becomes 140.
    for (const PatternRecordKey& key : records_) noteSymbol(key.symbol, key.time);
    return true;
}

// Keeps the latest time per symbol, so records may arrive in any time order. With the table full,
// a new symbol is left out without an error.
void PatternLibrary::noteSymbol(const char* symbol, std::int64_t time) {
    for (PatternSymbolEntry& entry : symbols_) {
        if (samePatternSymbol(entry.symbol, symbol)) {
            if (time > entry.lastTime) entry.lastTime = time;
            return;
        }
    }
    if (symbols_.size() >= kPatternMaxSymbols) return;
    PatternSymbolEntry entry;
    copySymbol(entry.symbol, symbol);
    entry.lastTime = time;
    symbols_.push_back(entry);
}

bool PatternLibrary::create() {
    const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
    std::error_code ec;
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) makeDirectories(parent.generic_string());
    file_ = std::fopen(path_.c_str(), "w+b");
    if (file_ == nullptr) return false;
    records_.clear();
    features_.clear();
    outcomes_.clear();
    symbols_.clear();
    dataEnd_ = static_cast<long>(kPatternHeaderBytes);
    // Written at once so that even a library without records has a header that the next open can
    // match.
    if (!writeHeader()) {
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

// Refusing in read-only mode is also what lets close call this without checking the mode.
bool PatternLibrary::writeHeader() {
    if (file_ == nullptr || mode_ != PatternFileMode::ReadWrite) return false;
    std::vector<unsigned char> header(kPatternHeaderBytes, 0);
    unsigned char* h = header.data();
    std::memcpy(h, kMagic, sizeof kMagic);
    putNumberAt<std::int32_t>(h, 8, kFormatVersion);
    std::memcpy(h + 12, algorithm_, sizeof algorithm_);
    putNumberAt<std::int32_t>(h, 36, algorithmVersion_);
    putNumberAt<std::int32_t>(h, 40, dimension_);
    putNumberAt<std::int32_t>(h, 44, kPatternHorizon);
    putNumberAt<std::int32_t>(h, 48, window_);
    const std::size_t entries = std::min(symbols_.size(), kPatternMaxSymbols);
    putNumberAt<std::int32_t>(h, 52, static_cast<std::int32_t>(entries));
    for (std::size_t e = 0; e < entries; ++e) {
        unsigned char* at = h + kTableOffset + e * kPatternSymbolEntryBytes;
        std::memcpy(at, symbols_[e].symbol, kPatternSymbolBytes);
        putNumberAt<std::int64_t>(at, kPatternSymbolBytes, symbols_[e].lastTime);
    }
    const long position = std::ftell(file_);
    if (std::fseek(file_, 0, SEEK_SET) != 0) return false;
    const bool written = std::fwrite(h, 1, header.size(), file_) == header.size();
    const long headerEnd = static_cast<long>(kPatternHeaderBytes);
    // Puts the position back after the rewrite, but never inside the header: on a new file it goes
    // from 0 to 5304.
    std::fseek(file_, position > headerEnd ? position : headerEnd, SEEK_SET);
    return written;
}

// Returns 0 both for a null symbol and for one not in the table.
std::int64_t PatternLibrary::lastTimeOf(const char* symbol) const noexcept {
    if (symbol == nullptr) return 0;
    for (const PatternSymbolEntry& entry : symbols_) {
        if (samePatternSymbol(entry.symbol, symbol)) return entry.lastTime;
    }
    return 0;
}

// The caller must pass dimension() features and kPatternHorizon outcomes; the arrays are read at
// those lengths unchecked.
bool PatternLibrary::append(const char* symbol, std::int64_t time, const float* features, const float* outcomes) {
    if (file_ == nullptr || mode_ != PatternFileMode::ReadWrite || symbol == nullptr || features == nullptr ||
        outcomes == nullptr) {
        return false;
    }
    PatternRecordKey key;
    copySymbol(key.symbol, symbol);
    key.time = time;
    bool known = false;
    for (const PatternSymbolEntry& entry : symbols_) known = known || samePatternSymbol(entry.symbol, key.symbol);
    // Refused before anything is written, since noteSymbol would have no room for the new symbol.
    // Known symbols can still be appended.
    if (!known && symbols_.size() >= kPatternMaxSymbols) return false;
    const std::size_t d = static_cast<std::size_t>(dimension_);
    std::vector<unsigned char> record(recordBytes());
    std::memcpy(record.data(), key.symbol, kPatternSymbolBytes);
    putNumberAt<std::int64_t>(record.data(), kPatternSymbolBytes, time);
    std::memcpy(record.data() + 41, features, 4 * d);
    std::memcpy(record.data() + 41 + 4 * d, outcomes, 4 * kPatternHorizon);
    // Seeks to the tracked end, not the file's end, so a partial record left by an earlier failed
    // write is overwritten.
    if (std::fseek(file_, dataEnd_, SEEK_SET) != 0) return false;
    if (std::fwrite(record.data(), 1, record.size(), file_) != record.size()) return false;
    // Advanced only after a complete write; on failure the next append reuses the same offset.
    dataEnd_ += static_cast<long>(record.size());
    records_.push_back(key);
    features_.insert(features_.end(), features, features + d);
    outcomes_.insert(outcomes_.end(), outcomes, outcomes + kPatternHorizon);
    noteSymbol(key.symbol, time);
    return true;
}

// Can be called repeatedly: without a file it only clears the arrays. The header must be written
// before fclose, because it carries the table's new times.
void PatternLibrary::close() {
    if (file_ != nullptr) {
        if (writeHeader()) std::fflush(file_);
        std::fclose(file_);
        file_ = nullptr;
    }
    records_.clear();
    features_.clear();
    outcomes_.clear();
    symbols_.clear();
}

namespace {

// One entry per library path ever guarded (a handful per product); the mutex lives while a guard
// holds it.
std::mutex guardsMutex;
// Weak pointers let a mutex go with its last guard, while its map entry stays.
std::map<std::string, std::weak_ptr<std::mutex>>& guardMap() {
    static std::map<std::string, std::weak_ptr<std::mutex>> map;
    return map;
}

}  // namespace

PatternFileGuard::PatternFileGuard(const std::string& path) {
    {
        // Covers only the map lookup. It is released before the wait on the path's mutex, so a
        // long hold on one path does not stall guards for others.
        std::lock_guard<std::mutex> lock(guardsMutex);
        std::weak_ptr<std::mutex>& slot = guardMap()[path];
        // Locking the weak pointer either shares the mutex of a live guard or yields null, in
        // which case a fresh one is made.
        mutex_ = slot.lock();
        if (!mutex_) {
            mutex_ = std::make_shared<std::mutex>();
            slot = mutex_;
        }
    }
    mutex_->lock();
}

// The body runs before mutex_ is released, so the mutex still exists when it is unlocked.
PatternFileGuard::~PatternFileGuard() { mutex_->unlock(); }

}  // namespace tillerbay
