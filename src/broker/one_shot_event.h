#pragma once
// OneShotEvent: a latch with a result. The first Signal wins (later ones change nothing) until Reset;
// Wait blocks until it is signalled or the steady-clock deadline passes and is true only for a
// signalled true. Any thread may call any operation.

#include <condition_variable>
#include <mutex>

class OneShotEvent {
 public:
  void Signal(bool result);
  // Timeout in milliseconds; 0 or less only checks. True when signalled with true.
  bool Wait(int timeoutMs);
  void Reset();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;  // guarded by mutex_
  bool result_ = false;     // guarded by mutex_
};
