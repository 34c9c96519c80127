/*
 * Feeds incoming chunks to the assemblies and hands each finished set to whoever waits for it, to
 * the listeners or to the client strategy map. Strategies, strategy trades and auto-trades each
 * have a mutex that guards their assemblies and waiters together. The chunk handlers follow one
 * pattern: under the lock they add the chunk and take the waiter out, then they release the lock
 * and call it. Taking a waiter out of its map is what keeps an answer, a failure and a timeout
 * from calling it twice.
 */
#include "transport/proxy/chunked_sets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/code_page.h"
#include "core/trace_print.h"
#include "shared/records/wire_records.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/typed_sub.h"

namespace {

using Outcome = ChunkAssemblies::Outcome;

// A steady clock, so a change of the system time neither fires deadlines early nor holds them
// back.
int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void traceTorn(const char* what, const char* key, int64_t setId, const ChunkAssemblies::Result& r) {
  char line[256];
  std::snprintf(line, sizeof line, "[QKClientProxy] %s 撕裂丢弃: %s=%lld got=%d/%d chunks\n", what, key,
                static_cast<long long>(setId), r.received, r.expected);
  TracePrint("%s", utf8ToAcp(line));
}

void traceOversized(const char* family, const QKDataChunk& c, int64_t maxBytes) {
  TracePrint("[QKClientProxy] %s set %lld total %d outside 0..%lld, dropped\n", family,
             static_cast<long long>(c.setId), c.totalBytes, static_cast<long long>(maxBytes));
}

// One strategy from the first min(L, 31,784) bytes (null for an empty string).
std::unique_ptr<FutureStrategy> strategyOf(const std::vector<unsigned char>& bytes) {
  if (bytes.empty()) return nullptr;
  // The object starts with its default values, so when the string is shorter than the struct the
  // fields beyond it keep them.
  auto s = std::make_unique<FutureStrategy>();
  std::memcpy(static_cast<void*>(s.get()), bytes.data(), std::min(bytes.size(), sizeof(FutureStrategy)));
  return s;
}

// Each row is kStrategyRecordBytes wide and a whole FutureStrategy is copied from it, so that
// constant must not fall below the struct's size.
std::vector<FutureStrategy> strategiesOf(const std::vector<unsigned char>& bytes, int32_t elementSize) {
  RecordRows rows = cutRecords(bytes, elementSize, kStrategyRecordBytes);
  std::vector<FutureStrategy> out;
  out.reserve(std::min(rows.count(), kRowReserveCap));
  for (std::size_t k = 0; k < rows.count(); ++k) {
    out.emplace_back();
    std::memcpy(static_cast<void*>(&out.back()), rows.row(k), sizeof(FutureStrategy));
  }
  return out;
}

// Removes and returns the waiter of the set id (empty when none waits).
template <class Map>
auto takeWaiter(Map& waiters, int64_t setId) -> decltype(waiters.begin()->second.waiter) {
  // The caller holds the mutex of this map and calls the returned waiter only after releasing it.
  auto it = waiters.find(setId);
  if (it == waiters.end()) return {};
  auto waiter = std::move(it->second.waiter);
  waiters.erase(it);
  return waiter;
}

// Moves every waiter whose deadline has passed into `due` and erases it.
template <class Map, class Due>
void takeOverdue(Map& waiters, int64_t now, Due& due) {
  for (auto it = waiters.begin(); it != waiters.end();) {
    // A waiter is due at its deadline and not one tick later; the refresh queues in expire use the
    // same boundary.
    if (now >= it->second.deadlineMs) {
      due.push_back(std::move(it->second.waiter));
      it = waiters.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

ChunkedSets::ChunkedSets(TypedSub& listeners, Clock clock)
    : listeners_(listeners), clock_(clock ? std::move(clock) : Clock(steadyMs)) {}

// Several callers may wait for the same strategy, so each gets a ticket by which failRefreshWaiter
// can pick it out. Tickets start at 1; 0 tells the caller that the waiter was null and nothing was
// queued.
uint64_t ChunkedSets::addRefreshWaiter(int64_t strategyId, RefreshWaiter waiter) {
  if (!waiter) return 0;
  std::lock_guard<std::mutex> lock(strategyMutex_);
  const uint64_t ticket = ++nextTicket_;
  refreshWaiters_[strategyId].push_back({std::move(waiter), clock_() + kWaiterDeadlineMs, ticket});
  return ticket;
}
// There is one waiter for each set id: a second one under the same id replaces the first, which is
// then not called. Add it before the query is sent, because a set that ends with no waiter
// registered is dropped.
void ChunkedSets::addListWaiter(int64_t setId, ListWaiter waiter) {
  if (!waiter) return;
  std::lock_guard<std::mutex> lock(strategyMutex_);
  listWaiters_[setId] = {std::move(waiter), clock_() + kWaiterDeadlineMs};
}
void ChunkedSets::addStrategyTradeWaiter(int64_t setId, RowsWaiter waiter) {
  if (!waiter) return;
  std::lock_guard<std::mutex> lock(tradeMutex_);
  tradeWaiters_[setId] = {std::move(waiter), clock_() + kWaiterDeadlineMs};
}
void ChunkedSets::addAutotradeWaiter(int64_t setId, RowsWaiter waiter) {
  if (!waiter) return;
  std::lock_guard<std::mutex> lock(autotradeMutex_);
  autotradeWaiters_[setId] = {std::move(waiter), clock_() + kWaiterDeadlineMs};
}

// Fails one waiter and leaves the others of that strategy queued: with tickets 5, 6 and 7, failing
// 6 keeps 5 and 7. If an answer or the deadline has already taken the waiter, nothing is found and
// it is not called again.
void ChunkedSets::failRefreshWaiter(int64_t strategyId, uint64_t ticket, int32_t code) {
  RefreshWaiter waiter;
  {
    std::lock_guard<std::mutex> lock(strategyMutex_);
    auto it = refreshWaiters_.find(strategyId);
    if (it == refreshWaiters_.end()) return;
    auto& queue = it->second;
    auto w = std::find_if(queue.begin(), queue.end(), [&](const auto& t) { return t.ticket == ticket; });
    if (w == queue.end()) return;
    waiter = std::move(w->waiter);
    queue.erase(w);
    // Empty queues are removed so that the map keeps no entry for strategies nobody waits for.
    if (queue.empty()) refreshWaiters_.erase(it);
  }
  waiter(nullptr, code);
}

void ChunkedSets::failListWaiter(int64_t setId, int32_t code) {
  ListWaiter waiter;
  {
    std::lock_guard<std::mutex> lock(strategyMutex_);
    waiter = takeWaiter(listWaiters_, setId);
  }
  // Called after the lock is released, so the waiter may itself start a new query and add a
  // waiter.
  if (waiter) waiter({}, code);
}

void ChunkedSets::failStrategyTradeWaiter(int64_t setId, int32_t code) {
  failRowsWaiter(tradeMutex_, tradeWaiters_, setId, kContractStrategyTradeBytes, code);
}

void ChunkedSets::failAutotradeWaiter(int64_t setId, int32_t code) {
  failRowsWaiter(autotradeMutex_, autotradeWaiters_, setId, kAutotradeDataBytes, code);
}

// Shared by the trade and auto-trade queries; the mutex passed in must be the one that guards the
// given map. The waiter gets no rows but the right row size, as it does after an empty set.
void ChunkedSets::failRowsWaiter(std::mutex& mutex, std::map<int64_t, Timed<RowsWaiter>>& waiters, int64_t setId,
                                 int32_t rowSize, int32_t code) {
  RowsWaiter waiter;
  {
    std::lock_guard<std::mutex> lock(mutex);
    waiter = takeWaiter(waiters, setId);
  }
  RecordRows none;
  none.rowSize = rowSize;
  if (waiter) waiter(none, code);
}

// Sorts one event into three uses. A broadcast flag comes first and updates the strategy map;
// otherwise a negative set id is the session of a list query, and any other id is the strategy
// whose refresh is awaited. Each use has its own assemblies, so equal ids in two of them do not
// mix.
void ChunkedSets::onStrategyChunk(const QKDataChunk& c) {
  const int64_t now = clock_();
  if (c.isBroadcast != 0) {
    std::unique_ptr<FutureStrategy> built;
    {
      std::lock_guard<std::mutex> lock(strategyMutex_);
      auto r = broadcast_.add(c, kStrategyRecordBytes, now);
      if (r.oversized) traceOversized("strategy full broadcast", c, kStrategyRecordBytes);
      if (r.outcome == Outcome::kComplete) built = strategyOf(r.bytes);
      if (r.outcome == Outcome::kTorn && !r.oversized)
        traceTorn("strategy full broadcast", "sid", c.setId, r);
    }
    if (built) {
      // The set id of a broadcast is the strategy id, so a record that names another strategy is
      // dropped before it can overwrite the wrong entry.
      if (built->id != c.setId) {
        char line[192];
        std::snprintf(line, sizeof line, "[QKClientProxy] strategy full broadcast 载荷id不符丢弃: 头=%lld 载荷=%lld\n",
                      static_cast<long long>(c.setId), static_cast<long long>(built->id));
        TracePrint("%s", utf8ToAcp(line));
      }
      else
        applyBroadcast(*built);
    }
  } else if (c.setId < 0) {
    bool answered = false;
    std::vector<FutureStrategy> result;
    ListWaiter waiter;
    {
      std::lock_guard<std::mutex> lock(strategyMutex_);
      auto r = list_.add(c, kMaxStrategyListBytes, now);
      if (r.oversized) traceOversized("active strategy list", c, kMaxStrategyListBytes);
      if (r.outcome == Outcome::kComplete) result = strategiesOf(r.bytes, c.elementSize);
      if (r.outcome == Outcome::kTorn && !r.oversized)
        traceTorn("active strategy list", "session", c.setId, r);
      // Any end of the set ends the wait. An empty or torn set therefore reaches the waiter as an
      // empty list with code 0; a nonzero code comes only from failListWaiter or the deadline.
      answered = r.outcome != Outcome::kPending;
      if (answered) waiter = takeWaiter(listWaiters_, c.setId);
    }
    if (answered && waiter) waiter(result, 0);
  } else {
    // A skipped chunk touches neither the assembly nor the waiters, which stay queued for a later
    // set or their deadline.
    if (c.skip != 0) return;
    bool answered = false;
    std::unique_ptr<FutureStrategy> strategy;
    std::vector<Timed<RefreshWaiter>> waiters;
    {
      std::lock_guard<std::mutex> lock(strategyMutex_);
      auto r = refresh_.add(c, kStrategyRecordBytes, now);
      if (r.oversized) traceOversized("strategy refresh", c, kStrategyRecordBytes);
      if (r.outcome == Outcome::kComplete) strategy = strategyOf(r.bytes);
      if (r.outcome == Outcome::kTorn && !r.oversized)
        traceTorn("strategy refresh", "sid", c.setId, r);
      answered = r.outcome != Outcome::kPending;
      if (answered) {
        auto it = refreshWaiters_.find(c.setId);
        if (it != refreshWaiters_.end()) {
          // The whole queue is taken, so one refresh answers everyone who asked for this strategy.
          waiters = std::move(it->second);
          refreshWaiters_.erase(it);
        }
      }
    }
    // The waiters share one object that dies when this branch ends, so each must copy what it
    // keeps. The pointer is null after an empty or torn set.
    for (auto& w : waiters) w.waiter(strategy.get(), 0);
  }
  // Arriving chunks drive the timeouts too. This must stay outside the blocks above, because
  // expire locks the same non-recursive mutexes.
  expire();
}

void ChunkedSets::onContractStrategyTradeChunk(const QKDataChunk& c) {
  const int64_t now = clock_();
  bool answered = false;
  RecordRows rows;
  // Set before the outcome is known, so that an empty or torn set still gives the waiter a valid
  // row size with zero rows.
  rows.rowSize = kContractStrategyTradeBytes;
  RowsWaiter waiter;
  {
    std::lock_guard<std::mutex> lock(tradeMutex_);
    auto r = trades_.add(c, kMaxStrategyTradeBytes, now);
    if (r.oversized) traceOversized("strategy trade", c, kMaxStrategyTradeBytes);
    if (r.outcome == Outcome::kComplete) rows = cutRecords(r.bytes, c.elementSize, kContractStrategyTradeBytes);
    if (r.outcome == Outcome::kTorn && !r.oversized)
      traceTorn("strategy trade set", "session", c.setId, r);
    answered = r.outcome != Outcome::kPending;
    if (answered) waiter = takeWaiter(tradeWaiters_, c.setId);
  }
  if (answered && waiter) waiter(rows, 0);
  expire();
}

// A set id of 0 or more is a pushed record for the listeners; a negative one is the session of a
// query and goes to its waiter as rows.
void ChunkedSets::onAutotradeDataChunk(const QKDataChunk& c) {
  const int64_t now = clock_();
  if (c.setId >= 0) {
    std::vector<unsigned char> record;
    {
      std::lock_guard<std::mutex> lock(autotradeMutex_);
      auto r = autotradePush_.add(c, kMaxAutotradeBytes, now);
      if (r.oversized) traceOversized("auto-trade data", c, kMaxAutotradeBytes);
      if (r.outcome == Outcome::kTorn && !r.oversized)
        traceTorn("auto-trade data", "id", c.setId, r);
      if (r.outcome == Outcome::kComplete && !r.bytes.empty()) {
        // Brings the push to exactly one record: a shorter string is padded with zeros, a longer
        // one cut. The vector stays empty for every other outcome, which is the test for the
        // fan-out below.
        record.assign(static_cast<std::size_t>(kAutotradeDataBytes), 0);
        std::memcpy(record.data(), r.bytes.data(), std::min(r.bytes.size(), record.size()));
      }
    }
    // Runs without the lock, and the bytes last only for this call; a listener that needs them
    // later must copy them.
    if (!record.empty()) listeners_.fanOut(kSlotAutotradeRecords, record.data());
  } else {
    bool answered = false;
    RecordRows rows;
    rows.rowSize = kAutotradeDataBytes;
    RowsWaiter waiter;
    {
      std::lock_guard<std::mutex> lock(autotradeMutex_);
      auto r = autotradeQuery_.add(c, kMaxAutotradeBytes, now);
      if (r.oversized) traceOversized("auto-trade query", c, kMaxAutotradeBytes);
      if (r.outcome == Outcome::kComplete) rows = cutRecords(r.bytes, c.elementSize, kAutotradeDataBytes);
      if (r.outcome == Outcome::kTorn && !r.oversized)
        traceTorn("auto-trade query", "session", c.setId, r);
      answered = r.outcome != Outcome::kPending;
      if (answered) waiter = takeWaiter(autotradeWaiters_, c.setId);
    }
    if (answered && waiter) waiter(rows, 0);
  }
  expire();
}

// If replaceClientStrategy reports success, that is all. Otherwise the strategy is stored as a new
// entry, and only then is newStrategy_ called, so its receiver can already find the strategy in
// the map.
void ChunkedSets::applyBroadcast(const FutureStrategy& strategy) {
  if (replaceClientStrategy(strategy.id, strategy)) return;
  storeClientStrategy(strategy.id, std::make_shared<FutureStrategy>(strategy));
  if (newStrategy_) newStrategy_(strategy);
}

// Drops stale assemblies and times out waiters. The three mutexes are taken one after another,
// never together, and the overdue waiters are only collected under them; they are called at the
// end with no lock held.
void ChunkedSets::expire() {
  const int64_t now = clock_();
  std::vector<RefreshWaiter> refreshDue;
  std::vector<ListWaiter> listDue;
  std::vector<RowsWaiter> tradeDue, autotradeDue;
  {
    std::lock_guard<std::mutex> lock(strategyMutex_);
    broadcast_.expire(now);
    refresh_.expire(now);
    list_.expire(now);
    takeOverdue(listWaiters_, now, listDue);
    for (auto it = refreshWaiters_.begin(); it != refreshWaiters_.end();) {
      auto& queue = it->second;
      // Keeps the waiting ones in their order at the front. At now = 200, deadlines of 100, 300
      // and 200 leave 300 in the queue and move the other two to refreshDue.
      auto keep = std::stable_partition(queue.begin(), queue.end(), [&](const auto& w) { return now < w.deadlineMs; });
      for (auto w = keep; w != queue.end(); ++w) refreshDue.push_back(std::move(w->waiter));
      queue.erase(keep, queue.end());
      it = queue.empty() ? refreshWaiters_.erase(it) : std::next(it);
    }
  }
  {
    std::lock_guard<std::mutex> lock(tradeMutex_);
    trades_.expire(now);
    takeOverdue(tradeWaiters_, now, tradeDue);
  }
  {
    std::lock_guard<std::mutex> lock(autotradeMutex_);
    autotradePush_.expire(now);
    autotradeQuery_.expire(now);
    takeOverdue(autotradeWaiters_, now, autotradeDue);
  }
  for (auto& w : refreshDue) w(nullptr, kResultTimedOut);
  const std::vector<FutureStrategy> noStrategies;
  for (auto& w : listDue) w(noStrategies, kResultTimedOut);
  RecordRows none;
  none.rowSize = kContractStrategyTradeBytes;
  for (auto& w : tradeDue) w(none, kResultTimedOut);
  // The same empty result is reused, so its row size has to change before the auto-trade waiters
  // see it.
  none.rowSize = kAutotradeDataBytes;
  for (auto& w : autotradeDue) w(none, kResultTimedOut);
}

std::size_t ChunkedSets::pendingAssemblies() const {
  // Takes the three mutexes together, with the deadlock avoidance of scoped_lock, so the sum
  // describes a single moment.
  std::scoped_lock lock(strategyMutex_, tradeMutex_, autotradeMutex_);
  return broadcast_.size() + refresh_.size() + list_.size() + trades_.size() + autotradePush_.size() +
         autotradeQuery_.size();
}

std::size_t ChunkedSets::pendingWaiters() const {
  std::scoped_lock lock(strategyMutex_, tradeMutex_, autotradeMutex_);
  std::size_t n = listWaiters_.size() + tradeWaiters_.size() + autotradeWaiters_.size();
  // Refresh waiters are counted one by one and not by strategy: two strategies with queues of 3
  // and 1 add 4.
  for (const auto& [id, queue] : refreshWaiters_) n += queue.size();
  return n;
}
