// A simulated account's worker beside the paper CTP's days: the books taken over afresh after each
// daily settlement (the counter rolled positions and funds on to a new trading day, which the ledger
// would otherwise never learn), and the strategies started afresh when the counter's books were
// emptied for a new back-test. Neither touches an account of a real broker.

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "backend/account_ledger.h"
#include "backend/account_query_thread.h"
#include "backend/position_update.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_events.h"
#include "backend/worker/worker_paper_day.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "paperctp/paper_process_state.h"
#include "shared/records/ctp_account.h"
#include "shared/records/exchange_type.h"

namespace {

// Per account, the fresh start of the paper books its strategies were last started on; and the
// fresh start the user was told of (one notice for all simulated accounts).
struct FreshBooksSeen {
  std::mutex mutex;
  std::map<std::string, uint64_t> byAccount;
  uint64_t announced = 0;
  bool noticeDue = false;  // said by the first simulated account's run loop, once the front end listens
};

FreshBooksSeen& freshBooksSeen() {
  static FreshBooksSeen seen;
  return seen;
}

// The settlements numbered after `told` up to `upTo`, oldest first.
std::vector<paperCTP::SettlementCommitted> settlementsToTell(uint64_t told, uint64_t upTo) {
  std::vector<paperCTP::SettlementCommitted> out = paperCTP::settlementsCommittedAfter(told);
  std::erase_if(out, [upTo](const paperCTP::SettlementCommitted& s) { return s.number > upTo; });
  return out;
}

}  // namespace

bool CTPAccountWorker::startStrategiesOnFreshPaperBooks() {
  if (account_ == nullptr || exchangeType() != static_cast<uint8_t>(ExchangeType::PaperCTP)) return false;
  const uint64_t fresh = paperCTP::booksStartedAfresh();
  // The books are the live paper CTP's: a worker over another counter keeps its strategies.
  if (fresh == 0 || paperCTP::liveTraderApis()->empty()) return false;
  FreshBooksSeen& seen = freshBooksSeen();
  {
    std::lock_guard<std::mutex> lock(seen.mutex);
    uint64_t& mine = seen.byAccount[account_->id];
    if (mine == fresh) return false;
    mine = fresh;
  }
  const int strategies = hooks_->startStrategiesAfresh(*this);
  char line[256];
  std::snprintf(line, sizeof line, "%s\t信息\t[模拟账簿] 账簿清空后首次登录: %d 个策略的持仓与盈亏清零, 旧挂单、触发线与委托成交记录撤去.",
                nowBeijingText(), strategies);
  writeAccountLogLine(line);
  // The user hears of it once for all simulated accounts, when the old books had left something in
  // the strategies (a first start has nothing to lose).
  if (strategies > 0) {
    std::lock_guard<std::mutex> lock(seen.mutex);
    if (seen.announced != fresh) seen.noticeDue = true;
    seen.announced = fresh;
  }
  return true;
}

void CTPAccountWorker::markPaperBooksTaken() {
  if (exchangeType() != static_cast<uint8_t>(ExchangeType::PaperCTP)) return;
  // Read before the baseline's queries: a settlement while they run is taken over once more.
  paperDay_->settlementsSeen = paperCTP::settlementsCommitted();
  paperDay_->tradingDay = paperCTP::currentTradingDay();
  // The books taken at the log-in already hold the settlements before it: none of them is told.
  if (paperDay_->announced < paperDay_->settlementsSeen) paperDay_->announced = paperDay_->settlementsSeen;
}

void CTPAccountWorker::followPaperSettlement() {
  if (account_ == nullptr || !queryThread_ || exchangeType() != static_cast<uint8_t>(ExchangeType::PaperCTP)) return;
  {
    FreshBooksSeen& seen = freshBooksSeen();
    std::unique_lock<std::mutex> lock(seen.mutex);
    if (seen.noticeDue) {
      seen.noticeDue = false;
      lock.unlock();
      writeOperationLog(nullptr, nullptr, 2, "模拟回测账簿已重新开始: 策略保留定义, 旧账簿的持仓、挂单、触发线和委托成交记录已清除");
    }
  }
  PaperDayFollow& d = *paperDay_;
  if (d.inFlight) {
    takePaperSettlementAnswers();
    return;
  }
  const uint64_t settled = paperCTP::settlementsCommitted();
  if (settled == d.settlementsSeen) return;
  d.settlementsSeen = settled;
  d.inFlight = true;
  d.tradesAtQuery = d.tradesBooked;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    d.answers = 0;
    d.failed = false;
    d.funds.clear();
    d.positions.clear();
    d.trades.clear();
    d.statement.clear();
  }
  // The answers keep the record alive: a worker gone meanwhile leaves them nobody to read them.
  std::shared_ptr<PaperDayFollow> day = paperDay_;
  auto take = [day](auto& into, auto&& rows, bool ok) {
    std::lock_guard<std::mutex> lock(day->mutex);
    into = std::move(rows);
    day->failed = day->failed || !ok;
    ++day->answers;
  };
  queryThread_->queryTradingAccountAsync([day, take](std::vector<QKAccountData>&& rows, bool ok) {
    const bool answered = ok && !rows.empty();
    take(day->funds, std::move(rows), answered);
  });
  queryThread_->queryPositionsAsync(
      "", [day, take](std::vector<QKPositionData>&& rows, bool ok) { take(day->positions, std::move(rows), ok); });
  queryThread_->queryTradesAsync(
      "", [day, take](std::vector<QKTradeData>&& rows, bool ok) { take(day->trades, std::move(rows), ok); });
  queryThread_->querySettlementTextAsync(
      "", [day, take](std::string&& text, bool ok) { take(day->statement, std::move(text), ok); });
}

void CTPAccountWorker::takePaperSettlementAnswers() {
  PaperDayFollow& d = *paperDay_;
  QKAccountData funds{};
  std::vector<QKPositionData> positions;
  std::vector<QKTradeData> trades;
  std::string statement;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.answers < PaperDayFollow::kQueries) return;
    d.inFlight = false;
    if (d.failed) {
      // Asked again at the next look; the user learns the funds shown are the old day's meanwhile.
      const uint64_t settled = d.settlementsSeen;
      d.settlementsSeen = 0;
      if (d.failureToldFor != settled)
        writeOperationLog(nullptr, nullptr, 3, "模拟回测日结后重查资金/持仓失败, 资金仍为上一交易日数据, 稍后重试");
      d.failureToldFor = settled;
      return;
    }
    funds = d.funds.front();
    positions = std::move(d.positions);
    trades = std::move(d.trades);
    statement = std::move(d.statement);
  }
  // A trade booked while the answers were under way may be missing from them: ask again.
  if (d.tradesBooked != d.tradesAtQuery) {
    d.settlementsSeen = 0;
    return;
  }
  AccountLedger* ledger = account_->ledger();
  if (ledger == nullptr) return;
  // The settlements these books follow, and the day they open on: the ledger replays that day's
  // trades only (the counter may still answer the settled days' trades, whose figures its funds
  // already hold).
  const std::vector<paperCTP::SettlementCommitted> settled = settlementsToTell(d.announced, d.settlementsSeen);
  const std::string newDay = settled.empty() ? paperCTP::currentTradingDay() : settled.back().nextTradingDay;
  std::erase_if(trades, [&](const QKTradeData& t) {
    const std::string day(t.TradingDay, strnlen(t.TradingDay, sizeof t.TradingDay));
    return !day.empty() && !newDay.empty() && day != newDay;
  });
  std::vector<QKPositionUpdate> updates;
  updates.reserve(positions.size());
  for (const QKPositionData& p : positions) updates.push_back(positionUpdateFromBroker(p));
  ledger->init(ledgerFundsOf(funds), statement, updates, trades);
  frozenFundsBooksTaken();
  ledger->rebuildMargin();
  // Marked at once to the latest ticks: a replay that stands still brings no tick that would.
  ledger->refreshMarks();
  fundsBaseline_ = funds;
  pushLedgerFunds(*ledger);
  takeSettledPositionSlots(positions);
  storeBrokerPositions(positions);
  publishPositionSnapshot(positions);

  // One notice per settled day, each naming the day it closed and the day it opened as that
  // settlement recorded them (not the counter's days now, which a later settlement may have moved
  // on), with this account's balance it settled at. Several settlements between two looks are each
  // told; a settlement already told is never told again when the books are taken once more.
  const std::string name = account_->account_name[0] != '\0' ? std::string(acpToUtf8(account_->account_name)) : account_->id;
  d.tradingDay = newDay;
  for (const paperCTP::SettlementCommitted& s : settled) {
    // The counter keeps the funds under the investor the account logs in as.
    const auto balance = s.balances.find(account_->investor_id[0] != '\0' ? account_->investor_id : account_->id);
    // Each simulated account settles on its own: its notice names it, so that two accounts logged in
    // side by side do not tell two balances for one day.
    char text[384];
    std::snprintf(text, sizeof text, "模拟回测交易日 %s 已结算, 进入交易日 %s: 账户[%s] 上次结算准备金 %.2f", s.tradingDay.c_str(),
                  s.nextTradingDay.c_str(), name.c_str(), balance != s.balances.end() ? balance->second : funds.PreBalance);
    writeOperationLog(nullptr, nullptr, 1, text);
  }
  if (d.settlementsSeen > d.announced) d.announced = d.settlementsSeen;
}
