/*
 * Keeps the latest tick of each registered contract in a table of 65536 entry pointers, probed
 * linearly from the hash of the code. Registration claims an empty slot with one compare-exchange;
 * since a slot is never emptied while the map lives, a lookup can stop at the first empty one.
 * Publishing takes the entry's sequence from even to odd, computes the deltas against the stored
 * tick, stores the new words and makes the sequence even again. Readers copy between two loads of
 * that sequence and repeat when it was odd or has changed. A contract must be registered before
 * its first publish, or the tick is dropped.
 */
#include "broker/tick_map.h"
#include "core/trace_print_utf8.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "broker/md_diag.h"
#include "shared/records/qk_tick_book.h"
#include "platform/os/thread.h"

std::atomic<uint8_t> tickPublishStopped{0};
TickMap backendTickMaps[8];
TickMap frontendTickMaps[8];

namespace {

constexpr unsigned kSpinsPerYield = 64;
constexpr std::size_t kMaxCodeLen = kTickMapCodeBytes - 1;

// Length of the code up to its terminator, looked at no further than limit + 1 bytes, so an
// unterminated or too long code is seen as "longer than limit" without reading past it.
std::size_t boundedLen(const char* code, std::size_t limit) noexcept {
  // With limit 31, a 40-character code gives 32 after reading bytes 0 to 31, and callers take that
  // as too long.
  std::size_t n = 0;
  while (n <= limit && code[n] != '\0') ++n;
  return n;
}

// NaN fails the comparisons and DBL_MAX, about 1.8e308, lies above the bound, so neither counts as
// a price.
bool priceSane(double p) noexcept { return p > 0.0 && p < 1e308; }

void storeTick(TickMapEntry* e, const QKTick& t) noexcept {
  // Each word is stored atomically but the group is not, so the caller must hold the entry's
  // sequence odd meanwhile.
  uint64_t words[sizeof(QKTick) / 8];
  std::memcpy(words, &t, sizeof(QKTick));
  for (std::size_t i = 0; i < sizeof(QKTick) / 8; ++i)
    std::atomic_ref<uint64_t>(e->tickWords[i]).store(words[i], std::memory_order_relaxed);
}

void loadTick(const TickMapEntry* e, QKTick& t) noexcept {
  uint64_t words[sizeof(QKTick) / 8];
  auto* src = const_cast<uint64_t*>(e->tickWords);
  for (std::size_t i = 0; i < sizeof(QKTick) / 8; ++i)
    words[i] = std::atomic_ref<uint64_t>(src[i]).load(std::memory_order_relaxed);
  std::memcpy(&t, words, sizeof(QKTick));
}

// Runs `copy` inside the entry's sequence window until one run saw a single whole tick; false while
// the entry has no tick. A write takes a few hundred nanoseconds, so a reader that met one tries again
// at once; one that keeps meeting writes (a writer preempted inside its window) gives the processor
// away now and then.
template <typename Copy>
bool readWhole(const TickMapEntry* e, Copy&& copy) noexcept {
  for (unsigned attempt = 1;; ++attempt) {
    if (attempt % kSpinsPerYield == 0) platform::os::yieldThread();
    const uint32_t s1 = e->sequence.load(std::memory_order_acquire);
    if (s1 & 1u) continue;
    // No second sequence check is needed here: hasTick goes from 0 to 1 and never back, so a first
    // write that starts just now only means the tick came after this read.
    if (e->hasTick.load(std::memory_order_relaxed) == 0) return false;
    // May run several times and may see mixed words, so it must only overwrite locals that are
    // used after a true return.
    copy();
    // Keeps the relaxed loads of the copy ahead of the second sequence load; without it the check
    // could pass on words read after it.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (e->sequence.load(std::memory_order_relaxed) == s1) return true;
  }
}

}  // namespace

uint64_t tickMapHash(const char* code) noexcept {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(code); *p; ++p) {
    h ^= *p;
    h *= 0x100000001b3ULL;
  }
  return h;
}

TickMap::~TickMap() {
  for (auto& s : slots_) delete s.load(std::memory_order_relaxed);
}

int TickMap::probe(const char* code, std::size_t len, uint64_t hash) const noexcept {
  for (std::size_t i = 0; i < kTickMapSlots; ++i) {
    // The mask works as a modulo because the slot count is a power of two; a probe starting at
    // slot 65535 goes on at slot 0.
    std::size_t idx = (hash + i) & (kTickMapSlots - 1);
    TickMapEntry* e = slots_[idx].load(std::memory_order_acquire);
    if (!e) return -1;
    // Comparing len + 1 bytes includes the terminator, so "ab" does not match a stored "abc". The
    // caller must have limited len to 31, which keeps the comparison inside the entry's 32 bytes.
    if (e->hash == hash && std::memcmp(e->code, code, len + 1) == 0) return static_cast<int>(idx);
  }
  return -1;
}

int TickMap::indexOf(const char* code) const noexcept {
  if (!code || !*code) return -1;
  std::size_t len = boundedLen(code, kMaxCodeLen);
  if (len > kMaxCodeLen) return -1;  // never stored
  return probe(code, len, tickMapHash(code));
}

TickMapEntry* TickMap::find(const char* code) const noexcept {
  int idx = indexOf(code);
  return idx < 0 ? nullptr : slots_[idx].load(std::memory_order_acquire);
}

TickMapEntry* TickMap::registerCode(const char* code) noexcept {
  if (!code || !*code) return nullptr;
  std::size_t len = boundedLen(code, kMaxCodeLen);
  if (len > kMaxCodeLen) {
    if (longCodeRefusals_.fetch_add(1, std::memory_order_relaxed) == 0)
      TracePrintUtf8("[TICKMAP] [!] register_contract 拒绝: 合约代码超过 %zu 字节: %.64s\n", kMaxCodeLen, code);
    return nullptr;
  }
  uint64_t hash = tickMapHash(code);
  // Allocated at the first empty slot and kept while probing goes on; it is deleted on each path
  // that does not put it into the table.
  TickMapEntry* fresh = nullptr;
  for (std::size_t i = 0; i < kTickMapSlots; ++i) {
    std::size_t idx = (hash + i) & (kTickMapSlots - 1);
    TickMapEntry* e = slots_[idx].load(std::memory_order_acquire);
    if (e) {
      if (e->hash == hash && std::memcmp(e->code, code, len + 1) == 0) {
        delete fresh;
        return e;
      }
      continue;
    }
    if (!fresh) {
      fresh = new (std::nothrow) TickMapEntry{};
      if (!fresh) return nullptr;
      std::memcpy(fresh->code, code, len);
      fresh->code[len] = '\0';
      fresh->hash = hash;
    }
    TickMapEntry* expected = nullptr;
    // The release half makes the code and hash visible to threads that load the pointer with
    // acquire. On failure `expected` holds the winner's entry; if that is another contract, the
    // loop tries the next slot with the same `fresh`.
    if (slots_[idx].compare_exchange_strong(expected, fresh, std::memory_order_acq_rel,
                                            std::memory_order_acquire))
      return fresh;
    // Another thread filled this slot first; it may be the same contract.
    if (expected->hash == hash && std::memcmp(expected->code, code, len + 1) == 0) {
      delete fresh;
      return expected;
    }
  }
  delete fresh;
  return nullptr;
}

TickMapEntry* register_contract(TickMap& map, const char* code) noexcept { return map.registerCode(code); }

void TickMap::publish(QKTick& tick) noexcept {
  if (tickPublishStopped.load(std::memory_order_acquire)) return;
  if (boundedLen(tick.instrumentId, kMaxCodeLen) > kMaxCodeLen) return;
  TickMapEntry* e = find(tick.instrumentId);
  if (!e) return;

  // Take the entry: even -> odd. A second writer of the same contract waits here.
  uint32_t seq = e->sequence.load(std::memory_order_relaxed);
  for (;;) {
    if ((seq & 1u) == 0 &&
        e->sequence.compare_exchange_weak(seq, seq + 1, std::memory_order_acquire, std::memory_order_relaxed))
      break;
    seq = e->sequence.load(std::memory_order_relaxed);
  }
  // Orders the odd sequence before the tick words: a reader that picked up a new word then finds a
  // changed sequence in its second load and repeats.
  std::atomic_thread_fence(std::memory_order_release);

  bool had = e->hasTick.load(std::memory_order_relaxed) != 0;
  // Judges the replaced tick, not the new one, so it stays false for an entry's first tick.
  bool valid = false;
  if (had) {
    QKTick prev;
    loadTick(e, prev);
    // Subtracting as unsigned avoids signed overflow; 100 followed by 130 gives 30, and a counter
    // that restarts at 5 after 100 gives -95.
    tick.volumeDelta = static_cast<int32_t>(static_cast<uint32_t>(tick.volume) - static_cast<uint32_t>(prev.volume));
    tick.openInterestDelta =
        static_cast<int32_t>(static_cast<uint32_t>(tick.openInterest) - static_cast<uint32_t>(prev.openInterest));
    // A side left empty by a book locked at its limit reads as that limit.
    valid = priceSane(bookBidOf(prev)) && priceSane(bookAskOf(prev)) && priceSane(prev.lastPrice);
  } else {
    tick.volumeDelta = 0;
    tick.openInterestDelta = 0;
  }
  storeTick(e, tick);
  e->hasTick.store(1, std::memory_order_relaxed);
  e->pricesValid.store(valid ? 1 : 0, std::memory_order_relaxed);
  // `seq` still holds the even value from before the write, so 4 became 5 and now becomes 6. The
  // release makes the stored words visible to a reader that loads 6.
  e->sequence.store(seq + 2, std::memory_order_release);
}

bool TickMap::readEntry(const TickMapEntry* e, QKTick& out, bool* pricesValid) noexcept {
  // Filled first so that the caller's record stays untouched when the entry has no tick.
  QKTick copy;
  uint8_t valid = 0;
  if (!readWhole(e, [&] {
        loadTick(e, copy);
        valid = e->pricesValid.load(std::memory_order_relaxed);
      }))
    return false;
  out = copy;
  if (pricesValid) *pricesValid = valid != 0;
  return true;
}

bool TickMap::readPrices(const TickMapEntry& e, TickPrices& out) noexcept {
  // A price aligned to 8 bytes fills exactly one stored word, so it can be loaded by itself
  // without copying the whole tick.
  static_assert(offsetof(QKTick, lastPrice) % 8 == 0 && offsetof(QKTick, bidPrice1) % 8 == 0 &&
                offsetof(QKTick, askPrice1) % 8 == 0);
  auto* words = const_cast<uint64_t*>(e.tickWords);
  const auto word = [&](std::size_t offset) {
    return std::bit_cast<double>(std::atomic_ref<uint64_t>(words[offset / 8]).load(std::memory_order_relaxed));
  };
  TickPrices copy;
  if (!readWhole(&e, [&] {
        copy.last = word(offsetof(QKTick, lastPrice));
        copy.bid1 = word(offsetof(QKTick, bidPrice1));
        copy.ask1 = word(offsetof(QKTick, askPrice1));
      }))
    return false;
  out = copy;
  return true;
}

bool TickMap::readByIndex(int index, QKTick& out) const noexcept {
  if (index < 0 || static_cast<std::size_t>(index) >= kTickMapSlots) return false;
  const TickMapEntry* e = slots_[index].load(std::memory_order_acquire);
  return e && readEntry(e, out, nullptr);
}

bool TickMap::read(const char* code, QKTick& out) const noexcept {
  const TickMapEntry* e = find(code);
  return e && readEntry(e, out, nullptr);
}

bool TickMap::readWithValidity(const char* code, QKTick& out, bool& pricesValid) const noexcept {
  const TickMapEntry* e = find(code);
  return e && readEntry(e, out, &pricesValid);
}
