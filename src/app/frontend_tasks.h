#pragma once
// The front-end task registry: network and disk work of the front end runs as jobs on a bounded pool,
// never on the UI thread. A job has an owner (a pane, a pane's window handle, or null for the
// application), used only as a key, and a cancel token installed as the job thread's current token.
//
// Contract:
// - post() may be called from any thread. It refuses (Refused) an empty function, every post once
//   shut-down has begun (`stopping`), and posts of a stopped owner; it answers Full when kQueueLimit jobs
//   are already waiting for a pool thread. A refused function is destroyed without running.
// - Jobs start in posting order on up to kPoolThreads threads. A job whose token is cancelled (or that
//   starts after `stopping` was set) skips its function but still finishes.
// - stopOwner, resumeOwner and hasUnfinishedJob never wait. joinJobsOf and stopAll block until the
//   matching jobs have finished; called from a pool thread while matching jobs exist they throw
//   std::errc::resource_deadlock_would_occur (the job could wait on itself or on a queued job behind it).
// - stopAll also ends the pool threads; nothing runs afterwards. `stopping` is never cleared in a run.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace qk_frontend_tasks {

inline constexpr std::size_t kPoolThreads = 4;
inline constexpr std::size_t kQueueLimit = 256;

enum class PostResult { Posted, Refused, Full };

extern std::atomic<uint8_t> stopping;

PostResult post(const void* owner, std::function<void()> function);
// all=false: the owner's new jobs are refused and its jobs cancelled. all=true: `stopping` is set and
// every job cancelled. Jobs that have not started leave the queue and count as finished at once.
void stopOwner(const void* owner, bool all);
// Waits for the owner's jobs (every job with all=true) and removes them from the registry.
void joinJobsOf(const void* owner, bool all);
// Sets `stopping`, cancels every job, waits for all of them and ends the pool threads.
void stopAll();
// The owner's jobs are accepted again (nothing once shut-down has begun).
void resumeOwner(const void* owner);
bool hasUnfinishedJob(const void* owner);
// Jobs in the registry (queued, running or finished but not yet removed).
std::size_t jobCount();

// Program-start state after a stopAll (tests that run the application twice in one process).
void resetForTest();

}  // namespace qk_frontend_tasks
