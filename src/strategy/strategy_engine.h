#pragma once
// The strategy engine in an account worker: the worker's engine hooks backed by one
// FutureStrategyTools, and the installation that gives every new worker of the login its engine.

#include <memory>

#include "backend/worker/ctp_account_worker.h"
#include "strategy/copy_trading.h"
#include "strategy/future_strategy_tools.h"

class StrategyEngineHooks final : public WorkerEngineHooks {
 public:
  explicit StrategyEngineHooks(CTPAccountWorker& worker);
  FutureStrategyTools& tools() noexcept { return tools_; }
  CopyTrading& copyTrading() noexcept { return copy_; }

  void sendNextPlannedLeg(StrategyBatchOrder& batch, int flag) override;
  void onLegFill(CTPAccountWorker& worker, StrategyBatchLegOrder& leg, const QKTradeData& trade, int closedToday,
                 int closedYesterday) override;
  void rollbackFailedBatch(CTPAccountWorker& worker, StrategyBatchOrder& batch, StrategyBatchLegOrder& leg) override;
  void onTriggerLineFill(StrategyTriggerLine& line, const QKTradeData& trade) override;
  RouteFigures routeFigures(CTPAccountWorker& worker) override;
  bool handleStrategyCommand(CTPAccountWorker& worker, const QKCommand& command, std::string& result,
                             std::string& body) override;
  void onTick(CTPAccountWorker& worker, const QKTick& tick, int32_t tickSlot) override;
  void onLegOrderReport(CTPAccountWorker& worker, StrategyBatchLegOrder& leg, const QKOrderData& order) override;
  void onAutoTradeLegExhausted(CTPAccountWorker&, StrategyBatchLegOrder& leg) override { tools_.onAutoTradeLegExhausted(leg); }
  void onAutoTradeInsertError(CTPAccountWorker& worker, StrategyBatchOrder& batch, StrategyBatchLegOrder& leg,
                              const QKOrderData& order, int errorId, const char* errorText) override;
  void onAutoTradeCancelError(CTPAccountWorker& worker, StrategyBatchOrder& batch, StrategyBatchLegOrder& leg,
                              const QKOrderData& order, int errorId, const char* errorText) override;
  void onPeriodicStep(CTPAccountWorker& worker, int step, int64_t nowSeconds) override;
  void onCombActionResult(const QKCombAction& action, void* owner) override;
  void onCombPositions(CTPAccountWorker& worker, const std::vector<QKCombPosition>& positions) override;
  bool collectScanStatistics(WorkerScanStatistics& out) override;
  void unrouteTriggerLine(CTPAccountWorker&, StrategyTriggerLine& line) override { tools_.routes().unrouteTriggerLine(line); }
  void unrouteStrategy(CTPAccountWorker&, FutureStrategy& strategy) override {
    tools_.routes().unrouteStrategy(strategy);
    tools_.forgetHousekeepingWarning(strategy);
  }
  bool deleteFinalTriggerLine(CTPAccountWorker&, StrategyTriggerLine& line) override {
    tools_.deleteTriggerLine(line.id);
    return true;
  }
  void onCopyTradingCommand(CTPAccountWorker&, const QKCommand& command) override { copy_.onCommand(command); }
  void driveFollowersOnFill(CTPAccountWorker&, FutureStrategy& master, const QKTradeData& trade) override {
    copy_.driveFollowersOnFill(master, trade);
  }
  int copyDeviationRows(CTPAccountWorker&, CopyDeviationRow* rows, int capacity) override {
    return copy_.deviationRows(rows, capacity);
  }
  void rebuildCopyTradingRelations(CTPAccountWorker&) override {
    copy_.rebuildFollowerIndex();
    copy_.rebuildMasterMemberLists();
  }
  void loadAtLogin(CTPAccountWorker& worker) override;
  int startStrategiesAfresh(CTPAccountWorker& worker) override;
  int routeAtLogin(CTPAccountWorker& worker, int64_t nowSeconds) override;
  bool importPositionStrategy(CTPAccountWorker& worker, const ContractTradeInfo& info, int direction, int lots,
                              double price) override;
  StrategyBatchLegOrder* adoptRestingOrder(CTPAccountWorker&, StrategyTriggerLine& line,
                                           const QKOrderData& order) override {
    return tools_.adoptRestingOrder(line, order);
  }
  bool bookOfflineTrade(CTPAccountWorker&, FutureStrategy& strategy, FutureStrategyLeg& leg,
                        const ContractTradeInfo& info, const QKTradeData& trade) override {
    tools_.bookOfflineTrade(strategy, leg, info, trade);
    return true;
  }
  void adoptLoadedStrategy(CTPAccountWorker&, FutureStrategy* strategy, MultilegContract* contract) override {
    tools_.adoptLoadedStrategy(strategy, contract);
  }

 private:
  // A report of an order of a resting line placed by hand: the line shows it and, when it changed,
  // is stored and published; an ended order leaves the line, whose move or end then follows.
  void onRestingLineOrderReport(StrategyBatchLegOrder& leg, StrategyTriggerLine& line, const QKOrderData& order);
  void finishRestingLineOrder(StrategyBatchLegOrder& leg, StrategyTriggerLine& line, int which,
                              const QKOrderData& order);

  FutureStrategyTools tools_;
  CopyTrading copy_;
};

// Every worker the login builds from now on runs the strategy engine; the login sends the exchange
// and product lists and names the contract tables it loads.
void installStrategyEngine();
