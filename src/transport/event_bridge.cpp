/*
 * Moves events from the attached workers' rings to a publisher on one thread. Each pass of the
 * loop copies a bounded batch out under the mutex, pops what it copied, and publishes the batch
 * once the mutex is free. The running flag carries start and stop: start stores the publisher
 * before it spawns the thread, and stop lowers the flag, joins, and then detaches the workers.
 * Without events the loop goes from spinning to a timed wait on an event count shared by the
 * workers.
 */
#include "transport/event_bridge.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "shared/runtime/account_worker.h"
#include "shared/runtime/cpu_pause.h"
#include "core/trace_print_utf8.h"
#include "platform/os/clock.h"

LoopbackEventBridge::LoopbackEventBridge() = default;
LoopbackEventBridge::~LoopbackEventBridge() { stop(); }

bool LoopbackEventBridge::start(Publisher publisher) {
  if (!publisher) {
    TracePrintUtf8("[LoopbackEventBridge::start] server == nullptr — refusing\n");
    return false;
  }
  uint8_t expected = 0;
  // Only the caller that turns 0 into 1 goes on. A second start also returns true, but its
  // publisher is discarded and the first stays in use.
  if (!running_.compare_exchange_strong(expected, 1)) return true;
  publisher_ = std::move(publisher);
  thread_ = std::thread([this] { run(); });
  TracePrintUtf8("[LoopbackEventBridge::start] bridge thread spawned (server=%p)\n", static_cast<void*>(this));
  return true;
}

void LoopbackEventBridge::stop() {
  uint8_t expected = 1;
  // A second stop, or one without a start, returns here. The loop notices the lowered flag at its
  // next check, so the join may last through the current batch or sleep. It comes before the
  // publisher is cleared because run() calls the publisher without the mutex.
  if (!running_.compare_exchange_strong(expected, 0)) return;
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  clear_workers();
  publisher_ = nullptr;
  TracePrintUtf8("[LoopbackEventBridge::stop] bridge thread joined\n");
}

void LoopbackEventBridge::add_worker(AccountWorker* worker) {
  if (!worker) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& e : workers_)
    if (e.worker == worker) return;
  workers_.push_back(Entry{worker, 0});
  worker->setEventWake(&wake_);
  TracePrintUtf8("[LoopbackEventBridge::add_worker] worker=%p total=%zu\n", static_cast<void*>(worker),
                 workers_.size());
}

void LoopbackEventBridge::remove_worker(AccountWorker* worker) {
  if (!worker) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = workers_.begin(); it != workers_.end(); ++it) {
    if (it->worker != worker) continue;
    // Read before the erase, which invalidates the iterator; the log line below still needs the
    // count.
    const uint64_t drained = it->drained;
    workers_.erase(it);
    worker->setEventWake(nullptr);
    worker->setEventSinkAttached(false);
    TracePrintUtf8("[LoopbackEventBridge::remove_worker] worker=%p drained=%llu total=%zu\n",
                   static_cast<void*>(worker), static_cast<unsigned long long>(drained), workers_.size());
    return;
  }
}

void LoopbackEventBridge::clear_workers() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& e : workers_) {
    TracePrintUtf8("[LoopbackEventBridge::clear_workers] worker=%p drained=%llu\n", static_cast<void*>(e.worker),
                   static_cast<unsigned long long>(e.drained));
    e.worker->setEventWake(nullptr);
    e.worker->setEventSinkAttached(false);
  }
  workers_.clear();
}

std::size_t LoopbackEventBridge::workerCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return workers_.size();
}

uint64_t LoopbackEventBridge::drainedFrom(const AccountWorker* worker) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& e : workers_)
    if (e.worker == worker) return e.drained;
  return 0;
}

// Takes the mutex itself, so it must not be called with the mutex held.
bool LoopbackEventBridge::ringsEmpty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& e : workers_)
    if (e.worker->outboundUnread() != 0) return false;
  return true;
}

void LoopbackEventBridge::run() {
  // Events are copied out under the mutex and published after it is released, so a publisher that
  // calls back into the bridge (to add or remove a worker) cannot deadlock on it.
  std::vector<StreamEvent> batch;
  int idlePasses = 0;
  int64_t lastReportMs = 0;
  while (running_.load(std::memory_order_acquire)) {
    std::size_t taken = 0;
    bool empty;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      empty = workers_.empty();
      const std::size_t bound = workers_.size() * AccountWorker::kDrainLimit;
      // The batch only grows and has room for a full share from each worker, so the copies below
      // cannot run past it: with a limit of 64, two workers need 128 slots.
      if (batch.size() < bound) batch.resize(bound);
      for (Entry& e : workers_) {
        uint32_t n = 0;
        while (n < AccountWorker::kDrainLimit) {
          const StreamEvent* ev = e.worker->peekOutboundEvent();
          if (!ev) break;
          // Copied before the pop, which gives the ring's slot up for reuse. Workers fill the
          // batch back to back: if the first gave 3 events, the second starts at index 3.
          std::memcpy(&batch[taken + n], ev, sizeof(StreamEvent));
          e.worker->popOutboundEvent();
          ++n;
        }
        e.drained += n;
        taken += n;
      }
    }
    for (std::size_t i = 0; i < taken; ++i) {
      try {
        publisher_(batch[i]);
      } catch (...) {
        // One event that cannot be published must not stop the pass.
      }
    }
    if (empty) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (taken > 0) {
      idlePasses = 0;
      continue;
    }
    // Idle passes 1 to 64 spin and the 65th goes on to the wait. The count is reset only by a pass
    // that took events, so later idle passes wait without spinning again.
    if (++idlePasses <= 64) {
      cpuPause();
      continue;
    }
    // Up to 200 us; a push into any attached ring (after the flag went up) ends it.
    const uint32_t key = wake_.prepareWait();
    if (ringsEmpty())
      wake_.wait(key, 200'000);
    else
      wake_.cancelWait(key);
    const int64_t now = platform::os::steadyMs();
    // Reached only from idle passes: the first one reports at once, later ones when at least 60
    // seconds have passed since the last report.
    if (lastReportMs == 0 || now - lastReportMs >= 60'000) {
      lastReportMs = now;
      std::lock_guard<std::mutex> lock(mutex_);
      for (const Entry& e : workers_)
        TracePrintUtf8("[LoopbackEventBridge] worker=%p drained=%llu\n", static_cast<void*>(e.worker),
                       static_cast<unsigned long long>(e.drained));
    }
  }
}
