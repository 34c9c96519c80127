#pragma once
// The client proxy's reassembly of chunked sets (events 410, 411, 710) and the waiters that the
// asynchronous query senders leave for their answers.
//
// Event 410: full strategy broadcasts (applied to the client strategy map), refresh answers of one
// strategy (every refresh waiter of its id) and list answers under a query's negative set id (its one
// waiter). Event 411: per-contract strategy trade answers. Event 710: one auto-trade's data pushed to
// the slot-32 listeners (set id 0 or more) or a query answer (negative set id).
//
// Every set's total is bounded by its family's maximum and a set that ends with a slice missing is
// torn and dropped, for all three events; a waiter of a torn, oversized or empty set is called with an
// empty result and status 0, so a caller is always answered once its set ends. Assemblies untouched
// for 30 s are dropped. A waiter whose query failed is called with an empty result and the failure's
// code as its status, so that the caller tells "nothing" from "no answer": the sender fails it when
// its command could not be sent or was refused (fail*Waiter), and a waiter not answered within its
// deadline is called with 2004.
//
// Handlers run on the stream thread; waiters and listener callbacks are called there with no mutex
// held. Senders on other threads insert waiters under the same mutexes.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/chunk_assembly.h"

class TypedSub;

inline constexpr int32_t kStrategyRecordBytes = 31784;
inline constexpr int32_t kContractStrategyTradeBytes = 1288;
inline constexpr int32_t kAutotradeDataBytes = 16584;
// The largest sets each family accepts.
inline constexpr int64_t kMaxStrategyListBytes = 4096LL * kStrategyRecordBytes;
inline constexpr int64_t kMaxStrategyTradeBytes = 65536LL * kContractStrategyTradeBytes;
inline constexpr int64_t kMaxAutotradeBytes = 4096LL * kAutotradeDataBytes;
inline constexpr int64_t kWaiterDeadlineMs = 60'000;

class ChunkedSets {
 public:
  // status: 0 when the set arrived (possibly empty), else the code of the failure.
  using RefreshWaiter = std::function<void(const FutureStrategy*, int32_t status)>;
  using ListWaiter = std::function<void(const std::vector<FutureStrategy>&, int32_t status)>;
  using RowsWaiter = std::function<void(const RecordRows&, int32_t status)>;
  using Clock = std::function<int64_t()>;  // milliseconds, monotonic

  // The listeners get the auto-trade pushes (slot 32); the clock defaults to the steady clock.
  explicit ChunkedSets(TypedSub& listeners, Clock clock = {});

  // Called on the stream thread for a strategy a full broadcast brings for the first time.
  void setNewStrategyHook(std::function<void(const FutureStrategy&)> hook) { newStrategy_ = std::move(hook); }

  void onStrategyChunk(const QKDataChunk& chunk);
  void onContractStrategyTradeChunk(const QKDataChunk& chunk);
  void onAutotradeDataChunk(const QKDataChunk& chunk);

  // Waiters (query senders). List, trade and auto-trade waiters replace one already under the set id.
  // A refresh waiter's ticket names it among the waiters of its strategy id.
  uint64_t addRefreshWaiter(int64_t strategyId, RefreshWaiter waiter);
  void addListWaiter(int64_t setId, ListWaiter waiter);
  void addStrategyTradeWaiter(int64_t setId, RowsWaiter waiter);
  void addAutotradeWaiter(int64_t setId, RowsWaiter waiter);
  // The query's command failed: its waiter, when still there, is removed and called with the code.
  void failRefreshWaiter(int64_t strategyId, uint64_t ticket, int32_t code);
  void failListWaiter(int64_t setId, int32_t code);
  void failStrategyTradeWaiter(int64_t setId, int32_t code);
  void failAutotradeWaiter(int64_t setId, int32_t code);

  // Drops stale assemblies and answers overdue waiters with an empty result (also done by every chunk).
  void expire();
  std::size_t pendingAssemblies() const;
  std::size_t pendingWaiters() const;

 private:
  template <class W>
  struct Timed {
    W waiter;
    int64_t deadlineMs;
    uint64_t ticket = 0;
  };
  void applyBroadcast(const FutureStrategy& strategy);
  void failRowsWaiter(std::mutex& mutex, std::map<int64_t, Timed<RowsWaiter>>& waiters, int64_t setId,
                      int32_t rowSize, int32_t code);

  TypedSub& listeners_;
  Clock clock_;
  std::function<void(const FutureStrategy&)> newStrategy_;

  mutable std::mutex strategyMutex_;
  ChunkAssemblies broadcast_, refresh_, list_;
  std::map<int64_t, std::vector<Timed<RefreshWaiter>>> refreshWaiters_;
  std::map<int64_t, Timed<ListWaiter>> listWaiters_;
  uint64_t nextTicket_ = 0;  // guarded by strategyMutex_

  mutable std::mutex tradeMutex_;
  ChunkAssemblies trades_;
  std::map<int64_t, Timed<RowsWaiter>> tradeWaiters_;

  mutable std::mutex autotradeMutex_;
  ChunkAssemblies autotradePush_;
  ChunkAssemblies autotradeQuery_;
  std::map<int64_t, Timed<RowsWaiter>> autotradeWaiters_;
};
