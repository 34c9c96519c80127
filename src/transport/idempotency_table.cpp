/*
 * Keeps a repeated command from being routed twice, by remembering commands under their code,
 * account and key. A caller asks begin first; on Route it posts the command and later reports the
 * answer through settle, while a repeat gets the stored answer or a refusal. A timed-out command
 * stays open until settleLate brings its answer or a later begin finds its waiting time over. One
 * mutex guards all state, and the methods ending in Locked expect it to be held.
 */
#include "transport/idempotency_table.h"

#include <cstdio>
#include <cstring>

#include "core/trace_print_utf8.h"
#include "platform/os/clock.h"

// Entry, response and digest of one command share the same index in three arrays. The text fields
// hold 32 and 39 characters plus the closing zero.
struct IdempotencyTable::Entry {
  State state;
  uint16_t code;
  int32_t postedId;      // the id the entry's command was posted under (matches a late answer)
  int64_t timedOutAtMs;  // steady clock, while timed out
  char accountId[33];
  char key[40];
};

namespace {

// FNV-1a over the code and the account's and key's texts up to their ends, never 0.
uint64_t digestOf(uint16_t code, const char* account, std::size_t accountSize, const char* key, std::size_t keySize) {
  uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](unsigned char b) {
    h ^= b;
    h *= 1099511628211ull;
  };
  mix(static_cast<unsigned char>(code));
  mix(static_cast<unsigned char>(code >> 8));
  for (std::size_t i = 0; i < accountSize && account[i] != '\0'; ++i) mix(static_cast<unsigned char>(account[i]));
  // The zero keeps the two texts apart: account "ab" with key "c" must not feed the same bytes as
  // account "a" with key "bc".
  mix(0);
  for (std::size_t i = 0; i < keySize && key[i] != '\0'; ++i) mix(static_cast<unsigned char>(key[i]));
  // 0 is kept for free slots, whose digest is cleared to it.
  return h != 0 ? h : 1;
}

uint64_t digestOf(const QKCommand& c) {
  // An entry keeps at most 32 characters of the account and 39 of the key: the digest reads as much.
  return digestOf(c.code, c.accountId, 32, c.idempotencyKey, 39);
}

void refuse(QKResponse& answer, const QKCommand& c, const char* message) {
  std::memset(&answer, 0, sizeof answer);
  setResponse(answer, c.requestId, kResultInFlight, message);
}

}  // namespace

IdempotencyTable::IdempotencyTable()
    : entries_(new Entry[kCapacity]), responses_(new QKResponse[kCapacity]), digests_(new uint64_t[kCapacity]()) {
  // The zero fill has to read as State::Free, so the table depends on that enumerator being 0.
  std::memset(static_cast<void*>(entries_.get()), 0, sizeof(Entry) * kCapacity);
  std::memset(static_cast<void*>(responses_.get()), 0, sizeof(QKResponse) * kCapacity);
}
IdempotencyTable::~IdempotencyTable() = default;

int IdempotencyTable::findLocked(const QKCommand& c) const {
  const uint64_t digest = digestOf(c);
  for (int i = 0; i < kCapacity; ++i) {
    // The digest is a quick filter only; two different commands can share one, so state, code and
    // both texts are compared before a match counts.
    if (digests_[i] != digest) continue;
    const Entry& e = entries_[i];
    if (e.state == State::Free || e.code != c.code) continue;
    if (std::strncmp(e.key, c.idempotencyKey, sizeof e.key) != 0) continue;
    if (std::strncmp(e.accountId, c.accountId, sizeof e.accountId) != 0) continue;
    return i;
  }
  return -1;
}

// Turns overdue entries into finished ones with a timed-out answer, so that repeats get this
// answer and are not routed again. With a limit of 60000 ms, an entry timed out at 5000 changes at
// 65000, not at 64999. The scan ends as soon as no timed-out entry is left.
void IdempotencyTable::expireLocked(int64_t nowMs) {
  for (int i = 0; i < kCapacity && timedOut_ > 0; ++i) {
    Entry& e = entries_[i];
    if (e.state != State::TimedOut || nowMs - e.timedOutAtMs < unknownAfterMs_) continue;
    std::memset(&responses_[i], 0, sizeof(QKResponse));
    setResponse(responses_[i], e.postedId, kResultTimedOut, "result unknown: the worker never answered");
    e.state = State::Done;
    --timedOut_;
  }
}

void IdempotencyTable::freeLocked(int i) {
  entries_[i].state = State::Free;
  entries_[i].key[0] = '\0';
  digests_[i] = 0;
}

IdempotencyTable::Begin IdempotencyTable::begin(const QKCommand& c, QKResponse& answer, int32_t postedId) {
  std::lock_guard<std::mutex> lock(mutex_);
  expireLocked(platform::os::steadyMs());
  const int found = findLocked(c);
  if (found >= 0) {
    const Entry& e = entries_[found];
    if (e.state == State::Done) {
      answer = responses_[found];
      // The stored answer carries an earlier request's id; the repeat must be answered under its
      // own.
      answer.requestId = c.requestId;
    } else {
      refuse(answer, c, "该操作正在处理中，请勿重复提交");
    }
    return Begin::Answered;
  }
  // Looks for a slot from the cursor onward, wrapping round, and takes the first that is free or
  // done. Entries in flight or timed out are passed over, since losing one would let a repeat be
  // routed while its outcome is open. With the cursor at 5 and slots 5 and 6 in flight, slot 7 is
  // taken and the cursor moves to 8, or to 0 at the table's end.
  for (int tried = 0; tried < kCapacity; ++tried) {
    const int i = (cursor_ + tried) % kCapacity;
    Entry& e = entries_[i];
    if (e.state == State::InFlight || e.state == State::TimedOut) continue;
    if (e.state == State::Done) {
      ++evicted_;
      // Logs the 1st eviction and then every 256th.
      if (evicted_ == 1 || (evicted_ & 0xFF) == 0)
        TracePrintUtf8("[幂等表] 完成记录被挤出(累计 %llu 条): 窗口=%d, 持续增长需调大 CAP\n",
                       static_cast<unsigned long long>(evicted_), kCapacity);
    }
    std::memset(static_cast<void*>(&e), 0, sizeof e);
    e.state = State::InFlight;
    e.code = c.code;
    // settleLate finds the entry by this id, so a command posted under an id other than its own
    // must pass it in.
    e.postedId = postedId != 0 ? postedId : c.requestId;
    std::snprintf(e.accountId, sizeof e.accountId, "%s", c.accountId);
    std::snprintf(e.key, sizeof e.key, "%.39s", c.idempotencyKey);
    // Computed from the shortened copies, yet equal to the digest findLocked takes of the command,
    // which reads no more than 32 and 39 characters.
    digests_[i] = digestOf(e.code, e.accountId, sizeof e.accountId, e.key, sizeof e.key);
    cursor_ = (i + 1) % kCapacity;
    return Begin::Route;
  }
  // Every slot is still open. The command is refused and leaves no entry, so it can be tried again
  // later.
  refuse(answer, c, "并发在途操作过多，请稍后重试");
  return Begin::Answered;
}

void IdempotencyTable::settle(const QKCommand& c, const QKResponse& answer, Outcome outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int i = findLocked(c);
  if (i < 0) return;
  Entry& e = entries_[i];
  // Only the first settlement counts; a finished or timed-out entry is left alone.
  if (e.state != State::InFlight) return;
  // Stored whatever its result code, so even a code that would free the slot below is replayed to
  // repeats.
  if (outcome == Outcome::Unknown) {
    responses_[i] = answer;
    e.state = State::Done;
    return;
  }
  switch (answer.result) {
    case kResultNotLoggedIn:
    case kResultNotConnected:
    case kResultLoggingIn:
    case kResultBusy:
      // After these results the key is forgotten, so a repeat is routed afresh.
      freeLocked(i);
      break;
    case kResultTimedOut:
      // The answer is not stored: until the entry is finished, repeats are refused as still in
      // progress.
      e.state = State::TimedOut;
      e.timedOutAtMs = platform::os::steadyMs();
      ++timedOut_;
      break;
    default:
      responses_[i] = answer;
      e.state = State::Done;
      break;
  }
}

// Matches timed-out entries only. An answer arriving after expiry returns false and cannot replace
// the result repeats may already have been given.
bool IdempotencyTable::settleLate(const QKResponse& late) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int i = 0; i < kCapacity && timedOut_ > 0; ++i) {
    Entry& e = entries_[i];
    if (e.state != State::TimedOut || e.postedId != late.requestId) continue;
    responses_[i] = late;
    e.state = State::Done;
    --timedOut_;
    return true;
  }
  return false;
}

// Expiry happens only inside begin, so this can stay true past the waiting time until the next
// begin.
bool IdempotencyTable::awaitsLateAnswer(const QKCommand& c) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const int i = findLocked(c);
  return i >= 0 && entries_[i].state == State::TimedOut;
}

void IdempotencyTable::setUnknownAfterMs(int64_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  unknownAfterMs_ = ms;
}

uint64_t IdempotencyTable::evictedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return evicted_;
}

int IdempotencyTable::usedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (int i = 0; i < kCapacity; ++i) n += entries_[i].state != State::Free;
  return n;
}

void IdempotencyTable::clearForTest() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The responses need no clearing, because one is read only from a done entry and is written
  // before the entry becomes done.
  std::memset(static_cast<void*>(entries_.get()), 0, sizeof(Entry) * kCapacity);
  std::memset(digests_.get(), 0, sizeof(uint64_t) * kCapacity);
  timedOut_ = 0;
  cursor_ = 0;
  evicted_ = 0;
  unknownAfterMs_ = kDefaultUnknownAfterMs;
}

IdempotencyTable& idempotencyTable() {
  // Built on the first call, which C++ makes thread-safe, and shared by the whole process.
  static IdempotencyTable table;
  return table;
}
