#pragma once
// AccountQueryThread: serialises every broker query of one logged-in account (positions, funds,
// orders, trades, rates, settlement statements, notices) on a thread of its own.
//
// Contract:
//  - At most one send per rolling send window (1 s); a send refused by the adapter is tried again
//    up to three times in all, 1100 ms apart, under the same request id.
//  - Replies are matched by request id on the broker's callback thread (onQueryData, onAccountData,
//    onQueryError) and complete the waiting AccountQueryContext; collectors run under the map mutex
//    and only copy the record they are given.
//  - retryQuery blocks its caller (never the query thread itself) for at most the synchronous wait
//    per attempt; broker error 90 is retried under a new request id, three attempts in all.
//  - Asynchronous operations are completed once: by the periodic sweep (reply or deadline), on the
//    submitter's thread when the submission is refused, or with false by the hard stop.
//  - post/submitAsync pass an admission counter (bit 63 = closed); the stops close it and wait until
//    no caller is inside before the queue is torn down.
// Lock order: map mutex, then a context's mutex. No code takes the map mutex under a context mutex.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "broker/qk_trader_api.h"

// What a query asks for (only the low 8 bits count).
enum AccountQueryKind : uint8_t {
  kQueryCommission = 0,
  kQueryOptionCommission = 1,
  kQueryPositions = 2,
  kQueryFunds = 3,
  kQueryOrders = 4,
  kQueryTrades = 5,
  kQueryInstrument = 6,
  kQueryProduct = 7,
  kQuerySettlement = 8,
  kQueryCombPositions = 9,
  kQueryMarginRate = 10,
  kQueryOptionCost = 11,
  kQueryNotice = 12,
  kQueryTradingNotice = 13,
};

const char* queryKindName(int kind) noexcept;

// Copies one delivered record (or null) into the output.
using AccountQueryCollector = void (*)(const void* record, bool last, void* output);

// Single-record kinds keep the last record delivered; list kinds append every record.
template <class T>
void collectLastRecord(const void* record, bool, void* output) {
  if (record != nullptr) *static_cast<T*>(output) = *static_cast<const T*>(record);
}
template <class T>
void appendRecord(const void* record, bool, void* output) {
  if (record != nullptr) static_cast<std::vector<T>*>(output)->push_back(*static_cast<const T*>(record));
}

// The state of one query somebody waits for; lives in the caller's frame or in an AsyncOp.
struct AccountQueryContext {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;     // guarded by mutex
  bool ok = false;       // guarded by mutex
  int32_t errorId = 0;   // guarded by mutex
  void* output = nullptr;
  AccountQueryCollector collector = nullptr;

  // Only the first completion counts.
  void complete(bool success);
  bool isDone();
};

// Shared between a submitter and its send task; guarded by the thread's map mutex.
struct AccountQuerySendTicket {
  bool cancelled = false;
  int32_t requestId = 0;
};

// Times of the query thread; tests shorten them.
struct AccountQueryTiming {
  std::chrono::nanoseconds sendWindow{std::chrono::seconds(1)};
  std::chrono::milliseconds windowPoll{50};
  std::chrono::milliseconds backoff{1100};
  std::chrono::milliseconds syncWait{5000};
  std::chrono::milliseconds asyncDeadline{5000};
  std::chrono::milliseconds settlementDeadline{8000};
  std::chrono::milliseconds idleWait{200};
};

class AccountQueryThread {
 public:
  using Task = std::function<void()>;
  using Clock = std::chrono::steady_clock;

  struct AsyncOp {
    AsyncOp();
    uint8_t kind = 0;
    std::string argument;
    AccountQueryContext context;
    std::shared_ptr<void> results;
    std::function<void(bool ok)> completion;
    std::shared_ptr<AccountQuerySendTicket> ticket;
    Clock::time_point deadline{};
  };

  explicit AccountQueryThread(AccountQueryTiming timing = {});
  ~AccountQueryThread();  // hard stop
  AccountQueryThread(const AccountQueryThread&) = delete;
  AccountQueryThread& operator=(const AccountQueryThread&) = delete;

  void start();
  void setAccountId(const char* accountId);
  const std::string& accountId() const noexcept { return accountId_; }
  // Stores the adapter and installs its query callbacks (replacing what was there).
  void attachTrader(QKTraderApi* trader);
  void stop();       // hard stop
  void drainStop();  // closes admission, finishes what is queued or pending, then joins

  bool running() const noexcept { return running_.load(std::memory_order_acquire); }
  bool hasTrader() const noexcept { return trader_.load(std::memory_order_acquire) != nullptr; }
  int stopState() const noexcept { return stopState_.load(std::memory_order_acquire); }

  // Synchronous query with up to three attempts; the context's collector and output receive records.
  bool retryQuery(int kind, const char* argument, AccountQueryContext* context);
  std::optional<QKAccountData> queryTradingAccount();
  std::string querySettlementText();
  std::vector<QKOrderData> queryOrders(const char* instrument, bool* ok);

  void queryTradingAccountAsync(std::function<void(std::vector<QKAccountData>&&, bool)> done);
  void queryPositionsAsync(std::string argument, std::function<void(std::vector<QKPositionData>&&, bool)> done);
  void queryOrdersAsync(std::string argument, std::function<void(std::vector<QKOrderData>&&, bool)> done);
  void queryTradesAsync(std::string argument, std::function<void(std::vector<QKTradeData>&&, bool)> done);
  void queryCombPositionsAsync(std::string argument, std::function<void(std::vector<QKCombPosition>&&, bool)> done);
  void querySettlementAsync(std::string tradingDay, std::function<void(std::vector<QKSettlementData>&&, bool)> done);
  void queryNoticesAsync(int kind, std::string argument, std::function<void(std::vector<QKNoticeData>&&, bool)> done);
  // The settlement statement of one day with its pieces joined in arrival order.
  void querySettlementTextAsync(std::string tradingDay, std::function<void(std::string&&, bool)> done);

  bool post(Task task);
  bool submitAsync(const std::shared_ptr<AsyncOp>& op);

  // Reply matching (the adapter's callback thread).
  void onQueryData(const void* record, int requestId, bool last);
  void onAccountData(const QKAccountData& record, int requestId);
  void onQueryError(int requestId, int errorId, const char* message);

  int32_t dispatchQuery(int kind, const std::string& argument, int requestId);
  const AccountQueryTiming& timing() const noexcept { return timing_; }
  // The steady time at which the latest send passed the send window. Query thread only: read it from
  // an adapter's query call, which runs on that thread.
  Clock::time_point lastWindowPassForTest() const noexcept;

 private:
  template <class T>
  void submitList(uint8_t kind, std::string argument, std::chrono::milliseconds deadline,
                  std::function<void(std::vector<T>&&, bool)> done);
  void run();
  void sendQuery(uint8_t kind, const std::string& argument, AccountQueryContext* context,
                 const std::shared_ptr<AccountQuerySendTicket>& ticket);
  void sweepAsyncOps();
  bool enterAdmission() noexcept;
  void leaveAdmission() noexcept { admission_.fetch_sub(1, std::memory_order_acq_rel); }
  void closeAdmission() noexcept;
  bool pace(std::chrono::nanoseconds wait);  // false when the thread stopped meanwhile
  void diag(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  const AccountQueryTiming timing_;
  std::string accountId_;
  std::atomic<QKTraderApi*> trader_{nullptr};

  std::mutex queueMutex_;
  std::condition_variable queueCv_;
  std::deque<Task> queue_;  // guarded by queueMutex_

  std::atomic<bool> running_{false};
  std::atomic<bool> drain_{false};
  std::atomic<bool> idle_{true};
  std::atomic<uint64_t> admission_{0};
  std::atomic<int32_t> stopState_{0};
  std::thread thread_;

  std::mutex mapMutex_;
  std::unordered_map<int32_t, AccountQueryContext*> pending_;  // guarded by mapMutex_
  std::list<std::shared_ptr<AsyncOp>> asyncOps_;             // guarded by mapMutex_

  Clock::time_point windowRing_[1] = {};  // query thread only
  uint32_t windowPos_ = 0;
  std::mutex pacingMutex_;
  std::condition_variable pacingCv_;
};
