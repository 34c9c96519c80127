#pragma once
// The worker's link monitor: what it keeps while the trader front or the market-data front of the
// account's exchange kind is down, and while it reconciles with the broker after they came back.
//
// A lost link pauses new orders; a lost trader front also freezes the dispatch of queued orders and
// cancels and disposes of what was queued (a batch one of whose legs already traded is marked naked
// instead of being dropped). When both links are up again the working leg orders are compared with
// the broker's own order and trade lists (re-queried, never trusted when incomplete), trades missed
// meanwhile are replayed, orders that ended while the worker was blind are settled, each naked batch
// is completed, advised for closing or handed to the user, and only then does sending resume.
//
// Run-loop thread only, except the two re-query answers, which the query thread stores under
// `mutex` together with the query status; a ticket tells an answer of an abandoned query from the
// current one. Every wait is on the steady clock (milliseconds; a test may replace the clock).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "backend/worker/send_gate.h"
#include "shared/records/qk_trade_records.h"
#include "shared/strategy_model/strategy_batch_order.h"

// One item taken from the send gate's queues: a cancel or a queued order.
struct LinkDispatchItem {
  bool isCancel;
  CancelRequest cancel;
  QueuedOrder order;
};

inline constexpr int kLinkDispatchPop = 32;
inline constexpr int64_t kReconnectQueryTimeoutMs = 40'000;
inline constexpr int kReconnectGiveUpLimit = 5;
inline constexpr int64_t kNakedOutageThresholdS = 120;

// Re-query status as the answers leave it.
enum ReconnectQueryStatus : int32_t { kRequeryPending = 1, kRequeryComplete = 2, kRequeryFailed = 3 };
// What a re-query asks for.
enum ReconnectQueryKind : int { kRequeryOrders = 4, kRequeryTrades = 5 };

// The naked mark of a batch (set by the dispatch disposal, cleared by the naked-batch disposal).
inline unsigned char& batchNakedFlag(StrategyBatchOrder& batch) noexcept { return batch.reserved1_[0]; }

struct WorkerLinkState {
  // Event 121: while reporting is off nothing is sent and the last values read as unknown (2).
  bool reporting = true;
  uint8_t reportedTraderDown = 2, reportedMdDown = 2;
  bool linkLost = false;
  bool reconcileNeeded = false;
  int64_t outageStartMs = 0;  // steady clock, 0 when no outage was handled

  // Reconciliation: 0 idle, 1 waiting for the orders, 2 waiting for the trades.
  int reconcileState = 0;
  int64_t queryStartMs = 0;
  int incompleteResults = 0;

  std::mutex mutex;  // guards the two lists, the status and the ticket
  std::vector<QKOrderData> brokerOrders;
  std::vector<QKTradeData> brokerTrades;
  int32_t queryStatus = 0;
  uint64_t ticket = 0;  // the query the status belongs to

  // Counters for the reports and the tests (read from other threads).
  std::atomic<uint64_t> outages{0}, reconciliations{0}, givenUp{0}, replayedTrades{0}, nakedDisposed{0};
  std::atomic<uint64_t> nakedCompleted{0}, nakedAdvised{0}, nakedHandedOver{0};

  // Test aids: the steady clock (ms), where every line also goes, and who sends the re-queries
  // (kind, ticket; false when it could not be asked). Without an issuer the query thread is asked.
  int64_t (*clockMs)() = nullptr;
  std::function<void(const char* utf8Line)> lineSink;
  std::function<bool(int kind, uint64_t ticket)> queryIssuer;
};
