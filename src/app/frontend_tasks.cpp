#include "app/frontend_tasks.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "app/http_client.h"
#include "app/task_cancel.h"

namespace qk_frontend_tasks {

std::atomic<uint8_t> stopping{0};

namespace {

struct Job {
  const void* owner = nullptr;
  std::shared_ptr<qk_task_cancel::Token> token = std::make_shared<qk_task_cancel::Token>();
  std::function<void()> function;  // moved out by the pool thread that runs it
  bool finished = false;           // guarded by the registry mutex
};

thread_local bool t_poolThread = false;

class Registry {
 public:
  ~Registry() { stopAll(); }

  PostResult post(const void* owner, std::function<void()> function) {
    if (!function) return PostResult::Refused;
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping.load(std::memory_order_acquire) || stoppedOwners_.count(owner)) return PostResult::Refused;
    reapFinishedLocked();
    if (queue_.size() >= kQueueLimit) return PostResult::Full;
    auto job = std::make_shared<Job>();
    job->owner = owner;
    job->function = std::move(function);
    jobs_.push_back(job);
    queue_.push_back(job);
    if (threads_.size() < kPoolThreads && idle_ == 0) {
      try {
        threads_.emplace_back([this] { workerLoop(); });
      } catch (...) {
        if (threads_.empty()) {
          // No thread will ever run it: take the job back and tell the caller.
          queue_.pop_back();
          jobs_.pop_back();
          throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                  "front-end task thread");
        }
      }
    }
    lock.unlock();
    wake_.notify_one();
    return PostResult::Posted;
  }

  void stopOwner(const void* owner, bool all) {
    // The functions of jobs that never started are destroyed after the lock is left.
    std::vector<std::function<void()>> dropped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (all)
        stopping.store(1, std::memory_order_release);
      else
        stoppedOwners_.insert(owner);
      for (const auto& job : jobs_)
        if (all || job->owner == owner) job->token->cancel();
      // Not started: off the queue and finished at once, so no one waits behind other owners' jobs.
      for (auto it = queue_.begin(); it != queue_.end();) {
        if (all || (*it)->owner == owner) {
          dropped.push_back(std::move((*it)->function));
          (*it)->finished = true;
          it = queue_.erase(it);
        } else {
          ++it;
        }
      }
    }
    if (!dropped.empty()) finishedChanged_.notify_all();
  }

  void joinJobsOf(const void* owner, bool all) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto matches = [&](const Job& j) { return all || j.owner == owner; };
    const bool any = std::any_of(jobs_.begin(), jobs_.end(), [&](const auto& j) { return matches(*j); });
    if (!any) return;
    if (t_poolThread)
      throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur), "joinJobsOf on a job thread");
    finishedChanged_.wait(lock, [&] {
      return std::none_of(jobs_.begin(), jobs_.end(), [&](const auto& j) { return matches(*j) && !j->finished; });
    });
    jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(), [&](const auto& j) { return matches(*j); }), jobs_.end());
  }

  void stopAll() {
    stopOwner(nullptr, true);
    joinJobsOf(nullptr, true);
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
      threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& t : threads)
      if (t.joinable()) t.join();
  }

  void resumeOwner(const void* owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping.load(std::memory_order_acquire)) stoppedOwners_.erase(owner);
  }

  bool hasUnfinishedJob(const void* owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(jobs_.begin(), jobs_.end(), [&](const auto& j) { return j->owner == owner && !j->finished; });
  }

  std::size_t jobCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
  }

  void reset() {
    stopAll();
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
    queue_.clear();
    stoppedOwners_.clear();
    quit_ = false;
    stopping.store(0, std::memory_order_release);
  }

 private:
  void reapFinishedLocked() {
    jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(), [](const auto& j) { return j->finished; }), jobs_.end());
  }

  void workerLoop() {
    t_poolThread = true;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
      --idle_;
      if (queue_.empty()) return;  // quit with nothing left
      std::shared_ptr<Job> job = std::move(queue_.front());
      queue_.pop_front();
      std::function<void()> function = std::move(job->function);
      lock.unlock();
      run(*job, std::move(function));
      lock.lock();
      job->finished = true;
      finishedChanged_.notify_all();
    }
  }

  static void run(Job& job, std::function<void()> function) {
    qk_task_cancel::ScopedToken scope(job.token);
    if (stopping.load(std::memory_order_acquire) || job.token->isCancelled()) return;
    try {
      function();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[frontend task] %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "[frontend task] unknown exception\n");
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;             // pool threads: work queued or quit
  std::condition_variable finishedChanged_;  // joiners: a job finished
  std::vector<std::shared_ptr<Job>> jobs_;   // posting order; guarded by mutex_
  std::deque<std::shared_ptr<Job>> queue_;   // not yet started; guarded by mutex_
  std::set<const void*> stoppedOwners_;      // guarded by mutex_
  std::vector<std::thread> threads_;         // guarded by mutex_
  std::size_t idle_ = 0;                     // pool threads waiting for work; guarded by mutex_
  bool quit_ = false;                        // guarded by mutex_
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// HTTP transfers stop like any other job work: at shut-down or when their job is cancelled.
bool httpStopProbe() { return stopping.load(std::memory_order_acquire) != 0 || qk_task_cancel::isCancelled(); }
const bool g_httpProbeInstalled = (setHttpStopProbe(&httpStopProbe), true);

}  // namespace

PostResult post(const void* owner, std::function<void()> function) { return registry().post(owner, std::move(function)); }
void stopOwner(const void* owner, bool all) { registry().stopOwner(owner, all); }
void joinJobsOf(const void* owner, bool all) { registry().joinJobsOf(owner, all); }
void stopAll() { registry().stopAll(); }
void resumeOwner(const void* owner) { registry().resumeOwner(owner); }
bool hasUnfinishedJob(const void* owner) { return registry().hasUnfinishedJob(owner); }
std::size_t jobCount() { return registry().jobCount(); }
void resetForTest() { registry().reset(); }

}  // namespace qk_frontend_tasks
