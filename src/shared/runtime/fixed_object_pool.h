#pragma once
// Fixed object pools: records that cross from one thread to an account worker (trades, orders, order
// errors, combination actions, commands) are copied into a slot of a process-wide pool and only a
// 64-bit handle travels through the worker's inbound ring.
//
// Threading contract:
//  - claim() and release() may be called from any thread. A spin lock guards only the free-index
//    stack and the free count; it is held for a few instructions.
//  - The record copy on claim happens after the lock is released: the slot is private to the claimer
//    from the pop until its release.
//  - A slot's generation changes only by compare-and-exchange in release(), under the spin lock, so
//    of two releases of one handle exactly one succeeds; a stale, duplicated or out-of-range handle,
//    or one of a slot that is not claimed, releases nothing.
//  - Handle = generation << 32 | slot. Generations start at 1 and skip 0 on wrap, so 0 is never a
//    valid handle (it means "no slot").
//  - Pool empty: claim() returns 0 and counts the refusal in refusedClaims(); nothing blocks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class FixedObjectPool {
 public:
  using Handle = uint64_t;

  // Allocates capacity records of recordSize bytes once, zero-filled; generations all 1; the free
  // stack holds capacity-1 ... 0 so that slots are first handed out as 0, 1, 2 ...
  FixedObjectPool(uint32_t capacity, uint32_t recordSize);
  ~FixedObjectPool();
  FixedObjectPool(const FixedObjectPool&) = delete;
  FixedObjectPool& operator=(const FixedObjectPool&) = delete;

  // Pops a free slot, copies recordSize bytes of record into it and returns its handle; 0 when the
  // pool is empty (counted). A null record leaves the slot's bytes as they are.
  Handle claim(const void* record) noexcept;
  // Pops a free slot without copying; the caller fills record(handle) before publishing the handle.
  Handle claimEmpty() noexcept;
  // Frees the slot named by the handle when the handle is current; true when it did.
  bool release(Handle handle) noexcept;

  // True when the handle names a slot of this pool at its current generation.
  bool isCurrent(Handle handle) const noexcept;
  // Address of the record of a current handle; null for a stale or invalid handle.
  void* record(Handle handle) const noexcept;
  // Address of a slot's record by index (no generation check); null when out of range.
  void* slotRecord(uint32_t slot) const noexcept;

  static constexpr uint32_t handleSlot(Handle h) noexcept { return static_cast<uint32_t>(h & 0xffffffffu); }
  static constexpr uint32_t handleGeneration(Handle h) noexcept { return static_cast<uint32_t>(h >> 32); }
  static constexpr Handle makeHandle(uint32_t generation, uint32_t slot) noexcept {
    return (static_cast<Handle>(generation) << 32) | slot;
  }

  uint32_t capacity() const noexcept { return capacity_; }
  uint32_t recordSize() const noexcept { return recordSize_; }
  uint32_t freeCount() const noexcept;
  uint64_t refusedClaims() const noexcept { return refusedClaims_.load(std::memory_order_relaxed); }
  uint32_t generationOf(uint32_t slot) const noexcept;
  // Test and recovery aid: sets a slot's generation (never 0) while the slot is not in use.
  void setGenerationForTest(uint32_t slot, uint32_t generation) noexcept;

 private:
  void lock() noexcept;
  void unlock() noexcept;

  uint32_t capacity_;
  uint32_t recordSize_;
  unsigned char* records_;                        // capacity_ x recordSize_, 64-byte aligned
  std::unique_ptr<std::atomic<uint32_t>[]> generations_;
  std::unique_ptr<uint32_t[]> freeSlots_;         // guarded by lock_
  std::unique_ptr<bool[]> claimed_;               // guarded by lock_: popped and not yet released
  uint32_t freeCount_;                            // guarded by lock_
  std::atomic<uint32_t> lock_{0};                 // 0 free, 1 held
  std::atomic<uint64_t> refusedClaims_{0};
};

// The six process-wide pools; null until the application creates them (createFixedObjectPools, in the
// market-data layer) and null again after it frees them at exit.
inline constexpr uint32_t kCombActionPoolCapacity = 256, kCombActionRecordSize = 300;
inline constexpr uint32_t kEventPoolCapacity = 4096, kEventRecordSize = 8276;
inline constexpr uint32_t kOrderPoolCapacity = 2048, kOrderRecordSize = 656;
inline constexpr uint32_t kTradePoolCapacity = 2048, kTradeRecordSize = 384;
inline constexpr uint32_t kResponsePoolCapacity = 1024, kResponseRecordSize = 8076;
inline constexpr uint32_t kCommandPoolCapacity = 1024, kCommandRecordSize = 8752;

extern FixedObjectPool* g_comb_action_pool;
extern FixedObjectPool* g_event_pool;
extern FixedObjectPool* g_order_pool;
extern FixedObjectPool* g_trade_pool;
extern FixedObjectPool* g_response_pool;
extern FixedObjectPool* g_command_pool;

struct QKCommand;
// Copies an 8752-byte command into the command pool; 0 when the pool is empty or does not exist.
FixedObjectPool::Handle claimCommandPoolSlot(const QKCommand& command) noexcept;
// Release helpers of the pools (a missing pool or a stale handle does nothing).
bool releaseCombActionPoolSlot(FixedObjectPool::Handle handle) noexcept;
bool releaseCommandPoolSlot(FixedObjectPool::Handle handle) noexcept;
bool releaseOrderPoolSlot(FixedObjectPool::Handle handle) noexcept;
bool releaseTradePoolSlot(FixedObjectPool::Handle handle) noexcept;
