/*
 * Settles a paper trading day in one store transaction: it marks positions to a settlement price,
 * ends stored orders, recomputes accounts, writes their statements, rolls the rows to the next day
 * and copies the tables to the file schema. SettlementRun::run drives the steps in an order that
 * matters, since later ones read what earlier ones left in the tables. A failing step returns
 * false with the reason in error_, which stops the chain and undoes the day. Meanwhile run holds
 * the trader objects' books, the store and the trading day, and reloads the books only after a
 * commit.
 */
#include "paperctp/settlement_run.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <vector>

#include "paperctp/paper_dates.h"
#include "paperctp/paper_keys.h"
#include "paperctp/paper_matching.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_row_converters.h"
#include "paperctp/paper_tables.h"
#include "paperctp/paper_texts.h"
#include "paperctp/paper_trader_api.h"
#include "paperctp/settlement_statement.h"
#include "core/trace_print_utf8.h"

namespace paperCTP {

namespace {

// Guards probeHook, so a hook can be set on one thread while a settlement on another reads it.
std::mutex probeMutex;
SettlementProbe probeHook;

// Copies the hook under the mutex and calls the copy after letting go, so a hook may itself call
// setSettlementProbe without deadlock. With no hook set this does nothing. Most stages are
// reported from inside the transaction, with the store and the day's lock still held.
void probe(std::string_view stage) {
  SettlementProbe p;
  {
    std::lock_guard<std::mutex> g(probeMutex);
    p = probeHook;
  }
  if (p) p(stage);
}

// No WHERE: it restates each account. With PreBalance 100000, Deposit 5000, PositionProfit 600 and
// Commission 20 the Balance becomes 105580.
const char* const kBalanceSql =
    "UPDATE CThostFtdcTradingAccountField SET  Balance = "
    "PreBalance+Deposit-Withdraw+PositionProfit+CloseProfit-Commission+CashIn;";
// Reads the Balance just computed, so it has to run after kBalanceSql. A Balance of 105580 with
// CurrMargin 7100 and nothing frozen leaves 98480 available.
const char* const kAvailableSql =
    "UPDATE CThostFtdcTradingAccountField SET  Available = "
    "Balance-CurrMargin-FrozenMargin-FrozenCommission-FrozenCash;";

// A contract expires on its ExpireDate; one without an expiry date never does.
bool expiredOn(const std::string& tradingDay, const CThostFtdcInstrumentField& inst) {
  const std::string_view expire = textOf(inst.ExpireDate);
  // Both are yyyymmdd texts, so comparing them as strings orders them by date. The >= also catches
  // a contract whose expiry fell between two settlements: expiry 20240615 counts as expired on
  // 20240617.
  return !expire.empty() && std::string_view(tradingDay) >= expire;
}

bool isShfeOrIne(std::string_view exchange) { return exchange == "SHFE" || exchange == "INE"; }

// Adds the volumes, amounts and money of a history row into the today row of the same position.
void addInto(CThostFtdcInvestorPositionField& to, const CThostFtdcInvestorPositionField& from) {
  to.YdPosition += from.YdPosition;
  to.Position += from.Position;
  to.LongFrozen += from.LongFrozen;
  to.ShortFrozen += from.ShortFrozen;
  to.LongFrozenAmount += from.LongFrozenAmount;
  to.ShortFrozenAmount += from.ShortFrozenAmount;
  to.OpenVolume += from.OpenVolume;
  to.CloseVolume += from.CloseVolume;
  to.OpenAmount += from.OpenAmount;
  to.CloseAmount += from.CloseAmount;
  to.PositionCost += from.PositionCost;
  to.PreMargin += from.PreMargin;
  to.UseMargin += from.UseMargin;
  to.FrozenMargin += from.FrozenMargin;
  to.FrozenCash += from.FrozenCash;
  to.FrozenCommission += from.FrozenCommission;
  to.CashIn += from.CashIn;
  to.Commission += from.Commission;
  to.CloseProfit += from.CloseProfit;
  to.PositionProfit += from.PositionProfit;
  to.OpenCost += from.OpenCost;
  to.ExchangeMargin += from.ExchangeMargin;
  to.CombPosition += from.CombPosition;
  to.CombLongFrozen += from.CombLongFrozen;
  to.CombShortFrozen += from.CombShortFrozen;
  to.CloseProfitByDate += from.CloseProfitByDate;
  to.CloseProfitByTrade += from.CloseProfitByTrade;
  to.TodayPosition += from.TodayPosition;
}

// Anything but '2' counts as the short side, the same split as the sign used in settlePositions.
bool sameSide(const CThostFtdcInvestorPositionField& a, const CThostFtdcInvestorPositionField& b) {
  return (a.PosiDirection == '2') == (b.PosiDirection == '2');
}

// Reads a whole table into typed records. settlePositions depends on this being complete before it
// deletes the table: a failed query or an unconvertible row returns false while the stored rows
// are still in place.
template <class Record, class Convert>
bool selectAll(CPaperSqliteHandler& store, PaperTable table, Convert convert, std::vector<Record>& out,
               std::string& error) {
  std::vector<SqlRow> rows;
  const std::string& sql = paperTable(table).selectAllSql;
  if (!store.Select(sql, rows)) {
    error = "query failed: " + sql;
    return false;
  }
  if (convertStoredRows(rows, convert, out, error)) return true;
  error = std::string(paperTable(table).name) + ": " + error;
  return false;
}

}  // namespace

void setSettlementProbe(SettlementProbe p) {
  std::lock_guard<std::mutex> g(probeMutex);
  probeHook = std::move(p);
}

// Whole days are units of an OLE date, so adding 1 crosses month and year ends without special
// cases. Friday 20240614 steps to Saturday, then Sunday, and returns 20240617.
std::string nextWeekdayAfter(const std::string& day) {
  const int ymd = std::atoi(day.c_str());
  double date = systemTimeToOleDate(ymd / 10000, ymd / 100 % 100, ymd % 100, 0, 0, 0, 0) + 1;
  while (!isWeekday(date)) date += 1;
  return formatOleDate(date, "%Y%m%d");
}

// Tries the last tick's settlement price, then its last price, then the stored price. `fromTick`
// tells the caller whether the result is new and should be written back to the row; it is reset
// first, so its value on entry does not matter.
double settlementPriceOf(std::string_view instrumentId, double storedPrice, bool& fromTick) {
  fromTick = false;
  CThostFtdcDepthMarketDataField tick{};
  if (findLastTick(instrumentId, tick)) {
    if (isValidPrice(tick.SettlementPrice)) {
      fromTick = true;
      return tick.SettlementPrice;
    }
    if (isValidPrice(tick.LastPrice)) {
      fromTick = true;
      return tick.LastPrice;
    }
  }
  return storedPrice;
}

const std::string& accountRollUpSql() {
  // Built once, on the first call, and shared afterwards. Each pair is the account column and the
  // position column summed into it; only CurrMargin takes its sum from a differently named column,
  // UseMargin.
  static const std::string sql = [] {
    const char* const sums[][2] = {{"PositionProfit", "PositionProfit"}, {"CloseProfit", "CloseProfit"},
                                   {"Commission", "Commission"},         {"CashIn", "CashIn"},
                                   {"CurrMargin", "UseMargin"},          {"FrozenMargin", "FrozenMargin"},
                                   {"FrozenCommission", "FrozenCommission"}, {"FrozenCash", "FrozenCash"}};
    std::string s = "UPDATE CThostFtdcTradingAccountField SET ";
    bool first = true;
    for (const auto& [column, source] : sums) {
      if (!first) s += ", ";
      first = false;
      // SUM over no rows is NULL, which would turn Balance and Available NULL as well; IFNULL
      // makes an account without positions sum to 0.
      s += std::string(column) + " = IFNULL((SELECT SUM(p." + source +
           ") FROM CThostFtdcInvestorPositionField p WHERE p.InvestorID = CThostFtdcTradingAccountField.AccountID "
           "AND p.BrokerID = CThostFtdcTradingAccountField.BrokerID), 0)";
    }
    return s + ";";
  }();
  return sql;
}

SettlementRun::SettlementRun(CPaperSqliteHandler& store) : store_(store) {
  clockText_ = [] { return formatOleDate(chinaNowOleDate(), "%Y-%m-%d %H:%M:%S"); };
}

bool SettlementRun::exec(const std::string& sql, const SqlParams& params) {
  if (store_.Update(sql, params)) return true;
  error_ = "statement failed: " + sql;
  return false;
}

bool SettlementRun::runAccountStatements() {
  // The order is fixed: the sums feed Balance, and Balance with the margin sums feeds Available. A
  // failure skips the rest.
  return exec(accountRollUpSql()) && exec(kBalanceSql) && exec(kAvailableSql);
}

bool SettlementRun::settlePositions(const std::string& T) {
  // A local copy, so the pointers findInst hands out stay valid for the whole method.
  const InstrumentMap instruments = instrumentsSnapshot();
  auto findInst = [&](const char* id) -> const CThostFtdcInstrumentField* {
    auto it = instruments.find(std::string_view(id));
    return it == instruments.end() ? nullptr : &it->second;
  };

  // Position details: marked to the settlement price, expired lots closed out.
  std::vector<CThostFtdcInvestorPositionDetailField> details;
  if (!selectAll(store_, PaperTable::InvestorPositionDetail, convertPositionDetailRow, details, error_)) return false;
  for (auto& d : details) {
    // A lot of an instrument no longer listed cannot be valued: it is carried over as it is.
    const CThostFtdcInstrumentField* inst = findInst(d.InstrumentID);
    if (!inst) continue;
    bool fromTick = false;
    const double P = settlementPriceOf(textOf(d.InstrumentID), d.SettlementPrice, fromTick);
    if (fromTick) d.SettlementPrice = P;
    const double M = inst->VolumeMultiple;
    if (!isOptionClass(inst->ProductClass)) {
      const double s = d.Direction == '0' ? 1.0 : -1.0;
      // A lot opened today is measured from its open price, an older one from the last settlement.
      // Long 2 lots, multiple 10, opened earlier at 3500, last settled at 3520, now 3550: by date
      // 600, by trade 1000.
      const double base = textOf(d.OpenDate) == textOf(d.TradingDay) ? d.OpenPrice : d.LastSettlementPrice;
      d.PositionProfitByDate = (P - base) * s * d.Volume * M;
      d.PositionProfitByTrade = (P - d.OpenPrice) * s * d.Volume * M;
    }
    // Done after the profits, which need the volume, and before the margin, which thus becomes 0.
    // The emptied row stays in the table until rollOverToNextTradingDay deletes it.
    if (expiredOn(T, *inst)) d.Volume = 0;
    d.Margin = P * d.Volume * M * d.MarginRateByMoney + d.MarginRateByVolume * d.Volume;
  }
  if (!exec("DELETE FROM CThostFtdcInvestorPositionDetailField;")) return false;
  for (const auto& d : details) {
    const ReplaceStatement r = makePositionDetailReplace(d);
    if (!store_.Insert(r.sql, r.values)) {
      error_ = "statement failed: " + r.sql;
      return false;
    }
  }

  // Positions: marked, expired ones closed out (options paying out their value), then the history
  // rows merged into the today rows of the same position.
  std::vector<CThostFtdcInvestorPositionField> positions;
  if (!selectAll(store_, PaperTable::InvestorPosition, convertInvestorPositionRow, positions, error_)) return false;
  std::vector<CThostFtdcInvestorPositionField> today, history;
  for (auto& p : positions) {
    const CThostFtdcInstrumentField* inst = findInst(p.InstrumentID);
    if (inst && inst->ProductClass == '3') continue;  // combination rows are not held over the night
    if (inst) {
      bool fromTick = false;
      const double P = settlementPriceOf(textOf(p.InstrumentID), p.SettlementPrice, fromTick);
      if (fromTick) p.SettlementPrice = P;
      const double M = inst->VolumeMultiple;
      const double s = p.PosiDirection == '2' ? 1.0 : -1.0;
      const bool option = isOptionClass(inst->ProductClass);
      // Needs the old PositionCost and the unexpired Position, so it precedes both changes below.
      // Long 2 lots, multiple 10, cost 70000, price 3550: 71000 - 70000 = 1000; a short would show
      // -1000.
      if (!option) p.PositionProfit = (p.Position * P * M - p.PositionCost) * s;
      if (expiredOn(T, *inst)) {
        // The holder receives the value and the writer pays it: 3 lots at 2.5 with multiple 100
        // give +750 long, -750 short. It must be taken before Position is cleared.
        if (option) p.CashIn += P * s * p.Position * M;
        p.Position = 0;
      }
      // The cost is restated at the settlement price, so the next day's profit starts from there;
      // the margin line below uses this new cost.
      p.PositionCost = P * p.Position * M;
      p.UseMargin = p.MarginRateByVolume * p.Position + p.MarginRateByMoney * p.PositionCost;
    }
    (p.PositionDate == '1' ? today : history).push_back(p);
  }
  for (const auto& h : history) {
    CThostFtdcInvestorPositionField* match = nullptr;
    for (auto& t : today) {
      // History rows without a match are appended to `today` too. The PositionDate test keeps
      // later history rows from being merged into those.
      if (t.PositionDate == '1' && sameSide(t, h) && textOf(t.BrokerID) == textOf(h.BrokerID) &&
          textOf(t.InvestorID) == textOf(h.InvestorID) && textOf(t.InstrumentID) == textOf(h.InstrumentID)) {
        match = &t;
        break;
      }
    }
    if (match) addInto(*match, h);
    else today.push_back(h);
  }
  if (!exec("DELETE FROM CThostFtdcInvestorPositionField;")) return false;
  for (auto& p : today) {
    // After the night nothing held is from today. SHFE and INE keep yesterday's positions apart,
    // so their rows become history ('2'); the other exchanges use the single '1' row.
    p.PositionDate = isShfeOrIne(textOf(p.ExchangeID)) ? '2' : '1';
    const ReplaceStatement r = makeInvestorPositionReplace(p);
    if (!store_.Insert(r.sql, r.values)) {
      error_ = "statement failed: " + r.sql;
      return false;
    }
  }
  // Closed rows are still in the table with Position 0, so their CloseProfit, Commission and
  // CashIn count in the day's account figures.
  return runAccountStatements();
}

// `account` must have been read after settlePositions, whose last step brings the account row up
// to date. The account counter rises only once the statement is stored.
bool SettlementRun::writeSettlementStatement(const CThostFtdcTradingAccountField& account, const std::string& T) {
  const StatementReference reference = StatementReference::current();
  StatementContext ctx{store_, loadStatementTemplate(), reference};
  ctx.brokerId = std::string(textOf(account.BrokerID));
  ctx.investorId = std::string(textOf(account.AccountID));
  ctx.tradingDay = T;
  ctx.mode = localRunningMode.load() == BACKTEST_MODE ? BACKTEST_MODE : REALTIME_MODE;
  ctx.writtenAt = clockText_ ? clockText_() : std::string();
  if (!buildSettlementStatement(ctx, account)) {
    error_ = "statement of " + ctx.brokerId + "/" + ctx.investorId + " not written: " + ctx.error;
    return false;
  }
  SettlementData row;
  row.BrokerID = ctx.brokerId.substr(0, 10);
  row.InvestorID = ctx.investorId.substr(0, 12);
  // Base64 keeps the stored content plain ASCII, whatever bytes the statement text holds.
  row.SettlementContent = base64Encode(ctx.text.data(), static_cast<int>(ctx.text.size()));
  row.TradingDay = T.substr(0, 8);
  const ReplaceStatement r = makeSettlementDataReplace(row);
  if (!store_.Insert(r.sql, r.values)) {
    error_ = "statement of " + ctx.brokerId + "/" + ctx.investorId + " not stored";
    return false;
  }
  ++accounts_;
  return true;
}

// Zeroing the day's flows while Balance moves to PreBalance lets the closing roll-up reproduce the
// same Balance: 100000 + 600 - 20 gives 100580, then 100580 + 0. Empty rows go first, so only open
// positions are carried. In each UPDATE the right-hand sides read the row's old values.
bool SettlementRun::rollOverToNextTradingDay(const std::string& N) {
  return exec("DELETE FROM CThostFtdcInvestorPositionDetailField WHERE Volume = 0;") &&
         exec("UPDATE CThostFtdcInvestorPositionDetailField SET TradingDay = ?, LastSettlementPrice = "
              "SettlementPrice, CloseProfitByDate = 0, CloseProfitByTrade = 0, PositionProfitByDate = 0, "
              "CloseVolume = 0, CloseAmount = 0;",
              {N}) &&
         exec("DELETE FROM CThostFtdcInvestorPositionField WHERE Position = 0;") &&
         exec("UPDATE CThostFtdcInvestorPositionField SET TradingDay = ?, PreSettlementPrice = SettlementPrice, "
              "PreMargin = UseMargin, YdPosition = Position, CloseProfit = 0, PositionProfit = 0, "
              "CloseProfitByDate = 0, CloseProfitByTrade = 0, LongFrozen = 0, ShortFrozen = 0, "
              "LongFrozenAmount = 0, ShortFrozenAmount = 0, FrozenMargin = 0, FrozenCash = 0, "
              "FrozenCommission = 0, OpenVolume = 0, CloseVolume = 0, OpenAmount = 0, CloseAmount = 0, "
              "Commission = 0, TodayPosition = 0, CombLongFrozen = 0, CombShortFrozen = 0, CashIn = 0;",
              {N}) &&
         exec("UPDATE CThostFtdcTradingAccountField SET TradingDay = ?, PreBalance = Balance, PreMargin = "
              "CurrMargin, Deposit = 0, Withdraw = 0;",
              {N}) &&
         runAccountStatements();
}

bool SettlementRun::writeTablesToFile() {
  const std::string& file = store_.fileSchema();
  for (const TableDef* t : paperTables()) {
    const bool settled = t->name == paperTable(PaperTable::InvestorPosition).name ||
                         t->name == paperTable(PaperTable::InvestorPositionDetail).name ||
                         t->name == paperTable(PaperTable::TradingAccount).name ||
                         t->name == paperTable(PaperTable::SettlementData).name;
    const std::string target = file + ".'" + t->name + "'";
    // The settled tables are emptied first, so positions deleted in memory disappear from the file
    // too. The others are only upserted, and rows found only in the file survive.
    if (settled && !exec("DELETE FROM " + target + ";")) return false;
    if (!exec(std::string(settled ? "INSERT INTO " : "INSERT OR REPLACE INTO ") + target + " SELECT * FROM main.'" +
              t->name + "';"))
      return false;
    probe("file " + t->name);
  }
  return true;
}

SettlementOutcome SettlementRun::run() {
  loadStatementTemplate();
  CPaperTraderApi::loadInstrumentTables();
  const std::string T = CPaperTraderApi::ensureTradingDay();
  return run(T, nextWeekdayAfter(T));
}

// Ends orders still working, as canceled, and leaves finished ones alone. The yyyymmdd comparison
// includes leftovers of earlier days but spares orders already dated after T.
bool SettlementRun::endStoredOrders(const std::string& T) {
  return exec("UPDATE CThostFtdcOrderField SET OrderStatus = '5', OrderSubmitStatus = '3', StatusMsg = ? WHERE "
              "OrderStatus IN ('1', '3', 'a', 'b') AND TradingDay <= ?;",
              {orderStatusText('5'), T});
}

SettlementOutcome SettlementRun::run(const std::string& T, const std::string& N) {
  SettlementOutcome out;
  error_.clear();
  accounts_ = 0;
  loadStatementTemplate();
  CPaperTraderApi::loadInstrumentTables();
  out.tradingDay = T;
  TracePrintUtf8("[PaperCTP] 结算交易日 %s\n", T.c_str());
  // Orders are good for the day, as at the exchange: the live ones end first and give back what they
  // froze; the stored ones of investors not logged in end inside the settlement below.
  {
    const auto apis = liveTraderApis();
    for (const auto& api : *apis) api->endTradingDayOrders();
  }

  // Each trader object's books are held from before the store's hold until its copy of them is
  // reloaded: an order held back meanwhile is matched on the rolled books, never on the old day's
  // copy, which would write that day's funds and positions over the rolled rows.
  const auto apis = liveTraderApis();
  // The same `apis` list serves the holds here and the reload below, so each object reloaded is
  // one whose books are held.
  std::vector<CPaperTraderApi::BooksHold> books;
  books.reserve(apis->size());
  for (const auto& api : *apis) books.push_back(api->holdBooks());
  bool committed = false;
  std::map<std::string, double> settledBalances;  // by AccountID, as the statements state them
  {
    // Other threads' steps are held back first: one of them may wait for the day's lock.
    const auto quiet = store_.quiet();
    {
      // The day's lock before the store's: no reader sees the new day before the books are rolled
      // to it, nor the old one after.
      HeldTradingDay held;
      // Kept because the day is switched before the commit; a failed commit has to put it back.
      const std::string previousDay = held.day();
      committed = store_.RunAtomically(
          [&] {
            if (!settlePositions(T)) return false;
            if (!endStoredOrders(T)) return false;
            probe("positions settled");
            std::vector<CThostFtdcTradingAccountField> accounts;
            if (!selectAll(store_, PaperTable::TradingAccount, convertTradingAccountRow, accounts, error_))
              return false;
            for (const auto& a : accounts) {
              if (!writeSettlementStatement(a, T)) return false;
              // Taken before the rollover, from the same record the statement was written from.
              settledBalances[std::string(textOf(a.AccountID))] = a.Balance;
            }
            probe("statements written");
            if (!rollOverToNextTradingDay(N)) return false;
            probe("rolled over");
            if (!writeTablesToFile()) return false;
            held.set(N);
            probe("before commit");
            return true;
          },
          error_);
      if (!committed) held.set(previousDay.empty() ? T : previousDay);
    }
    // Still inside the store's hold, the day's lock let go (the reload reads the day).
    if (committed)
      for (const auto& api : *apis) api->reloadHeldAccountState();
  }
  // The books are released on success and failure alike, and on success only after they were
  // reloaded.
  books.clear();
  if (!committed) {
    out.error = error_.empty() ? "rolled back" : error_;
    std::cerr << "[PaperCTP] settlement of TradingDay " << T << " failed and was rolled back: " << out.error
              << std::endl;
    return out;
  }
  probe("committed");
  out.ok = true;
  out.nextTradingDay = N;
  out.accounts = accounts_;
  countSettlementCommitted(T, N, std::move(settledBalances));
  probe("reloaded");
  return out;
}

void giveLiveAccountsTheFirstTicksDay(const std::string& day) {
  for (const auto& api : *liveTraderApis()) api->takeTradingDayOfFirstTick(day);
}

}  // namespace paperCTP
