#include "transport/command_timeouts.h"

CommandTimeouts CommandTimeouts::forCode(uint16_t code) noexcept {
  if (code == 120 || code == 121) return {120'000, 115'000, 115'000};  // account start and stop
  if (code >= 320 && code <= 325) return {15'000, 10'000, 10'000};   // settlement statement queries
  return {10'000, 6'000, 6'000};
}
