#pragma once
// BackendQueryDB: the back end's single background thread for slow database work that must not block
// the command server or an account worker (queued node commands, stored-data queries, loads handed off
// by workers).
//
// Contract:
//  - submit() from any thread; a bounded FIFO of at most 256 waiting tasks (the running one is not
//    counted). Refusal (no instance, empty task, stopped, sealed owner, queue full) returns false and
//    destroys the task; an accepted task always runs, one at a time, in submission order.
//  - Every task has an owner (64-bit; 0 = none, neither counted nor sealed). sealAndDrain(owner)
//    refuses the owner's new tasks and waits until none of its tasks is queued or running; the wait is
//    bounded and a time-out is logged. unseal(owner) forgets the mark and the count.
//  - stop() stops accepting, lets the thread finish every queued task, and joins it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

struct BackendQueryTask {
  uint64_t owner = 0;
  std::function<void()> task;
};

// Owner tag of queued node commands; never sealed.
inline constexpr uint64_t nodeTaskOwnerTag = 0x4E4F44455441534Bull;  // "NODETASK"

class BackendQueryDB {
 public:
  static constexpr std::size_t kQueueLimit = 256;
  static constexpr int64_t kDefaultDrainTimeoutMs = 30'000;

  BackendQueryDB();
  ~BackendQueryDB();  // stops (second stop is harmless)
  BackendQueryDB(const BackendQueryDB&) = delete;
  BackendQueryDB& operator=(const BackendQueryDB&) = delete;

  // Sets running and starts the thread once; throws std::system_error when it cannot start.
  void start();
  bool submit(uint64_t owner, std::function<void()> task);
  void stop();
  // True when the owner's tasks drained before the time-out (logged otherwise).
  bool sealAndDrain(uint64_t owner, int64_t timeoutMs = kDefaultDrainTimeoutMs);
  void unseal(uint64_t owner);

  bool running() const noexcept { return running_.load(std::memory_order_acquire); }
  uint64_t tasksFailed() const noexcept { return tasksFailed_.load(std::memory_order_relaxed); }
  std::size_t queuedCount() const;
  int32_t pendingOf(uint64_t owner) const;
  bool isSealed(uint64_t owner) const;

 private:
  void threadBody();

  mutable std::mutex mutex_;
  std::condition_variable notEmpty_;
  std::condition_variable drained_;
  std::deque<BackendQueryTask> queue_;                    // guarded by mutex_
  std::unordered_map<uint64_t, int32_t> pendingByOwner_;  // guarded by mutex_
  std::unordered_set<uint64_t> sealedOwners_;             // guarded by mutex_
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::atomic<uint64_t> tasksFailed_{0};
};

// The process-wide instance: null before bootstrap and after shut-down.
BackendQueryDB* backendQueryDB() noexcept;
// Creates and starts the instance when none exists (bootstrap).
BackendQueryDB& ensureBackendQueryDB();
// Stops, destroys and clears the instance (shut-down).
void destroyBackendQueryDB();
// Submits to the process-wide instance; false when there is none or it refuses.
bool submitBackendQuery(uint64_t owner, std::function<void()> task);
