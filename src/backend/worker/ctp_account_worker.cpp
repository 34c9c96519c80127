/*
 * Builds an account worker, connects it to its engine hooks, and tears it down in a fixed order.
 * The constructor creates the pools, tables and log and leaves the threads to later set-up.
 * clearAll first quiets whatever can still reach the worker (commands, query threads, the broker
 * adapter, market data, the run loop) and only then empties the state they share. Each wait on the
 * run loop has a time limit, and a loop that will not end leaves the worker allocated. The
 * installed factory creates workers and gives them engine hooks when an engine factory is set.
 */
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/live_strategy_revisions.h"
#include "broker/abandoned_objects.h"
#include "backend/node_command_support.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "backend/account_ledger.h"
#include "backend/account_log.h"
#include "backend/account_query_thread.h"
#include "backend/backend_query_db.h"
#include "shared/runtime/backend_flags.h"
#include "shared/records/ctp_account.h"
#include "backend/commission_refresh_thread.h"
#include "backend/worker/openctp_front.h"
#include "shared/records/exchange_type.h"
#include "broker/md_dispatcher.h"
#include "broker/qk_trader_api.h"
#include "broker/tick_map.h"
#include "core/async_log_file.h"
#include "core/backend_total_log.h"
#include "db/async_db_writer.h"
#include "db/id_manager.h"
#include "platform/os/thread.h"

namespace {

const char* idOrQuestion(const CTPAccount* a) { return a && a->id[0] ? a->id : "?"; }

constexpr uint8_t kPaperExchangeType = static_cast<uint8_t>(ExchangeType::PaperCTP);

// Reads the real clock even when a test has replaced steadyClock_, so the tear-down's time limits
// do not depend on the test clock.
int64_t steadyMs() { return workerSteadyNowNs() / 1'000'000; }

}  // namespace

// A request for zero bytes still allocates one, so a null result means that memory ran out.
void* allocateZeroedPages(std::size_t bytes) { return std::calloc(1, bytes ? bytes : 1); }
void freeZeroedPages(void* p) noexcept { std::free(p); }

// Front 1, session -77 and reference "12" give "1_-77_12"; a null reference gives "1_-77_". The
// buffer cuts a key at 63 characters.
std::string orderBookKey(int32_t frontId, int32_t sessionId, const char* orderRef) {
  char key[64];
  std::snprintf(key, sizeof key, "%d_%d_%s", frontId, sessionId, orderRef ? orderRef : "");
  return key;
}

CTPAccountWorker::CTPAccountWorker(CTPAccount* account, ProgramDatabase* database)
    : ManagedAccountWorker(static_cast<uint8_t>(account ? account->exchange_type : 0)) {
  strategiesLoading_.max_load_factor(1.0f);
  batchPool_ = std::make_unique<WorkerObjectPool<StrategyBatchOrder>>(kBatchPoolCapacity);
  legOrderPool_ = std::make_unique<WorkerObjectPool<StrategyBatchLegOrder>>(kLegOrderPoolCapacity);
  strategyPool_ = std::make_unique<WorkerObjectPool<FutureStrategy>>(kStrategyPoolCapacity);
  triggerLinePool_ = std::make_unique<WorkerObjectPool<StrategyTriggerLine>>(kTriggerLinePoolCapacity);
  multilegPool_ = std::make_unique<WorkerObjectPool<MultilegContract>>(kMultilegPoolCapacity);
  dbPools_.strategies = strategyPool_->dbView();
  dbPools_.triggerLines = triggerLinePool_->dbView();
  dbPools_.batchOrders = batchPool_->dbView();
  dbPools_.legOrders = legOrderPool_->dbView();
  orderSlots_ = std::make_unique<OrderSlotTable>();
  // The tables start as zeroed memory with no constructor run, and GateDeleter gives them back
  // through freeZeroedPages, so their members must be valid when all bytes are zero.
  gate_.reset(static_cast<SendGateTables*>(allocateZeroedPages(sizeof(SendGateTables))));
  if (!gate_) throw std::bad_alloc();
  trades_.reserve(1024);

  account_ = account;
  openctp_ = account != nullptr && isOpenctpFront(account->md_address);

  // A previous worker at this address was sealed on the query thread by its clearAll.
  if (BackendQueryDB* q = backendQueryDB()) q->unseal(reinterpret_cast<uint64_t>(this));
  database_ = database;

  std::string why;
  if (account_ != nullptr) accountLog_ = openAccountLog(backendRootDir(), account_->id, &why);
  if (!accountLog_) {
    accountLog_ = AsyncLogFile::create();  // stays closed: its lines are dropped
    if (account_ != nullptr)
      writeBackendTotalLog(account_->id, 0, 0, 0, total_log_level::Warning,
                           ("[LOG] 账户日志未打开: " + why).c_str());
  }
  // The ledger only borrows this pointer; clearAll takes it back before the log is destroyed.
  if (account_ != nullptr && account_->ledger() != nullptr) account_->ledger()->m_log = accountLog_.get();

  orderSlots_->setLogSink([this](const char* line) {
    writeBackendTotalLog(account_ ? account_->id : "-", 0, 0, 0, total_log_level::Info, line);
  });
  OrderStateMachines::Hooks hooks;
  hooks.findBatch = [this](int64_t id) { return batchPool_->find(id); };
  // hooks_ is read at each call, so hooks installed after construction are used without setting up
  // the state machines again.
  hooks.nextLeg = [this](StrategyBatchOrder& batch, int flag) { hooks_->sendNextPlannedLeg(batch, flag); };
  hooks.nowSeconds = [this] { return wallSeconds(); };
  machines_.setHooks(std::move(hooks));
  installMessageVolumeSinks();
  createAutoTrades();

  lastErrorText_ = "";
  const uint8_t kind = exchangeType();
  tickMap_ = kind <= 7 ? &backendTickMaps[kind] : nullptr;
}

CTPAccountWorker::~CTPAccountWorker() {
  // clearAll has run (the lifecycle always calls it); this only makes sure nothing runs any more.
  if (!cleared_.load(std::memory_order_acquire)) clearAll();
  stopRunLoop();
}

// Null brings back the do-nothing defaults, so hooks_ always points at an object and callers need
// no null check.
void CTPAccountWorker::setEngineHooks(WorkerEngineHooks* hooks) noexcept { hooks_ = hooks ? hooks : &defaultHooks_; }

// The move destroys any hooks adopted earlier while hooks_ may still point at them, so call this
// only while nothing uses the hooks, as the factory does before it hands the worker out.
void CTPAccountWorker::adoptEngineHooks(std::unique_ptr<WorkerEngineHooks> hooks) noexcept {
  ownedHooks_ = std::move(hooks);
  setEngineHooks(ownedHooks_.get());
}

namespace {
std::atomic<WorkerEngineFactory> g_engineFactory{nullptr};
}  // namespace

void setWorkerEngineFactory(WorkerEngineFactory factory) noexcept { g_engineFactory.store(factory); }

int64_t CTPAccountWorker::wallSeconds() const noexcept {
  if (clock_ != nullptr) return clock_();
  return workerWallNowMs() / 1000;
}

int64_t CTPAccountWorker::steadyNowMs() const noexcept {
  if (steadyClock_ != nullptr) return steadyClock_();
  return workerSteadyNowNs() / 1'000'000;
}

// Asks for a pause and waits until the loop has paused or ended, or stopAckBoundMs_ has passed. It
// does not join the thread; clearAll does that later with a limit of its own.
void CTPAccountWorker::stopRunLoopBounded() {
  // The run loop answers the stop request at its next pass. A loop stuck inside one handler is
  // reported as a stall and the tear-down goes on: the loop stops as soon as the handler returns.
  requestPause(true);
  wakeRunLoop();
  const int64_t deadline = steadyMs() + stopAckBoundMs_;
  while (running() && !paused()) {
    if (steadyMs() >= deadline) {
      ++forcedStops_;
      const int64_t silent = (workerSteadyNowNs() - lastPassNs()) / 1'000'000;
      logShutStage(idOrQuestion(account_), "clearAll acct=%s %s", idOrQuestion(account_),
                   "stop ack timed out: stall reported, forced stop");
      reportStall(silent, stage(), substage());
      break;
    }
    platform::os::yieldThread();
  }
}

// A second caller waits on the mutex, then finds cleared_ set and returns. Must not run on the run
// loop, since it waits for that loop to stop.
void CTPAccountWorker::clearAll() {
  std::lock_guard<std::mutex> once(clearMutex_);
  if (cleared_.load(std::memory_order_acquire)) return;
  const char* acct = idOrQuestion(account_);
  auto stageLog = [acct](const char* text) { logShutStage(acct, "clearAll acct=%s %s", acct, text); };

  stageLog("BEGIN");
  setAcceptingCommands(false);
  stopRunLoopBounded();

  if (commissionThread_) {
    stageLog("commission_refresh stop begin");
    commissionThread_->stop();
    stageLog("commission_refresh stop end");
  }
  if (settlementJob_) settlementJob_->cancel();
  if (queryThread_) {
    stageLog("query_thread stop begin");
    // The thread is stopped before the adapter is released, because its queries use the raw
    // adapter. The object itself stays until the run loop has ended.
    queryThread_->drainStop();
    stageLog("query_thread stop end");
  }
  stageLog("trader.Release begin");
  if (QKTraderApi* t = trader()) t->Release();
  stageLog("trader.Release end");
  // From here trader() answers null, although trader_ may still own the adapter until it is reset
  // below.
  traderRaw_.store(nullptr, std::memory_order_release);
  // During the back end's shut-down a broker library may already be unloaded: its adapter is left
  // alone, kept reachable. The simulated CTP lives in this program; its adapter goes, with its
  // dispatch thread.
  if (g_backend_shutting_down.load(std::memory_order_acquire) && exchangeType() != kPaperExchangeType)
    keepAbandoned(trader_.release());

  if (BackendQueryDB* q = backendQueryDB()) {
    stageLog("backend_query seal+drain begin");
    // The worker's address is the key, which is why the constructor unseals it again: a new worker
    // can be allocated at the same address.
    q->sealAndDrain(reinterpret_cast<uint64_t>(this));
    stageLog("backend_query seal+drain end");
  }
  stageLog("dispatcher.unregister begin");
  if (exchangeType() < kMdDispatcherCount) {
    MdDispatcher& d = mdDispatcher(exchangeType());
    d.post(MdControlCommand::removeSubscriber(this));
    d.wake();
  }
  stageLog("run_loop stop begin");
  if (!stopRunLoopWithin(joinBoundMs_)) {
    // The loop thread is still inside a handler: nothing it may touch is freed. The worker stays
    // allocated with its thread detached.
    ++forcedStops_;
    const int64_t silent = (workerSteadyNowNs() - lastPassNs()) / 1'000'000;
    stageLog("run_loop join timed out: stall reported, thread detached, worker left allocated");
    reportStall(silent, stage(), substage());
    // Set before cleared_, so a thread that sees cleared_ also sees that the worker must stay
    // allocated. account_ is kept on this path, as the handler still running may read it.
    leftAllocated_.store(true, std::memory_order_release);
    cleared_.store(true, std::memory_order_release);
    return;
  }
  stageLog("run_loop stop end");

  // Pending database writes get up to 10 seconds to finish before the pools are emptied; after
  // that the tear-down goes on with whatever is left.
  if (AsyncDBWriter* w = g_async_db_writer.load(std::memory_order_acquire)) {
    const int64_t deadline = steadyMs() + kWriterIdleBoundMs;
    while (w->pending() > 0 && steadyMs() < deadline) platform::os::yieldThread();
  }
  queryThread_.reset();
  if (commissionThread_) commissionThread_->stop();
  commissionThread_.reset();
  trader_.reset();  // after the query threads: they held the raw adapter

  IDManager::instance().saveAll();
  // The pointer is cleared only if it is still this worker's log; one that another owner has since
  // put there is left alone.
  if (account_ != nullptr && account_->ledger() != nullptr && account_->ledger()->m_log == accountLog_.get())
    account_->ledger()->m_log = nullptr;
  if (accountLog_) accountLog_->close();
  for (auto& [id, log] : autotradeLogs_)
    if (log) log->close();
  autotradeLogs_.clear();

  clearAutoTrades();
  clearLegOrderQueue();
  strategyPool_->clear();
  forgetStrategyRevisions(*this);
  triggerLinePool_->clear();
  // Every queued leg order goes back to its pool, then the queue's lists and maps.
  legOrderQueue_.apply([this](LegOrderQueue::Map& byUnderlying) {
    for (auto& [underlying, byAccount] : byUnderlying) {
      if (byAccount == nullptr) continue;
      // The legs are released by id while the lists still hold them; clearing the map first would
      // lose the way to them.
      byAccount->forEach([this](const char*, LegOrderQueueList* list) {
        for (StrategyBatchLegOrder* leg : list->items())
          if (leg != nullptr) legOrderPool_->releaseById(leg->id);
      });
      byAccount->clear();
    }
    return 0;
  });
  legOrderQueue_.clear();
  legOrderPool_->clear();
  batchPool_->clear();
  orderSlots_->clear();
  combActionOwners_.clear();
  stockOptionUnderlyings_.clear();
  stageLog("END");
  // Comes after the last stage line, because acct points into the account record. cleared_
  // follows, so the destructor does not repeat the tear-down.
  account_ = nullptr;
  cleared_.store(true, std::memory_order_release);
}

void installCtpAccountWorkerFactory() {
  // Starts from a copy of the installed services and replaces just createWorker, so the others
  // survive the installation.
  AccountWorkerServices services = accountWorkerServices();
  services.createWorker = [](CTPAccount& account, ProgramDatabase* db) -> ManagedAccountWorker* {
    // Without a database of its own the worker uses the back end's, as the node commands do.
    auto* worker = new CTPAccountWorker(&account, db != nullptr ? db : &nodeCommandDatabase());
    // The engine factory is looked up for each new worker: setting one later affects only workers
    // created afterwards, and without one a worker keeps the default hooks.
    if (WorkerEngineFactory engine = g_engineFactory.load()) worker->adoptEngineHooks(engine(*worker));
    return worker;
  };
  installAccountWorkerServices(std::move(services));
  installHistoryAnswers();
}
