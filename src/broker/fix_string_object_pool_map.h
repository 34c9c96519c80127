#pragma once
// FIX_STRING_OBJECT_POOL_MAP: a contract table. A flat array of `capacity` ContractTradeInfo records
// allocated once (never moved, so record pointers stay valid for the table's life) as zeroed pages
// that the system provides only when first touched, so a table costs the records it holds, not its
// capacity; and a hash index from the first 32 characters of a code to its record's slot, its
// buckets reserved for the full capacity so that it never rehashes while the pool fills.
//
// Shared copies: shareCopy() gives a table whose records start as the current records of this one
// (packed, in insertion order) in pages shared copy on write with every other copy made from the same
// records, and whose index is that shared image's own. A copy costs its index overlay and the pages
// it has written; the image lives as long as the last copy made from it. A copy is a table like any
// other: it acquires, finds and writes its records without touching its source or the other copies.
//
// Threading: no lock of its own. One writer fills it (the broker API thread during an instrument
// load, while the loader waits); readers read it once it has been loaded, or work on their own copy.
// shareCopy() may run on several threads at once for one loaded source.

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "shared/records/contract_trade_info.h"
#include "core/fixed_string.h"

class FIX_STRING_OBJECT_POOL_MAP {
 public:
  using Key = zr_fixed_string<33>;
  using Index = std::unordered_map<Key, int, zr_universal_hash, zr_universal_equal>;
  struct SharedImage;

  // Capacity 0 or less gives a pool in which every acquire fails. Allocation failure throws
  // std::bad_alloc.
  explicit FIX_STRING_OBJECT_POOL_MAP(int capacity);
  ~FIX_STRING_OBJECT_POOL_MAP();
  FIX_STRING_OBJECT_POOL_MAP(const FIX_STRING_OBJECT_POOL_MAP&) = delete;
  FIX_STRING_OBJECT_POOL_MAP& operator=(const FIX_STRING_OBJECT_POOL_MAP&) = delete;

  // The record of a code (first 32 characters), or null.
  ContractTradeInfo* find(const char* code) const noexcept;
  // A zero-filled record mapped to the code: a slot from the free list, else the next unused slot;
  // null when the pool is full. A code already present is pointed at the new record (the old one
  // stays in the array). The caller fills the record; the code is not stored in it.
  ContractTradeInfo* acquire(const char* code);
  // The record of a known code, or a newly acquired one: a repeated load updates in place instead of
  // filling the table with duplicates.
  ContractTradeInfo* findOrAcquire(const char* code);

  // A copy with the same capacity holding the current records (one per code, the one the index
  // points at, whose contract field names it), their pages shared with the other copies of the same
  // records; a private copy when the system gives no shared pages. Allocation failure throws
  // std::bad_alloc.
  std::unique_ptr<FIX_STRING_OBJECT_POOL_MAP> shareCopy() const;
  // Whether this table's records live in pages shared with other copies.
  bool sharesPages() const noexcept { return image_ != nullptr; }

  int capacity() const noexcept { return capacity_; }
  int used() const noexcept { return used_; }
  std::size_t size() const noexcept;
  // Slots 0..used-1 in insertion order.
  ContractTradeInfo* records() noexcept { return records_; }
  const ContractTradeInfo* records() const noexcept { return records_; }

 private:
  FIX_STRING_OBJECT_POOL_MAP(int capacity, std::shared_ptr<const SharedImage> image);
  std::shared_ptr<const SharedImage> imageOfCurrentRecords() const;
  bool isCurrent(int slot) const;

  ContractTradeInfo* records_ = nullptr;
  std::size_t viewBytes_ = 0;  // the length of the shared view records_ is; 0 for allocated records
  int capacity_ = 0;
  int used_ = 0;
  std::shared_ptr<const SharedImage> image_;  // a copy's shared records and their index
  Index index_;                                // a copy's codes acquired since it was made
  std::vector<int> freeList_;
  mutable std::mutex imageMutex_;                           // guards madeImage_
  mutable std::shared_ptr<const SharedImage> madeImage_;    // the last image made of this table
};
