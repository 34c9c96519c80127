// The order reports of the auto-trades' leg orders: the state shown on the batch and its trigger
// line (stored and published when a resting order's changed), the end of a cancelled leg order or
// its re-post at the best price within its limits (the engine's), the end of a leg order whose send
// attempts ran out, and the end of a batch's leg order told to its auto-trade. Run-loop thread of
// the worker.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "autotrade/auto_trade_base.h"
#include "autotrade/auto_trade_manager.h"
#include "autotrade/immediate_order_base.h"
#include "autotrade/spread_tier_auto_trade.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_persistence.h"
#include "broker/tick_map.h"
#include "core/strategy_trigger_line.h"
#include "db/db_write_record.h"
#include "db/node_option.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/records/qk_tick.h"
#include "shared/records/qk_trade_records.h"
#include "shared/runtime/account_worker.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/leg_order_returns.h"
#include "strategy/strategy_engine.h"

namespace tillerbay {

namespace {

FutureStrategyTools* engineTools(CTPAccountWorker& worker) {
    auto* engine = dynamic_cast<StrategyEngineHooks*>(worker.engineHooks());
    return engine != nullptr ? &engine->tools() : nullptr;
}

void showOnBatch(StrategyBatchOrder& batch, const QKOrderData& order) {
    batch.order_status[0] = orderStatusCharacter(order.status);
    batch.order_status[1] = '\0';
}

}  // namespace

bool AutoTradeManager::onAutotradeOrderReturn(ZRAutoTrade& a, StrategyBatchLegOrder& leg, const QKOrderData& order) {
    if (a.autotradeType == 37) return onSpreadTierOrderReturn(static_cast<ZRAutoTradeRestingOrder_SpreadTier&>(a), leg, order);
    if (leg.pBatchOrder == nullptr) return true;
    if (isRestingLegOrder(leg)) onAutotradeBatchOrderReturn(a, leg, order);
    else onAutotradeImmediateOrderReturn(a, leg, order);
    return true;
}

void AutoTradeManager::onAutotradeImmediateOrderReturn(ZRAutoTrade& a, StrategyBatchLegOrder& leg,
                                                       const QKOrderData& order) {
    StrategyBatchOrder& batch = *leg.pBatchOrder;
    if (StrategyTriggerLine* line = batch.triggerLine) {
        applyReportToLine(*line, order);
        if (line->status == kTriggerStatusActive) line->status = kTriggerStatusTriggered;
    }
    // An open the auto-trade cancelled to close its strategy ends at its cancel.
    const auto* immediate = dynamic_cast<const ZRAutoTradeImmediateOrderBase*>(&a);
    const bool resend = immediate == nullptr || !immediate->stopsOpenBatch(batch.id);
    if (!isCancellationReport(order.status) || !onLegOrderCancelled(leg, resend)) {
        showOnBatch(batch, order);  // a re-posted leg leaves the batch working
        return;
    }
    repostLegOrderRemainder(&a, leg);
}

void AutoTradeManager::onAutotradeBatchOrderReturn(ZRAutoTrade& a, StrategyBatchLegOrder& leg,
                                                   const QKOrderData& order) {
    StrategyBatchOrder& batch = *leg.pBatchOrder;
    StrategyTriggerLine* line = batch.triggerLine;
    FutureStrategyTools* tools = engineTools(worker_);
    if (!isCancellationReport(order.status)) {
        const char shown = line != nullptr ? line->order_status[0] : '\0';
        if (line != nullptr) applyReportToLine(*line, order);
        showOnBatch(batch, order);
        if (line != nullptr && line->order_status[0] != shown && tools != nullptr) tools->storeTriggerLine(*line);
        return;
    }
    if (line != nullptr) {
        applyReportToLine(*line, order);
        line->status = kTriggerStatusCancelled;
        if (tools != nullptr) tools->storeTriggerLine(*line);
    }
    showOnBatch(batch, order);
    if (leg.retry_count >= orderRetryLimit() && batch.pStrategy != nullptr) {
        // Its sends are spent: the batch ends and is stored.
        if (batch.finishTime == 0) batch.finishTime = worker_.nowWallSeconds();
        postReportWrite(&worker_, batch.pStrategy, leg.leg, nullptr, &batch, &leg, nullptr, nullptr);
    }
    const bool resend = a.autotradeType != 5;
    if (!onLegOrderCancelled(leg, resend)) return;
    FutureStrategy* s = batch.pStrategy;
    char text[512];
    std::snprintf(text, sizeof text, "【%s】 %s%s %d手 策略[%lld %s] 腿[%d] 算法交易[%lld]", order.StatusMsg,
                  order.direction == 0 ? "买" : "卖", order.offsetFlag == 0 ? "开" : "平", leg.origin_volume,
                  static_cast<long long>(s != nullptr ? s->id : 0), s != nullptr ? s->strategy_name : "", leg.slot,
                  static_cast<long long>(a.id));
    autoTradeLog(a, text);
    repostLegOrderRemainder(&a, leg);
}

bool AutoTradeManager::onSpreadTierOrderReturn(ZRAutoTradeRestingOrder_SpreadTier& a, StrategyBatchLegOrder& leg,
                                               const QKOrderData& order) {
    // An order the trader rested from a line on the maker's strategy is not a tier's: the engine
    // follows it as any resting line's (its end shows on the line at once).
    if (const StrategyTriggerLine* line = leg.pBatchOrder != nullptr ? leg.pBatchOrder->triggerLine : nullptr)
        if (line->trigged_action == 3 || line->trigged_action == 4) return false;
    // A cancelled immediate leg goes again at the best price; a cancelled resting one ends, and the
    // tier's own batch logic sends what follows.
    if (isCancellationReport(order.status)) {
        const bool immediate = !isRestingLegOrder(leg);
        if (onLegOrderCancelled(leg, immediate) && immediate) repostLegOrderRemainder(&a, leg);
    }
    a.pollTierBatches();
    a.publishDetailWhenDirty();
    return true;  // the tiers' batches carry no trigger line: nothing else follows the report
}

bool AutoTradeManager::onLegOrderCancelled(StrategyBatchLegOrder& leg, bool resend) {
    FutureStrategyTools* tools = engineTools(worker_);
    return tools != nullptr && tools->onLegOrderCancelled(leg, resend);
}

void AutoTradeManager::repostLegOrderRemainder(ZRAutoTrade* a, StrategyBatchLegOrder& leg) {
    FutureStrategyTools* tools = engineTools(worker_);
    if (tools == nullptr) return;
    if (tools->repostLegOrderRemainder(leg, a != nullptr) != LegRepost::GivenUp || a == nullptr) return;
    char text[128];
    std::snprintf(text, sizeof text, "腿单[%lld] 撤单重发已达%d次, 停止重发", static_cast<long long>(leg.id),
                  leg.retry_count);
    autoTradeLog(*a, text);
}

void AutoTradeManager::onAutotradeBatchFinished(ZRAutoTrade& a, StrategyBatchLegOrder& leg, const QKTradeData* trade) {
    const StrategyBatchOrder* batch = leg.pBatchOrder;
    const FutureStrategy* s = batch != nullptr ? batch->pStrategy : nullptr;
    if (s != nullptr) {
        auto& pending = a.pendingManualStrategies;
        pending.erase(std::remove(pending.begin(), pending.end(), s->id), pending.end());
        const int slot = s->autoTradeSlot;
        if (slot >= 0 && slot < 32) a.pendingSlotMask &= ~(std::uint32_t{1} << slot);
        if (a.pendingSlotMask == 0) a.manualOrdersInFlight = 0;
    }
    QKTradeData none;
    std::memset(&none, 0, sizeof none);
    a.onTrade(leg, trade != nullptr ? *trade : none);
}

void AutoTradeManager::onAutotradeSendRetryExhausted(ZRAutoTrade& a, StrategyBatchLegOrder& leg) {
    StrategyBatchOrder* batch = leg.pBatchOrder;
    FutureStrategy* strategy = batch != nullptr ? batch->pStrategy : nullptr;
    if (strategy != nullptr) {
        auto& pending = a.pendingManualStrategies;
        pending.erase(std::remove(pending.begin(), pending.end(), strategy->id), pending.end());
        emitStrategySnapshot(worker_, *strategy, false);
    }
    char text[128];
    std::snprintf(text, sizeof text, "下单重试超过上限次数[%d]，订单取消.", orderRetryLimit());
    autoTradeLog(a, text);
    if (batch == nullptr) return;
    batch->order_status[0] = '5';
    batch->order_status[1] = '\0';
    worker_.applyLegOrderEvent(&leg, kLegRejected);
    setBatchLegInFlight(*batch, leg.slot, false);
    if (strategy == nullptr || strategy->accumulate_quantity != 0) return;
    strategy->status = kStrategyForceClosed;
    strategy->final_close_time = static_cast<int32_t>(worker_.nowWallSeconds());
    enqueueStrategyWrite(&worker_, strategy, kDbStrategyActualPrice);
    emitStrategySnapshotDroppable(worker_, *strategy, false);
}

}  // namespace tillerbay
