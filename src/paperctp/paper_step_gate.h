#pragma once
// The gate between the paper CTP store's steps and its copies: any number of steps pass together, a
// copy passes alone. A step is never held back by a copy that is only waiting (steps take the paper
// CTP's own locks in either order with their first write, so a waiting copy must not stop one); a
// copy waits until no step is inside, and steps that come while it runs wait for it.

#include <atomic>
#include <thread>

namespace paperCTP {

class StepGate {
 public:
  void lock_shared() {
    int n = state_.load(std::memory_order_relaxed);
    for (;;) {
      if (n < 0) {
        state_.wait(n, std::memory_order_relaxed);
        n = state_.load(std::memory_order_relaxed);
        continue;
      }
      if (state_.compare_exchange_weak(n, n + 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
    }
  }
  void unlock_shared() { state_.fetch_sub(1, std::memory_order_release); }
  void lock() {
    int expected = 0;
    while (!state_.compare_exchange_weak(expected, -1, std::memory_order_acquire, std::memory_order_relaxed)) {
      expected = 0;
      std::this_thread::yield();
    }
  }
  void unlock() {
    state_.store(0, std::memory_order_release);
    state_.notify_all();
  }

 private:
  std::atomic<int> state_{0};  // -1: a copy is inside; otherwise the steps inside
};

}  // namespace paperCTP
