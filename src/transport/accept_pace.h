#pragma once
// How a listener takes connections: at most a cap of them at once (the rest wait in the system's
// queue until one ends), and after a failed accept (no descriptor or memory left) a pause before the
// next one that doubles with each failure in a row, with at most one log line a second.

#include <cstdint>

inline constexpr int kMaxConnectionsPerListener = 512;

// The connections one listener holds at once under a descriptor limit: an eighth of the limit (the
// program's files, its other listeners and its clients keep the rest), at least 1, at most
// kMaxConnectionsPerListener. 0 (unknown) gives the most.
int connectionCapFor(long long descriptorLimit) noexcept;

class AcceptPace {
 public:
  static constexpr int64_t kFirstPauseMs = 10;
  static constexpr int64_t kLongestPauseMs = 1'000;
  static constexpr int64_t kLogIntervalMs = 1'000;

  struct Step {
    int64_t pauseMs;    // before the next accept
    bool log;           // a line is due now
    uint64_t failures;  // failures since the last line, this one included (when log)
  };
  // A failed accept at nowMs (a steady clock).
  Step failed(int64_t nowMs) noexcept;
  // An accept that succeeded: the next failure pauses the shortest time again.
  void succeeded() noexcept { pauseMs_ = 0; }
  uint64_t totalFailures() const noexcept { return total_; }

 private:
  int64_t pauseMs_ = 0;
  int64_t lastLogMs_ = 0;
  bool logged_ = false;
  uint64_t sinceLog_ = 0;
  uint64_t total_ = 0;
};
