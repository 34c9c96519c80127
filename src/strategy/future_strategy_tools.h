#pragma once
// FutureStrategyTools: the strategy engine of one account worker. It holds no strategies of its own:
// strategies, trigger lines, batches and leg orders live in the worker's fixed pools, whose id
// indexes are the strategy, trigger-line and batch maps. On every tick of a routed contract it values
// the strategies, moves their trailing stops, fires stops, increases and trigger lines as batch
// orders; it places multi-leg orders leg by leg, books their fills and rolls back failed opening
// batches; it places, moves and cancels resting trigger-line orders.
//
// One per worker, built with it; every operation runs on the worker's run-loop thread. Refusals leave
// their reason (UTF-8) in the worker's lastErrorText.

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backend/worker/worker_scan_statistics.h"
#include "strategy/leg_order_returns.h"
#include "strategy/market_data_routes.h"

struct CommissionRatios;
struct ContractTradeInfo;
struct FutureStrategy;
struct FutureStrategyLeg;
struct MultilegAnswer;
struct MultilegCommandArgs;
struct MultilegContract;
struct QKCombAction;
struct QKCombPosition;
struct QKOrderData;
struct QKTick;
struct QKTradeData;
struct StrategyBatchLegOrder;
struct StrategyBatchOrder;
struct StrategyTriggerLine;
class CTPAccountWorker;
namespace tillerbay { class ZRAutoTrade; }

// A count the worker raises and the watchdog's report reads on its own thread: relaxed, as the
// numbers only report and order nothing.
class ScanCount {
 public:
  ScanCount& operator++() noexcept {
    value_.fetch_add(1, std::memory_order_relaxed);
    return *this;
  }
  ScanCount& operator+=(uint64_t n) noexcept {
    value_.fetch_add(n, std::memory_order_relaxed);
    return *this;
  }
  ScanCount& operator=(uint64_t v) noexcept {
    value_.store(v, std::memory_order_relaxed);
    return *this;
  }
  operator uint64_t() const noexcept { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> value_{0};
};

// Exit counters of one kind of strategy scan (tick-driven or full), never reset.
struct StrategyScanStats {
  ScanCount entries, exitNull, exitNoLegs, exitNotReady, exitNoContract, exitSession, mainEvaluation;
};

// Exit counters of one kind of trigger-line scan, never reset.
struct TriggerLineScanStats {
  ScanCount scanned, final, resting, noStrategy, inactive, locked, notReady, noContract, session, touchTests, touched;
};

// A stage timer on the steady clock: count, total and maximum nanoseconds, runs of 10 us or more.
struct EngineStageTimer {
  ScanCount count, totalNs, maxNs, slowRuns;
  void add(int64_t ns) noexcept;
};

class FutureStrategyTools {
 public:
  explicit FutureStrategyTools(CTPAccountWorker& worker);
  FutureStrategyTools(const FutureStrategyTools&) = delete;
  FutureStrategyTools& operator=(const FutureStrategyTools&) = delete;

  CTPAccountWorker& worker() noexcept { return worker_; }
  MarketDataRoutes& routes() noexcept { return routes_; }

  // --- Strategies and trigger lines in the worker's pools.
  FutureStrategy* newStrategy(int64_t id);
  void adoptStrategyIntoPool(FutureStrategy*& strategy);
  // One stored strategy with at most four legs, as a heap record the caller adopts; null when none.
  FutureStrategy* loadStrategyFromDb(const char* userId, const char* accountId, int64_t strategyId);
  int removeStrategy(int64_t strategyId, bool deleteFromDb);
  int removeStrategiesOfAutoTrade(int64_t autotradeId);
  StrategyTriggerLine* newTriggerLine(int64_t id);
  FutureStrategy* findStrategy(int64_t id);
  StrategyTriggerLine* findTriggerLine(int64_t id);
  // Puts a pooled strategy into the map (when not there), runs the leg expiry test and routes it.
  void registerStrategy(FutureStrategy& strategy);

  // --- Loading from the database (strategy_loading.cpp). The set-up's bulk loads (login thread):
  // the account's live strategies, each completed by the normalisation, and its active trigger lines
  // into the pools; the numbers loaded. The answer of a single load adopted on the run loop.
  int loadStrategiesAtLogin();
  void normalizeLoadedStrategy(FutureStrategy& strategy);
  int loadTriggerLinesAtLogin();
  void adoptLoadedStrategy(FutureStrategy* strategy, MultilegContract* contract);

  // --- Routes, subscriptions and leg expiry (the worker's operations that need strategy objects).
  void dispatchTickToStrategies(const QKTick& tick, int32_t tickSlot);
  void periodicPass(int64_t nowSeconds);
  void subscribeStrategyMarketData(const FutureStrategy& strategy);
  void subscribeContract(const char* code, bool subscribe);
  bool checkStrategyLegExpiry(FutureStrategy& strategy, int64_t now, bool startup, bool broadcast);
  void checkAllStrategyLegExpiry(int64_t now, bool startup);

  // --- Valuation and trailing stop.
  void calculateStrategyInternalPrice(FutureStrategy& strategy, const ContractTradeInfo* info);
  double computeStrategyPrice(const FutureStrategy& strategy, int side, double* legPrices, bool usePriceModes);
  double estimateCloseCommission(FutureStrategy& strategy, int side);
  double computeTrailStop(FutureStrategy& strategy, double tick);
  int32_t earliestLegExpiry(FutureStrategy& strategy);

  // --- Market-data step.
  bool isStrategyMarketDataReady(const FutureStrategy& strategy);
  void runMarketDataStep(int64_t now, const uint64_t* bitmap);
  void onHandleMarketDataStrategy(int64_t now, FutureStrategy* strategy);
  bool isPriceTouchStrategyIncreasePosition(FutureStrategy& strategy, const ContractTradeInfo* info, double price);

  // --- Trigger lines.
  void scanTriggerLines(int64_t now, const uint64_t* bitmap);
  void evaluateTriggerLine(int64_t now, StrategyTriggerLine& line);
  bool touchTest(FutureStrategy& strategy, StrategyTriggerLine& line, double tick, double* prices);
  StrategyTriggerLine* createTriggerLine(FutureStrategy& strategy, int action, int lots);
  int deleteTriggerLine(int64_t id);
  int removeTriggerLinesOfStrategy(int64_t strategyId, bool deleteRows);
  bool closeTriggerLine(StrategyTriggerLine& line, FutureStrategy* strategy, bool keepRestingOrders);
  // With `why`, every working order a closed line cancels is named in the operation log after it.
  int closeActiveTriggerLinesOfStrategy(int64_t strategyId, const char* why = nullptr);
  int closeTriggerLinesOfStrategy(FutureStrategy& strategy, int64_t now);
  int closeExpiredOrphanTriggerLines(int64_t now);
  int fireTriggerLine(StrategyTriggerLine& line);

  // --- Order placement: the new batch id as text, empty when nothing was sent.
  std::string placeStrategyOrder(FutureStrategy* strategy, StrategyTriggerLine* line, int side, int lots);
  std::string openStrategyPosition(FutureStrategy& strategy, StrategyTriggerLine* line, int direction, int lots,
                                   double price);
  std::string closeStrategyPosition(FutureStrategy& strategy, StrategyTriggerLine* line, int lots, double price,
                                    int priceMode);
  std::string openLegPosition(FutureStrategy& strategy, StrategyTriggerLine* line, int64_t legId, int direction,
                              int lots, double price);
  std::string closeLegPosition(FutureStrategy& strategy, StrategyTriggerLine* line, int64_t legId, int direction,
                               int lots, double price, int priceMode);
  int addLegPlan(StrategyBatchOrder& batch, FutureStrategyLeg* leg, int direction, int lots);
  int materializeNextPlan(StrategyBatchOrder& batch, bool sendNow);
  StrategyBatchLegOrder* createLegOrder(StrategyBatchOrder& batch, FutureStrategyLeg* leg, int direction, int lots,
                                        int action, double price, int priceMode, int kind, bool sendNow);
  int capOrderVolume(ContractTradeInfo* contract, int cap, int lots);
  // Prices and sends one leg order now (open, or close against the closable position).
  int sendLegOrder(StrategyBatchLegOrder& leg);

  // --- Fills, leg-order completion and rollback.
  void onLegFill(StrategyBatchLegOrder& leg, const QKTradeData& trade, int closedToday, int closedEarlier);
  void onLegOrderFinished(StrategyBatchOrder& batch, StrategyBatchLegOrder& leg, const QKTradeData* trade);
  // A close fill larger than the leg's lots on the closed side: said in the operation log, and the
  // strategies are reconciled with the broker's positions afresh.
  void reportCloseBeyondHeld(FutureStrategy& strategy, const FutureStrategyLeg& leg, const StrategyBatchOrder& batch,
                             const QKTradeData& trade, int held);
  void rollbackFailedBatch(StrategyBatchOrder& batch, StrategyBatchLegOrder& leg);
  // A report of a leg order whose batch's rollback waits for its working legs to end; the rollback
  // goes on once every leg ended and its announced trades are booked.
  void onRollbackLegReport(StrategyBatchLegOrder& leg, const QKOrderData& order);
  void continueRollback(StrategyBatchOrder& batch);
  void onTriggerLineFill(StrategyTriggerLine& line, const QKTradeData& trade);
  double computeCommission(const ContractTradeInfo& info, const QKTradeData& trade, double amount, int closedToday,
                           int closedEarlier);
  double commissionAt(const CommissionRatios& rates, const QKTradeData& trade, double amount, int closedToday,
                      int closedEarlier);
  void applyLegTrade(FutureStrategy& strategy, FutureStrategyLeg& leg, const ContractTradeInfo& info,
                     const QKTradeData& trade, double amount, double commission, double lastOpenPrice);
  void applyStrategyFill(FutureStrategy& strategy, int signedLots);
  // A fill booked while its contract's rates are unknown (its fee 0) is said in the operation log and
  // kept; once the rates come in, the strategy scan (or the next fill) charges its fee to the leg and the strategy, and
  // to the final result of a strategy (and its auto-trade) closed meanwhile.
  // The caller has found the rates unknown.
  void noteFeeAwaitingRates(FutureStrategy& strategy, const FutureStrategyLeg& leg, const QKTradeData& trade,
                            double amount, int closedToday, int closedEarlier);
  void chargeFeesAwaitingRates();
  std::size_t feesAwaitingRates() const noexcept { return feesAwaitingRates_.size(); }
  // The books begun again: the fills whose fees waited went with the old books.
  void forgetFeesAwaitingRates() noexcept { feesAwaitingRates_.clear(); }
  void recomputePositionFromLegs(FutureStrategy& strategy, bool setRunning);
  // A trade claimed at set-up for one of the strategy's legs (the trade carries the claimed lots):
  // booked on the leg and on the strategy like a fill.
  void bookOfflineTrade(FutureStrategy& strategy, FutureStrategyLeg& leg, const ContractTradeInfo& info,
                        const QKTradeData& trade);

  // --- Resting orders.
  int addStrategyPositionGuadan(FutureStrategy& strategy, FutureStrategyLeg& leg, StrategyTriggerLine& line,
                                int action, int offset, double price, int lots, bool useLineOffset);
  int placeRestingOrder(FutureStrategy& strategy, FutureStrategyLeg* leg, StrategyTriggerLine& line, double price,
                        int side, int offset, int lots);
  int moveRestingLine(FutureStrategy* strategy, FutureStrategyLeg* leg, StrategyTriggerLine& line, double price);
  int cancelTriggerLineOrders(FutureStrategy* strategy, StrategyTriggerLine& line);
  int cancelRestingOrder(FutureStrategy* strategy, StrategyTriggerLine& line, const char* orderSysId);
  // A resting line's order still working at the broker after a restart: its batch and leg order again
  // (null when the line is no live resting line, its strategy is not loaded or a pool is full).
  StrategyBatchLegOrder* adoptRestingOrder(StrategyTriggerLine& line, const QKOrderData& order);

  // --- Multi-leg contracts, combination types and automatic names (refusals are returned as text,
  // empty on success, unless said otherwise).
  MultilegContract* findMultilegContract(int64_t id);
  MultilegContract* findOrCreateMultilegContract(int64_t id);
  // A loaded heap record into the pool (freed in every case; null when the pool is full).
  void acquireMultilegContract(MultilegContract*& loaded, int64_t id, const char* label);
  // The contract under `id`: the pooled one, else the one the database stores for the strategy's user
  // and account, taken into the pool; null when neither has it (or for id 0).
  MultilegContract* findOrLoadMultilegContract(const FutureStrategy& strategy, int64_t id);
  void ensureMultilegContract(FutureStrategy* strategy);
  // A strategy read back from the database takes its stored contract (or, with none stored, one built
  // from its legs) and its combination type.
  void attachStoredMultilegContract(FutureStrategy& strategy);
  std::string createMultilegCombination(const MultilegCommandArgs& command, MultilegAnswer& answer);
  std::string setMultilegLegCount(const MultilegCommandArgs& command, MultilegAnswer& answer);
  std::string setMultilegLegPriceMode(const MultilegCommandArgs& command, MultilegAnswer& answer);
  std::string queryMultilegAutoName(const MultilegCommandArgs& command, char (&name)[128]);
  void removeMultilegLeg(FutureStrategy& strategy, int legIndex);
  void refreshMultilegLeg(FutureStrategy& strategy, int legIndex);
  // 0, or -1 with the refusal in lastErrorText.
  int convertMultiContractToMultileg(const char* userId, const char* accountId, const std::string& idText,
                                     const char* code, const char* name);
  int convertStrategyToMultileg(FutureStrategy& strategy);
  // The combination type of the strategy's legs, stored in multileg_contract_class (and the type).
  int classifyStrategyCombination(FutureStrategy& strategy);
  std::string autoNameOfCombination(const MultilegContract& contract);
  std::vector<std::string> generatedNamesOfCombination(const MultilegContract& contract);
  void renameByGeneratedNames(MultilegContract& contract, FutureStrategy* strategy,
                              const std::vector<std::string>& earlierNames);
  void postMultilegContractWrite(const MultilegContract& contract);
  // Command 739: a two-leg combination and a spread-tier auto-trade quoting it, from the strategy
  // command record (leg A the contract, leg B text1, their price bases int1 and int2). "ok" with
  // `key` set to "<combination id>|<auto-trade id>|<name>", or the refusal.
  std::string createSpreadMarketMaker(const unsigned char* record, std::string* key);
  bool stockOptionAccount() const;

  // --- Stock-option combinations (stock-option accounts): declaring pairs of a strategy's option
  // legs as exchange combinations and splitting them again, one request at a time.
  // 0 when considered (started or nothing to do); a negative refusal with the reason in lastErrorText.
  int tryDeclareCombination(FutureStrategy& strategy);
  // 1 started or running, 0 nothing to combine, negative refusal.
  int startStockOptionCombination(FutureStrategy& strategy, int wanted);
  // 1 sent, 0 nothing left, -1 failed.
  int declareNextCombination(FutureStrategy& strategy);
  // 1 a split runs or was started, 0 nothing to split, -1 failed.
  int splitCombinationBeforeClose(FutureStrategy& strategy, int lots, int legFilter);
  int splitNextCombination(FutureStrategy& strategy);
  void onCombActionProgress(FutureStrategy& strategy, bool combine, int lots);
  // A task whose last request went unanswered for 10 s is given up (steady clock).
  void checkCombActionTimeout(FutureStrategy& strategy);
  // The exchange's answer: stored, booked on the strategy's rows (when it has one) and on the
  // contracts' combined lots, and the task moved on.
  void applyCombActionResult(FutureStrategy* strategy, const QKCombAction& action);
  void resetCombinationTask(FutureStrategy& strategy);
  // A close that waits for its split (kind 1 the whole strategy, 2 one leg, with the leg's id and the
  // order direction): kept and sent once the split is done, dropped (with the reason in the operation
  // log) when the split fails.
  void registerCloseContinuation(FutureStrategy& strategy, int kind, StrategyTriggerLine* line, int64_t legId,
                                 int direction, int lots, double price, int priceMode);
  void dropCloseContinuation(FutureStrategy& strategy, const char* reason);
  void continueAfterSplit(FutureStrategy& strategy);
  // Queued combination work, carried out by the periodic pass: kind 1 declares, any other splits
  // `lots`. At most one split waits per strategy.
  void queueCombinationTask(int64_t strategyId, int kind, int lots);
  // Runs at most 100 queued tasks in arrival order; tasks queued meanwhile wait for the next pass.
  void runCombinationTasks();
  std::size_t pendingCombinationTasks() const noexcept { return combinationTasks_.size(); }
  // After the broker's list of combination positions: rows it no longer reports are removed, and
  // running strategies whose combined legs expire soon get a split queued (stock-option accounts).
  void checkCombinationPositions(const std::vector<QKCombPosition>& positions);
  // What splitting every combination row would cost in funds; false when a margin, price or leg of
  // a row is not known.
  bool estimateUnbindFunds(FutureStrategy& strategy, double& amount);
  // A running strategy of 24 rows or more is split whole and combined again when the account's
  // available funds cover the estimate 1.2 times; otherwise it says why, once until it falls below.
  void housekeepCombinations(FutureStrategy& strategy);
  // On stock-option accounts: the housekeeping of every running strategy.
  void runCombinationHousekeeping();
  // A strategy leaving the map (removed or recycled) takes its housekeeping warning along, so that a
  // strategy reusing its slot is warned afresh.
  void forgetHousekeepingWarning(const FutureStrategy& strategy) { housekeepingWarned_.erase(&strategy); }

  // --- The auto-trade of a strategy it runs (auto_trade_hand_off.cpp).
  tillerbay::ZRAutoTrade* autoTradeOf(const FutureStrategy& strategy);
  // The strategy closed: its final result added to the auto-trade's total, the manager told, the
  // auto-trade saved and its detail published.
  void closeAutoTradeStrategy(tillerbay::ZRAutoTrade& autoTrade, FutureStrategy& strategy,
                              const ContractTradeInfo* info);
  // After a fill (or the end of a leg order) has been booked and valued.
  void notifyAutoTradeFill(FutureStrategy& strategy, const QKTradeData* trade, const ContractTradeInfo* info);
  // A touched line of a strategy an auto-trade runs goes to the manager: the refusal, empty when taken.
  std::string handOffTouchedLine(FutureStrategy& strategy, StrategyTriggerLine& line);
  // The broker refused the insert or the cancel of an order of a strategy an auto-trade runs.
  void onAutoTradeInsertError(StrategyBatchOrder& batch, StrategyBatchLegOrder& leg, const QKOrderData& order,
                              int errorId, const char* errorText);
  void onAutoTradeCancelError(StrategyBatchOrder& batch, const QKOrderData& order, int errorId,
                              const char* errorText);
  // An order report of a leg order of a strategy an auto-trade runs goes to the manager: true when it
  // took it (the engine's own handling is then skipped).
  bool handOffAutoTradeOrderReport(StrategyBatchLegOrder& leg, const QKOrderData& order);
  // A leg order of a strategy an auto-trade runs used up its send attempts.
  void onAutoTradeLegExhausted(StrategyBatchLegOrder& leg);
  // Why a manual resting order may not go on the contract: a running auto-trade other than the
  // strategy's own trades it. Empty when it may.
  std::string autoTradeExclusivityRefusal(const FutureStrategy& strategy, const char* contract);

  // --- Order reports of batch leg orders (leg_order_report_handling.cpp).
  // Stores the line (request 200, at once when the writer refuses) and publishes its snapshot.
  void storeTriggerLine(StrategyTriggerLine& line);
  // The end of a leg order by a cancellation report: with `resend` and volume left it goes back to
  // New for its re-post (true); otherwise it ends (cancelled, or done after a part fill: the batch's
  // last such leg finishes it) and leaves the batch's in-flight set. Nothing for a leg order already
  // final or without a batch.
  bool onLegOrderCancelled(StrategyBatchLegOrder& leg, bool resend);
  // Places the untraded rest of a cancelled leg order again at the best price: an immediate one
  // after attempts x 100 ms (given up past 999 attempts), an auto-trade's resting one at most 200
  // times, a resting one placed by hand never (warned).
  LegRepost repostLegOrderRemainder(StrategyBatchLegOrder& leg, bool ownedByAutoTrade);
  // A report of an immediate batch placed by hand: the line and batch show it, a cancelled leg
  // order is placed again.
  void applyTriggerLineOrderEvent(StrategyBatchLegOrder& leg, const QKOrderData& order);
  // A report of a resting batch of a multi-leg strategy placed by hand: the batch shows it and is
  // stored; a cancelled leg order ends.
  void onManualBatchOrderReturn(StrategyBatchLegOrder& leg, const QKOrderData& order);

  // --- Notices and texts.
  void setLastError(const std::string& text);
  const std::string& lastError() const;
  // A strategy notice to the front end: the summary (event 400, when there is a strategy) and the
  // text as a log line of the kind's level ("error" 3, anything else 1).
  void emitStrategyNotice(const FutureStrategy* strategy, const char* kind, const char* text);
  void pushTriggerLineRemoved(const StrategyTriggerLine& line);

  // Scan statistics.
  StrategyScanStats tickScan, fullScan;
  TriggerLineScanStats tickLineScan, fullLineScan;
  EngineStageTimer stageTimers[5];      // combination, readiness, contract, session, evaluation
  EngineStageTimer lineStageTimers[7];  // strategy, readiness, contract, session, touch, price, previous
  // Test aid: the wall clock of "now" when the caller gives none (local epoch seconds).
  int64_t now() const;

 private:
  bool inSession(const ContractTradeInfo* info, int64_t now) const;
  StrategyBatchOrder* takeBatch(FutureStrategy& strategy, StrategyTriggerLine* line, int type, int direction,
                                int offset, int priceMode, double price, int lots);
  int preCheck(FutureStrategy& strategy, bool wholeStrategy, bool open, const char* what);
  // The split of a stock-option strategy's combinations before a close: true when the close goes on
  // now, false when it waits for the split (registered) or the split was refused (lastErrorText).
  bool splitBeforeClose(FutureStrategy& strategy, int kind, StrategyTriggerLine* line, int64_t legId, int direction,
                        int lots, double price, int priceMode);
  FutureStrategyLeg* checkLegOperation(FutureStrategy& strategy, int64_t legId, bool open);
  void planInterleaved(StrategyBatchOrder& batch, FutureStrategy& strategy, int direction, const int* volumes);
  // The lots per ratio unit of one round of the interleaved plan (0 when no leg has lots).
  int interleaveUnit(const FutureStrategy& strategy, const int* volumes);
  // How many entries the plan of these leg volumes builds (counted up to just past the batch limit),
  // and whether they fit the batch and the free leg orders; a refusal leaves its reason.
  long long planEntryCount(const FutureStrategy& strategy, const int* volumes, int legsPlanned);
  bool planFits(FutureStrategy& strategy, const int* volumes, int legsPlanned);
  bool legPlanFits(FutureStrategy& strategy, int64_t legId, int lots);
  std::string batchResult(StrategyBatchOrder* batch);
  void cancelWorkingLeg(StrategyBatchLegOrder& leg);
  void sizeRollbackOrders(StrategyBatchOrder& batch);

  struct CombinationTask {
    int64_t strategyId;
    int32_t kind, lots;
  };
  std::vector<CombinationTask> combinationTasks_;
  std::unordered_set<const FutureStrategy*> housekeepingWarned_;
  // Re-posts of the auto-trades' resting leg orders, by leg-order id.
  std::unordered_map<int64_t, int> restingReposts_;
  CTPAccountWorker& worker_;
  MarketDataRoutes routes_;
  StrategyScanStats* scanStats_ = &fullScan;
  TriggerLineScanStats* lineStats_ = &fullLineScan;
  int routeRebuildCalls_ = 0;
  struct FeeAwaitingRates {
    int64_t strategyId = 0;
    int leg = 0;
    std::string contract;
    int direction = 0, offsetFlag = 0, volume = 0, closedToday = 0, closedEarlier = 0;
    double amount = 0;
  };
  std::vector<FeeAwaitingRates> feesAwaitingRates_;
  int expiryCalls_ = 0;
};

struct SessionTimes;
// The session times of a contract record.
SessionTimes sessionTimesOfContract(const ContractTradeInfo& info);

// Prices snap to the tick by rounding half away from zero (a tick of exactly 1.0 truncates).
double snapToTick(double price, double tick) noexcept;
// A price in whole ticks (half to even); llrint(price) when the tick is not above 0.
long long priceInTicks(double price, double tick) noexcept;
