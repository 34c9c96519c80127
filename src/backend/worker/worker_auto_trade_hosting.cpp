// The auto-trades hosted in the account worker: start at set-up, series hand-over, ticks and the
// merge of ticks into bar series.

#include "backend/worker/worker_auto_trade_hosting.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "backend/account_query_thread.h"
#include "backend/backend_config.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/history_answer_records.h"
#include "backend/worker/worker_login_reconciliation.h"
#include "core/async_log_file.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/trading_session.h"
#include "db/autotrade_data.h"
#include "db/db_write_request.h"
#include "db/program_database.h"
#include "platform/os/thread.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/display_names.h"
#include "shared/records/qk_tick.h"
#include "shared/runtime/inbound_event.h"
#include "shared/records/qk_trade_records.h"

using tillerbay::AutoTradeBarSeries;
using tillerbay::ZRAutoTrade;

namespace {

// Read once in the constructor of WorkerAutoTrades, so a factory set later reaches only the
// objects made after it.
std::atomic<AutoTradeManagerFactory> g_managerFactory{nullptr};

bool runsOnTicks(int32_t type) { return type == 36; }
bool runnableType(int32_t type) { return type == 1 || type == 36 || type == 37; }

// Seconds since the epoch: the whole-second field when it is set, else the nanosecond one cut
// down, so 1,500,000,000 ns gives 1.
int64_t tickSeconds(const QKTick& tick) {
  if (tick.receiveTimeSec != 0) return tick.receiveTimeSec;
  return tick.receiveTimeNs / 1'000'000'000;
}

}  // namespace

void setAutoTradeManagerFactory(AutoTradeManagerFactory factory) noexcept { g_managerFactory.store(factory); }

WorkerAutoTrades::WorkerAutoTrades(CTPAccountWorker& worker) : worker_(worker) {
  if (AutoTradeManagerFactory factory = g_managerFactory.load()) manager_ = factory(worker);
  // A null object stands in when there is no factory or it returns nothing, so the calls through
  // manager_ need no null test; setManager() keeps the same rule.
  if (!manager_) manager_ = std::make_unique<tillerbay::NullAutoTradeTools>();
}

WorkerAutoTrades::~WorkerAutoTrades() = default;

void WorkerAutoTrades::setManager(std::unique_ptr<tillerbay::ZRAutoTradeTools> manager) {
  manager_ = manager ? std::move(manager) : std::make_unique<tillerbay::NullAutoTradeTools>();
}

void WorkerAutoTrades::clear() {
  // The entries of contractTicks_ outlive the lists and hold raw pointers into map_. Raising the
  // generation makes onTick() look the list up again before it uses such a pointer, so each change
  // of the lists has to raise it.
  ++listsGeneration_;
  map_.clear();
  for (auto& [contract, ticks] : contractTicks_) ticks.prices.reset();
  droppedMinute_.clear();
  std::lock_guard<std::mutex> lock(shownMutex_);
  shownOverRealised_.clear();
}

void WorkerAutoTrades::logLine(const char* level, const char* text) {
  AsyncLogFile* log = worker_.accountLog();
  if (log == nullptr) return;
  char line[1200];
  std::snprintf(line, sizeof line, "%s\t%s\t%s", nowBeijingText(), level, text);
  log->appendLine(utf8ToAcp(line));
}

// Works in passes over all the lists: switch off, open the logs, then load the parameters and
// register. Each object thus has its worker and its log before the first one reaches the manager.
// Without an account or a database nothing is loaded.
void WorkerAutoTrades::start() {
  const CTPAccount* account = worker_.account();
  ProgramDatabase* db = worker_.database();
  if (account == nullptr || db == nullptr) return;
  const AutoTradeOwnership ownership =
      isConfiguredPaperAccount(account->id) ? AutoTradeOwnership::UserRows : AutoTradeOwnership::AccountRow;
  map_ = loadAutotrades(*db, account->user_id, account->id, ownership);
  ++listsGeneration_;
  // onTick() leaves at once for a contract without an entry here, so each loaded list needs one to
  // get its ticks.
  for (const auto& [contract, list] : map_) contractTicks(contract);

  // Every auto-trade comes up switched off; kinds that do not run are sealed.
  for (auto& [contract, list] : map_) {
    for (AutoTradePtr& a : list) {
      char text[512];
      // Only rows that were on are written, so a start with everything already off causes no
      // database writes.
      if (a->isEnabled != 0 || a->isCanOpen != 0) {
        a->isEnabled = 0;
        a->isCanOpen = 0;
        worker_.persist(makeAutoTradeKeyedWrite(kDbAutoTradeStatus, a->userId, a->accountId, a->id, 0, 0, a->isArchived));
        std::snprintf(text, sizeof text, "%s 自动交易[%d] 重启全关(需求§8.3), 请人工确认后开启.", a->contract,
                      a->sequence);
        logLine("提示", text);
      }
      if (!runnableType(a->autotradeType)) {
        std::snprintf(text, sizeof text, "%s 自动交易[%d] 类型[%s]已封存, 未启动.", a->contract, a->sequence,
                      autotradeTypeName(a->autotradeType).c_str());
        logLine("警告", text);
      }
      if (runsOnTicks(a->autotradeType)) keepTickPrices(a->contract);
    }
  }
  for (auto& [contract, list] : map_) {
    for (AutoTradePtr& a : list) {
      worker_.openAutoTradeLog(a->id, a->sequence);
      a->worker = &worker_;
      // A blank line parts the runs in the instance's own log; the start is said as a trader reads it.
      worker_.writeOwnAutoTradeLog(a->id, "");
      char text[96];
      std::snprintf(text, sizeof text, "%s 自动交易[%lld] 启动", a->contract, static_cast<long long>(a->id));
      worker_.writeAutoTradeLog(a->id, text);
    }
  }
  int registered = 0;
  for (auto& [contract, list] : map_) {
    for (AutoTradePtr& a : list) {
      // The parameters are loaded before the object is registered, so the manager sees it
      // complete.
      a->loadParams(db);
      if (worker_.contractInfo(a->contract) != nullptr) {
        manager_->registerAutoTrade(*a);
        ++registered;
      } else {
        // Without contract data the object stays in its list but is not registered, and the count
        // logged below leaves it out.
        char line[256];
        std::snprintf(line, sizeof line, "%s load autotrade fail:  %s  %s.", nowBeijingText(), account->id, a->contract);
        if (AsyncLogFile* log = worker_.accountLog()) log->appendLine(utf8ToAcp(line));
      }
    }
  }
  char line[160];
  std::snprintf(line, sizeof line, "%s submit autotrade dataserial build %d (async).", nowBeijingText(), registered);
  if (AsyncLogFile* log = worker_.accountLog()) log->appendLine(utf8ToAcp(line));

  // inSession_ takes the place of the clock test when it is set. Outside trading hours no leftover
  // orders are looked for.
  const bool inSession = inSession_ ? inSession_(worker_.exchangeType()) : isTradingHoursNow(worker_.exchangeType());
  if (inSession) cancelOwnWorkingOrders();
}

// Asks the broker for the orders contract by contract and waits for each answer. A failed query
// skips that contract only; a missing trader ends the whole pass.
void WorkerAutoTrades::cancelOwnWorkingOrders() {
  AccountQueryThread* query = worker_.queryThread();
  if (query == nullptr) return;
  const int64_t now = worker_.nowWallSeconds();
  for (auto& [contract, list] : map_) {
    if (list.empty()) continue;
    bool ok = false;
    const std::vector<QKOrderData> orders = query->queryOrders(contract.c_str(), &ok);
    if (!ok) continue;
    for (const QKOrderData& o : orders) {
      if (worker_.trader() == nullptr) return;
      // The instrument is compared exactly, so an order of another contract in the answer is
      // passed over.
      if (!isWorkingOrderStatus(o.status) || std::strcmp(o.InstrumentID, contract.c_str()) != 0) continue;
      // Orders of other terminals are left alone: only the program's own references are cancelled.
      if (!isOwnLeftoverReference(o.OrderRef, now)) continue;
      worker_.enqueueCancelRequest(o.OrderSysID, o.InstrumentID, o.ExchangeID);
      char text[256];
      std::snprintf(text, sizeof text, "%s 自动交易启动撤单 sysid=%s ref=%s", o.InstrumentID, o.OrderSysID, o.OrderRef);
      logLine("提示", text);
      worker_.writeOperationLog(nullptr, nullptr, 1, text);  // the program's own cancel, said to the trader
      // Spaces the cancels out; a pause of 0 sends them without waiting.
      if (cancelPauseMs_ > 0) platform::os::sleepMs(cancelPauseMs_);
    }
  }
}

// The lists hold owning pointers, so the result stays valid while a list grows; it ends when
// release() hands the object away or clear() drops it.
ZRAutoTrade* WorkerAutoTrades::find(int64_t id) {
  for (auto& [contract, list] : map_)
    for (AutoTradePtr& a : list)
      if (a->id == id) return a.get();
  return nullptr;
}

// Takes the object out and gives its ownership to the caller. The named contract's list is tried
// first, then all of them, so a null or differing contract still finds the id.
WorkerAutoTrades::AutoTradePtr WorkerAutoTrades::release(const char* contract, int64_t id) {
  auto takeFrom = [this, id](std::vector<AutoTradePtr>& list) {
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (*it && (*it)->id == id) {
        ++listsGeneration_;
        AutoTradePtr out = std::move(*it);
        // An emptied list stays in map_, which is why cancelOwnWorkingOrders() tests for one.
        list.erase(it);
        return out;
      }
    }
    return AutoTradePtr{};
  };
  const auto named = map_.find(contract != nullptr ? contract : "");
  if (named != map_.end())
    if (AutoTradePtr out = takeFrom(named->second)) return out;
  for (auto& [code, list] : map_)
    if (AutoTradePtr out = takeFrom(list)) return out;
  return nullptr;
}

ZRAutoTrade* WorkerAutoTrades::registerForContract(const char* contract, AutoTradePtr autoTrade) {
  if (!autoTrade) return nullptr;
  // Taken before the move below, after which autoTrade is null.
  ZRAutoTrade* a = autoTrade.get();
  if (runsOnTicks(a->autotradeType)) keepTickPrices(a->contract);
  const std::string code = contract ? contract : "";
  map_[code].push_back(std::move(autoTrade));
  contractTicks(code);
  ++listsGeneration_;
  emitAutoTradeStatus(worker_, *a);
  return a;
}

ZRAutoTrade* WorkerAutoTrades::findOrLoad(int64_t id, const char* contract) {
  if (ZRAutoTrade* a = find(id)) return a;
  const CTPAccount* account = worker_.account();
  ProgramDatabase* db = worker_.database();
  if (account == nullptr || db == nullptr) return nullptr;
  AutoTradePtr loaded = loadAutotrade(*db, account->user_id, account->id, id);
  if (!loaded) return nullptr;
  // The worker and the parameters are set before the object is listed, because
  // registerForContract() sends out its status at once.
  loaded->worker = &worker_;
  loaded->loadParams(db);
  return registerForContract(contract, std::move(loaded));
}

void WorkerAutoTrades::publishDetail(const ZRAutoTrade& autoTrade) {
  auto detail = std::make_unique<tillerbay::ZRAutoTradeData>();
  tillerbay::fillAutoTradeDetail(autoTrade, *detail);
  {
    // The lock covers only the store and is released before the push. What is kept is the part of
    // the shown total beyond the object's own: 1250 shown against 1000 gives 250.
    // shownOverRealised() returns it, or 0 for an id that was not shown.
    std::lock_guard<std::mutex> lock(shownMutex_);
    shownOverRealised_[autoTrade.id] = detail->totalFinalGainLoss - autoTrade.totalFinalGainLoss;
  }
  pushChunkedAnswer(worker_, 710, autoTrade.id, 0, detail.get(), sizeof *detail);
}

double WorkerAutoTrades::shownOverRealised(int64_t id) const {
  std::lock_guard<std::mutex> lock(shownMutex_);
  const auto it = shownOverRealised_.find(id);
  return it != shownOverRealised_.end() ? it->second : 0.0;
}

void WorkerAutoTrades::onSeriesReady(int64_t id, std::unique_ptr<AutoTradeBarSeries> series, bool ok) {
  ZRAutoTrade* a = find(id);
  // The object may have been released while its series was being built.
  if (a == nullptr) return;  // the series goes with it
  if (worker_.contractInfo(a->contract) != nullptr) {
    // A failed build still reaches the manager, with a null series in place of the data.
    manager_->initAutotradeSeries(*a, ok ? std::move(series) : nullptr);
    return;
  }
  char text[512];
  std::snprintf(text, sizeof text, "算法交易[%lld] 合约信息缺失(%s), 拒绝启用 —— 合约已下市或合约表未装填, 请检查",
                static_cast<long long>(id), a->contract);
  worker_.writeAutoTradeLog(id, text);
  a->isEnabled = 0;
}

// Goes from the cheap tests to the costly ones: the price buffer is fed first, even for a contract
// without a list, then the list is brought up to date, and last the manager gets the contract's
// tick and steps the auto-trades.
void WorkerAutoTrades::onTick(const QKTick& tick) {
  if (map_.empty()) return;
  // A contract with neither a list nor cached prices has no entry.
  const auto entry = contractTicks_.find(std::string_view(tick.instrumentId));
  if (entry == contractTicks_.end()) return;
  ContractTicks& ticks = entry->second;
  if (ticks.prices) {
    double price = tick.lastPrice;
    // Without a last price the middle of bid and ask stands in: 100 and 102 give 101. A result of
    // 0 or NaN is not stored.
    if (price == 0) price = (tick.bidPrice1 + tick.askPrice1) / 2;
    if (!std::isnan(price) && price != 0) ticks.prices->append(price);
  }
  // Spares the map lookup on each tick: the pointer is renewed only after the lists have changed.
  if (ticks.listGeneration != listsGeneration_) {
    const auto listed = map_.find(entry->first);
    ticks.list = listed == map_.end() ? nullptr : &listed->second;
    ticks.listGeneration = listsGeneration_;
  }
  if (ticks.list == nullptr) return;
  const int64_t time = tickSeconds(tick);
  QKTick& kept = ticks.kept;
  // The copy belongs to the contract's entry, so the reference given to the manager does not
  // depend on the caller's tick.
  kept = tick;
  // True ends the work on this tick: neither the second call nor the single auto-trades see it.
  if (manager_->onContractTick(tick.instrumentId, time, kept)) return;
  manager_->onAutoTradeContractTick(tick.instrumentId, time, kept);
  // Type 1 is stepped here by ticks, type 0 by stepClockDriven(). The manager must not add to or
  // take from this list during the call, since the loop's iterators would no longer be valid.
  for (AutoTradePtr& a : *ticks.list)
    if (a->isEnabled != 0 && a->processType == 1) manager_->onAutoTradeTick(*a, time);
}

void WorkerAutoTrades::stepClockDriven(int64_t nowSeconds) {
  for (auto& [contract, list] : map_)
    for (AutoTradePtr& a : list)
      if (a->isEnabled != 0 && a->processType == 0) manager_->onAutoTradeTick(*a, nowSeconds);
}

void WorkerAutoTrades::saveUnarchived() {
  for (auto& [contract, list] : map_)
    for (AutoTradePtr& a : list)
      if (a->isArchived == 0) worker_.persist(makeAutoTradeWrite(kDbAutoTradeResult, *a));
}

bool WorkerAutoTrades::appendTick(const char* contract, AutoTradeBarSeries* series, int64_t time, double price,
                                  double volume) {
  // Tested before tickMerge(), which may write a log line and would do the session work for
  // nothing.
  if (series == nullptr) return false;
  return appendTick(tickMerge(contract, time), series, time, price, volume);
}

// For callers that already hold the merge of this tick: true only when the tick passed the session
// test and the series took it.
bool WorkerAutoTrades::appendTick(const AutoTradeTickMerge& merge, AutoTradeBarSeries* series, int64_t time,
                                  double price, double volume) {
  tillerbay::AutoTradeBarTick bar;
  return series != nullptr && barTickOf(merge, time, price, volume, bar) && series->mergeTick(bar);
}

bool WorkerAutoTrades::barTickOf(const AutoTradeTickMerge& merge, int64_t time, double price, double volume,
                                 tillerbay::AutoTradeBarTick& out) {
  // A plain merge passes at any hour; otherwise a tick outside the session is refused and `out` is
  // left as it was.
  if (!merge.plain && !merge.inSession) return false;
  out.time = time;
  out.price = price;
  out.volume = volume;
  out.sessions = !merge.plain;
  out.cffex = merge.cffex;
  out.dayClose = merge.dayClose;
  out.nightClose = merge.nightClose;
  out.zoneOffset = merge.zoneOffset;
  return true;
}

AutoTradeTickMerge WorkerAutoTrades::tickMerge(const char* contract, int64_t time) {
  AutoTradeTickMerge merge;
  merge.found = true;
  const ContractTradeInfo* info = worker_.contractInfo(contract);
  // Without contract data there are no session times to test against; such ticks, and those of an
  // openctp front, are merged without them.
  if (info == nullptr || worker_.openctpFront()) {
    merge.plain = true;
    return merge;
  }
  merge.cffex = std::strncmp(info->exchange, "CFFEX", 5) == 0;
  merge.dayClose = info->dayClose;
  merge.nightClose = info->nightClose;
  // Seconds added to reach the exchange's wall clock: none for exchange type 7, eight hours for
  // the others.
  merge.zoneOffset = worker_.exchangeType() == 7 ? 0 : 28800;
  const int offset = merge.zoneOffset;
  merge.inSession = inTradingSession(time, merge.cffex, info->dayClose, info->nightClose, offset);
  if (merge.inSession) return merge;
  const int64_t minute = (time + offset) / 60;
  // Holds the last minute reported for the contract, so a stream of dropped ticks gives one line a
  // minute.
  int64_t& reported = droppedMinute_[contract ? contract : ""];
  if (reported != minute) {
    reported = minute;
    // The second remainder keeps the result from going negative: a local time of -60 gives 86340,
    // printed as 23:59.
    const int64_t ofDay = ((time + offset) % 86400 + 86400) % 86400;
    char text[512];
    std::snprintf(text, sizeof text,
                  "[K线] %s tick 落在非交易时段被丢弃(交易所墙钟 %02d:%02d, afternoonEnd=%d nightEnd=%d); 若这是 7x24 "
                  "模拟环境, 应由 m_is_724_feed 放行",
                  contract, static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60), info->dayClose,
                  info->nightClose);
    logLine("信息", text);
  }
  return merge;
}

bool WorkerAutoTrades::inTradingSession(int64_t time, bool cffex, int dayClose, int nightClose, int zoneOffset) {
  // The test reads the hour and minute of the exchange's wall clock alone; before the epoch of that
  // clock it is made each time.
  const int64_t local = time + zoneOffset;
  // Division rounds toward zero, so local times -30 and 30 would both be minute 0 and share one
  // remembered answer.
  if (local < 0) return !isOutsideTradingSession(time, cffex, dayClose, nightClose, zoneOffset);
  SessionMinute& s = lastSession_;
  const int64_t minute = local / 60;
  // One remembered answer, keyed by everything the test depends on. Contracts with the same
  // session times share it within a minute; a difference in any part makes the test run again.
  if (s.minute != minute || s.cffex != cffex || s.dayClose != dayClose || s.nightClose != nightClose ||
      s.zoneOffset != zoneOffset)
    s = {minute, cffex, dayClose, nightClose, zoneOffset,
         !isOutsideTradingSession(time, cffex, dayClose, nightClose, zoneOffset)};
  return s.inSession;
}

WorkerAutoTrades::ContractTicks& WorkerAutoTrades::contractTicks(const std::string& contract) {
  // An entry that exists is returned as it is, with its prices and its kept tick.
  return contractTicks_.try_emplace(contract).first->second;
}

void WorkerAutoTrades::keepTickPrices(const char* contract) {
  auto& prices = contractTicks(contract ? contract : "").prices;
  // Made once for a contract, so several auto-trades on it share one buffer and a later one does
  // not wipe the prices gathered so far.
  if (!prices) prices = std::make_unique<AutoTradeTickPrices>();
}

// Null both for an unknown contract and for one whose prices are not kept.
const AutoTradeTickPrices* WorkerAutoTrades::tickPrices(const char* contract) const {
  const auto it = contractTicks_.find(std::string_view(contract ? contract : ""));
  return it == contractTicks_.end() ? nullptr : it->second.prices.get();
}

// Defined here, where WorkerAutoTrades is a complete type, which delete needs in order to run its
// destructor.
void CTPAccountWorker::AutoTradesDeleter::operator()(WorkerAutoTrades* autoTrades) const noexcept { delete autoTrades; }

void CTPAccountWorker::createAutoTrades() { autoTrades_.reset(new WorkerAutoTrades(*this)); }

void CTPAccountWorker::clearAutoTrades() { autoTrades_->clear(); }

void CTPAccountWorker::startAutoTrades() { autoTrades_->start(); }

void CTPAccountWorker::onAutoTradeSeriesReady(int64_t autotradeId, AutoTradeBarSeries* series, bool ok) {
  // The raw pointer is owned from here on, so the series is freed on each path, including the one
  // where the id is no longer found.
  autoTrades_->onSeriesReady(autotradeId, std::unique_ptr<AutoTradeBarSeries>(series), ok);
}

bool CTPAccountWorker::appendTickToAutoTradeSeries(const char* contract, AutoTradeBarSeries* series, int64_t time,
                                                   double price, double volume) {
  return autoTrades_->appendTick(contract, series, time, price, volume);
}

// The type decides how the payload is freed, since delete on a void pointer would run no
// destructor. Types other than these two are left alone.
void CTPAccountWorker::releaseDroppedPayload(int32_t type, int64_t, void* payload) {
  if (type == kInboundAutotradeBuilt) delete static_cast<AutoTradeBarSeries*>(payload);
  if (type == kInboundStrategyLoaded) freeStrategyLoadAnswer(payload);
}
