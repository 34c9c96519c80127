#pragma once
// The download of an account's settlement statements: works out the missing trading days, restores
// missing statement files from the database, re-parses stored days that lack a daily-equity summary,
// then downloads the missing days one after the other on the account's query thread. Each statement
// is kept as a row of account_settlement_raw, as data/settlement/<account>/<day>.txt (GBK, as sent)
// and, when its funds summary parses, as a row of account_daily_equity.
//
// One step is in flight at a time and every step runs on the query thread; the cancel flag is looked
// at between steps. An empty statement is not stored: the next run asks for the day again.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class AccountQueryThread;
class ProgramDatabase;

namespace qk_settlement {

struct DownloadProgress {
  char accountId[33] = {};
  int32_t total = 0;
  int32_t done = 0;
  int32_t parsed = 0;
  char currentDay[9] = {};
  int32_t state = 0;  // 0 running, 1 finished, 2 cancelled, 3 failed
};

using ProgressCallback = std::function<void(const DownloadProgress&)>;

class DownloadJob {
 public:
  // Folder under which "data/settlement" lies; empty = the working directory.
  std::filesystem::path root;

  bool busy() const noexcept { return busy_.load(std::memory_order_acquire); }
  void cancel() noexcept { cancel_.store(true, std::memory_order_release); }
  const DownloadProgress& progress() const noexcept { return progress_; }

  // The preparation of a run (see downloadSettlementStatements).
  bool start(AccountQueryThread* queryThread, ProgramDatabase* database, const std::string& accountId,
             std::vector<std::string> days, ProgressCallback progress, int lookbackMonths);
  void run();
  void downloadNext();
  void onStatement(const std::string& day, std::string&& text, bool ok);
  void finish(int state);

 private:
  void report();
  void parseAndStore(const std::string& day, const std::string& text);

  AccountQueryThread* queryThread_ = nullptr;
  ProgramDatabase* database_ = nullptr;
  std::string accountId_;
  std::vector<std::string> toDownload_, toReparse_, storedToCheck_;
  std::size_t next_ = 0;
  ProgressCallback callback_;
  DownloadProgress progress_;
  std::atomic<bool> busy_{false};
  std::atomic<bool> cancel_{false};
};

std::filesystem::path statementFilePath(const std::filesystem::path& root, const std::string& accountId,
                                        const std::string& day);
bool saveStatementFile(const std::filesystem::path& root, const std::string& accountId, const std::string& day,
                       const std::string& text);
void logParseFailure(const std::string& accountId, const std::string& day, const std::string& reason,
                     const std::string& text);
// The weekdays (China time) of the last months × 31 days up to today, oldest first.
std::vector<std::string> lookbackTradingDays(int months, int64_t nowSeconds);

}  // namespace qk_settlement

// Prepares the job and posts it to the query thread; false when nothing was started (busy job, no
// query thread or database, an account id outside letters, digits, '_' and '-', a malformed day).
bool downloadSettlementStatements(qk_settlement::DownloadJob& job, AccountQueryThread* queryThread,
                                  ProgramDatabase* database, const std::string& accountId,
                                  std::vector<std::string> days, qk_settlement::ProgressCallback progress,
                                  int lookbackMonths);
