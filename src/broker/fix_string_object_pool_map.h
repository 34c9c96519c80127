#pragma once
// FIX_STRING_OBJECT_POOL_MAP: a contract table. A flat array of `capacity` ContractTradeInfo records
// allocated once (never moved, so record pointers stay valid for the table's life) as zeroed pages
// that the system provides only when first touched, so a table costs the records it holds, not its
// capacity; and a hash index from the first 32 characters of a code to its record, its buckets
// reserved for the full capacity so that it never rehashes while the pool fills.
//
// Threading: no lock of its own. One writer fills it (the broker API thread during an instrument
// load, while the loader waits); readers read it once it has been loaded, or work on their own copy.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "shared/records/contract_trade_info.h"
#include "core/fixed_string.h"

class FIX_STRING_OBJECT_POOL_MAP {
 public:
  using Key = zr_fixed_string<33>;

  // Capacity 0 or less gives a pool in which every acquire fails. Allocation failure throws
  // std::bad_alloc.
  explicit FIX_STRING_OBJECT_POOL_MAP(int capacity);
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

  int capacity() const noexcept { return capacity_; }
  int used() const noexcept { return used_; }
  std::size_t size() const noexcept { return index_.size(); }
  // Slots 0..used-1 in insertion order.
  ContractTradeInfo* records() noexcept { return records_.get(); }
  const ContractTradeInfo* records() const noexcept { return records_.get(); }

 private:
  struct FreeRecords {
    void operator()(ContractTradeInfo* records) const noexcept;
  };
  std::unique_ptr<ContractTradeInfo[], FreeRecords> records_;
  int capacity_ = 0;
  int used_ = 0;
  std::unordered_map<Key, ContractTradeInfo*, zr_universal_hash, zr_universal_equal> index_;
  std::vector<int> freeList_;
};
