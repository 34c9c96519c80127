#pragma once
// One daily settlement of every paper CTP account: ends the day's live orders (their freezes given
// back), marks position details and positions to the settlement price, closes out expired contracts, rolls the results up into the funds, writes one
// statement per account, moves positions, details and funds to the next trading day, and then makes
// every live trader object reload its account.
//
// The whole settlement is one transaction of the store's memory database and its file: a failed
// statement (of the database or of a settlement text) rolls everything back and is reported, and a
// crash at any moment leaves the file at the day before or the day after. The reload of the live
// objects runs after the commit, with no store lock held, so it cannot wait against the order paths.

#include <functional>
#include <string>
#include <string_view>

#include "paperctp/paper_sqlite_handler.h"
#include "platform/ctp/ThostFtdcUserApiStruct.h"

namespace paperCTP {

struct SettlementOutcome {
  bool ok = false;
  std::string tradingDay;      // the settled day T
  std::string nextTradingDay;  // N, the trading day after the settlement (when ok)
  int accounts = 0;            // statements written
  std::string error;           // why the settlement was rolled back
};

// Called at named points of a settlement: "positions settled", "statements written", "rolled over",
// "file <table>" after each table reached the file, "before commit", "committed", "reloaded".
// Crash tests end the process there; normal runs install none.
using SettlementProbe = std::function<void(std::string_view stage)>;
void setSettlementProbe(SettlementProbe probe);

// The first Monday-to-Friday day after a yyyymmdd day, as yyyymmdd.
std::string nextWeekdayAfter(const std::string& day);

// The price a position is settled at: the instrument's last tick's settlement price, or its last
// price when the tick carries no settlement price (replayed ticks do not), or else the row's own.
double settlementPriceOf(std::string_view instrumentId, double storedPrice, bool& fromTick);

class SettlementRun {
 public:
  explicit SettlementRun(CPaperSqliteHandler& store);

  // Settles the current trading day (doSettlement's work): one transaction, then the reload.
  SettlementOutcome run();
  // Settles trading day T and opens N (the day after T, or a later day the books move on to).
  SettlementOutcome run(const std::string& tradingDay, const std::string& nextTradingDay);

  // The steps, each inside the run's transaction; false with error() set on a failed statement.
  bool settlePositions(const std::string& tradingDay);
  bool writeSettlementStatement(const CThostFtdcTradingAccountField& account, const std::string& tradingDay);
  bool rollOverToNextTradingDay(const std::string& nextTradingDay);
  // Ends the stored live orders of T and before (orders are good for the day).
  bool endStoredOrders(const std::string& tradingDay);
  // Replaces the file's settled tables with the memory's and brings the others up to date.
  bool writeTablesToFile();

  const std::string& error() const { return error_; }
  // The wall-clock text printed as the statement's settle time; China time now unless replaced.
  void setClockText(std::function<std::string()> clock) { clockText_ = std::move(clock); }

 private:
  bool exec(const std::string& sql, const SqlParams& params = {});
  bool runAccountStatements();

  CPaperSqliteHandler& store_;
  std::string error_;
  int accounts_ = 0;
  std::function<std::string()> clockText_;
};

// The account roll-up: the eight sums of each account's position rows written into its funds row.
const std::string& accountRollUpSql();

// A back-test's first tick gave the trading day that was only provisional: every live account's
// funds take it, in memory and in the store.
void giveLiveAccountsTheFirstTicksDay(const std::string& day);

}  // namespace paperCTP
