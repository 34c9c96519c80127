/*
 * Keeps the spinning places as bits of one atomic word, so counting, testing and claiming a place
 * need no lock. take() sets a bit and release() clears it. preempted() lowers the limit to the
 * bits still set, and take() itself raises it again as time passes.
 */
#include "shared/runtime/spin_admission.h"

#include <algorithm>
#include <bit>

SpinAdmission& processSpinAdmission() noexcept {
  static SpinAdmission admission;
  return admission;
}

int SpinAdmission::limit(int cap) const noexcept {
  const int lowered = lowered_.load(std::memory_order_relaxed);
  return lowered < 0 ? cap : std::min(lowered, cap);
}

int SpinAdmission::spinning() const noexcept { return std::popcount(places_.load(std::memory_order_relaxed)); }

bool SpinAdmission::held(int place) const noexcept {
  return place >= 0 && place < kSpinAdmissionPlaces && ((places_.load(std::memory_order_relaxed) >> place) & 1) != 0;
}

int SpinAdmission::take(int cap, bool adaptive, int64_t nowNs) noexcept {
  int bound = std::min(cap, kSpinAdmissionPlaces);
  if (adaptive) {
    int lowered = lowered_.load(std::memory_order_relaxed);
    if (lowered >= 0 && nowNs - changedNs_.load(std::memory_order_relaxed) >= kRegrowNs) {
      // With a cap of 5 a limit of 3 rises to 4, and the next rise stores -1, so the cap applies
      // in full again.
      const int raised = lowered + 1 >= cap ? -1 : lowered + 1;
      // Of several loops that read the same limit one wins; a loser goes on with the value the
      // exchange reloaded.
      if (lowered_.compare_exchange_strong(lowered, raised, std::memory_order_relaxed)) {
        changedNs_.store(nowNs, std::memory_order_relaxed);
        lowered = raised;
      }
    }
    bound = lowered < 0 ? bound : std::min(lowered, bound);
  }
  uint64_t held = places_.load(std::memory_order_relaxed);
  while (std::popcount(held) < bound) {
    // Held bits 0b1011 give place 2. A count below the bound (at most 64) proves a bit is free, so
    // the shift stays in range; a failed exchange reloads `held` and the count is tested again.
    const int place = std::countr_one(held);
    if (places_.compare_exchange_weak(held, held | (uint64_t{1} << place), std::memory_order_relaxed)) return place;
  }
  return -1;
}

void SpinAdmission::release(int place) noexcept {
  if (place >= 0 && place < kSpinAdmissionPlaces)
    places_.fetch_and(~(uint64_t{1} << place), std::memory_order_relaxed);
}

void SpinAdmission::preempted(int64_t nowNs) noexcept {
  lowered_.store(spinning(), std::memory_order_relaxed);
  changedNs_.store(nowNs, std::memory_order_relaxed);
  cuts_.fetch_add(1, std::memory_order_relaxed);
}

void SpinAdmission::reset() noexcept {
  lowered_.store(-1, std::memory_order_relaxed);
  changedNs_.store(0, std::memory_order_relaxed);
}
