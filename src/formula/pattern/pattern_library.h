#pragma once
// PatternLibrary: the samples of one product, layer and feature algorithm, in one file
// <root>/data/pattern/<product>_<layer>.<algorithm>.pat (product in lower case). While open the whole
// file is in memory, as three flat arrays the search scans with one stride, and the file stays open
// for appending at its end.
//
// File (little-endian, no padding): a 5304-byte header, "QKPAT1\0\0", int32 format version 1,
// char[24] algorithm name, int32 algorithm version, int32 dimension D, int32 horizon 20, int32 window,
// int32 symbol entry count E (0..128), 128 entries of 41 bytes (char[33] symbol, int64 last time);
// then records of 121 + 4 x D bytes: char[33] symbol, int64 time, D float features, 20 float outcomes.
// A partial last record is ignored, and the next record is written over it; the symbol table is reconciled with the records on open, since
// the header on disk is only rewritten by writeHeader and close.
//
// A file whose header does not match the requested algorithm is moved aside to "<path>.bak" and an
// empty library is made (`recreated`); a read-only open refuses it and creates nothing. One object per
// thread; PatternFileGuard keeps two writers of one file in the process apart.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "formula/pattern/pattern_paths.h"

namespace tillerbay {

inline constexpr std::size_t kPatternHeaderBytes = 5304;
inline constexpr int kPatternHorizon = 20;
inline constexpr std::size_t kPatternMaxSymbols = 128;
inline constexpr std::size_t kPatternSymbolBytes = 33;
inline constexpr std::size_t kPatternSymbolEntryBytes = 41;
// Records beyond this many are left on disk unread.
inline constexpr std::size_t kPatternMaxRecords = 8'000'000;

struct PatternRecordKey {
    char symbol[kPatternSymbolBytes] = {};
    std::int64_t time = 0;
};

struct PatternSymbolEntry {
    char symbol[kPatternSymbolBytes] = {};
    std::int64_t lastTime = 0;
};

// The library file of a product, layer key and algorithm; empty for a product code that is not
// letters and digits (at most 32).
std::string patternLibraryPath(const std::string& product, const std::string& layer, const std::string& algorithm);

// Whether two symbols agree over their first 32 characters.
bool samePatternSymbol(const char* a, const char* b) noexcept;

class PatternLibrary {
public:
    PatternLibrary() = default;
    ~PatternLibrary();
    PatternLibrary(const PatternLibrary&) = delete;
    PatternLibrary& operator=(const PatternLibrary&) = delete;

    bool open(const std::string& path, const char* algorithmName, std::int32_t algorithmVersion,
              std::int32_t dimension, std::int32_t window, PatternFileMode mode = PatternFileMode::ReadWrite);
    void close();
    bool writeHeader();
    std::int64_t lastTimeOf(const char* symbol) const noexcept;
    bool append(const char* symbol, std::int64_t time, const float* features, const float* outcomes);

    bool isOpen() const noexcept { return file_ != nullptr; }
    bool recreated() const noexcept { return recreated_; }
    std::int32_t dimension() const noexcept { return dimension_; }
    std::int32_t window() const noexcept { return window_; }
    std::size_t recordCount() const noexcept { return records_.size(); }
    const PatternRecordKey& record(std::size_t i) const noexcept { return records_[i]; }
    const float* features(std::size_t i) const noexcept { return features_.data() + i * static_cast<std::size_t>(dimension_); }
    const float* outcomes(std::size_t i) const noexcept { return outcomes_.data() + i * kPatternHorizon; }
    const std::vector<PatternSymbolEntry>& symbols() const noexcept { return symbols_; }

private:
    bool readWhole();
    bool create();
    void noteSymbol(const char* symbol, std::int64_t time);
    std::size_t recordBytes() const noexcept { return 121 + 4 * static_cast<std::size_t>(dimension_); }

    std::string path_;
    std::FILE* file_ = nullptr;
    long dataEnd_ = 0;  // the end of the last whole record on disk, where the next one goes
    PatternFileMode mode_ = PatternFileMode::ReadWrite;
    char algorithm_[24] = {};
    std::int32_t algorithmVersion_ = 0;
    std::int32_t dimension_ = 0;
    std::int32_t window_ = 0;
    bool recreated_ = false;
    std::vector<PatternRecordKey> records_;
    std::vector<float> features_;
    std::vector<float> outcomes_;
    std::vector<PatternSymbolEntry> symbols_;
};

// Holds the process-wide lock of one library or tick-store path for its lifetime, so the tasks and
// queries of two panes on one product wait for each other and never interleave records. Not
// re-entrant: a thread holds at most one guard of a path.
class PatternFileGuard {
public:
    explicit PatternFileGuard(const std::string& path);
    ~PatternFileGuard();
    PatternFileGuard(const PatternFileGuard&) = delete;
    PatternFileGuard& operator=(const PatternFileGuard&) = delete;

private:
    std::shared_ptr<std::mutex> mutex_;
};

}  // namespace tillerbay
