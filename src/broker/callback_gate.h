#pragma once
// CallbackGate: lets broker callbacks into an adapter only while it is open and counts those in
// progress, so a release can close it and wait until none runs any more. One 64-bit word: bit 63
// closed, bits 0..62 the callbacks inside. Any thread may call any operation; Scope is the callback
// side, closeAndDrain the releasing side (never from inside a callback of the same gate).

#include <atomic>
#include <cstdint>
#include <thread>

class CallbackGate {
 public:
  // Reopens a gate that was closed with nothing inside (a new API instance after a release).
  void reopen() noexcept {
    uint64_t closedOnly = kClosed;
    word_.compare_exchange_strong(closedOnly, 0, std::memory_order_acq_rel);
  }
  // Closes the gate and waits for the callbacks inside to leave.
  void closeAndDrain() noexcept {
    word_.fetch_or(kClosed, std::memory_order_acq_rel);
    while ((word_.load(std::memory_order_acquire) & ~kClosed) != 0) std::this_thread::yield();
  }

  // Admitted (true) while the gate was open at entry; counted until destruction.
  class Scope {
   public:
    explicit Scope(CallbackGate& gate) noexcept : gate_(gate) {
      uint64_t v = gate_.word_.load(std::memory_order_acquire);
      while ((v & kClosed) == 0) {
        if (gate_.word_.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
          admitted_ = true;
          return;
        }
      }
    }
    ~Scope() {
      if (admitted_) gate_.word_.fetch_sub(1, std::memory_order_acq_rel);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    explicit operator bool() const noexcept { return admitted_; }

   private:
    CallbackGate& gate_;
    bool admitted_ = false;
  };

 private:
  static constexpr uint64_t kClosed = uint64_t{1} << 63;
  std::atomic<uint64_t> word_{0};
};
