#pragma once
// Stands in for the event bridge of a test: a thread that drains one worker's event ring, handing each
// event to `keep` before it pops it. The worker counts a sink as attached while the pump runs; stop()
// detaches it first and then joins the thread (also on destruction). `keep` runs on the pump's
// thread: whatever it writes is the caller's to guard. Declare the pump after what `keep` touches, so
// that it stops before those go.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "shared/records/wire_records.h"
#include "shared/runtime/account_worker.h"

class WorkerEventPump {
 public:
  WorkerEventPump(AccountWorker* worker, std::function<void(const StreamEvent&)> keep)
      : worker_(worker), keep_(std::move(keep)) {
    worker_->setEventSinkAttached(true);
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        if (const StreamEvent* ev = worker_->peekOutboundEvent()) {
          keep_(*ev);
          worker_->popOutboundEvent();
        } else {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      }
    });
  }
  WorkerEventPump(const WorkerEventPump&) = delete;
  WorkerEventPump& operator=(const WorkerEventPump&) = delete;
  ~WorkerEventPump() { stop(); }

  void stop() {
    if (!thread_.joinable()) return;
    worker_->setEventSinkAttached(false);
    stop_.store(true);
    thread_.join();
  }

 private:
  AccountWorker* worker_;
  std::function<void(const StreamEvent&)> keep_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
