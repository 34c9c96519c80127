#include "transport/proxy/idempotency_stamp.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "shared/records/wire_records.h"

namespace {

uint64_t keyEpoch() noexcept {
  static const uint64_t epoch = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count() / 100);
  return epoch;
}

std::atomic<uint64_t> g_keyCounter{0};

}  // namespace

bool commandNeedsIdempotencyKey(uint16_t code) noexcept {
  switch (code) {
    case 300: case 301: case 302: case 310: case 311:
    case 431: case 432: case 433: case 434: case 435: case 436:
    case 453: case 454: case 731: case 732:
      return true;
    default:
      return false;
  }
}

void stampIdempotencyKey(QKCommand& command) noexcept {
  if (command.idempotencyKey[0] != '\0' || !commandNeedsIdempotencyKey(command.code)) return;
  const unsigned long long epoch = keyEpoch();
  const unsigned long long n = g_keyCounter.fetch_add(1, std::memory_order_relaxed);
  std::snprintf(command.idempotencyKey, sizeof command.idempotencyKey, "%016llX-%08llX", epoch, n);
}
