#pragma once
// FixedKeyPool<Record>: a fixed pool of records keyed by a contract code (at most 32 characters), with
// an open-addressing index of twice the capacity cells (load factor at most 0.5). Records are zeroed
// when created and never removed; a full pool creates nothing. Used by the worker for its frozen
// buckets and its message-volume records; run-loop thread only, no lock.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "core/fixed_string.h"

template <class Record>
class FixedKeyPool {
  static_assert(std::is_trivially_copyable_v<Record>);

 public:
  using Key = zr_fixed_string<33>;

  explicit FixedKeyPool(uint32_t capacity)
      : capacity_(capacity),
        cellCount_(capacity < 8 ? 16 : 2 * capacity),
        records_(new Record[capacity]()),
        keys_(new Key[capacity]()),
        cells_(new int32_t[cellCount_]) {
    for (uint32_t i = 0; i < cellCount_; ++i) cells_[i] = -1;
  }

  // The record of a code, or null (empty code or absent).
  Record* find(const char* code) const noexcept {
    if (code == nullptr || *code == '\0') return nullptr;
    const Key key(code);
    for (uint32_t n = 0, i = static_cast<uint32_t>(key.hash % cellCount_); n < cellCount_; ++n, i = next(i)) {
      const int32_t s = cells_[i];
      if (s < 0) return nullptr;
      if (keys_[s] == key) return &records_[s];
    }
    return nullptr;
  }

  // The record of a code, created zeroed when absent; null for an empty code or a full pool.
  Record* findOrCreate(const char* code) noexcept {
    if (code == nullptr || *code == '\0') return nullptr;
    const Key key(code);
    uint32_t i = static_cast<uint32_t>(key.hash % cellCount_);
    for (uint32_t n = 0; n < cellCount_; ++n, i = next(i)) {
      const int32_t s = cells_[i];
      if (s < 0) break;
      if (keys_[s] == key) return &records_[s];
    }
    if (used_ >= capacity_ || cells_[i] >= 0) return nullptr;
    const uint32_t s = used_++;
    keys_[s] = key;
    std::memset(static_cast<void*>(&records_[s]), 0, sizeof(Record));
    cells_[i] = static_cast<int32_t>(s);
    return &records_[s];
  }

  uint32_t size() const noexcept { return used_; }
  uint32_t capacity() const noexcept { return capacity_; }
  const char* codeAt(uint32_t i) const noexcept { return keys_[i].text; }
  Record& recordAt(uint32_t i) noexcept { return records_[i]; }
  const Record& recordAt(uint32_t i) const noexcept { return records_[i]; }
  void clear() noexcept {
    used_ = 0;
    for (uint32_t i = 0; i < cellCount_; ++i) cells_[i] = -1;
  }

 private:
  uint32_t next(uint32_t i) const noexcept { return i + 1 == cellCount_ ? 0 : i + 1; }

  uint32_t capacity_;
  uint32_t cellCount_;
  uint32_t used_ = 0;
  std::unique_ptr<Record[]> records_;
  std::unique_ptr<Key[]> keys_;
  std::unique_ptr<int32_t[]> cells_;
};
