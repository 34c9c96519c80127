/*
 * Runs a background thread that settles the local accounts once a day. After a start delay
 * runTimer loads the instrument tables, settles stale books and derives the next settlement time
 * from the trading day, then loops in short sleeps. isSettlementDue decides, and doSettlement does
 * the work and moves the time on when it succeeds. The process-wide object sits behind
 * instanceMutex.
 */
#include "paperctp/local_settlement.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "paperctp/paper_dates.h"
#include "paperctp/paper_day_change.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_trader_api.h"
#include "core/trace_print_utf8.h"

namespace paperCTP {

namespace {

// The caller must make sure that at + 1 is inside the text. -1 for a non-digit falls to the range
// check in parseSettlementTime.
int twoDigits(std::string_view t, std::size_t at) {
  const char a = t[at], b = t[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

std::mutex instanceMutex;
std::unique_ptr<LocalSettlement> instance;

}  // namespace

bool parseSettlementTime(std::string_view t, int& hour, int& minute, int& second) {
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
  const int h = twoDigits(t, 0), m = twoDigits(t, 3), s = twoDigits(t, 6);
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
  hour = h;
  minute = m;
  second = s;
  return true;
}

const std::string& LocalSettlement::settlementTime() {
  // Evaluated once per process, so a later change of the configured text has no effect here.
  static const std::string time = [] {
    const std::string& configured = localSettlementTime();
    int h, m, s;
    if (parseSettlementTime(configured, h, m, s)) return configured;
    std::cerr << "[PaperCTP] settlement_time '" << configured << "' is not of the form HH:MM:SS, using "
              << kDefaultSettlementTime << std::endl;
    return std::string(kDefaultSettlementTime);
  }();
  return time;
}

double LocalSettlement::settlementTimeOn(const std::string& day) {
  int h = 17, m = 0, s = 0;
  parseSettlementTime(settlementTime(), h, m, s);
  // Splits the day by division: 20240315 gives 2024, 3 and 15.
  const int ymd = std::atoi(day.c_str());
  return systemTimeToOleDate(ymd / 10000, ymd / 100 % 100, ymd % 100, h, m, s, 0);
}

LocalSettlement::LocalSettlement(Options options) : options_(options) {
  // Started in the body, when all members the thread uses have been constructed.
  if (options_.startThread) thread_ = std::thread([this] { runTimer(); });
}

LocalSettlement::~LocalSettlement() {
  running_.store(false);
  {
    // Taking the mutex for a moment is what keeps the wake-up from being lost: sleepFor tests
    // running_ under it, so by now it has either yet to test and will see false, or is already
    // waiting and gets the notification.
    std::lock_guard<std::mutex> g(wakeMutex_);
  }
  wake_.notify_all();
  if (!thread_.joinable()) return;
  // std::exit in runTimer can destroy the process-wide object on this very thread, and a thread
  // cannot join itself.
  if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();  // ending the process from the timer
  else thread_.join();
}

bool LocalSettlement::sleepFor(int milliseconds) {
  std::unique_lock<std::mutex> g(wakeMutex_);
  wake_.wait_until(g, std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds),
                   [this] { return !running_.load(); });
  return running_.load();
}

void LocalSettlement::runTimer() {
  if (!sleepFor(options_.firstPassDelayMs)) return;
  CPaperTraderApi::loadInstrumentTables();
  // Books left at an earlier trading day (the program was not running at its settlement time) are
  // settled first, so the day begins with yesterday's lots as yesterday's.
  settleStaleBooks();
  const std::string T = CPaperTraderApi::ensureTradingDay();
  nextSettlementTime_.store(settlementTimeOn(T));
  TracePrintUtf8("[PaperCTP] 下次结算时间 %s\n", formatOleDate(nextSettlementTime_.load(), "%Y-%m-%d %H:%M:%S").c_str());
  // A settlement made at start never ends the process.
  if (isSettlementDue()) doSettlement();
  while (running_.load()) {
    if (!sleepFor(interval_ * 1000)) break;
    const int period = localRunningMode.load() == BACKTEST_MODE ? 10 : 120;
    // Counts one-second sleeps: 120 of them between checks, 10 in back-test mode.
    if (++counter_ < period / interval_) continue;
    counter_ = 0;
    if (!isSettlementDue()) continue;
    const SettlementOutcome outcome = doSettlement();
    if (outcome.ok && localExitAfterSettlement()) {
      TracePrintUtf8("[PaperCTP] 结算完成, 按设置退出程序\n");
      std::exit(1);
    }
  }
}

bool LocalSettlement::isSettlementDue() const { return isSettlementDue(localNow()); }

bool LocalSettlement::isSettlementDue(double now) const {
  if (localRunningMode.load() == BACKTEST_MODE) return false;
  if (!isWeekday(now)) return false;
  // OLE dates count days, so the limit is 3.47e-8 * 86400 = 0.003 seconds. With the time at
  // 17:00:00, a clock at 16:59:59.998 is already due.
  if (nextSettlementTime_.load() - now >= 3.472222222222222e-8) return false;
  std::vector<SqlRow> rows;
  // A failing query returns no rows, and so counts as due.
  paperStore().Select("SELECT TradingDay FROM 'SettlementData' WHERE TradingDay = ?;", {formatOleDate(now, "%Y%m%d")},
                      rows);
  return rows.empty();
}

SettlementOutcome LocalSettlement::doSettlement() {
  // Keeps a settlement from overlapping other work that changes the trading day under the same
  // mutex.
  std::lock_guard<std::mutex> g(tradingDayChangeMutex());
  SettlementRun run(paperStore());
  SettlementOutcome outcome = run.run();
  // A settlement rolled back leaves the time where it was: the next check tries again.
  if (outcome.ok) nextSettlementTime_.store(settlementTimeOn(outcome.nextTradingDay));
  return outcome;
}

void startLocalSettlement() {
  std::lock_guard<std::mutex> g(instanceMutex);
  if (!instance) instance = std::make_unique<LocalSettlement>();
}

void stopLocalSettlement() {
  // Declared outside the block so that the object is destroyed after instanceMutex is released.
  // Its destructor waits for the timer thread, and callers of localSettlement would otherwise be
  // blocked for that time.
  std::unique_ptr<LocalSettlement> old;
  {
    std::lock_guard<std::mutex> g(instanceMutex);
    old = std::move(instance);
  }
}

// Null before the start and after the stop. The pointer does not own the object, so it must not be
// used once stopLocalSettlement has run.
LocalSettlement* localSettlement() {
  std::lock_guard<std::mutex> g(instanceMutex);
  return instance.get();
}

}  // namespace paperCTP
