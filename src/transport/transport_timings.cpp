/*
 * Holds the process-wide intervals, copied in and out whole under one mutex so that no reader sees
 * a half-written set, and computes the reconnection wait.
 */
#include "transport/transport_timings.h"

#include <mutex>

namespace {
std::mutex g_mutex;
TransportTimings g_timings;  // guarded by g_mutex
}  // namespace

TransportTimings transportTimings() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_timings;
}

void setTransportTimings(const TransportTimings& timings) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_timings = timings;
}

int64_t reconnectBackoffMs(int attempt, int64_t baseMs, int64_t capMs) noexcept {
  // Shifting by a negative count is undefined, so it counts as attempt 0.
  if (attempt < 0) attempt = 0;
  return attempt < 6 ? baseMs << attempt : capMs;
}
