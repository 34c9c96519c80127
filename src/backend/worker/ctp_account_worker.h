#pragma once
// CTPAccountWorker: the back end's worker of one logged-in trading account of the CTP family (CTP,
// openctp, SOPT, the simulated CTP). Everything it does runs on the run-loop thread of its base:
// broker callbacks, commands, ticks and the periodic work arrive as descriptors in the inbound ring.
//
// It owns the account's trader adapter (from attachTrader on), its five object pools, its order
// slots and frozen buckets, the account log, and the account's query and commission-refresh threads.
// Broker threads only copy records into the process-wide pools and post descriptors (broker
// callbacks); the worker's state is touched on the run loop alone, except where noted.
//
// Lifecycle: constructed and attached on the login thread; setup() starts the threads and the run
// loop; clearAll() is the ordered tear-down (threads stopped and joined, adapter released, run loop
// stopped within a time limit and forced down after it), run by whoever stops the account, never on
// the run loop; then the worker is unregistered and deleted.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backend/account_worker_services.h"
#include "backend/settlement_statement_download.h"
#include "shared/runtime/account_worker.h"
#include "backend/worker/account_query_records.h"
#include "backend/worker/message_volume.h"
#include "backend/worker/order_slot_table.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/send_gate.h"
#include "backend/worker/trader_cancels.h"
#include "backend/worker/worker_link_state.h"
#include "backend/worker/worker_local_quick_list.h"
#include "backend/worker/frozen_funds_follow.h"
#include "backend/worker/paper_day_follow.h"
#include "backend/worker/worker_object_pool.h"
#include "backend/worker/worker_scan_statistics.h"
#include "shared/records/qk_trade_records.h"
#include "db/db_write_request.h"
#include "db/trade_account_data.h"
#include "core/strategy_trigger_line.h"
#include "core/universal_map.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/multileg_contract.h"
#include "shared/strategy_model/strategy_batch_order.h"

struct CTPAccount;
struct ContractTradeInfo;
struct CopyDeviationRow;
class AccountLedger;
class AccountQueryThread;
class AsyncLogFile;
class CommissionRefreshThread;
class CTPAccountWorker;
class FIX_STRING_OBJECT_POOL_MAP;
class ProgramDatabase;
struct OpenLegOrderRow;
class QKTraderApi;
class TickMap;
class WorkerAutoTrades;
namespace tillerbay { class AutoTradeBarSeries; }

// What the strategy engine and the auto-trade manager (built in their own layers) do for the worker.
// The worker calls these on its run loop; the default does nothing.
class WorkerEngineHooks {
 public:
  virtual ~WorkerEngineHooks() = default;
  // Creates and sends the next planned leg of a batch whose legs go out one after another.
  virtual void sendNextPlannedLeg(StrategyBatchOrder& batch, int flag) { (void)batch; (void)flag; }
  // The result of a stock-option combination action, with the object that requested it (or none).
  virtual void onCombActionResult(const QKCombAction& action, void* owner) { (void)action; (void)owner; }
  // A fresh list of the account's combination positions from the broker (stock-option accounts).
  virtual void onCombPositions(CTPAccountWorker& worker, const std::vector<QKCombPosition>& positions) {
    (void)worker; (void)positions;
  }
  // A fill of a strategy's leg order with the lots the ledger closed against today's and yesterday's
  // segments. The default counts the lots and moves the leg order (part fill or full fill).
  virtual void onLegFill(CTPAccountWorker& worker, StrategyBatchLegOrder& leg, const QKTradeData& trade,
                         int closedToday, int closedYesterday);
  // The broker refused the insert of a user strategy's leg order: the batch is rolled back. The default
  // applies the rejection to the leg order.
  virtual void rollbackFailedBatch(CTPAccountWorker& worker, StrategyBatchOrder& batch, StrategyBatchLegOrder& leg);
  // The broker refused the insert, or the cancel, of a leg order of an auto-trade's strategy. The
  // default ends a refused leg order; the engine also tells its auto-trade.
  virtual void onAutoTradeInsertError(CTPAccountWorker& worker, StrategyBatchOrder& batch, StrategyBatchLegOrder& leg,
                                      const QKOrderData& order, int errorId, const char* errorText);
  virtual void onAutoTradeCancelError(CTPAccountWorker& worker, StrategyBatchOrder& batch, StrategyBatchLegOrder& leg,
                                      const QKOrderData& order, int errorId, const char* errorText) {
    (void)worker; (void)batch; (void)leg; (void)order; (void)errorId; (void)errorText;
  }
  // A fill of a trigger line's own order.
  virtual void onTriggerLineFill(StrategyTriggerLine& line, const QKTradeData& trade) { (void)line; (void)trade; }
  // A strategy, trigger-line, multi-leg, auto-trade or copy-trading command: `result` becomes exactly
  // "ok", exactly "version_conflict" or the refusal shown to the user, `body` the reply text. False
  // when no strategy engine runs in this worker (the command is then answered 2005).
  virtual bool handleStrategyCommand(CTPAccountWorker& worker, const QKCommand& command, std::string& result,
                                     std::string& body) {
    (void)worker; (void)command; (void)result; (void)body;
    return false;
  }
  // Whether the strategy's market data is ready for its leg orders to go out (the default: always).
  virtual bool strategyMarketDataReady(CTPAccountWorker& worker, const FutureStrategy& strategy) {
    (void)worker; (void)strategy;
    return true;
  }
  // Cancels the resting orders of the strategy's trigger lines: 0 when done, else the reason in the
  // worker's lastErrorText. The default cancels every active line of the strategy whose order the
  // exchange accepted.
  virtual int cancelTriggerLineOrders(CTPAccountWorker& worker, FutureStrategy& strategy);
  // The market-data routes for the pool report: routes in use, routes with a strategy or trigger-line
  // bit, and the bits set over all routes (the default has no routes).
  struct RouteFigures {
    unsigned routes = 0;
    std::size_t nonEmpty = 0, strategyBits = 0, triggerBits = 0;
  };
  virtual RouteFigures routeFigures(CTPAccountWorker& worker) {
    (void)worker;
    return {};
  }
  // The end step of a leg order that finished without a trade (the default does nothing).
  virtual void onLegOrderFinished(CTPAccountWorker& worker, StrategyBatchLegOrder& leg) { (void)worker; (void)leg; }
  // A leg order of an auto-trade's strategy used up its retries (the default does nothing more).
  virtual void onAutoTradeLegExhausted(CTPAccountWorker& worker, StrategyBatchLegOrder& leg) {
    (void)worker; (void)leg;
  }
  // A one-leg strategy of an auto-trade closed for want of a position (the default does nothing).
  virtual void onAutoTradeStrategyClosed(CTPAccountWorker& worker, FutureStrategy& strategy,
                                         const ContractTradeInfo* info) {
    (void)worker; (void)strategy; (void)info;
  }
  // The pool recycling frees a trigger line or a strategy: the engine takes it off its market-data
  // routes first (the default does nothing).
  virtual void unrouteTriggerLine(CTPAccountWorker& worker, StrategyTriggerLine& line) { (void)worker; (void)line; }
  virtual void unrouteStrategy(CTPAccountWorker& worker, FutureStrategy& strategy) { (void)worker; (void)strategy; }
  // A copy-trading command (465 to 468) that another worker of this process posted; no response.
  virtual void onCopyTradingCommand(CTPAccountWorker& worker, const QKCommand& command) {
    (void)worker; (void)command;
  }
  // The follow-deviation rows of the worker's shadows (command 904), at most `capacity`: the number
  // filled (the default has none).
  virtual int copyDeviationRows(CTPAccountWorker& worker, CopyDeviationRow* rows, int capacity) {
    (void)worker; (void)rows; (void)capacity;
    return 0;
  }
  // A trade of a strategy that copy trading follows (follow_group_id above 0), after it was booked.
  virtual void driveFollowersOnFill(CTPAccountWorker& worker, FutureStrategy& master, const QKTradeData& trade) {
    (void)worker; (void)master; (void)trade;
  }
  // The set-up rebuilds the copy-trading relations from the strategies it loaded.
  virtual void rebuildCopyTradingRelations(CTPAccountWorker& worker) { (void)worker; }
  // The simulated books started afresh (set-up, after the load): each strategy keeps its definition
  // and loses the lots, money figures and working state of the old books, and every live trigger
  // line goes. The number of strategies that held something (the default has none).
  virtual int startStrategiesAfresh(CTPAccountWorker& worker) {
    (void)worker;
    return 0;
  }
  // A tick of a contract (its tick-map slot), after the ledger's price update.
  virtual void onTick(CTPAccountWorker& worker, const QKTick& tick, int32_t tickSlot) {
    (void)worker; (void)tick; (void)tickSlot;
  }
  // An order report of a strategy's leg order, after the worker booked it.
  virtual void onLegOrderReport(CTPAccountWorker& worker, StrategyBatchLegOrder& leg, const QKOrderData& order) {
    (void)worker; (void)leg; (void)order;
  }
  // One engine step of the periodic work (a WorkerEngineStep; local wall-clock epoch seconds).
  virtual void onPeriodicStep(CTPAccountWorker& worker, int step, int64_t nowSeconds) {
    (void)worker; (void)step; (void)nowSeconds;
  }
  // Deletes a final trigger line for good (database, the front end's removal event, the map); false
  // when no strategy engine runs in this worker (the line then stays).
  virtual bool deleteFinalTriggerLine(CTPAccountWorker& worker, StrategyTriggerLine& line) {
    (void)worker; (void)line;
    return false;
  }
  // Copies the engine's scan statistics into `out` for the scan report; false when no strategy
  // engine runs in this worker (the report then prints nothing).
  virtual bool collectScanStatistics(WorkerScanStatistics& out) {
    (void)out;
    return false;
  }
  // Set-up, on the login thread before the run loop (worker_setup.cpp). The account's strategies and
  // trigger lines from the database into the pools (the default loads nothing).
  virtual void loadAtLogin(CTPAccountWorker& worker) { (void)worker; }
  // After the broker's baseline: the start-up leg-expiry check and the market-data routes; the
  // number of routes in use.
  virtual int routeAtLogin(CTPAccountWorker& worker, int64_t nowSeconds) {
    (void)worker; (void)nowSeconds;
    return 0;
  }
  // Login reconciliation hands a working order back to its resting trigger line: the engine rebuilds
  // the line's resting batch and leg order (accepted, with what the order traded so far) so that the
  // order's later reports and fills reach the line's strategy as before the restart; the leg order,
  // or null when the line has no loaded strategy (the default: the order then belongs to the line
  // alone).
  virtual StrategyBatchLegOrder* adoptRestingOrder(CTPAccountWorker& worker, StrategyTriggerLine& line,
                                                   const QKOrderData& order) {
    (void)worker; (void)line; (void)order;
    return nullptr;
  }
  // The one-time import of a broker position as a running one-leg strategy: true when created.
  virtual bool importPositionStrategy(CTPAccountWorker& worker, const ContractTradeInfo& info, int direction,
                                      int lots, double price) {
    (void)worker; (void)info; (void)direction; (void)lots; (void)price;
    return false;
  }
  // The offline trade claim at set-up: books a copy of the broker's trade (its volume the claimed
  // lots) on the strategy's leg and on the strategy; false when no strategy engine runs in this
  // worker (nothing is claimed then).
  virtual bool bookOfflineTrade(CTPAccountWorker& worker, FutureStrategy& strategy, FutureStrategyLeg& leg,
                                const ContractTradeInfo& info, const QKTradeData& trade) {
    (void)worker; (void)strategy; (void)leg; (void)info; (void)trade;
    return false;
  }
  // The answer of a single strategy load (run loop), both objects owned: the engine adopts the
  // strategy with its multi-leg contract (or none) into the pools; the default frees them.
  virtual void adoptLoadedStrategy(CTPAccountWorker& worker, FutureStrategy* strategy, MultilegContract* contract);
};

// Builds the engine hooks of a new worker (installed by the layer that runs the strategy engine);
// the worker owns what it returns. Null uninstalls.
using WorkerEngineFactory = std::unique_ptr<WorkerEngineHooks> (*)(CTPAccountWorker& worker);
void setWorkerEngineFactory(WorkerEngineFactory factory) noexcept;

// Periodic stage numbers (the sub-stage byte while the periodic work runs).
enum WorkerPeriodicStage : uint8_t {
  kStageMessageVolume = 1, kStageLegTimeouts = 2, kStageTriggerScan = 3, kStageStrategyScan = 4,
  kStageAutotradeScan = 5, kStageBitmapRebuild = 6, kStageMdReadiness = 7, kStageSoptQueue = 8,
  kStageSettlement = 9, kStageOther2 = 10, kStageOther3 = 11, kStagePoolRecycle = 12,
};

// The engine's steps of the periodic work, in the order the worker runs them: every call the
// market-data readiness, the trigger-line scan, the strategy scan and the auto-trade step; every 250th
// call the route rebuild and then the housekeeping (stock-option combinations, closed copy-trading
// masters); every 6000th the leg-expiry check; every call of a stock-option account its combination
// tasks; once a minute the auto-trade saves.
enum WorkerEngineStep : int {
  kStepMdReadiness = 0, kStepTriggerScan = 1, kStepStrategyScan = 2, kStepAutoTrades = 3, kStepRouteRebuild = 4,
  kStepHousekeeping = 5, kStepLegExpiry = 6, kStepCombinationTasks = 7, kStepMinuteSaves = 8,
};

// Capacity-full notice kinds.
enum WorkerCapacityKind : int { kCapacityStrategies = 0, kCapacityTriggerLines = 1, kCapacityContracts = 2 };

// The queue of waiting leg orders: the strategy's underlying code to (its account id to the list).
using LegOrderQueueList = WORKER_LOCAL_QUICK_LIST<StrategyBatchLegOrder>;
using LegOrderQueueByAccount = zr_universal_map_fixed_readwrite_lock<LegOrderQueueList*>;
using LegOrderQueue = zr_universal_map_fixed_readwrite_lock<LegOrderQueueByAccount*>;

class CTPAccountWorker final : public ManagedAccountWorker {
 public:
  static constexpr uint32_t kBatchPoolCapacity = 4096;
  static constexpr uint32_t kLegOrderPoolCapacity = 8192;
  static constexpr uint32_t kStrategyPoolCapacity = 1024;
  static constexpr uint32_t kTriggerLinePoolCapacity = 4096;
  static constexpr uint32_t kMultilegPoolCapacity = 1024;
  // clearAll's bound on the run loop's acknowledgement and on its final stop.
  static constexpr int64_t kStopAckBoundMs = 5000;
  static constexpr int64_t kRunLoopJoinBoundMs = 10000;
  static constexpr int64_t kWriterIdleBoundMs = 10000;

  // Builds the worker for an account record (may be null) and the program database (may be null).
  CTPAccountWorker(CTPAccount* account, ProgramDatabase* database);
  ~CTPAccountWorker() override;

  // ManagedAccountWorker.
  void attachTrader(QKTraderApi* trader) override;
  // False without a trader adapter or a query thread (the account is not connected; nothing runs).
  bool setup() override;
  // Test aid: the same set-up with the broker's baseline left out, for workers built without an adapter.
  bool setupWithoutBrokerForTest();
  // Test aid: the query thread set-up uses (before set-up; given the account id and the adapter, and
  // started), so that a test can shorten its pacing.
  void setQueryThreadForTest(std::unique_ptr<AccountQueryThread> thread);
  void clearAll() override;
  bool pushCodedEvent(int32_t code, const void* record64) override;

  // Run-loop slots.
  const char* substageName(uint8_t stage) const override { return stageName(stage); }
  void reportExtraStats() override { reportScanStatistics(); }
  void onTick(const QKTick& tick, int32_t contractIndex) override;
  void onTrade(QKTradeData& trade, FixedObjectPool& pool) override;
  void onOrder(QKOrderData& order, FixedObjectPool& pool) override;
  void onOrderInsertError(const QKOrderData& order, const OrderErrorInfo& error) override;
  void onOrderActionError(const QKOrderData& order, const OrderErrorInfo& error) override;
  void onCombAction(QKCombAction& action, FixedObjectPool& pool) override;
  void onAutotradeBuilt(int64_t autotradeId, void* payload, bool present) override;
  void releaseDroppedPayload(int32_t type, int64_t id, void* payload) override;
  void onStrategyLoaded(int64_t strategyId, void* payload, bool present) override;
  void onCommand(QKCommand& command, FixedObjectPool& pool) override;
  void periodicWork(int64_t) override { runPeriodicWork(steadyNowMs()); }
  void onPause() override;
  void afterDrain() override;
  void onIdle(int idlePasses) override;
  void reportStall(int64_t silentMs, uint8_t stage, uint8_t substage) override;
  void reportSlowPeriodic(double passMs, uint8_t slowIndex, const char* slowName, double slowMs) override;
  void reportSlowEvent(int64_t eventMs, int32_t type, int32_t commandCode) override;

  static const char* stageName(uint8_t stage) noexcept;
  // The periodic work (run-loop milliseconds on the steady clock): twelve timed stages on their
  // schedules (every call, every 250th, 500th and 6000th call, once a minute, every 500 ms).
  void runPeriodicWork(int64_t runLoopMs);
  // Ends the running stage (its time, count and maximum) and starts the given one (0: none).
  void markStage(uint8_t stage);
  uint64_t longestStageNs() const noexcept { return longestStageNs_.load(std::memory_order_relaxed); }
  uint8_t longestStage() const noexcept { return longestStage_.load(std::memory_order_relaxed); }
  // The session-close reminder: event 901 and an account-log line once per close time and trading day
  // when the no-open minutes before a close are set.
  void remindSessionClose();
  // Account log "time, level, 账户[name] text" and the total log (level 1 to 3).
  void logAccountLine(int level, const char* text);
  void reportScanStatistics();
  void reportCapacityFull(int kind, const char* detail);
  void refreshFunds(int64_t nowMs);
  // The marks of the latest ticks, at most every 100 ms of the run loop's clock: a tick that came
  // sooner is marked by a later pass, so the last tick before the market stands still is marked too.
  void markDueFunds(int64_t passMs);
  // An auto-trade's own log, "logs/autotrade/<sequence>.log" under the program root.
  void openAutoTradeLog(int64_t autotradeId, int32_t sequence);
  void closeAutoTradeLog(int64_t autotradeId);
  // Operation log: event 900, the account file (lines about a strategy) and the total log.
  void writeOperationLog(const FutureStrategy* strategy, const FutureStrategyLeg* leg, int level, const char* text);
  // Auto-trade log: its own file, the total log and event 900 (source 1).
  void writeAutoTradeLog(int64_t autotradeId, const char* text);
  // The same line in the auto-trade's own file only; false when that file is not open.
  bool writeOwnAutoTradeLog(int64_t autotradeId, const char* text);
  void logPoolStatus();
  int sendCombActionInsert(void* owner, QKCombActionInput& request);

  // State machines (leg orders, batches) with the worker's batch map and engine hooks.
  void applyLegOrderEvent(StrategyBatchLegOrder* leg, uint8_t event) { machines_.applyLegOrderEvent(leg, event); }
  void refreshBatchState(StrategyBatchOrder* batch) { machines_.refreshBatchState(batch); }
  bool strategyHasBatchInFlight(const FutureStrategy* strategy);
  OrderStateMachines& machines() noexcept { return machines_; }

  // Message volume (event 230, the 80 % warning, the limit check before a send, the periodic stage).
  void countOrderMessage(const QKOrderData& order, StrategyBatchLegOrder* legOrder, StrategyBatchOrder* batch);
  bool checkContractMessageLimits(const char* contract, std::string* text);
  // Orders the user or a trigger line sends are not refused for volume: over a limit they go with an
  // operation-log warning naming it.
  void warnOverMessageLimit(const char* contract);
  void applyContractLimits();
  void runMessageVolumeStage();
  bool emitMessageVolume(const WorkerMessageVolume& record);
  MessageVolumeBook& messageVolume() noexcept { return messageVolume_; }

  // The send gate (run-loop thread): 0 sent, -121 queued, -120 not sent, or the adapter's code.
  int gateOrderSend(const QKOrderRequest& request, int64_t legOrderId, int direction, bool inFlight,
                    ContractTradeInfo* info, void* owner);
  int sendOrderNow(const QueuedOrder& order, ContractTradeInfo* info);
  int enqueueCancelRequest(const char* orderSysId, const char* instrument, const char* exchange);
  bool tryAcquireSendSlot(const char* exchangeId);
  void dispatchSendQueues();
  // A queued order the adapter refused when the queue released it: a leg order goes back into the
  // leg-order queue with its back-off, a trigger line's own order fails its line, and any other order
  // (a direct order) is said to the trader in the operation log at level 3, naming it.
  void takeBackRefusedDispatch(const QueuedOrder& order, int rc);
  // A queued order nobody else follows (a direct order, answered as accepted when it was queued) that
  // never went out: "**报单未发出 <contract> <买开..> <n>手 价格<p> ref[<ref>]: <why>" at level 3.
  void sayQueuedOrderNotSent(const QKOrderRequest& order, const char* why);
  // A trigger line whose order never reached the exchange: "insert failed" (status 3), stored, logged
  // and sent.
  void failTriggerLineInsert(StrategyTriggerLine& line, const char* text);
  // Order sending (a strategy's leg orders; a trigger line's own orders): 0 sent, -121 queued (a
  // trigger line's queued order answers 0), -1/-2/-3/-110/-111 refused, else the gate's or adapter's
  // code; the reason of a refusal is in lastErrorText.
  int sendOrderQK(uint32_t orderRef, StrategyBatchOrder* batch, StrategyBatchLegOrder* leg, ContractTradeInfo* info,
                  double price, int direction, int action, int priceMode, int volume);
  int sendTriggerLineOrder(uint32_t orderRef, StrategyTriggerLine* line, ContractTradeInfo* info, double price,
                           int direction, int action, int fillAndKill, int volume);
  // True when an open order of the contract must be refused now (the reason in lastErrorText).
  bool checkNoOpenBeforeClose(const ContractTradeInfo* info);
  // Undoes the order slot registered for a reference of this session that will not be sent after all.
  void releaseOrderRef(ContractTradeInfo* info, const char* orderRef);
  const SendGateTables& gate() const noexcept { return *gate_; }
  void setSendClockForTest(int64_t (*steadyNs)()) noexcept { sendClock_ = steadyNs; }
  // The per-exchange limiters (the set-up turns them on for every kind but 7).
  void setSendLimitersOn(bool on) noexcept { gate_->limitersOn = on; }
  ContractTradeInfo* contractInfo(const char* code) { return findContractTradeInfo(code); }

  // Broker positions: the stored rows behind the position list (replaced as a whole under the
  // position lock), the slots written from them at set-up, event 310 and the one-at-a-time requery;
  // event 311 for the combination positions.
  void storeBrokerPositions(std::vector<QKPositionData> rows);
  std::vector<QKPositionData> brokerPositions();
  void applyBrokerPositions(const char* accountId, const std::vector<QKPositionData>& rows);
  // The position slots of every contract taken afresh from the counter's rows after its daily
  // settlement rolled today's lots into yesterday's (futures accounts).
  void takeSettledPositionSlots(const std::vector<QKPositionData>& rows);
  void publishPositionSnapshot(const std::vector<QKPositionData>& rows);
  bool requeryPositions();
  // The ledger's funds as the funds pane reads them (event 320), stamped with the worker's clock.
  void pushLedgerFunds(AccountLedger& ledger);
  // Simulated accounts (worker_paper_day.cpp): after each daily settlement of the paper CTP the funds,
  // positions, today's trades and the statement are queried again and the ledger starts the new day
  // from them, with one notice (run loop, periodic work). markPaperBooksTaken notes the settlements
  // and the day the set-up's baseline is of; countBookedTrade counts every trade the ledger books.
  void followPaperSettlement();
  void markPaperBooksTaken();
  void countBookedTrade() noexcept { ++paperDay_->tradesBooked; }
  // A fresh start of the paper CTP's books not yet seen by this account: the strategies of the old
  // books keep their definitions and lose their lots, working orders and live trigger lines (set-up,
  // before the baseline). True when it was a fresh start for this account.
  bool startStrategiesOnFreshPaperBooks();
  // Asks the periodic work for a fresh position list (one requery once none is in flight); set after
  // every trade, and by command 330 when a requery already runs.
  void requestPositionRequery() noexcept { positionRequeryWanted_.store(1, std::memory_order_release); }
  bool positionRequeryRequested() const noexcept { return positionRequeryWanted_.load(std::memory_order_acquire) != 0; }
  bool positionRequeryInFlight() const noexcept { return positionRequeryInFlight_.load(std::memory_order_acquire) != 0; }
  void publishCombPositions();
  // A new answer of the combination-position query: the strategy engine checks its combination rows
  // against it and the positions are published; a failed query keeps the last rows.
  void takeCombPositionAnswer();
  // Set-up's combination-position query of a stock-option account (login thread): the answer goes to
  // the strategy engine's check and becomes the published snapshot. A query that fails leaves the
  // strategies' combination rows alone and asks for an asynchronous one, which the periodic work
  // takes like any other answer. False when it did not answer (or was not made).
  bool queryCombPositionsAtLogin();
  bool settlementDownloadBusy() const noexcept { return settlementJob_ && settlementJob_->busy(); }

  // The leg-order queue (run-loop thread): a leg order that cannot go now waits in the list of its
  // strategy's underlying and account and is tried again by the periodic pass.
  void enqueueLegOrder(StrategyBatchLegOrder* leg);
  void dequeueLegOrder(StrategyBatchLegOrder* leg);
  // The first leg order of the strategy waiting in the queue, or null.
  StrategyBatchLegOrder* findQueuedLegOrder(const FutureStrategy* strategy);
  std::size_t queuedLegOrders();
  void trySendLegOrder(StrategyBatchLegOrder* leg);
  bool sendLegOrderNow(StrategyBatchLegOrder* leg);
  // The periodic step over every list of the queue, and over one list.
  void processLegOrderQueue();
  void processStrategyOrderQueueOnTime(LegOrderQueueList& list);
  bool checkLegOrderLinks(const StrategyBatchLegOrder* leg);
  bool hasRetryBudget(StrategyBatchLegOrder* leg);
  bool hasNewTickSinceLastTry(const StrategyBatchLegOrder* leg);
  // Cancels the resting trigger-line orders the leg order would trade against (once per order); true
  // while any of them still rests, and the leg order must wait.
  bool cancelCrossingTriggerLineOrders(const StrategyBatchLegOrder* leg);
  bool is_reverse_direction_triggerline(const StrategyTriggerLine* line, const char* contract, int sideKind,
                                        double price);
  StrategyTriggerLine* findReverseTriggerLine(const char* contract, int sideKind, double price);
  void purgeExhaustedLegOrders(const std::vector<StrategyBatchLegOrder*>& legs);
  // Leg-order sends: price from the latest tick, lots and offset of a close from the position slots;
  // the result of sendOrderQK, 0 for a close given up for want of position, -1 without contract.
  int sendOpenLegOrder(StrategyBatchLegOrder* leg);
  int sendCloseLegOrder(StrategyBatchLegOrder* leg);
  uint64_t followerRetriesExhausted() const noexcept { return followerRetriesExhausted_; }

  // Leg-order time-outs (run-loop thread, from the periodic work): a resting leg order waited past the
  // cancel wait (the copy-trading wait for a follower copy; ten ticks of its contract for an
  // auto-trade's own-price order) is cancelled once; one without any broker answer for that long is
  // reported at the 1st, 2nd, 4th ... stall of the worker.
  void checkLegOrderTimeout(StrategyBatchLegOrder* leg);
  // Says in the operation log (level info) that the program itself cancelled a leg order, naming
  // the order: "<why>撤单 contract side挂单 lots@price 报单[sys id] 腿单[id] 策略[id name]".
  void logProgramCancel(const StrategyBatchLegOrder& leg, const char* why);
  uint64_t legOrderStalls() const noexcept { return legOrderStalls_; }
  const std::string& lastCancelError() const noexcept { return lastCancelError_; }
  // Deletes the trigger lines that have been final for more than 60 s; the number deleted.
  int recycleFinalTriggerLines(int64_t nowSeconds);

  // Pool recycling (run-loop thread): a pass when a pool is at least 80 % full and the back-off
  // window (60 s, doubled after a pass that freed nothing, at most 600 s) has passed, or when forced;
  // the number of slots freed.
  int recyclePoolSlots(int64_t nowSeconds, bool force);
  int runRecyclePass(int64_t nowSeconds);
  bool anyPoolAbove80() const;
  int64_t recycleBackoffSeconds() const noexcept { return recycleBackoff_; }
  // While one lives, every recycling pass spares the object: one a command has taken from its pool
  // and not yet linked where the pass looks for references (a multi-leg contract before the strategy
  // that will hold it has its slot). Scoped; run-loop (or set-up) thread only.
  class RecycleSpare {
   public:
    RecycleSpare(CTPAccountWorker& worker, const void* object);
    ~RecycleSpare();
    RecycleSpare(const RecycleSpare&) = delete;
    RecycleSpare& operator=(const RecycleSpare&) = delete;

   private:
    CTPAccountWorker& worker_;
    const void* object_;
  };

  // Login reconciliation (login thread, before the run loop): the queried orders enter the order book;
  // working ones are matched to their trigger-line or leg-order owner, the program's own leftovers
  // are cancelled (and retried by the periodic work), another terminal's orders only when the account
  // takes over foreign orders (off by default); resting trigger lines get the final state of theirs.
  void reconcileLoginOrders(std::vector<QKOrderData> orders, int64_t nowSeconds);
  void reconcileRestingTriggerLine(StrategyTriggerLine& line, const std::vector<QKOrderData>& orders);
  void retryLoginCancels(int64_t nowMs);
  std::size_t loginCancelCount() const noexcept { return loginCancels_.size(); }
  void setTakeOverForeignOrders(bool on) noexcept { takeOverForeignOrders_ = on; }

  // Link monitor (the first part of the after-drain step): pause and freeze on a lost link, the
  // disposal of what was queued, the reconnect reconciliation and the naked-batch decisions.
  void watchLinks();
  void drainDispatchOnTraderLoss();
  bool runReconnectReconciliation();
  void reconcileLegOrdersWithBroker();
  void disposeNakedBatches();
  int popDispatchItems(LinkDispatchItem* out, int max);
  // The answers of the reconnect re-queries (query thread), for the query of `ticket`.
  void onReconnectOrders(uint64_t ticket, std::vector<QKOrderData>&& rows, bool ok);
  void onReconnectTrades(uint64_t ticket, std::vector<QKTradeData>&& rows, bool ok);
  void setLinkReporting(bool on) noexcept;
  WorkerLinkState& linkState() noexcept { return *link_; }
  // Set-up's own steps (worker_setup.cpp, worker_login_baseline.cpp; login thread). The baseline
  // queries (funds, positions, trades, orders) with their logs, the position check against today's
  // trades, the settlement text, the ledger with its comparison and the first publication: false
  // when one of the four queries fails.
  bool runLoginBaseline(int64_t nowSeconds);
  int purgeOrphanMultilegContracts();
  // The stock-option underlyings of the database (stock-option accounts only; other kinds keep none);
  // the number read.
  int readStockOptionUnderlyings();
  const StockOptionUnderlyingMap& stockOptionUnderlyings() const noexcept { return stockOptionUnderlyings_; }
  int closeOrphanTriggerLines();
  int importBrokerPositionsAsStrategies();
  // Books into their strategies the broker's trades of the day that filled stored leg orders of the
  // last two days while the program was away: each order's trades up to its ordered lots, less what
  // its row already counts, so a second set-up claims nothing again. The number of trades claimed.
  int claimOfflineTrades();
  int reconcileStrategyPositionsAtLogin();
  void broadcastInitialState();
  // The market data of every contract the strategies, trigger lines, auto-trades, stock-option
  // underlyings and ledger positions use, and their rates (from the database, then the commission
  // refresh); the codes subscribed.
  std::vector<std::string> subscribeContractsInUse();
  // The market data of a contract the ledger holds lots of, asked for once per contract: its lots
  // are marked to its ticks, watched by a pane or not.
  void subscribeHeldContract(const char* code);
  bool setupDone() const noexcept { return setupDone_.load(std::memory_order_acquire); }
  const QKAccountData& fundsBaseline() const noexcept { return fundsBaseline_; }
  const std::string& settlementHead() const noexcept { return settlementHead_; }
  const std::vector<QKStrategyPosReconcileRow>& strategyPosRows() const noexcept { return strategyPosRows_; }
  // Single strategy loads while running (run loop): true when a load is pending for the id (already
  // or now); the answer comes back as inbound type 12 and clears the mark whatever it holds.
  bool requestStrategyLoad(int64_t strategyId, const char* userId, const char* accountId);
  bool strategyLoadPending(int64_t strategyId);
  // The job of the database-query thread.
  void submitStrategyLoad(int64_t strategyId, const char* userId, const char* accountId);
  // Frees the answer a dropped type-12 descriptor carried.
  static void freeStrategyLoadAnswer(void* payload) noexcept;

  // The account's auto-trades (worker_auto_trade_hosting.h): started with their switches off at
  // set-up, handed their built bar series, fed the ticks of their contracts.
  void startAutoTrades();
  void onAutoTradeSeriesReady(int64_t autotradeId, tillerbay::AutoTradeBarSeries* series, bool ok);
  bool appendTickToAutoTradeSeries(const char* contract, tillerbay::AutoTradeBarSeries* series, int64_t time,
                                   double price, double volume);
  WorkerAutoTrades& autoTrades() noexcept { return *autoTrades_; }
  void clearAutoTrades();

  // Typed persistence with copies of the object's columns (postOrExecute when the writer refuses).
  bool persist(DbWriteRequest request);
  const DbWorkerPools* dbPools() const noexcept { return &dbPools_; }

  // Accessors for the layers above and the tests.
  CTPAccount* account() const noexcept { return account_; }
  QKTraderApi* trader() const noexcept { return traderRaw_.load(std::memory_order_acquire); }
  AccountQueryThread* queryThread() const noexcept { return queryThread_.get(); }
  CommissionRefreshThread* commissionThread() const noexcept { return commissionThread_.get(); }
  AsyncLogFile* accountLog() const noexcept { return accountLog_.get(); }
  bool traderLinkFault() const noexcept { return traderLinkFault_.load(std::memory_order_acquire) != 0; }
  bool sendPaused() const noexcept { return sendPaused_.load(std::memory_order_acquire) != 0; }
  bool dispatchFrozen() const noexcept { return dispatchFrozen_.load(std::memory_order_acquire) != 0; }
  bool openctpFront() const noexcept { return openctp_; }
  const std::string& lastErrorText() const noexcept { return lastErrorText_; }
  // Strategy snapshot subscriptions of the front end (commands 470 to 473).
  bool fullySubscribed(int64_t strategyId) const { return fullSnapshotSubscriptions_.count(strategyId) != 0; }
  bool liteStrategyUpdates() const noexcept { return liteStrategyUpdates_; }
  // A strategy command handler that answers later (once other workers have answered it) calls
  // deferAnswer while it handles the command: no response leaves now. It answers with
  // answerStrategyCommand, with the request id of the command and its result text ("ok" or the
  // refusal), as an immediate answer would have been. Run-loop thread.
  void deferAnswer() noexcept { answerDeferred_ = true; }
  void answerStrategyCommand(int32_t requestId, uint16_t code, const std::string& result);
  void setEngineHooks(WorkerEngineHooks* hooks) noexcept;
  // Takes the hooks over (they live as long as the worker) and installs them.
  void adoptEngineHooks(std::unique_ptr<WorkerEngineHooks> hooks) noexcept;
  WorkerEngineHooks* engineHooks() const noexcept { return hooks_; }
  void setLastErrorText(std::string text) { lastErrorText_ = std::move(text); }
  int64_t nowWallSeconds() const noexcept { return wallSeconds(); }
  TickMap* tickMap() const noexcept { return tickMap_; }
  ProgramDatabase* database() const noexcept { return database_; }

  WorkerObjectPool<StrategyBatchOrder>& batchPool() noexcept { return *batchPool_; }
  WorkerObjectPool<StrategyBatchLegOrder>& legOrderPool() noexcept { return *legOrderPool_; }
  WorkerObjectPool<FutureStrategy>& strategyPool() noexcept { return *strategyPool_; }
  WorkerObjectPool<StrategyTriggerLine>& triggerLinePool() noexcept { return *triggerLinePool_; }
  WorkerObjectPool<MultilegContract>& multilegPool() noexcept { return *multilegPool_; }
  OrderSlotTable& orderSlots() noexcept { return *orderSlots_; }
  // Lots a close may still take (run-loop thread). Of the account: what it holds on the side a close
  // of `side` closes (+1 a buy closes short lots, -1 a sell long ones) less what its working closing
  // orders hold back, split as the counter checks them (SHFE and INE: today's and yesterday's
  // records; elsewhere one figure, reported as today's). Of a strategy's leg: its own lots on that
  // side less what its unfinished closing leg orders other than `except` still have to close.
  struct FreeToClose {
    int today = 0, earlier = 0;
    int total() const noexcept { return today + earlier; }
  };
  FreeToClose accountFreeToClose(const ContractTradeInfo& info, int side) const;
  // The strategies' lots are compared with the broker's positions again once these have been
  // queried afresh (the periodic work); the reconciliation's summary goes to the front end.
  void requestStrategyReconcile() noexcept {
    strategyReconcileWanted_ = true;
    positionRequeryWanted_.store(1, std::memory_order_release);
  }
  int strategyWorkingCloseLots(const FutureStrategy& strategy, const FutureStrategyLeg& leg, int side,
                               const StrategyBatchLegOrder* except);
  int strategyFreeToClose(const FutureStrategy& strategy, const FutureStrategyLeg& leg, int side,
                          const StrategyBatchLegOrder* except);
  LegOrderQueue& legOrderQueue() noexcept { return legOrderQueue_; }
  WorkerScanStatistics& scanStatistics() noexcept { return scan_; }

  // Order book and trades as the run loop keeps them (copies, taken on the run loop or after it
  // stopped).
  std::size_t orderBookSize() const noexcept { return orderBook_.size(); }
  std::size_t tradeCount() const noexcept { return trades_.size(); }
  const QKOrderData* findBookedOrder(int32_t frontId, int32_t sessionId, const char* orderRef) const;
  uint64_t droppedReports() const noexcept { return droppedReports_.load(std::memory_order_relaxed); }
  uint64_t reportRequeries() const noexcept { return reportRequeries_.load(std::memory_order_relaxed); }
  uint64_t droppedLogLines() const noexcept { return droppedLogLines_; }
  uint64_t forcedStops() const noexcept { return forcedStops_.load(std::memory_order_relaxed); }
  uint64_t responsesLost() const noexcept { return responsesLost_; }
  // Contracts that traded while missing from the account's contract table.
  bool contractFlaggedMissing(const char* code) const { return missingContracts_.count(code ? code : "") != 0; }
  bool tradeArrived() const noexcept { return tradeArrived_.load(std::memory_order_acquire) != 0; }

  // Broker-thread side of a dropped report (full pool or ring): counted, and a re-query of orders
  // and trades is asked for on the run loop.
  void noteDroppedReport() noexcept;

  // Test aid: the time sources of the capacity notice (wall seconds) and the stop bounds.
  void setClockForTest(int64_t (*wallSeconds)()) noexcept { clock_ = wallSeconds; }
  // Test aid: the steady clock of the time-outs and retries (milliseconds).
  void setSteadyClockForTest(int64_t (*steadyMs)()) noexcept { steadyClock_ = steadyMs; }
  int64_t steadyNowMs() const noexcept;
  // The lock of the strategy commands of this worker (one per worker: the accounts do not wait on
  // each other).
  std::mutex& strategyCommandMutex() noexcept { return strategyCommandMutex_; }
  bool leftAllocated() const noexcept override { return leftAllocated_.load(std::memory_order_acquire); }
  void setStopBoundsForTest(int64_t ackMs, int64_t joinMs) noexcept {
    stopAckBoundMs_ = ackMs;
    joinBoundMs_ = joinMs;
  }
  // Test aid: whether the counter's answer to the last question of its frozen funds has come and
  // waits for the run loop.
  bool frozenFundsAnswerWaitingForTest() const;

 private:
  friend struct WorkerBrokerCallbacks;

  int64_t wallSeconds() const noexcept;
  bool runSetup(bool needBroker);
  ContractTradeInfo* findContractTradeInfo(const char* code);
  void applyTrade(QKTradeData& trade);
  void applyTradeToContractPositions(const QKTradeData& trade, ContractTradeInfo& info);
  void onOrderReport(QKOrderData& order);
  void settleOrderSlotOnEnd(OrderSlot& slot, const QKOrderData& order);
  void freeSlotWhenSettled(OrderSlot& slot);
  void noteSlotTrade(OrderSlot& slot, int32_t volume);
  void bookOrder(QKOrderData& order);
  bool respond(const QKResponse& response);
  void applyRequeriedReports();
  int64_t sendNowNs() const noexcept;
  void accountErrorLine(const char* utf8Text);
  std::pair<int32_t, int32_t> ownSession() const;
  void handleCancelOrder(const QKCommand& command, QKResponse& response);
  void handleInsertOrder(const QKCommand& command, QKResponse& response);
  // The command table: true when the code has a row here (the response is then filled).
  bool handleAccountCommand(QKCommand& command, QKResponse& response);
  bool commandIdsAreOwn(const QKCommand& command) const;
  void handlePasswordChange(QKCommand& command, QKResponse& response);
  void handleAccountOption(const QKCommand& command, QKResponse& response);
  void handleStrategyCommand(const QKCommand& command, QKResponse& response);
  void fillStrategyResponse(int32_t requestId, uint16_t code, std::string result, const std::string& body,
                            QKResponse& response);
  void handleSetStrategyStatus(const QKCommand& command, QKResponse& response);
  void handleContractLimitCommand(const QKCommand& command, QKResponse& response);
  void handleDailyEquity(const QKCommand& command, QKResponse& response);
  // Command 700: a new auto-trade of a known type, stored through the writer.
  void handleAddAutoTrade(const QKCommand& command, QKResponse& response);
  // Event 510 for every active trigger line (only those of a running strategy when asked); the number
  // sent.
  int publishActiveTriggerLines(bool ofRunningStrategies);
  void republishOrders();
  // Settlement, notices, positions, reconciliation and settlement downloads (commands 324 to 332, 905
  // to 907): true when the code has a row there.
  bool handleAccountQueryCommand(QKCommand& command, QKResponse& response);
  void publishSettlementText(const std::string& day, std::string&& text, bool ok);
  void publishNotices(int kind, std::vector<QKNoticeData>&& rows, bool ok);
  void handleReconciliationTable(const QKCommand& command, QKResponse& response);
  // The strategy and position rows against the given broker rows (every mapped strategy, or only
  // the active ones); the number of mismatching rows.
  int buildStrategyPosRows(const std::vector<QKPositionData>& broker, bool activeOnly,
                           std::vector<QKStrategyPosReconcileRow>& rows, std::string* report);
  void handleSettlementDownload(const QKCommand& command, QKResponse& response);
  void writeAccountLogLine(const char* utf8Line);
  std::string legOrderQueueText();
  void writeAccountLine(const char* levelName, const char* text);
  void requeryReports();
  bool pushEvent(int32_t type, int32_t code, const void* record, int32_t size, bool droppable);
  void stopRunLoopBounded();
  int64_t linkNowMs() const noexcept;
  void linkLine(const char* level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  bool issueReconnectQuery(int kind);

  // 1. Scratch and identity.
  char priceText_[256] = {};
  std::unordered_set<int64_t> strategiesLoading_;
  // The status command 403 gave a strategy whose load it asked for: the loaded strategy takes it,
  // whatever the row read before the status write landed said.
  std::unordered_map<int64_t, int32_t> commandedLoadStatus_;
  CTPAccount* account_ = nullptr;
  ProgramDatabase* database_ = nullptr;
  TickMap* tickMap_ = nullptr;
  bool openctp_ = false;
  std::atomic<uint8_t> traderLinkFault_{0}, sendPaused_{0}, dispatchFrozen_{0};
  std::atomic<uint8_t> requeryWanted_{0}, reportRequeryInFlight_{0}, tradeArrived_{0};
  std::atomic<bool> stopRequested_{false};
  FIX_STRING_OBJECT_POOL_MAP* contractTable_ = nullptr;  // the account's contract table, cached
  std::map<std::string, QKOrderData> orderBook_;
  std::vector<QKTradeData> trades_;
  int64_t fundsRefreshMs_ = 0;
  bool marksDue_ = false;
  std::set<std::string> heldSubscribed_;  // contracts subscribed for the lots of opening trades  // a tick came within 100 ms of the last mark and is not marked yet
  int64_t lastTickSeconds_ = 0;  // receive time of the latest tick the worker handled
  std::atomic<QKTraderApi*> traderRaw_{nullptr};
  std::unique_ptr<QKTraderApi> trader_;

  // 2. Pools and tables.
  std::unique_ptr<WorkerObjectPool<StrategyBatchOrder>> batchPool_;
  std::unique_ptr<WorkerObjectPool<StrategyBatchLegOrder>> legOrderPool_;
  LegOrderQueue legOrderQueue_;
  std::unique_ptr<WorkerObjectPool<FutureStrategy>> strategyPool_;
  std::unique_ptr<WorkerObjectPool<StrategyTriggerLine>> triggerLinePool_;
  std::unique_ptr<WorkerObjectPool<MultilegContract>> multilegPool_;
  DbWorkerPools dbPools_;
  std::unique_ptr<OrderSlotTable> orderSlots_;
  struct GateDeleter {
    void operator()(SendGateTables* g) const noexcept { freeZeroedPages(g); }
  };
  std::unique_ptr<SendGateTables, GateDeleter> gate_;
  int64_t (*sendClock_)() = nullptr;
  std::unordered_set<int64_t> fullSnapshotSubscriptions_;
  bool liteStrategyUpdates_ = false;
  bool answerDeferred_ = false;  // the command being handled is answered later
  std::unordered_set<std::string> missingContracts_;
  std::unordered_map<std::string, void*> combActionOwners_;
  WorkerEngineHooks defaultHooks_;
  WorkerEngineHooks* hooks_ = &defaultHooks_;
  std::unique_ptr<WorkerEngineHooks> ownedHooks_;
  OrderStateMachines machines_;
  WorkerScanStatistics scan_;
  MessageVolumeBook messageVolume_;
  struct AutoTradesDeleter {
    void operator()(WorkerAutoTrades* autoTrades) const noexcept;
  };
  std::unique_ptr<WorkerAutoTrades, AutoTradesDeleter> autoTrades_;
  void createAutoTrades();
  int exchangeCodeOf(const char* contract);
  void installMessageVolumeSinks();

  // 3. Logs and threads.
  std::unique_ptr<AsyncLogFile> accountLog_;
  std::unordered_map<int64_t, std::unique_ptr<AsyncLogFile>> autotradeLogs_;
  std::string lastErrorText_;
  TraderCancels traderCancels_;  // the trader's 301 cancels sent to the counter
  std::unique_ptr<AccountQueryThread> queryThread_;
  std::unique_ptr<CommissionRefreshThread> commissionThread_;

  // Answers of the query thread, taken over by the run loop.
  std::mutex requeryMutex_;
  std::vector<QKOrderData> requeriedOrders_;
  std::vector<QKTradeData> requeriedTrades_;
  int requeryOrdersDone_ = 0, requeryTradesDone_ = 0;  // 0 waiting, 2 arrived, 3 failed
  std::mutex combSnapshotMutex_;
  std::vector<QKCombPosition> combSnapshot_;
  std::atomic<int32_t> combRequeryState_{0};  // 0 idle, 1 requested, 2 arrived, 3 failed
  void requestCombPositionRequery();
  StockOptionUnderlyingMap stockOptionUnderlyings_;  // read at set-up on stock-option accounts
  uint64_t followerRetriesExhausted_ = 0;
  // Resting trigger-line orders cancelled by the self-trade avoidance whose final report is awaited.
  struct CrossingCancel {
    int64_t lineId;
    char orderSysId[21];
  };
  std::vector<CrossingCancel> crossingCancels_;
  struct LoginCancel {
    std::string key;  // the order book's key
    char orderSysId[21];
    char exchangeId[9];
    char contract[33];
    int32_t attempts;
    int64_t nextRetryMs;  // steady clock; 0 until the first visit
  };
  std::vector<LoginCancel> loginCancels_;
  bool takeOverForeignOrders_ = false;
  // Periodic work: call counters, the minute and half-second keys, the stage timer and the reminder.
  uint32_t slowStageCalls_ = 0, expiryCalls_ = 0, fundsCalls_ = 0;
  int32_t lastMinuteKey_ = -1;
  int64_t halfSecondKeys_[2] = {-1, -1};
  int64_t periodicFundsMs_ = 0;
  int64_t stageMarkNs_ = 0;
  std::atomic<uint64_t> longestStageNs_{0};
  std::atomic<uint8_t> longestStage_{0};
  std::vector<int32_t> remindedCloses_;
  int64_t reminderResetKey_ = -1;
  int64_t reminderSecond_ = -1;
  int64_t stageClockNs() const noexcept;
  StrategyTriggerLine* findOrderOwnerLine(const QKOrderData& order);
  StrategyBatchLegOrder* findOrderOwnerLeg(const QKOrderData& order);
  // A working order of a stored leg order (reference, contract, direction) whose strategy runs: its
  // leg order (and batch) back in the pools, or null.
  StrategyBatchLegOrder* rebuildStoredLegOrder(const QKOrderData& order, const std::vector<OpenLegOrderRow>& stored,
                                               int64_t nowSeconds);
  int64_t lastRecyclePass_ = 0;
  int64_t recycleBackoff_ = 60;
  std::vector<const void*> recycleSpared_;  // see RecycleSpare
  void clearLegOrderQueue();
  int sendPricedLegOrder(StrategyBatchLegOrder* leg, ContractTradeInfo* info, const QKTick& tick, int action, int lots,
                         double price);
  // A close leg that cannot go out: Rejected, the rest of its batch dropped; a one-leg strategy with
  // nothing to close is closed, one whose lots working closes hold (`tiedUp`, the reason) stays.
  void giveUpCloseLeg(StrategyBatchLegOrder* leg, ContractTradeInfo* info, int wantedLots, const char* tiedUp);
  bool readLatestTick(const char* contract, QKTick& out) const;
  std::mutex positionsMutex_;
  std::vector<QKPositionData> brokerPositions_;  // guarded by positionsMutex_
  std::atomic<uint8_t> positionRequeryInFlight_{0}, positionRequeryWanted_{0};
  bool strategyReconcileWanted_ = false;  // run-loop thread
  std::unique_ptr<qk_settlement::DownloadJob> settlementJob_;
  std::unique_ptr<WorkerLinkState> link_ = std::make_unique<WorkerLinkState>();
  std::shared_ptr<PaperDayFollow> paperDay_ = std::make_shared<PaperDayFollow>();  // shared with its queries
  void takePaperSettlementAnswers();
  // The broker's frozen funds (worker_frozen_funds.cpp): asked again after an order or trade report
  // that changes what the counter freezes and after the books are taken afresh, taken into the ledger
  // by the next pass of the periodic work (run loop).
  std::shared_ptr<FrozenFundsFollow> frozenFunds_ = std::make_shared<FrozenFundsFollow>();  // shared with its queries
  void followFrozenFunds(const QKOrderData& order, const ContractTradeInfo* info);
  void followFrozenFunds(const QKTradeData& trade, const ContractTradeInfo* info);
  void frozenFundsBooksTaken();
  void askFrozenFundsAgain(bool ended);
  void askFrozenFunds();
  void takeFrozenFunds();
  std::vector<QKOrderData> reconcileOrders_;  // the broker's lists while one reconciliation runs
  std::vector<QKTradeData> reconcileTrades_;
  // Set-up's baseline (login thread, then the run loop).
  QKAccountData fundsBaseline_{};
  std::string settlementHead_;
  std::vector<QKStrategyPosReconcileRow> strategyPosRows_;
  int32_t strategyPosMismatches_ = 0;
  char strategyPosTime_[32] = {};
  std::atomic<bool> setupDone_{false};
  std::mutex lostLoadsMutex_;
  std::vector<int64_t> lostStrategyLoads_;  // guarded by lostLoadsMutex_
  void absorbLostStrategyLoads();

  // 4. Notices and counters.
  uint64_t messageVolumeRuns_ = 0;  // periodic passes; the message-volume stage works on every 500th
  uint64_t responsesLost_ = 0;
  int64_t capacityLastNotice_[3] = {};
  long capacitySuppressed_[3] = {};
  int64_t (*clock_)() = nullptr;
  int64_t (*steadyClock_)() = nullptr;
  uint64_t legOrderStalls_ = 0;
  std::string lastCancelError_;
  std::atomic<uint64_t> droppedReports_{0}, reportRequeries_{0};
  uint64_t droppedLogLines_ = 0;
  std::atomic<uint64_t> forcedStops_{0};  // written by the tear-down, read from any thread
  int64_t stopAckBoundMs_ = kStopAckBoundMs;
  int64_t joinBoundMs_ = kRunLoopJoinBoundMs;
  std::atomic<bool> cleared_{false};
  std::mutex clearMutex_;
  std::mutex strategyCommandMutex_;
  std::atomic<bool> leftAllocated_{false};
};

// The factory of the login: every logged-in account gets a CTPAccountWorker. Called once by the
// program's start-up after the back end has booted (keeps the other installed services).
void installCtpAccountWorkerFactory();
// The runner of the history and list queries on the database-query thread (installed by the factory).
void installHistoryAnswers();

// Key of an order in the worker's order book: "front_session_ref".
std::string orderBookKey(int32_t frontId, int32_t sessionId, const char* orderRef);

// Posts a copy-trading command into another worker of this process, marked with the in-process
// origin that the command router cannot give; at most `attempts` tries of the ring, no response.
// False when the pool or the ring refused every try (the pool slot is then given back).
bool postCommandToWorker(AccountWorker& target, const QKCommand& command, int attempts = 3);
