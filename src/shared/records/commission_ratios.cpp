/*
 * Lets threads read and replace the six commission ratios of a contract record without a mutex, so
 * that a reader gets all six from the same write. A writer makes the record's sequence number odd,
 * stores the values and makes it even again; a reader copies them and starts over if the number
 * was odd or has changed. This holds only while every write goes through setCommissionRatios.
 */
#include "shared/records/commission_ratios.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

// A sequence per stripe of records, outside the records so that a whole-record copy never carries a
// write in progress: odd while a write runs, two more after each write.
constexpr std::size_t kStripes = 64;
std::atomic<uint32_t> stripes[kStripes];

std::atomic<uint32_t>& sequenceOf(const ContractTradeInfo& info) noexcept {
  // Neighbours in an array get different stripes, while entries 0 and 64 share one; sharing costs
  // only extra waiting or retries.
  return stripes[(reinterpret_cast<std::uintptr_t>(&info) / sizeof(ContractTradeInfo)) % kStripes];
}

double load(const double& field) noexcept {
  return std::atomic_ref<double>(const_cast<double&>(field)).load(std::memory_order_relaxed);
}

void store(double& field, double value) noexcept {
  std::atomic_ref<double>(field).store(value, std::memory_order_relaxed);
}

}  // namespace

CommissionRatios commissionRatiosOf(const ContractTradeInfo& info) noexcept {
  std::atomic<uint32_t>& sequence = sequenceOf(info);
  for (;;) {
    const uint32_t before = sequence.load(std::memory_order_acquire);
    if (before & 1u) {
      std::this_thread::yield();
      continue;
    }
    CommissionRatios r;
    r.openByMoney = load(info.openRatioByMoney);
    r.openByVolume = load(info.openRatioByVolume);
    r.closeByMoney = load(info.closeRatioByMoney);
    r.closeByVolume = load(info.closeRatioByVolume);
    r.closeTodayByMoney = load(info.closeTodayRatioByMoney);
    r.closeTodayByVolume = load(info.closeTodayRatioByVolume);
    // Keeps the six relaxed loads ahead of the second look at the sequence.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (sequence.load(std::memory_order_relaxed) == before) return r;
  }
}

void setCommissionRatios(ContractTradeInfo& info, const CommissionRatios& ratios) noexcept {
  std::atomic<uint32_t>& sequence = sequenceOf(info);
  uint32_t current = sequence.load(std::memory_order_relaxed);
  for (;;) {
    if (current & 1u) {
      std::this_thread::yield();
      current = sequence.load(std::memory_order_relaxed);
      continue;
    }
    // Only one writer can turn the even number odd; a failed exchange reloads current, and the
    // loop checks its parity again.
    if (sequence.compare_exchange_weak(current, current + 1, std::memory_order_acquire, std::memory_order_relaxed))
      break;
  }
  // Pairs with the reader's fence: whoever sees a new ratio also sees the odd number and retries.
  std::atomic_thread_fence(std::memory_order_release);
  store(info.openRatioByMoney, ratios.openByMoney);
  store(info.openRatioByVolume, ratios.openByVolume);
  store(info.closeRatioByMoney, ratios.closeByMoney);
  store(info.closeRatioByVolume, ratios.closeByVolume);
  store(info.closeTodayRatioByMoney, ratios.closeTodayByMoney);
  store(info.closeTodayRatioByVolume, ratios.closeTodayByVolume);
  // current still holds the even value from before the exchange, so 4 went to 5 and now becomes 6.
  sequence.store(current + 2, std::memory_order_release);
}

// One non-zero ratio is enough; a contract whose ratios are all truly zero also counts as unknown.
bool commissionRatiosKnown(const CommissionRatios& r) noexcept {
  return r.openByMoney != 0 || r.openByVolume != 0 || r.closeByMoney != 0 || r.closeByVolume != 0 ||
         r.closeTodayByMoney != 0 || r.closeTodayByVolume != 0;
}
