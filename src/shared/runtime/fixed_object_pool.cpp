/*
 * Hands out fixed-size record slots from one preallocated block and takes them back through
 * generation-checked handles. Claiming pops an index from a free stack under a spin lock and fills
 * the record after unlocking; releasing moves the slot's generation on and pushes the index back,
 * which makes older handles stale. The free functions at the end apply this to the process-wide
 * pools and tolerate a pool that does not exist.
 */
#include "shared/runtime/fixed_object_pool.h"

#include <cstring>
#include <new>

#include "shared/runtime/cpu_pause.h"
#include "core/cache_line.h"
#include "shared/records/wire_records.h"

FixedObjectPool* g_comb_action_pool = nullptr;
FixedObjectPool* g_event_pool = nullptr;
FixedObjectPool* g_order_pool = nullptr;
FixedObjectPool* g_trade_pool = nullptr;
FixedObjectPool* g_response_pool = nullptr;
FixedObjectPool* g_command_pool = nullptr;

// A capacity of 0 still allocates one element per array, but freeCount_ is 0, so each claim is
// refused. The trailing () on claimed_ starts every flag as false.
FixedObjectPool::FixedObjectPool(uint32_t capacity, uint32_t recordSize)
    : capacity_(capacity),
      recordSize_(recordSize),
      records_(nullptr),
      generations_(new std::atomic<uint32_t>[capacity == 0 ? 1 : capacity]),
      freeSlots_(new uint32_t[capacity == 0 ? 1 : capacity]),
      claimed_(new bool[capacity == 0 ? 1 : capacity]()),
      freeCount_(capacity) {
  const std::size_t bytes = static_cast<std::size_t>(capacity) * recordSize;
  records_ = static_cast<unsigned char*>(
      ::operator new(bytes == 0 ? kCacheLineSize : bytes, std::align_val_t{kCacheLineSize}));
  std::memset(records_, 0, bytes);
  for (uint32_t i = 0; i < capacity; ++i) {
    generations_[i].store(1, std::memory_order_relaxed);
    // For capacity 4 the stack holds 3, 2, 1, 0, and since claims pop from the end, slot 0 goes
    // out first.
    freeSlots_[i] = capacity - 1 - i;
  }
  lock_.exchange(0, std::memory_order_release);
}

// The block came from aligned operator new, so it must be freed with the same alignment; records
// are raw bytes and no destructors run.
FixedObjectPool::~FixedObjectPool() {
  ::operator delete(records_, std::align_val_t{kCacheLineSize});
}

// Not recursive: a thread that calls this while holding the lock spins forever.
void FixedObjectPool::lock() noexcept {
  while (lock_.exchange(1, std::memory_order_acquire) == 1) cpuPause();
}

void FixedObjectPool::unlock() noexcept { lock_.store(0, std::memory_order_release); }

FixedObjectPool::Handle FixedObjectPool::claimEmpty() noexcept {
  lock();
  if (freeCount_ == 0) {
    unlock();
    refusedClaims_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  --freeCount_;
  const uint32_t slot = freeSlots_[freeCount_];
  claimed_[slot] = true;
  unlock();
  // Reading after unlock works because the slot is already off the stack and nobody holds its new
  // handle yet. Generation 1 with slot 5 gives 0x100000005.
  const uint32_t g = generations_[slot].load(std::memory_order_acquire);
  return makeHandle(g, slot);
}

// Reads recordSize_ bytes from record, so the source must be at least that long.
FixedObjectPool::Handle FixedObjectPool::claim(const void* record) noexcept {
  const Handle h = claimEmpty();
  if (h != 0 && record != nullptr)
    std::memcpy(records_ + static_cast<std::size_t>(handleSlot(h)) * recordSize_, record, recordSize_);
  return h;
}

bool FixedObjectPool::release(Handle handle) noexcept {
  const uint32_t slot = handleSlot(handle);
  uint32_t g = handleGeneration(handle);
  if (slot >= capacity_ || g == 0) return false;
  const uint32_t next = g == 0xffffffffu ? 1u : g + 1;
  lock();
  // A slot that is not claimed (never yet, or released already) is not freed again: its handle
  // would otherwise put it on the free stack twice.
  if (!claimed_[slot] || !generations_[slot].compare_exchange_strong(g, next, std::memory_order_acq_rel)) {
    unlock();
    return false;
  }
  claimed_[slot] = false;
  // The slot goes on top of the stack and is the next one claimed.
  freeSlots_[freeCount_] = slot;
  ++freeCount_;
  unlock();
  return true;
}

// Compares generations only and does not look at claimed_; the answer lasts only until somebody
// releases the handle.
bool FixedObjectPool::isCurrent(Handle handle) const noexcept {
  const uint32_t slot = handleSlot(handle);
  const uint32_t g = handleGeneration(handle);
  return slot < capacity_ && g != 0 && generations_[slot].load(std::memory_order_acquire) == g;
}

void* FixedObjectPool::record(Handle handle) const noexcept {
  return isCurrent(handle) ? slotRecord(handleSlot(handle)) : nullptr;
}

void* FixedObjectPool::slotRecord(uint32_t slot) const noexcept {
  return slot < capacity_ ? records_ + static_cast<std::size_t>(slot) * recordSize_ : nullptr;
}

uint32_t FixedObjectPool::freeCount() const noexcept {
  // Locking changes lock_, hence the cast; the count may be outdated once the lock is dropped.
  auto* self = const_cast<FixedObjectPool*>(this);
  self->lock();
  const uint32_t n = freeCount_;
  self->unlock();
  return n;
}

uint32_t FixedObjectPool::generationOf(uint32_t slot) const noexcept {
  return slot < capacity_ ? generations_[slot].load(std::memory_order_acquire) : 0;
}

void FixedObjectPool::setGenerationForTest(uint32_t slot, uint32_t generation) noexcept {
  if (slot < capacity_ && generation != 0) generations_[slot].store(generation, std::memory_order_release);
}

FixedObjectPool::Handle claimCommandPoolSlot(const QKCommand& command) noexcept {
  FixedObjectPool* pool = g_command_pool;
  return pool ? pool->claim(&command) : 0;
}

namespace {
// A missing pool gives false just like a stale handle, and so does handle 0, whose generation is
// 0.
bool releaseIn(FixedObjectPool* pool, FixedObjectPool::Handle h) noexcept { return pool && pool->release(h); }
}  // namespace

bool releaseCombActionPoolSlot(FixedObjectPool::Handle h) noexcept { return releaseIn(g_comb_action_pool, h); }
bool releaseCommandPoolSlot(FixedObjectPool::Handle h) noexcept { return releaseIn(g_command_pool, h); }
bool releaseOrderPoolSlot(FixedObjectPool::Handle h) noexcept { return releaseIn(g_order_pool, h); }
bool releaseTradePoolSlot(FixedObjectPool::Handle h) noexcept { return releaseIn(g_trade_pool, h); }
