/*
 * Runs database work as queued closures on one thread, so callers only pay for a push. A task
 * travels from submit through queue_ to threadBody, which destroys the closure before lowering its
 * owner's count; sealAndDrain waits on that count. One mutex covers the queue, the counts and the
 * seals, so accepting a task and sealing its owner cannot interleave. The process-wide pointer is
 * created and cleared under its own mutex but read with a plain atomic load.
 */
#include "backend/backend_query_db.h"

#include <chrono>
#include <system_error>

#include "shared/runtime/worker_trace.h"

namespace {
std::mutex g_instanceMutex;
std::atomic<BackendQueryDB*> g_instance{nullptr};
}  // namespace

BackendQueryDB::BackendQueryDB() = default;

BackendQueryDB::~BackendQueryDB() { stop(); }

void BackendQueryDB::start() {
  // Set before the thread exists, since threadBody returns at once when it finds the queue empty
  // and the flag false. A failed thread start puts it back, so start can be tried again.
  if (running_.exchange(true, std::memory_order_acq_rel)) return;
  try {
    thread_ = std::thread([this] { threadBody(); });
  } catch (...) {
    running_.store(false, std::memory_order_release);
    throw;
  }
}

bool BackendQueryDB::submit(uint64_t owner, std::function<void()> task) {
  if (!task) return false;
  if (!running_.load(std::memory_order_acquire)) return false;
  std::unique_lock<std::mutex> lk(mutex_);
  // Re-checked under the mutex so that a task is either refused or queued before the thread's last
  // look at the queue.
  if (!running_.load(std::memory_order_acquire)) return false;
  // Checked in the same locked section as the push, so no task slips in behind a seal. With 256
  // tasks waiting the next one is refused, whoever owns it.
  if ((owner != 0 && sealedOwners_.count(owner) != 0) || queue_.size() >= kQueueLimit) return false;
  queue_.push_back(BackendQueryTask{owner, std::move(task)});
  if (owner != 0) ++pendingByOwner_[owner];
  notEmpty_.notify_one();
  return true;
}

void BackendQueryDB::threadBody() {
  for (;;) {
    BackendQueryTask t;
    {
      std::unique_lock<std::mutex> lk(mutex_);
      // The queue is looked at before the flag, so after stop the thread still works off what is
      // queued and leaves only once nothing is left.
      while (queue_.empty()) {
        if (!running_.load(std::memory_order_acquire)) return;
        notEmpty_.wait(lk);
      }
      t = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      t.task();
    } catch (...) {
      const uint64_t n = tasksFailed_.fetch_add(1, std::memory_order_relaxed) + 1;
      workerTrace("[BackendQueryDBThread] query task threw, dropped (failed=%llu)\n", static_cast<unsigned long long>(n));
    }
    t.task = nullptr;  // destroyed outside the lock, before the owner's count drops
    if (t.owner != 0) {
      std::lock_guard<std::mutex> lk(mutex_);
      // The entry can be gone, as unseal may erase it while the owner's task is still queued or
      // running.
      auto it = pendingByOwner_.find(t.owner);
      if (it != pendingByOwner_.end()) {
        --it->second;
        if (it->second < 1) drained_.notify_all();
      }
    }
  }
}

void BackendQueryDB::stop() {
  if (!running_.exchange(false, std::memory_order_acq_rel)) {
    // A caller that finds the flag already cleared still joins, which covers an earlier stop made
    // from inside a task.
    if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id()) thread_.join();
    return;
  }
  {
    // Taking the mutex after clearing the flag closes the gap between the thread's check and its
    // wait; without it the wake-up could be lost and the join would hang.
    std::lock_guard<std::mutex> lk(mutex_);
    notEmpty_.notify_all();
  }
  if (thread_.joinable()) {
    if (std::this_thread::get_id() == thread_.get_id()) {
      workerTrace("[BackendQueryDB] stop called from its own thread; not joining (would deadlock)");
      return;
    }
    thread_.join();
  }
}

// Must not be called from a task of the same owner: that task's count drops only after it returns,
// so the wait would run to its time-out. The seal stays in place on both outcomes until unseal;
// after a time-out the count stays too, so a later call can wait again.
bool BackendQueryDB::sealAndDrain(uint64_t owner, int64_t timeoutMs) {
  std::unique_lock<std::mutex> lk(mutex_);
  sealedOwners_.insert(owner);
  const bool ok = drained_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] {
    auto it = pendingByOwner_.find(owner);
    return it == pendingByOwner_.end() || it->second <= 0;
  });
  if (!ok) {
    workerTrace("[BackendQueryDB] sealAndDrain owner=%llx timed out after %lldms with %d task(s) pending",
                static_cast<unsigned long long>(owner), static_cast<long long>(timeoutMs), pendingByOwner_[owner]);
    return false;
  }
  pendingByOwner_.erase(owner);
  return true;
}

void BackendQueryDB::unseal(uint64_t owner) {
  std::lock_guard<std::mutex> lk(mutex_);
  sealedOwners_.erase(owner);
  pendingByOwner_.erase(owner);
}

std::size_t BackendQueryDB::queuedCount() const {
  std::lock_guard<std::mutex> lk(mutex_);
  return queue_.size();
}

int32_t BackendQueryDB::pendingOf(uint64_t owner) const {
  std::lock_guard<std::mutex> lk(mutex_);
  auto it = pendingByOwner_.find(owner);
  return it == pendingByOwner_.end() ? 0 : it->second;
}

bool BackendQueryDB::isSealed(uint64_t owner) const {
  std::lock_guard<std::mutex> lk(mutex_);
  return sealedOwners_.count(owner) != 0;
}

BackendQueryDB* backendQueryDB() noexcept { return g_instance.load(std::memory_order_acquire); }

BackendQueryDB& ensureBackendQueryDB() {
  std::lock_guard<std::mutex> lk(g_instanceMutex);
  BackendQueryDB* q = g_instance.load(std::memory_order_acquire);
  if (q == nullptr) {
    q = new BackendQueryDB();
    try {
      q->start();
    } catch (...) {
      delete q;
      throw;
    }
    // Published only after start succeeded, so readers never see an instance without its thread.
    g_instance.store(q, std::memory_order_release);
  }
  return *q;
}

void destroyBackendQueryDB() {
  std::lock_guard<std::mutex> lk(g_instanceMutex);
  BackendQueryDB* q = g_instance.load(std::memory_order_acquire);
  if (q == nullptr) return;
  q->stop();
  g_instance.store(nullptr, std::memory_order_release);
  q->stop();
  delete q;
}

bool submitBackendQuery(uint64_t owner, std::function<void()> task) {
  BackendQueryDB* q = backendQueryDB();
  return q != nullptr && q->submit(owner, std::move(task));
}
