#pragma once
// The back end's memory of keyed (state-changing) commands, so that a command sent again with the
// same key is not carried out twice.
//
// An entry is scoped by the account, the command code and the key. Every client of the command
// channel presents this run's token, so all of them are one user: a key sent again on a new
// connection (the case keys exist for) finds its entry. States: free -> in flight (taken by a keyed
// command) -> done (its answer stored and replayed with the new request id), or free again after an
// answer that invites a retry (2002, 2003, 2006, 2008), or timed out after 2004 at the deadline. A
// timed-out entry is settled when the worker's late answer turns up (settleLate, matched by the id
// the command was posted under) or, after unknownAfterMs, turns into a stored "result unknown" answer;
// an answer the worker ran and could not queue is stored at once as "result unknown". Done entries are
// reused oldest-place-first, so the table never fills up for good. One mutex guards the whole table;
// it is never held while a command is routed.

#include <cstdint>
#include <memory>
#include <mutex>

#include "shared/records/wire_records.h"

class IdempotencyTable {
 public:
  static constexpr int kCapacity = 1024;
  static constexpr int64_t kDefaultUnknownAfterMs = 10 * 60 * 1000;

  enum class Begin {
    Route,    // the caller routes the command and then calls settle
    Answered  // answer holds the reply (a replay or a refusal); nothing is routed
  };

  IdempotencyTable();
  ~IdempotencyTable();

  enum class Outcome {
    ByResult,  // the answer's code decides
    Unknown    // the command ran and its result is not known: stored, never run again
  };

  // For a command with a non-empty key; postedId is the id its worker will see (0: its request id).
  Begin begin(const QKCommand& command, QKResponse& answer, int32_t postedId = 0);
  // Records the router's answer of a command that begin let through.
  void settle(const QKCommand& command, const QKResponse& answer, Outcome outcome = Outcome::ByResult);
  // The answer of an earlier, timed-out command arrived late (its request id is the id the command
  // was posted under, unique in the process); true when it settled a timed-out entry.
  bool settleLate(const QKResponse& late);
  // True when the command's key timed out and waits for its late answer.
  bool awaitsLateAnswer(const QKCommand& command) const;

  void setUnknownAfterMs(int64_t ms);
  uint64_t evictedCount() const;
  int usedCount() const;
  void clearForTest();

 private:
  enum class State : uint8_t { Free, InFlight, TimedOut, Done };
  struct Entry;
  int findLocked(const QKCommand& command) const;
  void expireLocked(int64_t nowMs);
  void freeLocked(int index);

  mutable std::mutex mutex_;
  // The keys and states lie apart from the stored answers, so that a search reads 1024 small records
  // and not 8 MiB of answers. Both guarded by mutex_.
  std::unique_ptr<Entry[]> entries_;
  std::unique_ptr<QKResponse[]> responses_;  // the answer of the entry of the same index, when done
  // A digest of each taken entry's account, code and key (0 for a free one): a search compares 8 KiB
  // of digests and reads an entry only where its digest matches.
  std::unique_ptr<uint64_t[]> digests_;
  int timedOut_ = 0;                  // entries timed out, guarded by mutex_
  int cursor_ = 0;                    // guarded by mutex_
  uint64_t evicted_ = 0;              // guarded by mutex_
  int64_t unknownAfterMs_ = kDefaultUnknownAfterMs;  // guarded by mutex_
};

// The process-wide table, built on first use.
IdempotencyTable& idempotencyTable();
