/*
 * Times two data structures and counts ticks in a worker. The pool run inserts rising keys and
 * removes the oldest on one thread, so records soon come from the free list. The ring run lets a
 * producer and a consumer thread share two indexes while the caller sleeps, then raises a stop
 * flag and joins both before it reads their totals.
 */
#include "shared/runtime/throughput_bench.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "core/murmur_mix.h"
#include "shared/runtime/cache_line.h"

namespace utils {

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// ---------------------------------------------------------------- pool with an open-addressing index

constexpr int64_t kPoolCapacity = 2048;
constexpr int64_t kLiveKeyWindow = 1024;
constexpr int kBatchSteps = 16;

struct BenchRecord {
  int64_t key;
  int64_t keyXor;
  float price;
  int32_t keyMod1000;
  int32_t keyLow3;
  uint8_t filler[100];
};
// 8 + 8 + 4 + 4 + 4 bytes of fields and 100 of filler leave no padding.
static_assert(sizeof(BenchRecord) == 128);

struct IndexBucket {
  int64_t key;
  BenchRecord* record;
  uint8_t state;  // 0 empty, 1 used
};

// The smallest power of two, from 16 up, that is at least twice the capacity: 2,048 gives 4,096. A
// power of two lets the hash be masked to a bucket number.
size_t bucketCountFor(int64_t capacity) {
  size_t buckets = 16;
  while (buckets < static_cast<size_t>(capacity) * 2) {
    buckets <<= 1;
  }
  return buckets;
}

uint64_t indexHash(int64_t key) noexcept {
  return murmurFinaliseUnfolded(static_cast<uint64_t>(key) ^ 0x517cc1b727220a95ULL);
}

// The free list, index and counts are plain members, so one thread at a time may use a pool. The
// free list is reserved for every slot and freeFlag_ keeps a slot from entering it twice, so
// push_back in the noexcept remove() never has to allocate.
class BenchPool {
 public:
  BenchPool()
      : records_(std::make_unique<BenchRecord[]>(kPoolCapacity)),
        freeFlag_(kPoolCapacity, 0),
        generation_(std::make_unique<std::atomic<int32_t>[]>(kPoolCapacity)),
        buckets_(bucketCountFor(kPoolCapacity)) {
    std::memset(static_cast<void*>(records_.get()), 0, sizeof(BenchRecord) * kPoolCapacity);
    freeList_.reserve(kPoolCapacity);
    for (int64_t i = 0; i < kPoolCapacity; ++i) {
      generation_[i].store(1, std::memory_order_relaxed);
    }
  }

  // The slot freed last is reused first and cleared here; a never-used slot is still zero from the
  // constructor. Null once neither source has a slot.
  BenchRecord* takeSlot() noexcept {
    if (!freeList_.empty()) {
      int64_t slot = freeList_.back();
      freeList_.pop_back();
      freeFlag_[slot] = 0;
      std::memset(static_cast<void*>(&records_[slot]), 0, sizeof(BenchRecord));
      return &records_[slot];
    }
    if (nextUnused_ < kPoolCapacity) {
      return &records_[nextUnused_++];
    }
    return nullptr;
  }

  void insert(int64_t key, BenchRecord* record) noexcept {
    // Cannot happen with at most 1,025 live keys in 4,096 buckets; a broken index is our bug.
    if (usedBuckets_ * 4 >= buckets_.size() * 3) {
      std::abort();
    }
    const size_t mask = buckets_.size() - 1;
    size_t at = indexHash(key) & mask;
    // Linear probing that wraps from the last bucket to bucket 0. The first empty bucket proves
    // the key absent, which holds only because remove() leaves no hole inside a cluster.
    for (size_t visited = 0; visited < buckets_.size(); ++visited, at = (at + 1) & mask) {
      IndexBucket& bucket = buckets_[at];
      if (bucket.state == 1 && bucket.key == key) {
        bucket.record = record;
        return;
      }
      if (bucket.state == 0) {
        bucket = IndexBucket{key, record, 1};
        ++usedBuckets_;
        return;
      }
    }
    std::abort();
  }

  // Removes the key and recycles its record; true when a record went back to the free list.
  bool remove(int64_t key) noexcept {
    const size_t mask = buckets_.size() - 1;
    size_t at = indexHash(key) & mask;
    size_t visited = 0;
    for (; visited < buckets_.size(); ++visited, at = (at + 1) & mask) {
      if (buckets_[at].state == 0) {
        return false;
      }
      if (buckets_[at].key == key) {
        break;
      }
    }
    if (visited == buckets_.size()) {
      return false;
    }
    BenchRecord* record = buckets_[at].record;
    buckets_[at] = IndexBucket{};
    --usedBuckets_;
    // Re-place the rest of the cluster so later probes do not stop at the hole.
    for (size_t next = (at + 1) & mask; buckets_[next].state == 1; next = (next + 1) & mask) {
      // Each entry is lifted out and uncounted before insert() counts it again. Entries with home
      // buckets 5, 5 and 6 stand in 5, 6 and 7; when the first goes, the second moves to 5 and the
      // third to 6.
      IndexBucket moved = buckets_[next];
      buckets_[next] = IndexBucket{};
      --usedBuckets_;
      insert(moved.key, moved.record);
    }
    // The key has left the index by now; false from here on says only that no record was recycled.
    if (record == nullptr || record < records_.get() || record >= records_.get() + kPoolCapacity) {
      return false;
    }
    const int64_t slot = record - records_.get();
    if (freeFlag_[slot] != 0) {
      return false;
    }
    freeFlag_[slot] = 1;
    freeList_.push_back(slot);
    int32_t old = generation_[slot].load(std::memory_order_relaxed);
    int32_t next;
    do {
      // Added as unsigned so that the step past the largest int32_t wraps. Starting from 1, the
      // count runs through the negatives to -2 and restarts at 1, so -1 and 0 are never stored.
      next = (old == -1 || old == -2) ? 1 : static_cast<int32_t>(static_cast<uint32_t>(old) + 1u);
    } while (!generation_[slot].compare_exchange_weak(old, next, std::memory_order_acq_rel));
    return true;
  }

  int64_t nextUnused() const noexcept { return nextUnused_; }

 private:
  std::unique_ptr<BenchRecord[]> records_;
  std::vector<int64_t> freeList_;
  std::vector<uint8_t> freeFlag_;
  std::unique_ptr<std::atomic<int32_t>[]> generation_;
  std::vector<IndexBucket> buckets_;
  size_t usedBuckets_ = 0;
  int64_t nextUnused_ = 0;
};

// ---------------------------------------------------------------- SPSC ring of ticks

constexpr uint64_t kRingCells = 1024;

// The 320-byte tick as the hubs carry it; only the last price is written here.
struct BenchTick {
  int64_t receiveTimeNs;
  double lastPrice;
  uint8_t rest[304];
};
static_assert(sizeof(BenchTick) == 320);

// The indexes have cache lines of their own, so a store to one does not invalidate the other's.
// Both only count up: their difference is the number of unread cells, and the low ten bits pick
// the cell.
struct alignas(kCacheLineSize) BenchRing {
  alignas(kCacheLineSize) std::atomic<uint64_t> writeIndex{0};
  alignas(kCacheLineSize) std::atomic<uint64_t> readIndex{0};
  alignas(kCacheLineSize) BenchTick cells[kRingCells];
};

void sleepUntil(Clock::time_point deadline) {
  constexpr int64_t kMaxSleepMs = 86'400'000;
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) {
      return;
    }
    const auto remainingNs = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
    // Rounded up: 1 ns left sleeps 1 ms. Rounded down, the last fraction of a millisecond would
    // become zero-length sleeps in a busy loop.
    int64_t ms = (remainingNs + 999'999) / 1'000'000;
    // One day at most per sleep; the loop sleeps again for the rest.
    if (ms > kMaxSleepMs) {
      ms = kMaxSleepMs;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

}  // namespace

PoolMapBenchmarkResult runPoolMapBenchmark(double seconds) {
  PoolMapBenchmarkResult result;
  // Written as a negation so that NaN is refused too.
  if (!(seconds > 0.0)) {
    return result;
  }
  BenchPool pool;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  int64_t key = 1;
  int64_t oldestKey = 1;
  while (Clock::now() < deadline) {
    // The clock is read once per 16 steps, which keeps its cost out of most of them; the run can
    // pass the deadline by one batch.
    for (int step = 0; step < kBatchSteps; ++step) {
      BenchRecord* record = pool.takeSlot();
      pool.insert(key, record);
      if (record != nullptr) {
        record->key = key;
        record->keyXor = key ^ 0x5a5a5a5a;
        record->price = static_cast<float>(100.0 + static_cast<double>(key % 100));
        record->keyMod1000 = static_cast<int32_t>(key % 1000);
        record->keyLow3 = static_cast<int32_t>(key & 7);
        ++result.created;
      }
      ++key;
      // Key 1,025 is the first to push one out: `key` is then 1,026, and 1,026 - 1 exceeds 1,024.
      // Later steps reuse the slot just freed, so the peak stays at 1,025.
      if (key - oldestKey > kLiveKeyWindow) {
        if (pool.remove(oldestKey)) {
          ++result.recycled;
        }
        ++oldestKey;
      }
      if (pool.nextUnused() > result.peakSlotsInUse) {
        result.peakSlotsInUse = pool.nextUnused();
      }
    }
  }
  result.capacity = kPoolCapacity;
  result.capacityChanged = 0;
  result.elapsedSeconds = secondsBetween(start, Clock::now());
  return result;
}

RingBenchmarkResult runRingBenchmark(double seconds) {
  RingBenchmarkResult result;
  if (!(seconds > 0.0)) {
    return result;
  }
  auto ring = std::make_unique<BenchRing>();
  std::memset(static_cast<void*>(ring->cells), 0, sizeof ring->cells);
  std::atomic<bool> stop{false};
  std::atomic<bool> producerDone{false};
  // Plain integers suffice: each is written by one thread before it ends and read after its join.
  uint64_t produced = 0, fullAttempts = 0, consumed = 0;
  const auto start = Clock::now();

  auto producer = [&] {
    BenchTick tick;
    std::memset(&tick, 0, sizeof tick);
    double price = 100.0;
    uint64_t made = 0, full = 0;
    uint64_t write = ring->writeIndex.load(std::memory_order_relaxed);
    while (!stop.load(std::memory_order_acquire)) {
      price += 0.01;
      tick.lastPrice = price;
      // The acquire pairs with the consumer's release of readIndex, so a cell is overwritten only
      // after it was given back.
      if (write - ring->readIndex.load(std::memory_order_acquire) < kRingCells) {
        std::memcpy(&ring->cells[write & (kRingCells - 1)], &tick, sizeof tick);
        // Stored after the copy, with release, so a consumer that sees the new index also sees the
        // whole tick.
        ring->writeIndex.store(++write, std::memory_order_release);
        ++made;
      } else {
        ++full;
      }
    }
    produced = made;
    fullAttempts = full;
    producerDone.store(true, std::memory_order_release);
  };
  auto consumer = [&] {
    uint64_t taken = 0;
    uint64_t read = ring->readIndex.load(std::memory_order_relaxed);
    while (!stop.load(std::memory_order_acquire)) {
      if (read != ring->writeIndex.load(std::memory_order_acquire)) {
        // The consumer only advances its index and does not read the cell, so the run measures the
        // hand-over and the producer's copy.
        ring->readIndex.store(++read, std::memory_order_release);
        ++taken;
      }
    }
    // Wait for the producer's last publish, then take everything it left.
    for (;;) {
      // The flag is read before the index: once it is set, the index read next is final. In the
      // other order a tick published between the two reads could be left behind.
      const bool last = producerDone.load(std::memory_order_acquire);
      const uint64_t write = ring->writeIndex.load(std::memory_order_acquire);
      if (read == write) {
        if (last) {
          break;
        }
        std::this_thread::yield();
        continue;
      }
      ring->readIndex.store(++read, std::memory_order_release);
      ++taken;
    }
    consumed = taken;
  };

  std::thread producerThread(producer);
  std::thread consumerThread;
  try {
    consumerThread = std::thread(consumer);
  } catch (...) {
    // The producer is already running, and destroying a joinable std::thread would end the
    // process, so it is stopped and joined before the exception goes on.
    stop.store(true, std::memory_order_release);
    producerThread.join();
    throw;
  }
  sleepUntil(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
  stop.store(true, std::memory_order_release);
  producerThread.join();
  consumerThread.join();
  result.produced = produced;
  result.consumed = consumed;
  result.fullAttempts = fullAttempts;
  result.elapsedSeconds = secondsBetween(start, Clock::now());
  return result;
}

CountingWorker::~CountingWorker() {
  // The run loop may be inside onTick; it must be gone before the counter is.
  stopRunLoop();
}

void CountingWorker::onTick(const QKTick& /*tick*/, int32_t /*contractIndex*/) {
  // Relaxed is enough, as the count publishes no other data.
  m_handledTicks.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace utils
