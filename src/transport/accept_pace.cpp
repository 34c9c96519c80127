/*
 * Sizes a listener's connection cap and works out the pause and the log line after each failed
 * accept.
 */
#include "transport/accept_pace.h"

#include <algorithm>

int connectionCapFor(long long descriptorLimit) noexcept {
  if (descriptorLimit <= 0) return kMaxConnectionsPerListener;
  return static_cast<int>(std::clamp<long long>(descriptorLimit / 8, 1, kMaxConnectionsPerListener));
}

AcceptPace::Step AcceptPace::failed(int64_t nowMs) noexcept {
  ++total_;
  ++sinceLog_;
  // Failures in a row pause 10, 20, 40 and so on to 640, then 1000 ms.
  pauseMs_ = pauseMs_ == 0 ? kFirstPauseMs : std::min(pauseMs_ * 2, kLongestPauseMs);
  Step step{pauseMs_, false, 0};
  if (!logged_ || nowMs - lastLogMs_ >= kLogIntervalMs) {
    step.log = true;
    step.failures = sinceLog_;
    sinceLog_ = 0;
    lastLogMs_ = nowMs;
    logged_ = true;
  }
  return step;
}
