#include "broker/one_shot_event.h"

#include <chrono>

void OneShotEvent::Signal(bool result) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (signalled_) return;
    result_ = result;
    signalled_ = true;
  }
  cv_.notify_all();
}

bool OneShotEvent::Wait(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  auto deadline = now;
  if (timeoutMs > 0) {
    const auto room = Clock::time_point::max() - now;
    const auto wanted = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(timeoutMs));
    deadline = wanted < room ? now + wanted : Clock::time_point::max();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait_until(lock, deadline, [this] { return signalled_; });
  return signalled_ && result_;
}

void OneShotEvent::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
  result_ = false;
}
