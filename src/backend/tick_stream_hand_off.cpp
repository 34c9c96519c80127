#include "backend/tick_stream_hand_off.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "broker/tick_map.h"
#include "core/cache_line.h"
#include "shared/runtime/cpu_pause.h"

namespace {
constexpr std::size_t kCodeBytes = 32;
constexpr std::size_t kTickWords = sizeof(QKTick) / 8;
constexpr std::size_t kIndexSlots = 2 * kTickHandOffContracts;  // open addressing, at most half full
constexpr int64_t kIdleWaitNs = 50'000'000;
static_assert(sizeof(QKTick) % 8 == 0);

// Plain fields read and written through atomic_ref, so a zeroed allocation is a valid empty table.
struct alignas(kCacheLineSize) Entry {
  char code[kCodeBytes];
  uint32_t sequence;  // odd while the producer writes the tick
  uint8_t queued;     // 1 from the producer's queueing until the stream thread takes the entry
  uint32_t sentSequence;  // stream thread only: the sequence of the tick it sent last
  alignas(kCacheLineSize) uint64_t tickWords[kTickWords];
};

template <class T>
std::atomic_ref<T> at(T& v) noexcept {
  return std::atomic_ref<T>(v);
}
}  // namespace

struct TickStreamHandOff::Kind {
  // Producer only.
  uint32_t entryCount;
  uint64_t offered;  // read by ticksOffered through at()
  uint32_t index[kIndexSlots];  // entry number + 1, 0 = free
  alignas(kCacheLineSize) uint64_t head;  // queue cells written, producer only (published through at())
  alignas(kCacheLineSize) uint64_t tail;  // queue cells taken, stream thread only
  alignas(kCacheLineSize) uint32_t queue[kTickHandOffContracts];  // entry numbers; each at most once
  Entry entries[kTickHandOffContracts];
};

TickStreamHandOff::TickStreamHandOff(Sender sender) : sender_(std::move(sender)) {
  kinds_ = static_cast<Kind*>(std::calloc(kTickHandOffKinds, sizeof(Kind)));
  if (!kinds_) throw std::bad_alloc();
}

TickStreamHandOff::~TickStreamHandOff() {
  stop();
  std::free(kinds_);
}

void TickStreamHandOff::start() {
  if (running_.load(std::memory_order_acquire) || stopping_.load(std::memory_order_acquire)) return;
  thread_ = std::thread([this] { threadMain(); });
  running_.store(true, std::memory_order_release);
}

void TickStreamHandOff::stop() {
  if (stopping_.exchange(true, std::memory_order_acq_rel)) return;
  wake_.notifyAll();
  if (thread_.joinable()) thread_.join();
  running_.store(false, std::memory_order_release);
}

bool TickStreamHandOff::offer(int kindNumber, const QKTick& tick) noexcept {
  if (kindNumber < 0 || kindNumber >= kTickHandOffKinds || !running_.load(std::memory_order_acquire) ||
      stopping_.load(std::memory_order_relaxed))
    return false;
  Kind& k = kinds_[kindNumber];
  char code[kCodeBytes];
  std::memcpy(code, tick.instrumentId, kCodeBytes - 1);
  code[kCodeBytes - 1] = '\0';
  if (code[0] == '\0') return false;
  std::size_t slot = tickMapHash(code) & (kIndexSlots - 1);
  Entry* e = nullptr;
  uint32_t number = 0;
  for (;;) {
    const uint32_t v = k.index[slot];
    if (v == 0) {
      if (k.entryCount >= kTickHandOffContracts) return false;
      number = k.entryCount++;
      e = &k.entries[number];
      std::memcpy(e->code, code, kCodeBytes);  // published to the stream thread by the queue cell
      k.index[slot] = number + 1;
      break;
    }
    if (std::strncmp(k.entries[v - 1].code, code, kCodeBytes) == 0) {
      number = v - 1;
      e = &k.entries[number];
      break;
    }
    slot = (slot + 1) & (kIndexSlots - 1);
  }
  // The tick, inside an odd sequence window.
  const uint32_t seq = at(e->sequence).load(std::memory_order_relaxed);
  at(e->sequence).store(seq + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  uint64_t words[kTickWords];
  std::memcpy(words, &tick, sizeof(QKTick));
  for (std::size_t i = 0; i < kTickWords; ++i) at(e->tickWords[i]).store(words[i], std::memory_order_relaxed);
  at(e->sequence).store(seq + 2, std::memory_order_release);
  at(k.offered).store(k.offered + 1, std::memory_order_relaxed);  // one producer per kind: no locked add
  // Queued once while it waits: an entry is in the queue at most once, so the queue never overflows.
  if (at(e->queued).exchange(1, std::memory_order_acq_rel) == 0) {
    const uint64_t h = k.head;
    k.queue[h % kTickHandOffContracts] = number;
    at(k.head).store(h + 1, std::memory_order_release);
    wake_.notify();
  }
  return true;
}

uint64_t TickStreamHandOff::ticksOffered() const noexcept {
  uint64_t n = 0;
  for (int i = 0; i < kTickHandOffKinds; ++i) n += at(kinds_[i].offered).load(std::memory_order_relaxed);
  return n;
}

bool TickStreamHandOff::hasQueued() const noexcept {
  for (int n = 0; n < kTickHandOffKinds; ++n) {
    Kind& k = kinds_[n];
    if (at(k.head).load(std::memory_order_acquire) != k.tail) return true;
  }
  return false;
}

bool TickStreamHandOff::drain() {
  bool any = false;
  QKTick tick;
  uint64_t words[kTickWords];
  for (int n = 0; n < kTickHandOffKinds; ++n) {
    Kind& k = kinds_[n];
    const uint64_t head = at(k.head).load(std::memory_order_acquire);
    while (k.tail != head) {
      Entry& e = k.entries[k.queue[k.tail % kTickHandOffContracts]];
      ++k.tail;
      // Taken off the queue before the read: a tick written from here on queues the entry again.
      at(e.queued).exchange(0, std::memory_order_acq_rel);
      uint32_t before = 0, after = 0;
      do {
        before = at(e.sequence).load(std::memory_order_acquire);
        if (before & 1u) {
          cpuPause();
          continue;
        }
        for (std::size_t i = 0; i < kTickWords; ++i) words[i] = at(e.tickWords[i]).load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        after = at(e.sequence).load(std::memory_order_relaxed);
      } while ((before & 1u) || before != after);
      any = true;
      if (before == e.sentSequence) continue;  // already sent when it was queued again mid-read
      e.sentSequence = before;
      std::memcpy(&tick, words, sizeof tick);
      sender_(n, tick);
      sent_.fetch_add(1, std::memory_order_relaxed);
    }
  }
  return any;
}

void TickStreamHandOff::threadMain() {
  for (;;) {
    if (drain()) continue;
    if (stopping_.load(std::memory_order_acquire)) break;
    const uint32_t key = wake_.prepareWait();
    if (hasQueued() || stopping_.load(std::memory_order_acquire)) {
      wake_.cancelWait(key);
      continue;
    }
    wake_.wait(key, kIdleWaitNs);
  }
  drain();
}
