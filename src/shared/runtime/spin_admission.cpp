#include "shared/runtime/spin_admission.h"

#include <algorithm>

SpinAdmission& processSpinAdmission() noexcept {
  static SpinAdmission admission;
  return admission;
}

int SpinAdmission::limit(int cap) const noexcept {
  const int lowered = lowered_.load(std::memory_order_relaxed);
  return lowered < 0 ? cap : std::min(lowered, cap);
}

bool SpinAdmission::take(int cap, bool adaptive, int64_t nowNs) noexcept {
  int bound = cap;
  if (adaptive) {
    int lowered = lowered_.load(std::memory_order_relaxed);
    if (lowered >= 0 && nowNs - changedNs_.load(std::memory_order_relaxed) >= kRegrowNs) {
      const int raised = lowered + 1 >= cap ? -1 : lowered + 1;
      if (lowered_.compare_exchange_strong(lowered, raised, std::memory_order_relaxed)) {
        changedNs_.store(nowNs, std::memory_order_relaxed);
        lowered = raised;
      }
    }
    bound = lowered < 0 ? cap : std::min(lowered, cap);
  }
  int n = spinning_.load(std::memory_order_relaxed);
  while (n < bound)
    if (spinning_.compare_exchange_weak(n, n + 1, std::memory_order_relaxed)) return true;
  return false;
}

void SpinAdmission::release() noexcept { spinning_.fetch_sub(1, std::memory_order_relaxed); }

void SpinAdmission::preempted(int64_t nowNs) noexcept {
  lowered_.store(std::max(0, spinning_.load(std::memory_order_relaxed)), std::memory_order_relaxed);
  changedNs_.store(nowNs, std::memory_order_relaxed);
  cuts_.fetch_add(1, std::memory_order_relaxed);
}

void SpinAdmission::reset() noexcept {
  lowered_.store(-1, std::memory_order_relaxed);
  changedNs_.store(0, std::memory_order_relaxed);
}
