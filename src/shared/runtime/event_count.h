#pragma once
// An event count: the wake-up of one sleeping consumer by any number of producers without a lock.
//
// Consumer:            key = prepareWait();  re-check its queue;  empty ? wait(key, ns) : cancelWait();
// Producer (any thread): publish into the queue;  notify();
//
// The word holds a generation (bits 1..31) and a "somebody sleeps" bit (bit 0). prepareWait sets the
// bit before the consumer's re-check and notify reads the word after the producer's publish, each
// behind a full fence, so either the consumer sees the new entry or the producer sees the bit. The
// producer that clears the bit (moving the generation on) makes the one wake-up system call; the
// rest of the batch finds the bit clear, so a post to an awake consumer costs a fence and a load. A
// consumer whose generation moved on before it slept returns from its wait at once.

#include <atomic>
#include <cstdint>

#include "platform/os/wait_word.h"

class EventCount {
 public:
  uint32_t prepareWait() noexcept {
    const uint32_t key = word_.fetch_or(kSleeping, std::memory_order_acq_rel) | kSleeping;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return key;
  }
  // The consumer found work after prepareWait: the bit goes down unless a producer took it already.
  void cancelWait(uint32_t key) noexcept {
    word_.compare_exchange_strong(key, key & ~kSleeping, std::memory_order_acq_rel);
  }
  // True when woken (or the generation moved on), false on time-out; the bit is down afterwards.
  bool wait(uint32_t key, int64_t timeoutNs) noexcept {
    const bool woken = platform::os::waitOnWord(word_, key, timeoutNs) == platform::os::WordWait::Woken;
    cancelWait(key);
    return woken;
  }

  // True when this call made the wake-up call of the batch.
  bool notify() noexcept {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    uint32_t w = word_.load(std::memory_order_relaxed);
    while (w & kSleeping) {
      if (word_.compare_exchange_weak(w, (w + 2) & ~kSleeping, std::memory_order_acq_rel)) {
        platform::os::wakeOneOnWord(word_);
        return true;
      }
    }
    return false;
  }
  // Moves the generation on and wakes every sleeper whatever the bit says (stop requests).
  void notifyAll() noexcept {
    uint32_t w = word_.load(std::memory_order_relaxed);
    while (!word_.compare_exchange_weak(w, (w + 2) & ~kSleeping, std::memory_order_acq_rel)) {
    }
    platform::os::wakeAllOnWord(word_);
  }

  bool sleeping() const noexcept { return (word_.load(std::memory_order_relaxed) & kSleeping) != 0; }

 private:
  static constexpr uint32_t kSleeping = 1;
  std::atomic<uint32_t> word_{0};
};
