#pragma once
// CommissionRefreshThread: learns, one contract at a time, the broker's commission ratios and margin
// rates of one logged-in account through its query thread, keeps them in the contract's trading
// information and the program database, re-prices the contract's margin in the ledger and publishes
// the rates (event 220). A failed query is retried after 2, 4, 8, ... 512, then 600 s; a request for
// a failed contract makes it due at once.
//
// Threading: request/requestMany from any thread; the refresh thread is the only consumer. The
// containers are guarded by the object's mutex; queries, database and ledger work run without it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class AccountQueryThread;
class AsyncLogFile;
class ProgramDatabase;
struct CTPAccount;
struct MarginRateRow;

struct CommissionRetryEntry {
  int32_t failures = 0;
  std::chrono::steady_clock::time_point dueTime = std::chrono::steady_clock::time_point::max();  // max = parked
};

struct CommissionRateUpdate {
  int32_t exchangeType;
  char accountId[33];
  char contract[31];
  char reserved68[4];
  double openRatioByMoney, openRatioByVolume, closeRatioByMoney, closeRatioByVolume, closeTodayRatioByMoney,
      closeTodayRatioByVolume;
  double optionFixedMargin;
};
static_assert(sizeof(CommissionRateUpdate) == 128);

// 2^failures seconds, at most 600.
int64_t commissionRetryDelaySeconds(int32_t failures) noexcept;

// Stores one contract's margin rates through the engine's database writer (a typed request carrying
// the values), or at once on the given database when there is no writer or it refuses. Nothing for a
// missing database.
void saveMarginRateAsync(ProgramDatabase* database, const MarginRateRow& row);

class CommissionRefreshThread {
 public:
  using Clock = std::chrono::steady_clock;

  // The account (its record, ledger and contract table), its query thread, the database and the
  // account log; none owned. `retryUnit` is one second of the back-off (tests shorten it).
  CommissionRefreshThread(CTPAccount* account, AccountQueryThread* queryThread, ProgramDatabase* database,
                          AsyncLogFile* log, std::chrono::milliseconds retryUnit = std::chrono::seconds(1));
  ~CommissionRefreshThread();
  CommissionRefreshThread(const CommissionRefreshThread&) = delete;
  CommissionRefreshThread& operator=(const CommissionRefreshThread&) = delete;

  void start();
  // Clears the running flag (first call only), wakes the thread and joins it.
  void stop();
  void request(const std::string& code);
  void requestMany(const std::vector<std::string>& codes);
  // Asks for the contract's rates the first time it is named after the start (a strategy takes it, an
  // order goes out on it): an account must know what its counter will charge before it trades there.
  void requestOnce(const std::string& code);

  // False only when the commission query could not be made or failed.
  bool refreshOne(const std::string& code);

  uint64_t refreshed() const noexcept { return refreshed_.load(); }
  uint64_t failed() const noexcept { return failed_.load(); }
  bool isPending(const std::string& code);
  int32_t failuresOf(const std::string& code);

 private:
  void run();

  CTPAccount* account_;
  AccountQueryThread* queryThread_;
  ProgramDatabase* database_;
  AsyncLogFile* log_;
  const std::chrono::milliseconds retryUnit_;

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::string> queue_;                                   // guarded by mutex_
  std::unordered_set<std::string> pending_;                         // guarded by mutex_
  std::unordered_set<std::string> asked_;                           // guarded by mutex_; one per contract
  std::unordered_map<std::string, CommissionRetryEntry> retries_;   // guarded by mutex_
  std::atomic<bool> running_{false};
  std::atomic<bool> stopped_{false};
  std::thread thread_;
  std::atomic<uint64_t> refreshed_{0};
  std::atomic<uint64_t> failed_{0};
};
