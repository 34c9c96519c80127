#include "broker/fix_string_object_pool_map.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

static_assert(std::is_trivially_default_constructible_v<ContractTradeInfo> &&
              std::is_trivially_destructible_v<ContractTradeInfo>,
              "records live in zeroed memory without a constructor or destructor of their own");

void FIX_STRING_OBJECT_POOL_MAP::FreeRecords::operator()(ContractTradeInfo* records) const noexcept {
  std::free(records);
}

FIX_STRING_OBJECT_POOL_MAP::FIX_STRING_OBJECT_POOL_MAP(int capacity) {
  index_.max_load_factor(1.0f);
  if (capacity <= 0) return;
  // Zeroed by the allocator: a large block comes as fresh pages that cost nothing until touched.
  void* block = std::calloc(static_cast<std::size_t>(capacity), sizeof(ContractTradeInfo));
  if (block == nullptr) throw std::bad_alloc();
  records_.reset(static_cast<ContractTradeInfo*>(block));
  capacity_ = capacity;
  index_.max_load_factor(0.5f);
  index_.reserve(static_cast<std::size_t>(capacity));  // buckets only: it never rehashes while filling
}

ContractTradeInfo* FIX_STRING_OBJECT_POOL_MAP::find(const char* code) const noexcept {
  if (code == nullptr) return nullptr;
  const auto it = index_.find(Key(code));
  return it == index_.end() ? nullptr : it->second;
}

ContractTradeInfo* FIX_STRING_OBJECT_POOL_MAP::acquire(const char* code) {
  ContractTradeInfo* record = nullptr;
  if (!freeList_.empty()) {
    record = &records_[freeList_.back()];
    freeList_.pop_back();
    std::memset(record, 0, sizeof *record);
  } else if (used_ < capacity_) {
    record = &records_[used_++];
  } else {
    return nullptr;
  }
  index_.insert_or_assign(Key(code ? code : ""), record);
  return record;
}

ContractTradeInfo* FIX_STRING_OBJECT_POOL_MAP::findOrAcquire(const char* code) {
  if (ContractTradeInfo* known = find(code)) return known;
  return acquire(code);
}
