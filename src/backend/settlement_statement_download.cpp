/*
 * Works through an account's statement days as a chain of steps. start sorts the days into three
 * lists, marks the job busy and posts run; run restores files and re-parses stored texts, then
 * hands over to downloadNext. That method requests one day, and onStatement stores the answer and
 * calls it again until the list ends, a step fails or the cancel flag is seen. finish closes the
 * run and clears the busy flag. The lists and the progress record have no lock, so they must be
 * filled before the job is posted.
 */
#include "backend/settlement_statement_download.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include "backend/account_query_thread.h"
#include "backend/settlement_summary_parser.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "db/settlement_data.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"
#include "platform/os/files.h"

namespace qk_settlement {

namespace {

// Checks the shape only, not the calendar: "20251399" passes.
bool isEightDigits(const std::string& day) {
  if (day.size() != 8) return false;
  for (char c : day)
    if (c < '0' || c > '9') return false;
  return true;
}

// The id becomes a folder name in statementFilePath, so path separators and dots are ruled out.
bool isSafeAccountId(const std::string& id) {
  if (id.empty()) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path statementFilePath(const std::filesystem::path& root, const std::string& accountId,
                                        const std::string& day) {
  return root / "data" / "settlement" / accountId / (day + ".txt");
}

bool saveStatementFile(const std::filesystem::path& root, const std::string& accountId, const std::string& day,
                       const std::string& text) {
  // No text counts as success without a file, so a day with nothing stored does not end the run as
  // failed.
  if (text.empty()) return true;
  const std::filesystem::path path = statementFilePath(root, accountId, day);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // Replaced through a temporary file and a rename: a failed or interrupted write leaves the earlier
  // file whole.
  std::string why;
  // A folder that could not be created skips the write and gives false.
  const bool ok = !ec && platform::os::replaceFileContents(path.string(), text, platform::os::FileAccess::Normal, &why);
  if (!ok) TracePrintUtf8("[结算单] %s %s 原文文件保存失败 %s", accountId.c_str(), day.c_str(), why.c_str());
  return ok;
}

void logParseFailure(const std::string& accountId, const std::string& day, const std::string& reason,
                     const std::string& text) {
  std::size_t start = 0;
  // The heading is converted because the statement's bytes are searched as they were sent, not as
  // UTF-8.
  const std::string summaryGbk = utf8ToAcpString("资金状况");
  std::size_t at = std::string::npos;
  if (text.size() >= 15) at = text.find("Account Summary");
  if (at == std::string::npos && text.size() >= 8) at = text.find(summaryGbk);
  // The excerpt begins at the English heading, else at the Chinese one, else at the start of the
  // text; substr shortens it when fewer than 300 bytes remain.
  if (at != std::string::npos) start = at;
  std::string excerpt = text.substr(start, 300);
  for (char& c : excerpt)
    if (c == '\r') c = ' ';
  // Reason and excerpt are GBK like the statement: the line is printed in the system code page.
  TracePrint("%s%s %s %s: %s %s", utf8ToAcp("[结算单] "), accountId.c_str(), day.c_str(), utf8ToAcpString("解析失败").c_str(),
             reason.c_str(), utf8ToAcp("(原文已落库, 可改解析器后重跑)"));
  TracePrint("%s%s", utf8ToAcp("[结算单]   资金段头部300B: "), excerpt.c_str());
}

std::vector<std::string> lookbackTradingDays(int months, int64_t now) {
  // Zero or negative months mean 6, which is 186 days back.
  if (months <= 0) months = 6;
  const int n = months * 31;
  std::vector<std::string> days;
  // Both ends are included: one month visits 32 calendar days, from 31 days ago through today,
  // before weekends are dropped.
  for (int i = n; i >= 0; --i) {
    ZoneTime t{};
    // 28800 seconds is the eight-hour offset of China time, so the weekday and date are those in
    // China, not those of the machine's zone.
    if (!breakDownAtZone(now - static_cast<int64_t>(i) * 86400, 28800, &t)) continue;
    if (t.weekday == 0 || t.weekday == 6) continue;
    char day[16];
    std::snprintf(day, sizeof day, "%04d%02d%02d", t.year, t.month, t.day);
    days.emplace_back(day);
  }
  return days;
}

void DownloadJob::report() {
  if (callback_) callback_(progress_);
}

bool DownloadJob::start(AccountQueryThread* queryThread, ProgramDatabase* database, const std::string& accountId,
                        std::vector<std::string> days, ProgressCallback progress, int lookbackMonths) {
  // Refusals come before any member is changed, so the progress of an earlier run stays readable.
  if (busy() || queryThread == nullptr || database == nullptr || !isSafeAccountId(accountId)) return false;
  if (days.empty()) {
    days = lookbackTradingDays(lookbackMonths, nowSeconds());
  } else {
    // One malformed day refuses the whole request.
    for (const std::string& d : days)
      if (!isEightDigits(d)) return false;
  }
  std::set<std::string> stored;
  querySettlementDays(*database, accountId.c_str(), stored);
  std::vector<DailyEquityRow> parsedRows;
  queryDailyEquityRange(*database, accountId.c_str(), "00000000", "99999999", parsedRows);
  std::set<std::string> parsed;
  for (const DailyEquityRow& row : parsedRows) parsed.insert(row.trading_day);

  toDownload_.clear();
  toReparse_.clear();
  storedToCheck_.clear();
  // Only requested days can be downloaded, whereas the loop below looks at every stored day of the
  // account, requested or not. A stored day without a summary is therefore parsed again on each
  // run until it succeeds.
  for (const std::string& d : days)
    if (!stored.count(d)) toDownload_.push_back(d);
  for (const std::string& d : stored) {
    if (!parsed.count(d) && !querySettlementRaw(*database, accountId.c_str(), d.c_str()).empty()) {
      toReparse_.push_back(d);
    }
    // The day becomes a file name, so only eight-digit days get a file.
    if (isEightDigits(d)) storedToCheck_.push_back(d);
  }
  queryThread_ = queryThread;
  database_ = database;
  accountId_ = accountId;
  next_ = 0;
  callback_ = std::move(progress);
  cancel_.store(false, std::memory_order_release);
  progress_ = DownloadProgress{};
  std::snprintf(progress_.accountId, sizeof progress_.accountId, "%.32s", accountId.c_str());
  // Restoring files is not counted: 3 days to download and 2 to re-parse give a total of 5,
  // however many files are checked.
  progress_.total = static_cast<int32_t>(toDownload_.size() + toReparse_.size());
  // Set after the job's state is complete and before the post, since the query thread may start
  // run at once.
  busy_.store(true, std::memory_order_release);
  TracePrintUtf8("[结算单] %s 开始: 下载 %d 天 + 重解析 %d 天(库中已有 %d 天)", accountId_.c_str(),
                 static_cast<int>(toDownload_.size()), static_cast<int>(toReparse_.size()),
                 static_cast<int>(stored.size()));
  // This first report comes on the caller's thread; those made by run and the later steps come on
  // the query thread.
  report();
  // The posted call holds a plain pointer to this job, so the job must outlive the run. When the
  // post is refused, start still returns true and the failure arrives through the callback as
  // state 3.
  if (!queryThread_->post([this] { run(); })) {
    TracePrintUtf8("[结算单] %s submit 失败(query thread 不可用), 置 FAILED", accountId_.c_str());
    finish(3);
  }
  return true;
}

void DownloadJob::parseAndStore(const std::string& day, const std::string& text) {
  DailyEquityRecord record;
  std::string reason;
  if (parseSettlementSummary(text, &record, &reason)) {
    upsertDailyEquity(*database_, accountId_.c_str(), record);
    ++progress_.parsed;
  } else {
    // A text that does not parse does not stop the run. No summary row is written, so the next run
    // finds the day in toReparse_ again.
    logParseFailure(accountId_, day, reason, text);
  }
}

void DownloadJob::run() {
  for (const std::string& day : storedToCheck_) {
    if (cancel_.load(std::memory_order_acquire)) return finish(2);
    std::error_code ec;
    // An existing file is left as it is; its content is not compared with the database.
    if (std::filesystem::is_regular_file(statementFilePath(root, accountId_, day), ec)) continue;
    const std::string text = querySettlementRaw(*database_, accountId_.c_str(), day.c_str());
    if (!saveStatementFile(root, accountId_, day, text)) return finish(3);
  }
  for (const std::string& day : toReparse_) {
    // Leaving the loop is enough here: downloadNext looks at the flag first and finishes as
    // cancelled.
    if (cancel_.load(std::memory_order_acquire)) break;
    std::snprintf(progress_.currentDay, sizeof progress_.currentDay, "%s", day.c_str());
    const std::string text = querySettlementRaw(*database_, accountId_.c_str(), day.c_str());
    if (!text.empty()) parseAndStore(day, text);
    // Counts the day as handled even when its text did not parse; successes are counted in parsed.
    ++progress_.done;
    report();
  }
  downloadNext();
}

void DownloadJob::downloadNext() {
  // Tested before the end of the list, so a cancel that arrives during the last day ends as 2, not
  // 1.
  if (cancel_.load(std::memory_order_acquire)) return finish(2);
  if (next_ >= toDownload_.size()) return finish(1);
  const std::string day = toDownload_[next_];
  std::snprintf(progress_.currentDay, sizeof progress_.currentDay, "%s", day.c_str());
  report();
  // The day is copied into the callback because the answer may come after this method has
  // returned.
  queryThread_->querySettlementTextAsync(day, [this, day](std::string&& text, bool ok) {
    onStatement(day, std::move(text), ok);
  });
}

void DownloadJob::onStatement(const std::string& day, std::string&& text, bool ok) {
  if (!ok) {
    TracePrintUtf8("[结算单] %s %s 查询失败，下次可重试", accountId_.c_str(), day.c_str());
    // A query that fails after a cancel request is reported as cancelled, not as failed.
    return finish(cancel_.load(std::memory_order_acquire) ? 2 : 3);
  }
  // An empty answer is not stored as done: a broker that had not settled yet is asked again.
  if (!text.empty()) {
    // The raw text is stored before the file and the summary. If either of those fails, the next
    // run finds the day stored and can restore the file or parse again without another download.
    upsertSettlementRaw(*database_, accountId_.c_str(), day.c_str(), text.c_str());
    if (!saveStatementFile(root, accountId_, day, text)) return finish(3);
    parseAndStore(day, text);
  }
  // An empty answer also counts as done for this run and moves on to the next day.
  ++progress_.done;
  ++next_;
  downloadNext();
}

void DownloadJob::finish(int state) {
  progress_.state = state;
  progress_.currentDay[0] = '\0';
  TracePrintUtf8("[结算单] %s 下载结束 state=%d 完成 %d/%d 解析入库 %d", accountId_.c_str(), state, progress_.done,
                 progress_.total, progress_.parsed);
  // The final report goes out while the job is still busy, so a start from inside the callback is
  // refused. Clearing the flag last also keeps a new run from resetting the progress during the
  // report.
  report();
  busy_.store(false, std::memory_order_release);
}

}  // namespace qk_settlement

bool downloadSettlementStatements(qk_settlement::DownloadJob& job, AccountQueryThread* queryThread,
                                  ProgramDatabase* database, const std::string& accountId,
                                  std::vector<std::string> days, qk_settlement::ProgressCallback progress,
                                  int lookbackMonths) {
  return job.start(queryThread, database, accountId, std::move(days), std::move(progress), lookbackMonths);
}
