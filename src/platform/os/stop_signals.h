#pragma once
// The requests to stop that reach the process from outside (SIGTERM, and SIGINT from a terminal),
// turned into one call on a thread of the watch's own, where the program may do anything a normal
// thread does (post a message to its UI thread), instead of running in a signal handler.
//
// Construct the watch first thing in main, before any other thread starts: it blocks the two signals
// in the calling thread, so every thread started later has them blocked too and only the watch's
// thread takes them. Later requests while the first is being served are counted and not passed on.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace platform::os {

class StopSignalWatch {
 public:
  // onStop(signal) runs on the watch's thread for the first request.
  explicit StopSignalWatch(std::function<void(int signal)> onStop);
  ~StopSignalWatch();
  StopSignalWatch(const StopSignalWatch&) = delete;
  StopSignalWatch& operator=(const StopSignalWatch&) = delete;

  // Requests received so far.
  uint64_t requests() const noexcept { return requests_.load(); }

 private:
  void run();

  std::function<void(int)> onStop_;
  std::atomic<bool> ending_{false};
  std::atomic<uint64_t> requests_{0};
  std::thread thread_;
};

}  // namespace platform::os
