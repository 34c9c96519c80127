#include "platform/os/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace platform::os {

namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

StopSignalWatch::StopSignalWatch(std::function<void(int)> onStop) : onStop_(std::move(onStop)) {
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this] { run(); });
}

StopSignalWatch::~StopSignalWatch() {
  ending_.store(true);
  // Wakes the watch's thread out of its wait; the signal stays blocked everywhere else.
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

void StopSignalWatch::run() {
  const sigset_t set = stopSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (ending_.load()) return;
    if (requests_.fetch_add(1) == 0 && onStop_) onStop_(signal);
  }
}

}  // namespace platform::os
