// Set-up of a freshly logged-in account worker, on the login thread: the query and commission
// threads, the stock-option underlyings, the node options it starts with, the send limiters, the
// orphan multi-leg contracts, the strategies and trigger lines from the database (through the engine
// hooks), the broker's baseline with the login reconciliation, the routes, the one-time import of
// broker positions, the strategy and position check, the auto-trades, the subscriptions, the first
// broadcast of strategies and trigger lines, and last the run loop. Nothing here needs a lock against
// the run loop: it does not run yet, and what arrives meanwhile waits in the inbound ring.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "backend/account_ledger.h"
#include "backend/account_query_thread.h"
#include "backend/commission_refresh_thread.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "backend/worker/worker_persistence.h"
#include "core/backend_total_log.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "core/trace_print_utf8.h"
#include "db/cached_statement.h"
#include "db/cppsqlite3.h"
#include "db/db_write_record.h"
#include "db/node_option.h"
#include "db/program_database.h"
#include "db/rate_and_maker_data.h"
#include "broker/md_dispatcher.h"
#include "shared/records/contract_trade_info.h"
#include "shared/strategy_model/multileg_contract.h"
#include "shared/records/ctp_account.h"
#include "shared/records/exchange_type.h"

bool CTPAccountWorker::setup() { return runSetup(true); }

bool CTPAccountWorker::setupWithoutBrokerForTest() { return runSetup(false); }

// Must be called before the set-up: runSetup creates a query thread only when there is none, so
// the one given here is kept. The account id and the trader are attached before the thread starts.
void CTPAccountWorker::setQueryThreadForTest(std::unique_ptr<AccountQueryThread> thread) {
  queryThread_ = std::move(thread);
  if (!queryThread_) return;
  if (account_ != nullptr) queryThread_->setAccountId(account_->id);
  queryThread_->attachTrader(trader());
  queryThread_->start();
}

// Runs the whole login sequence and returns true once the run loop has started and commands are
// accepted. A false return leaves setupDone_ unset and the run loop not started, though the query
// and commission threads may already be running. Steps depend on earlier ones, so check what each
// reads before moving it.
bool CTPAccountWorker::runSetup(bool needBroker) {
  QKTraderApi* trader = this->trader();
  if (queryThread_ == nullptr) {
    AccountQueryTiming timing;
    // The simulated counter answers in this process and has no query flow control to keep to.
    if (exchangeType() == static_cast<uint8_t>(ExchangeType::PaperCTP)) timing.sendWindow = std::chrono::nanoseconds{0};
    queryThread_ = std::make_unique<AccountQueryThread>(timing);
    if (account_ != nullptr) queryThread_->setAccountId(account_->id);
    queryThread_->attachTrader(trader);
    queryThread_->start();
  }
  // Comes after the query thread because it is given a plain pointer to it, which must stay valid
  // for as long as the commission thread uses it.
  if (commissionThread_ == nullptr && account_ != nullptr) {
    commissionThread_ =
        std::make_unique<CommissionRefreshThread>(account_, queryThread_.get(), database_, accountLog_.get());
    commissionThread_->start();
  }
  // Fills the list that subscribeContractsInUse reads near the end of the set-up.
  readStockOptionUnderlyings();
  // Without a trader adapter or a query thread there is no baseline: the account is not connected and
  // the worker never starts as ready.
  if (needBroker && (trader == nullptr || !queryThread_ || !queryThread_->hasTrader())) {
    writeBackendTotalLog(account_ != nullptr ? account_->id : "-", 0, 0, 0, total_log_level::Error,
                         "[SETUP] 交易接口或查询线程缺失, 账户未连接, 未启动");
    return false;
  }

  char line[1024];
  std::snprintf(line, sizeof line,
                "\n\n#######################################################################\n%s\t信息\t启动账户 [%s].",
                nowBeijingText(), account_ != nullptr ? acpToUtf8(account_->account_name) : "");
  writeAccountLogLine(line);
  const NodeOption& o = nodeOption();
  std::snprintf(line, sizeof line,
                "[NodeOption][5/5 消费基线] 止损=%d 平仓后关闭=%d 单笔上限=%d 撤单等待=%dms 重发=%d 回滚=%d 收盘前禁开=%d",
                o.m_strategy_init_stop_tick, o.m_is_strategy_auto_close_after_zero_position,
                o.m_ctp_single_order_position_upepr_limit, o.m_ctp_batch_order_cancel_timeout_millsecond,
                o.m_ctp_order_resend_retry_count, o.m_is_singal_strategy_open_fail_rollback,
                o.m_forbid_open_minutes_before_close);
  writeAccountLogLine(line);
  // Every exchange gets its send limiter; kind 7 accounts are not limited.
  gate_->limitersOn = exchangeType() != 7;

  // The purge works on database rows, so it runs before the engine loads from the database.
  // closeOrphanTriggerLines walks the pools in memory and therefore has to follow the load.
  purgeOrphanMultilegContracts();
  hooks_->loadAtLogin(*this);
  closeOrphanTriggerLines();
  startStrategiesOnFreshPaperBooks();
  markPaperBooksTaken();

  // A failed baseline ends the set-up here, before anything is routed, subscribed or broadcast.
  if (needBroker && account_ != nullptr && !runLoginBaseline(wallSeconds())) return false;
  if (!needBroker && account_ != nullptr && queryThread_ && queryThread_->hasTrader()) {
    // The test aid's broker: its positions and orders when it answers, without the funds baseline.
    std::vector<QKPositionData> rows;
    AccountQueryContext positions;
    positions.output = &rows;
    positions.collector = &appendRecord<QKPositionData>;
    // The collector appends each answered record to rows. They are applied only when the query
    // succeeded, so a failed query is not mistaken for an account without positions.
    if (queryThread_->retryQuery(kQueryPositions, "", &positions)) {
      applyBrokerPositions(account_->id, rows);
      storeBrokerPositions(std::move(rows));
    }
    bool ordersOk = false;
    std::vector<QKOrderData> orders = queryThread_->queryOrders("", &ordersOk);
    // ordersOk separates a failed query from an account that has no orders; only a real answer is
    // reconciled.
    if (ordersOk) reconcileLoginOrders(std::move(orders), wallSeconds());
  }

  const int routes = hooks_->routeAtLogin(*this, wallSeconds());
  std::snprintf(line, sizeof line, "%s load strategy map: %d (路由位图 %u 个合约).", nowBeijingText(),
                static_cast<int>(strategyPool_->liveCount()), static_cast<unsigned>(routes));
  writeAccountLogLine(line);
  importBrokerPositionsAsStrategies();
  hooks_->rebuildCopyTradingRelations(*this);
  claimOfflineTrades();
  reconcileStrategyPositionsAtLogin();
  // Auto-trades start before the subscriptions, because subscribeContractsInUse takes contracts
  // from their map as well.
  startAutoTrades();
  subscribeContractsInUse();
  broadcastInitialState();

  // The run loop starts before commands are accepted, so that an accepted command finds a loop to
  // handle it.
  startRunLoop();
  setupDone_.store(true, std::memory_order_release);
  setAcceptingCommands(true);
  return true;
}

// Deletes the account's multi-leg contracts that no strategy or trigger line refers to. Returns
// the number deleted, 0 also without a database or account, and -1 on an SQL error, which is
// logged and does not stop the set-up.
int CTPAccountWorker::purgeOrphanMultilegContracts() {
  if (database_ == nullptr || account_ == nullptr) return 0;
  // A contract is kept when a strategy or a trigger line names it, or when a strategy has the same
  // id. The IS NOT NULL conditions are needed: in SQL, NOT IN against a list containing NULL is
  // never true, so a single empty reference would stop every deletion.
  static const char* const kPurge =
      "DELETE FROM future_multileg_contract WHERE user_id = ? AND account_id = ? "
      "AND id NOT IN (SELECT multileg_contract_id FROM future_strategy WHERE user_id = ? AND account_id = ? "
      "AND multileg_contract_id IS NOT NULL AND multileg_contract_id <> 0) "
      "AND id NOT IN (SELECT multileg_contract_id FROM future_strategy_trigerline WHERE user_id = ? AND account_id = ? "
      "AND multileg_contract_id IS NOT NULL AND multileg_contract_id <> 0) "
      "AND id NOT IN (SELECT id FROM future_strategy WHERE user_id = ? AND account_id = ?)";
  int changed = -1;
  std::string error;
  bool prepared = true;
  {
    // Held while the statement is prepared and executed, and released at the end of the block,
    // before any logging.
    std::lock_guard<DataAccessLock> lock(database_->dataAccessLock);
    CachedStatement st(*database_, kPurge);
    if (!st) {
      prepared = false;
      error = st.errorText();
    } else {
      // The SQL has four pairs of user and account id, and parameters count from 1: i = 0 binds 1
      // and 2, i = 3 binds 7 and 8. Another subquery with its own pair needs this loop extended.
      for (int i = 0; i < 4; ++i) st.bind(2 * i + 1, account_->user_id).bind(2 * i + 2, account_->id);
      try {
        changed = st.execOrThrow();
      } catch (const CppSQLite3Exception& e) {
        error = e.errorMessage();
      }
    }
  }
  char line[512];
  if (!prepared || !error.empty()) {
    TracePrintUtf8(prepared ? "purgeOrphanMultilegContracts step error: %s\n" : "purgeOrphanMultilegContracts prepare error: %s\n",
                   error.c_str());
    changed = -1;
  }
  if (changed < 0) {
    std::snprintf(line, sizeof line, "%s\t警告\t多腿合约孤儿清理失败(SQL 错误), 本次跳过.", nowBeijingText());
    writeAccountLogLine(line);
  } else if (changed > 0) {
    std::snprintf(line, sizeof line, "%s\t信息\t清理无人引用的多腿合约 %d 条.", nowBeijingText(), changed);
    writeAccountLogLine(line);
  }
  return changed;
}

int CTPAccountWorker::readStockOptionUnderlyings() {
  // Cleared first, so another account type, a missing database or a failed read all leave the list
  // empty instead of stale. A read error is only logged, and the set-up goes on.
  stockOptionUnderlyings_.clear();
  if (exchangeType() != static_cast<uint8_t>(ExchangeType::SOPT) || database_ == nullptr) return 0;
  try {
    stockOptionUnderlyings_ = loadStockOptionUnderlyings(*database_);
  } catch (const CppSQLite3Exception& e) {
    TracePrintUtf8("[SETUP] 股票期权标的读取失败: %s\n", e.errorMessage());
  }
  return static_cast<int>(stockOptionUnderlyings_.size());
}

// Sets to status 5 every trigger line whose strategy is not loaded or is in a status other than 0
// and 1. Each change is also queued for the database. Returns how many lines were closed.
int CTPAccountWorker::closeOrphanTriggerLines() {
  int closed = 0;
  triggerLinePool_->forEachLive([&](StrategyTriggerLine& line) {
    // Skips a record that the lookup by id does not lead to, and lines already at status 5, so a
    // second run closes nothing and writes nothing.
    if (triggerLinePool_->find(line.id) != &line || line.status == 5) return;
    const FutureStrategy* s = strategyPool_->find(line.strategy_id);
    if (s != nullptr && (s->status == 0 || s->status == 1)) return;
    line.status = 5;
    line.finishedTime = static_cast<int32_t>(wallSeconds());
    // Queued only after status and finish time are set, so that the write cannot pick up the old
    // values.
    enqueueTriggerLineWrite(this, &line, kDbTriggerLineStatus);
    ++closed;
  });
  return closed;
}

// Sends the lines in status 0 or 6 to the front end and returns how many were sent. With
// ofRunningStrategies set, a line is left out when its strategy is not in the pool; the strategy's
// own status is not looked at.
int CTPAccountWorker::publishActiveTriggerLines(bool ofRunningStrategies) {
  int sent = 0;
  triggerLinePool_->forEachLive([&](StrategyTriggerLine& line) {
    if (triggerLinePool_->find(line.id) != &line || (line.status != 0 && line.status != 6)) return;
    if (ofRunningStrategies && strategyPool_->find(line.strategy_id) == nullptr) return;
    emitTriggerLineWire(*this, line);
    ++sent;
  });
  return sent;
}

void CTPAccountWorker::broadcastInitialState() {
  const char* acct = account_ != nullptr ? account_->id : "-";
  char text[256];
  // Routine: the diagnostic log's.
  std::snprintf(text, sizeof text, "[INIT-BROADCAST] %s worker setup end: broadcasting %zu active strategies to UI listener\n",
                acct, strategyPool_->liveCount());
  TracePrintUtf8("%s", text);
  // Strategies go out before the trigger lines that refer to them.
  strategyPool_->forEachLive([&](FutureStrategy& s) {
    if (strategyPool_->find(s.id) != &s) return;
    emitStrategyFull(*this, s);
    emitStrategySnapshotDroppable(*this, s, liteStrategyUpdates_);
  });
  const int sent = publishActiveTriggerLines(true);
  std::snprintf(text, sizeof text,
                "[INIT-BROADCAST] %s worker setup end: broadcasting %d/%zu active trigger lines to UI listener\n", acct,
                sent, triggerLinePool_->liveCount());
  TracePrintUtf8("%s", text);
}

// Subscribes a single contract, at most once per worker: heldSubscribed_ remembers the codes
// already posted. An exchange type without a dispatcher returns before the code is remembered,
// since mdDispatcher has nothing for it.
void CTPAccountWorker::subscribeHeldContract(const char* code) {
  const uint8_t kind = exchangeType();
  if (code == nullptr || *code == '\0' || kind >= kMdDispatcherCount) return;
  if (!heldSubscribed_.insert(std::string(code, strnlen(code, 31))).second) return;
  MdDispatcher& d = mdDispatcher(kind);
  postMdControlCommand(d, MdControlCommand::subscribe(code, this));
  d.wake();
}

// Collects the contracts the account needs quotes for, subscribes them, and then loads and
// requests their rates. The codes come from strategies, trigger lines, auto-trades, option
// underlyings and the ledger, so this must follow the steps that fill these. The result holds each
// code once, in the order first met.
std::vector<std::string> CTPAccountWorker::subscribeContractsInUse() {
  std::vector<std::string> codes;
  std::set<std::string> seen;
  // The length is capped by the size of the source field, so a code that fills its field without a
  // terminator is not read past its end. Empty codes and repeats are dropped.
  auto add = [&](const char* code, std::size_t cap) {
    const std::string c(code, strnlen(code, cap));
    if (!c.empty() && seen.insert(c).second) codes.push_back(c);
  };
  const char* acct = account_ != nullptr ? account_->id : "";
  strategyPool_->forEachLive([&](FutureStrategy& s) {
    if (strategyPool_->find(s.id) != &s || s.leg_count < 1 || std::strcmp(s.account_id, acct) != 0) return;
    add(s.underlying, sizeof s.underlying);
    // A set bit in blockedLegs leaves that leg out, but only legs 0 to 3 have a bit. With
    // blockedLegs at 5 (binary 101), legs 0 and 2 are skipped while 1 and 3 are added; from leg 4
    // on, legs are added regardless.
    for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i)
      if (i >= 4 || ((s.blockedLegs >> i) & 1) == 0) add(s.legs[i].contract, sizeof s.legs[i].contract);
  });
  triggerLinePool_->forEachLive([&](StrategyTriggerLine& line) {
    if (triggerLinePool_->find(line.id) != &line || std::strcmp(line.account_id, acct) != 0) return;
    add(line.contract, sizeof line.contract);
    // A line on a multi-leg contract also needs quotes for each leg, not just for the contract it
    // is listed under.
    if (const MultilegContract* c = line.multilegContract)
      for (int i = 0; i < c->leg_count && i < kMultilegMaxLegs; ++i) add(c->legs[i].contract, sizeof c->legs[i].contract);
  });
  // The auto-trades of this account: the contract each is listed under and the further ones it names
  // (a spread-tier auto-trade its second leg).
  for (const auto& [contract, list] : autoTrades_->map()) {
    for (const auto& a : list) {
      if (std::strcmp(a->accountId, acct) != 0) continue;
      add(contract.c_str(), contract.size());
      std::vector<std::string> further;
      a->addFurtherContracts(further);
      for (const std::string& code : further) add(code.c_str(), code.size());
    }
  }
  // The underlyings of a stock-option account ("510050.ss" is subscribed as "510050").
  if (exchangeType() == static_cast<uint8_t>(ExchangeType::SOPT)) {
    for (const auto& [code, underlying] : stockOptionUnderlyings_) {
      const bool suffixed = code.size() > 3 && (code.ends_with(".ss") || code.ends_with(".sz"));
      add(code.c_str(), suffixed ? std::min<std::size_t>(6, code.size()) : code.size());
    }
  }
  if (account_ != nullptr && account_->ledger() != nullptr) {
    AccountLedger& ledger = *account_->ledger();
    // Held while both maps of the ledger are walked, so that neither changes under the iteration.
    std::lock_guard<std::recursive_mutex> lock(ledger.mutex());
    auto addKey = [&](const std::string& key) {
      // The contract code is the part of the key before the first underscore: a key beginning
      // "rb2510_" gives "rb2510". Keys without an underscore, or starting with one, are skipped.
      const std::size_t cut = key.find('_');
      if (cut != std::string::npos && cut > 0) add(key.c_str(), cut);
    };
    for (const auto& [key, segment] : ledger.m_yesterdaySegments) addKey(key);
    for (const auto& [key, lots] : ledger.m_lotQueues) addKey(key);
  }
  const uint8_t kind = exchangeType();
  if (kind < kMdDispatcherCount && !codes.empty()) {
    MdDispatcher& d = mdDispatcher(kind);
    for (const std::string& code : codes) postMdControlCommand(d, MdControlCommand::subscribe(code.c_str(), this));
    // One wake after all subscriptions are posted, instead of one for each contract.
    d.wake();
  }
  std::vector<std::string> known;
  for (const std::string& code : codes) {
    ContractTradeInfo* info = findContractTradeInfo(code.c_str());
    // A code without an entry in the contract table stays subscribed, but no rates are read or
    // requested for it.
    if (info == nullptr) continue;
    if (database_ != nullptr && account_ != nullptr) {
      try {
        // The stored rates are read first, and fresh ones are requested for all known contracts at
        // the end. A failed read is only logged, and the contract still joins that request.
        loadCommissionRate(*database_, account_->user_id, account_->id, *info);
        loadMarginRate(*database_, account_->user_id, account_->id, info);
      } catch (const CppSQLite3Exception& e) {
        TracePrintUtf8("[SETUP] 费率读取失败 %s: %s\n", code.c_str(), e.errorMessage());
      }
    }
    known.push_back(code);
  }
  if (commissionThread_ && !known.empty()) commissionThread_->requestMany(known);
  return codes;
}
