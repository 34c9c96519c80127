#pragma once
// WorkerObjectPool<T>: one of the worker's fixed pools (strategies, trigger lines, multi-leg
// contracts, batch orders, leg orders). All slots are taken once when the worker is built, as
// zero pages that become resident only when a slot is first used; nothing is allocated afterwards.
//
// Slots: never used (at or above the peak), in use (below the peak, released flag 0) or released
// (on the free stack, flag 1). acquire zeroes a reused slot; release refuses a pointer outside the
// used part and a second release. A slot's generation starts at 1 and changes on every release and
// on clear, never to 0 or -1, so a stamp of 0 always means "not a pool object" and -1 "released".
//
// Threading: acquire, find, release and clear belong to the worker's run-loop thread (clear also to
// the tear-down after the loop stopped). Generations and released flags are atomics because the
// database writer reads them to check the stamps of its requests (DbPoolView).
//
// The id index is an open-addressing table of at least twice the capacity cells; every caller
// removes the id of an object it releases (releaseById), so it stays at most half full.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/murmur_mix.h"
#include "db/db_write_record.h"

// MurmurHash3's 64-bit finaliser over the id mixed with a constant: the home cell of an id.
inline uint64_t workerPoolIdMix(int64_t id) noexcept {
  return murmurFinalise64(static_cast<uint64_t>(id) ^ 0x517cc1b727220a95ull);
}

// Zero-filled memory from the system allocator (large blocks come as untouched zero pages).
void* allocateZeroedPages(std::size_t bytes);
void freeZeroedPages(void* p) noexcept;

template <class T>
class WorkerObjectPool {
  static_assert(std::is_trivially_copyable_v<T>, "pooled records are copied and zeroed as bytes");

 public:
  struct Figures {
    std::size_t capacity, peak, free, live;
  };

  explicit WorkerObjectPool(uint32_t capacity) : capacity_(capacity) {
    cellCount_ = 16;
    while (cellCount_ < 2ull * capacity) cellCount_ <<= 1;
    mask_ = cellCount_ - 1;
    slots_ = static_cast<T*>(allocateZeroedPages(sizeof(T) * capacity));
    cells_ = static_cast<Cell*>(allocateZeroedPages(sizeof(Cell) * cellCount_));
    released_ = static_cast<std::atomic<uint8_t>*>(allocateZeroedPages(sizeof(std::atomic<uint8_t>) * capacity));
    generations_ = static_cast<std::atomic<int32_t>*>(allocateZeroedPages(sizeof(std::atomic<int32_t>) * capacity));
    freeStack_ = static_cast<uint32_t*>(allocateZeroedPages(sizeof(uint32_t) * capacity));
    if (!slots_ || !cells_ || !released_ || !generations_ || !freeStack_) {
      freeAll();
      throw std::bad_alloc();
    }
    for (uint32_t i = 0; i < capacity; ++i) generations_[i].store(1, std::memory_order_relaxed);
  }
  ~WorkerObjectPool() { freeAll(); }
  WorkerObjectPool(const WorkerObjectPool&) = delete;
  WorkerObjectPool& operator=(const WorkerObjectPool&) = delete;

  // A zeroed object entered under id, or null when every slot is in use.
  T* acquire(int64_t id) noexcept {
    uint32_t slot;
    if (freeCount_ == 0) {
      if (peak_ >= capacity_) return nullptr;
      slot = static_cast<uint32_t>(peak_++);
    } else {
      slot = freeStack_[--freeCount_];
      released_[slot].store(0, std::memory_order_release);
      std::memset(static_cast<void*>(&slots_[slot]), 0, sizeof(T));
    }
    T* object = &slots_[slot];
    indexInsert(id, object);
    return object;
  }

  T* find(int64_t id) const noexcept {
    uint64_t i = workerPoolIdMix(id) & mask_;
    for (uint64_t n = 0; n < cellCount_; ++n, i = (i + 1) & mask_) {
      const Cell& c = cells_[i];
      if (c.state == 0) return nullptr;
      if (c.id == id) return c.object;
    }
    return nullptr;
  }

  // Returns the slot to the free stack; the id index is left alone.
  bool release(const T* object) noexcept {
    const int32_t slot = slotOf(object);
    if (slot < 0) return false;
    if (released_[slot].load(std::memory_order_relaxed) != 0) return false;
    released_[slot].store(1, std::memory_order_release);
    freeStack_[freeCount_++] = static_cast<uint32_t>(slot);
    bumpGeneration(static_cast<uint32_t>(slot));
    return true;
  }

  bool releaseById(int64_t id) noexcept {
    T* object = find(id);
    if (object == nullptr) return false;
    indexRemove(id);
    return release(object);
  }

  // Takes the id out of the index and leaves the object in use (it is released later).
  bool forget(int64_t id) noexcept {
    if (find(id) == nullptr) return false;
    indexRemove(id);
    return true;
  }

  void clear() noexcept {
    std::memset(static_cast<void*>(cells_), 0, sizeof(Cell) * cellCount_);
    entries_ = 0;
    if (peak_ > 0) std::memset(static_cast<void*>(slots_), 0, sizeof(T) * peak_);
    peak_ = 0;
    freeCount_ = 0;
    for (uint32_t i = 0; i < capacity_; ++i) {
      released_[i].store(0, std::memory_order_relaxed);
      bumpGeneration(i);
    }
  }

  // The stamp an asynchronous request carries: the generation of a slot in use, -1 for a released
  // slot, 0 for an object outside the used part of the pool.
  int32_t stamp(const T* object) const noexcept {
    const int32_t slot = slotOf(object);
    if (slot < 0) return 0;
    if (released_[slot].load(std::memory_order_acquire) != 0) return -1;
    return generations_[slot].load(std::memory_order_acquire);
  }

  // Slot number of a pointer into the used part, else -1.
  int32_t slotOf(const T* object) const noexcept {
    if (object == nullptr || object < slots_ || object >= slots_ + peak_) return -1;
    return static_cast<int32_t>(object - slots_);
  }

  Figures figures() const noexcept { return {capacity_, peak_, freeCount_, peak_ - freeCount_}; }
  uint32_t capacity() const noexcept { return static_cast<uint32_t>(capacity_); }
  std::size_t peak() const noexcept { return peak_; }
  std::size_t liveCount() const noexcept { return peak_ - freeCount_; }
  std::size_t indexEntries() const noexcept { return entries_; }
  int32_t generationOf(uint32_t slot) const noexcept {
    return slot < capacity_ ? generations_[slot].load(std::memory_order_acquire) : 0;
  }
  bool isReleased(uint32_t slot) const noexcept {
    return slot < capacity_ && released_[slot].load(std::memory_order_acquire) != 0;
  }
  T* slotAt(uint32_t slot) noexcept { return slot < peak_ ? &slots_[slot] : nullptr; }
  // Test aid: sets a slot's generation.
  void setGenerationForTest(uint32_t slot, int32_t g) noexcept { generations_[slot].store(g); }

  // The writer's read-only view of the slots (free flags and generations).
  DbPoolView dbView() const noexcept {
    DbPoolView v;
    v.slots = slots_;
    v.slotSize = sizeof(T);
    v.slotCount = static_cast<int32_t>(capacity_);
    v.freeFlags = released_;
    v.generations = generations_;
    return v;
  }

  // Visits every object in use (slot order).
  template <class F>
  void forEachLive(F&& f) {
    for (std::size_t i = 0; i < peak_; ++i)
      if (released_[i].load(std::memory_order_relaxed) == 0) f(slots_[i]);
  }

  static constexpr std::size_t objectSize() noexcept { return sizeof(T); }

 private:
  struct Cell {
    int64_t id;
    T* object;
    uint8_t state;  // 0 empty, 1 used
    uint8_t pad[7];
  };
  static_assert(sizeof(Cell) == 24);

  void bumpGeneration(uint32_t slot) noexcept {
    int32_t old = generations_[slot].fetch_add(1, std::memory_order_acq_rel);
    if (old == -1 || old == -2 || old == INT32_MAX) generations_[slot].store(1, std::memory_order_release);
  }

  void indexInsert(int64_t id, T* object) noexcept {
    uint64_t i = workerPoolIdMix(id) & mask_;
    for (uint64_t n = 0; n < cellCount_; ++n, i = (i + 1) & mask_) {
      Cell& c = cells_[i];
      if (c.state == 1 && c.id == id) {
        c.object = object;
        return;
      }
      if (c.state == 0) {
        c.id = id;
        c.object = object;
        c.state = 1;
        ++entries_;
        return;
      }
    }
  }

  void indexRemove(int64_t id) noexcept {
    uint64_t i = workerPoolIdMix(id) & mask_;
    for (uint64_t n = 0; n < cellCount_; ++n, i = (i + 1) & mask_) {
      Cell& c = cells_[i];
      if (c.state == 0) return;
      if (c.id != id) continue;
      c = Cell{};
      --entries_;
      // Re-insert the rest of the cluster so that later lookups stop at the right empty cell.
      for (uint64_t j = (i + 1) & mask_; cells_[j].state != 0; j = (j + 1) & mask_) {
        const Cell moved = cells_[j];
        cells_[j] = Cell{};
        --entries_;
        indexInsert(moved.id, moved.object);
      }
      return;
    }
  }

  void freeAll() noexcept {
    freeZeroedPages(slots_);
    freeZeroedPages(cells_);
    freeZeroedPages(released_);
    freeZeroedPages(generations_);
    freeZeroedPages(freeStack_);
    slots_ = nullptr;
    cells_ = nullptr;
    released_ = nullptr;
    generations_ = nullptr;
    freeStack_ = nullptr;
  }

  T* slots_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t peak_ = 0;
  Cell* cells_ = nullptr;
  uint64_t cellCount_ = 0;
  uint64_t mask_ = 0;
  std::size_t entries_ = 0;
  std::atomic<uint8_t>* released_ = nullptr;
  uint32_t* freeStack_ = nullptr;
  std::size_t freeCount_ = 0;
  std::atomic<int32_t>* generations_ = nullptr;
};
