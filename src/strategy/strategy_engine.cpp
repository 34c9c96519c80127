#include "strategy/strategy_engine.h"

#include <cstring>
#include <utility>

#include "backend/worker/order_state_machines.h"
#include "broker/qk_md_api.h"
#include "core/strategy_trigger_line.h"
#include "shared/records/qk_tick.h"
#include "shared/records/qk_trade_records.h"
#include "strategy/engine_working.h"
#include "strategy/exchange_product_lists.h"
#include "strategy/leg_order_returns.h"
#include "strategy/multi_leg_commands.h"
#include "strategy/strategy_commands.h"

StrategyEngineHooks::StrategyEngineHooks(CTPAccountWorker& worker) : tools_(worker), copy_(tools_) {}

void StrategyEngineHooks::sendNextPlannedLeg(StrategyBatchOrder& batch, int) { tools_.materializeNextPlan(batch, true); }

void StrategyEngineHooks::onLegFill(CTPAccountWorker&, StrategyBatchLegOrder& leg, const QKTradeData& trade,
                                    int closedToday, int closedYesterday) {
  tools_.onLegFill(leg, trade, closedToday, closedYesterday);
}

void StrategyEngineHooks::rollbackFailedBatch(CTPAccountWorker&, StrategyBatchOrder& batch, StrategyBatchLegOrder& leg) {
  tools_.rollbackFailedBatch(batch, leg);
}

void StrategyEngineHooks::onTriggerLineFill(StrategyTriggerLine& line, const QKTradeData& trade) {
  tools_.onTriggerLineFill(line, trade);
}

bool StrategyEngineHooks::handleStrategyCommand(CTPAccountWorker&, const QKCommand& command, std::string& result,
                                                std::string& body) {
  // Copy trading on and off, and the guard that keeps a shadow's trigger lines to its master.
  if (command.code == 459 || command.code == 460) {
    result = command.code == 459 ? copy_.enableCopyTrading(command) : copy_.disableCopyTrading(command);
    return true;
  }
  if (command.code == 510) {
    std::string refused = copy_.followerGuard(command);
    if (!refused.empty()) {
      result = std::move(refused);
      return true;
    }
  }
  if (handleMultilegContractCommand(tools_, command, result, body)) return true;
  return handleStrategyCommandRecord(tools_, command, result, body);
}

WorkerEngineHooks::RouteFigures StrategyEngineHooks::routeFigures(CTPAccountWorker&) {
  const MarketDataRoutes& routes = tools_.routes();
  RouteFigures f;
  f.routes = routes.routeCount();
  auto bitsOf = [](const uint64_t* bitmap, uint32_t words) {
    std::size_t n = 0;
    forEachRoutedBit(bitmap, words, [&](int32_t) { ++n; });
    return n;
  };
  for (uint32_t r = 0; r < f.routes; ++r) {
    const std::size_t s = bitsOf(routes.strategyBits(r), MarketDataRoutes::kStrategyWords);
    const std::size_t t = bitsOf(routes.triggerBits(r), MarketDataRoutes::kTriggerWords);
    f.strategyBits += s;
    f.triggerBits += t;
    if (s + t > 0) ++f.nonEmpty;
  }
  return f;
}

void StrategyEngineHooks::onTick(CTPAccountWorker&, const QKTick& tick, int32_t tickSlot) {
  tools_.dispatchTickToStrategies(tick, tickSlot);
}

void StrategyEngineHooks::onLegOrderReport(CTPAccountWorker&, StrategyBatchLegOrder& leg, const QKOrderData& order) {
  StrategyBatchOrder* batch = leg.pBatchOrder;
  if (batch != nullptr && batchWorking(*batch).rollbackWaiting != 0) {
    tools_.onRollbackLegReport(leg, order);
    return;
  }
  if (tools_.handOffAutoTradeOrderReport(leg, order)) return;
  if (batch == nullptr) return;
  StrategyTriggerLine* line = batch->triggerLine;
  if (line != nullptr && (line->trigged_action == 3 || line->trigged_action == 4)) {
    onRestingLineOrderReport(leg, *line, order);
    return;
  }
  // The rest of an auto-trade's reports is the manager's.
  const FutureStrategy* s = batch->pStrategy;
  if (s == nullptr || (s->strategy_type == 1 && s->autotrade_id != 0)) return;
  if (isRestingLegOrder(leg))
    tools_.onManualBatchOrderReturn(leg, order);
  else
    tools_.applyTriggerLineOrderEvent(leg, order);
}

void StrategyEngineHooks::onRestingLineOrderReport(StrategyBatchLegOrder& leg, StrategyTriggerLine& line,
                                                   const QKOrderData& order) {
  StrategyBatchOrder* batch = leg.pBatchOrder;
  const int which = restingLink(line, 0) == batch ? 0 : restingLink(line, 1) == batch ? 1 : -1;
  if (which < 0) return;
  RestingLineWorking& working = restingWorking(line);
  char* sysId = restingSysId(line, which);
  const bool cancelled = isCancellationReport(order.status) || order.status == order_status::Rejected;
  const bool ended = cancelled || order.status == order_status::AllTraded;
  // Its lots are counted by the trades, over both of its orders.
  const char shown = line.order_status[0];
  line.order_status[0] = orderStatusCharacter(order.status);
  line.order_status[1] = '\0';
  if (order.OrderSysID[0] && !ended) {
    std::snprintf(sysId, sizeof line.order_sys_id, "%s", order.OrderSysID);
    // Deleted or moved before the exchange acknowledged it: the cancel goes now.
    if (working.cancelPending != 0) tools_.cancelRestingOrder(batch->pStrategy, line, sysId);
  }
  // The status shown is stored before the order leaves the line; what the line then becomes is
  // stored by the paths that end or move it (or found by the login's reconciliation).
  if (line.order_status[0] != shown) tools_.storeTriggerLine(line);
  if (ended) finishRestingLineOrder(leg, line, which, order);
}

void StrategyEngineHooks::finishRestingLineOrder(StrategyBatchLegOrder& leg, StrategyTriggerLine& line, int which,
                                                 const QKOrderData& order) {
  StrategyBatchOrder* batch = leg.pBatchOrder;
  RestingLineWorking& working = restingWorking(line);
  // A resting order placed by hand ends with its cancellation; it is never placed again.
  if (isCancellationReport(order.status))
    tools_.onLegOrderCancelled(leg, false);
  else if (order.status == order_status::Rejected)
    setBatchLegInFlight(*batch, leg.slot, false);
  restingSysId(line, which)[0] = '\0';
  restingLink(line, which) = nullptr;
  working.endedTraded += order.VolumeTraded;
  if (restingLink(line, 0) != nullptr || restingLink(line, 1) != nullptr) return;  // its other order still works
  working.cancelPending = 0;
  if (line.workingValue == 1) {
    // The move of this line waited for its old orders' end: the new order takes what is left.
    line.workingValue = 0;
    FutureStrategy* s = batch->pStrategy;
    const int left = line.trigged_position - working.endedTraded;
    if (s != nullptr && left > 0 && (line.status == 0 || line.status == 6)) {
      const int saved = line.trigged_position;
      line.trigged_position = left;
      const int placed = tools_.moveRestingLine(s, leg.leg, line, line.y1);
      line.trigged_position = saved;
      if (placed != 0 && restingLink(line, 0) == nullptr && restingLink(line, 1) == nullptr) {
        // Nothing could rest at the new price (the move said why): the line is done, not shown working.
        line.status = kTriggerStatusCancelled;
        tools_.storeTriggerLine(line);
      }
    }
  } else if ((line.status == 0 || line.status == 6) && working.endedTraded < line.trigged_position) {
    // Its orders ended without a move and without all its lots: the line is done, and every view
    // that shows it as working (the ladder's mark, the chart's line) is told so at once.
    line.status = kTriggerStatusCancelled;
    tools_.storeTriggerLine(line);
  }
}

void StrategyEngineHooks::onAutoTradeInsertError(CTPAccountWorker&, StrategyBatchOrder& batch, StrategyBatchLegOrder& leg,
                                                 const QKOrderData& order, int errorId, const char* errorText) {
  tools_.onAutoTradeInsertError(batch, leg, order, errorId, errorText);
}

void StrategyEngineHooks::onAutoTradeCancelError(CTPAccountWorker&, StrategyBatchOrder& batch, StrategyBatchLegOrder&,
                                                 const QKOrderData& order, int errorId, const char* errorText) {
  tools_.onAutoTradeCancelError(batch, order, errorId, errorText);
}

void StrategyEngineHooks::onPeriodicStep(CTPAccountWorker& worker, int step, int64_t nowSeconds) {
  switch (step) {
    case kStepMdReadiness: {
      const uint8_t kind = worker.exchangeType();
      tools_.routes().checkMarketDataReady(kind < kMdExchangeKinds && mdLinkDown[kind].load(std::memory_order_acquire) != 0);
      copy_.answerOverdueEnables(workerSteadyNowNs());  // enables whose members did not all answer in time
      break;
    }
    case kStepTriggerScan: tools_.scanTriggerLines(nowSeconds, nullptr); break;
    case kStepStrategyScan:
      tools_.chargeFeesAwaitingRates();
      tools_.runMarketDataStep(nowSeconds, nullptr);
      break;
    case kStepRouteRebuild: tools_.routes().rebuildRoutes(); break;
    case kStepHousekeeping:
      tools_.runCombinationHousekeeping();
      copy_.linkClosedMasters();  // masters that closed tell their shadows
      break;
    case kStepLegExpiry: tools_.checkAllStrategyLegExpiry(nowSeconds, false); break;
    case kStepCombinationTasks: tools_.runCombinationTasks(); break;
    default: break;
  }
}

void StrategyEngineHooks::onCombActionResult(const QKCombAction& action, void* owner) {
  // The owner is the strategy that sent the request, while it still holds its pool slot.
  auto* strategy = static_cast<FutureStrategy*>(owner);
  if (strategy != nullptr && tools_.worker().strategyPool().slotOf(strategy) < 0) strategy = nullptr;
  tools_.applyCombActionResult(strategy, action);
}

void StrategyEngineHooks::onCombPositions(CTPAccountWorker&, const std::vector<QKCombPosition>& positions) {
  tools_.checkCombinationPositions(positions);
}

namespace {

std::unique_ptr<WorkerEngineHooks> buildEngine(CTPAccountWorker& worker) {
  return std::make_unique<StrategyEngineHooks>(worker);
}

}  // namespace

void installStrategyEngine() {
  setWorkerEngineFactory(&buildEngine);
  installLoginContractLists();
}
