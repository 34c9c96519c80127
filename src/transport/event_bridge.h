#pragma once
// The one thread that empties the account workers' event rings into the stream server. Each pass takes
// at most 64 events from every attached worker in attachment order, so a busy worker cannot hold
// back the others; idle, it spins 64 passes with a processor pause, then sleeps up to 200 us per pass
// (an event pushed into an attached worker's ring ends the sleep at once), and with no worker
// attached it sleeps 10 ms.
//
// The mutex is held while a pass reads the rings and by add, remove and clear: a worker removed (or
// cleared) is never read again once the call returns. The events read are published after the mutex
// is released, so the publisher may call back into the bridge. Removing or clearing a worker detaches its event sink, so no
// blocking push of that worker waits on a bridge that no longer drains it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "shared/records/wire_records.h"
#include "shared/runtime/event_count.h"

class AccountWorker;

class LoopbackEventBridge {
 public:
  using Publisher = std::function<void(const StreamEvent&)>;

  LoopbackEventBridge();
  ~LoopbackEventBridge();
  LoopbackEventBridge(const LoopbackEventBridge&) = delete;
  LoopbackEventBridge& operator=(const LoopbackEventBridge&) = delete;

  // Starts the thread publishing through publisher; a bridge that runs already is left as it is.
  bool start(Publisher publisher);
  void stop();
  bool running() const noexcept { return running_.load() != 0; }

  void add_worker(AccountWorker* worker);
  void remove_worker(AccountWorker* worker);
  void clear_workers();
  std::size_t workerCount() const;
  // Events taken from a worker since it was attached (0 when it is not attached).
  uint64_t drainedFrom(const AccountWorker* worker) const;

 private:
  struct Entry {
    AccountWorker* worker;
    uint64_t drained;
  };
  void run();
  // True when no attached worker's ring holds an event.
  bool ringsEmpty() const;

  mutable std::mutex mutex_;
  std::vector<Entry> workers_;  // guarded by mutex_
  Publisher publisher_;         // written before the thread starts and after it is joined
  std::atomic<uint8_t> running_{0};
  std::thread thread_;
  EventCount wake_;  // notified by the attached workers' event pushes
};
