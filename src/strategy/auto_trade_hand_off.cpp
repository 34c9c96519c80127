// What the engine hands the auto-trade manager about the strategies an auto-trade runs: their fills
// and closes (the close's result added to the auto-trade's total, saved and published), their
// touched trigger lines, their order reports, the refusals of their orders and their exhausted
// sends, and the check that keeps manual resting
// orders off a contract a running auto-trade trades. Run-loop thread of the worker.

#include <cstdio>
#include <cstring>
#include <string>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "core/strategy_trigger_line.h"
#include "db/db_write_record.h"
#include "db/db_write_request.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/autotrade_model/zr_auto_trade_tools.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"
#include "strategy/engine_working.h"
#include "strategy/future_strategy_tools.h"

using tillerbay::ZRAutoTrade;

ZRAutoTrade* FutureStrategyTools::autoTradeOf(const FutureStrategy& strategy) {
  if (strategy.autotrade_id == 0) return nullptr;
  return worker_.autoTrades().find(strategy.autotrade_id);
}

void FutureStrategyTools::closeAutoTradeStrategy(ZRAutoTrade& autoTrade, FutureStrategy& strategy,
                                                 const ContractTradeInfo* info) {
  WorkerAutoTrades& hosted = worker_.autoTrades();
  autoTrade.totalFinalGainLoss += strategy.final_gain_loss;
  hosted.manager().onStrategyClosed(autoTrade, strategy, info);
  worker_.persist(makeAutoTradeWrite(kDbAutoTradeResult, autoTrade));
  hosted.publishDetail(autoTrade);
}

void FutureStrategyTools::notifyAutoTradeFill(FutureStrategy& strategy, const QKTradeData* trade,
                                              const ContractTradeInfo* info) {
  ZRAutoTrade* autoTrade = strategy.strategy_type == 1 ? autoTradeOf(strategy) : nullptr;
  if (autoTrade == nullptr) return;
  if (trade != nullptr) worker_.autoTrades().manager().onStrategyFill(*autoTrade, strategy, *trade);
  // Flat and closed: the valuation has just computed the close's final result.
  if (strategy.accumulate_quantity == 0 && strategy.status == kStrategyClosed)
    closeAutoTradeStrategy(*autoTrade, strategy, info);
}

std::string FutureStrategyTools::handOffTouchedLine(FutureStrategy& strategy, StrategyTriggerLine& line) {
  ZRAutoTrade* autoTrade = autoTradeOf(strategy);
  if (autoTrade == nullptr) return "价差做市对象不在运行(已删/未装载)";
  return worker_.autoTrades().manager().onTriggerLineTouched(*autoTrade, strategy, line);
}

void FutureStrategyTools::onAutoTradeInsertError(StrategyBatchOrder& batch, StrategyBatchLegOrder& leg,
                                                 const QKOrderData& order, int errorId, const char* errorText) {
  // The refused leg order ends here; its auto-trade decides what follows.
  worker_.applyLegOrderEvent(&leg, kLegRejected);
  setBatchLegInFlight(batch, leg.slot, false);
  worker_.dequeueLegOrder(&leg);
  FutureStrategy* strategy = batch.pStrategy;
  ZRAutoTrade* autoTrade = strategy != nullptr ? autoTradeOf(*strategy) : nullptr;
  if (autoTrade == nullptr) return;
  worker_.autoTrades().manager().onLegInsertError(*autoTrade, *strategy, leg, order, errorId, errorText);
  worker_.persist(makeAutoTradeWrite(kDbAutoTradeResult, *autoTrade));
}

bool FutureStrategyTools::handOffAutoTradeOrderReport(StrategyBatchLegOrder& leg, const QKOrderData& order) {
  const FutureStrategy* strategy = leg.pBatchOrder != nullptr ? leg.pBatchOrder->pStrategy : nullptr;
  ZRAutoTrade* autoTrade = strategy != nullptr && strategy->strategy_type == 1 ? autoTradeOf(*strategy) : nullptr;
  if (autoTrade == nullptr) return false;
  return worker_.autoTrades().manager().onAutotradeOrderReturn(*autoTrade, leg, order);
}

void FutureStrategyTools::onAutoTradeLegExhausted(StrategyBatchLegOrder& leg) {
  const FutureStrategy* strategy = leg.pBatchOrder != nullptr ? leg.pBatchOrder->pStrategy : nullptr;
  ZRAutoTrade* autoTrade = strategy != nullptr ? autoTradeOf(*strategy) : nullptr;
  if (autoTrade != nullptr) worker_.autoTrades().manager().onAutotradeSendRetryExhausted(*autoTrade, leg);
}

void FutureStrategyTools::onAutoTradeCancelError(StrategyBatchOrder& batch, const QKOrderData& order, int errorId,
                                                 const char* errorText) {
  FutureStrategy* strategy = batch.pStrategy;
  ZRAutoTrade* autoTrade = strategy != nullptr ? autoTradeOf(*strategy) : nullptr;
  if (autoTrade == nullptr) return;
  worker_.autoTrades().manager().onLegCancelError(*autoTrade, *strategy, batch.triggerLine, order, errorId, errorText);
}

std::string FutureStrategyTools::autoTradeExclusivityRefusal(const FutureStrategy& strategy, const char* contract) {
  const auto& map = worker_.autoTrades().map();
  const auto it = map.find(contract != nullptr ? contract : "");
  if (it == map.end()) return {};
  bool running = false, own = false;
  for (const auto& autoTrade : it->second) {
    if (!autoTrade || autoTrade->isEnabled == 0) continue;
    running = true;
    own = own || (strategy.autotrade_id != 0 && autoTrade->id == strategy.autotrade_id);
  }
  if (!running || own) return {};
  char text[256];
  std::snprintf(text, sizeof text, "%s 有运行中的算法交易，独立策略禁止手工挂单(算法自身策略可手工干预)", contract);
  return text;
}
