#pragma once
// Throughput probes of the building blocks of the trading path, run by the performance pane on the
// user's machine: a fixed object pool with an open-addressing index (the account workers' pattern), a
// single-producer single-consumer ring of 320-byte ticks (the market-data hubs' pattern), and a worker
// that only counts the ticks it receives (the worker run loop's cost).

#include <atomic>
#include <cstdint>

#include "shared/runtime/account_worker.h"

namespace utils {

struct PoolMapBenchmarkResult {
  int64_t created = 0;
  int64_t recycled = 0;
  int64_t peakSlotsInUse = 0;  // highest number of slots ever taken from the never-used range
  int64_t capacity = 0;        // pool capacity at the end
  uint8_t capacityChanged = 0; // always 0: the pool is fixed
  double elapsedSeconds = 0.0;
};

struct RingBenchmarkResult {
  uint64_t produced = 0;
  uint64_t consumed = 0;
  uint64_t fullAttempts = 0;  // producer attempts that found the ring full
  double elapsedSeconds = 0.0;
};

// Churns a 2,048-record pool with a 4,096-bucket index on the calling thread for `seconds`: one key in,
// and the oldest out once more than 1,024 keys are live. Seconds of 0 or less: all zero, nothing done.
PoolMapBenchmarkResult runPoolMapBenchmark(double seconds);

// One producer and one consumer thread over a 1,024-cell ring of 320-byte ticks for `seconds`; the
// consumer drains what is left after the stop. Seconds of 0 or less: all zero, no thread started.
// A thread that cannot be started raises std::system_error (the other thread is stopped first).
RingBenchmarkResult runRingBenchmark(double seconds);

// An account worker whose tick handler only counts. Driven through the AccountWorker interface.
class CountingWorker : public AccountWorker {
 public:
  explicit CountingWorker(uint8_t exchangeType = 0) : AccountWorker(exchangeType) {}
  // Stops the run loop before the counter goes away.
  ~CountingWorker() override;

  void onTick(const QKTick& tick, int32_t contractIndex) override;

  uint64_t handledTicks() const noexcept { return m_handledTicks.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> m_handledTicks{0};
};

}  // namespace utils
