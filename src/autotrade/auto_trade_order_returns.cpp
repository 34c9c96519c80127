// The order reports of the auto-trades' leg orders: the state shown on the batch and its trigger
// line, the end of a cancelled leg order or its re-post at the best price within its limits, and
// the end of a leg order whose send attempts ran out. Run-loop thread of the worker.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "autotrade/auto_trade_base.h"
#include "autotrade/auto_trade_manager.h"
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
#include "strategy/strategy_engine.h"

namespace tillerbay {

namespace {

constexpr int kImmediateAttemptLimit = 999;
constexpr int kRestingRepostLimit = 200;

// The status character lines, leg orders and batches show for an order status.
char statusCharacter(int32_t status) {
    static const char kCharacters[] = {'a', 'b', '3', '1', '0', '5', '2', '4'};
    return status >= 0 && status <= 7 ? kCharacters[status] : 'a';
}

bool isCancellation(int32_t status) {
    return status == order_status::Cancelled || status == order_status::PartCancelled;
}

bool carriesTradedVolume(int32_t status) {
    return status == order_status::PartTraded || status == order_status::AllTraded ||
           status == order_status::PartCancelled;
}

bool isResting(const StrategyBatchLegOrder& leg) {
    return leg.priceMode == 2 || (leg.pBatchOrder != nullptr && leg.pBatchOrder->priceMode == 2);
}

int64_t steadyMs() { return workerSteadyNowNs() / 1'000'000; }

int retryLimit() { return std::max(1, g_node_option.m_ctp_order_resend_retry_count); }

}  // namespace

bool AutoTradeManager::onAutotradeOrderReturn(ZRAutoTrade& a, StrategyBatchLegOrder& leg, const QKOrderData& order) {
    // The spread market maker works its tiers from its own batch poll and the resting lines.
    if (a.autotradeType == 37) return false;
    StrategyBatchOrder* batch = leg.pBatchOrder;
    if (batch == nullptr) return true;
    const char status = statusCharacter(order.status);
    if (StrategyTriggerLine* line = batch->triggerLine) {
        line->order_status[0] = status;
        line->order_status[1] = '\0';
        if (carriesTradedVolume(order.status)) line->tradedVolume = order.VolumeTraded;
        if (order.status == order_status::AllTraded) line->status = 2;
        else if (line->status == 0) line->status = 1;
    }
    if (!isCancellation(order.status)) {
        batch->order_status[0] = status;
        batch->order_status[1] = '\0';
        return true;
    }
    if (!onLegOrderCancelled(leg, true)) {
        batch->order_status[0] = status;  // ended without a re-post
        batch->order_status[1] = '\0';
        return true;
    }
    repostLegOrderRemainder(&a, leg);
    return true;
}

bool AutoTradeManager::onLegOrderCancelled(StrategyBatchLegOrder& leg, bool resend) {
    StrategyBatchOrder* batch = leg.pBatchOrder;
    if (batch == nullptr || leg.state == kLegSucc || leg.state == kLegError || leg.state == kLegRetryExhausted ||
        leg.state == kLegCancelled)
        return false;
    if (resend && leg.trade_volume < leg.origin_volume) {
        worker_.applyLegOrderEvent(&leg, kLegCancelResend);
        return true;
    }
    if (leg.trade_volume == 0) {
        worker_.applyLegOrderEvent(&leg, kLegCancelDone);
        setBatchLegInFlight(*batch, leg.slot, false);
        return false;
    }
    worker_.applyLegOrderEvent(&leg, kLegCancelPartDone);
    setBatchLegInFlight(*batch, leg.slot, false);
    auto* engine = dynamic_cast<StrategyEngineHooks*>(worker_.engineHooks());
    if (!batchHasInFlight(*batch) && engine != nullptr) engine->tools().onLegOrderFinished(*batch, leg, nullptr);
    return false;
}

void AutoTradeManager::repostLegOrderRemainder(ZRAutoTrade* a, StrategyBatchLegOrder& leg) {
    StrategyBatchOrder* batch = leg.pBatchOrder;
    if (batch == nullptr) return;
    FutureStrategy* strategy = batch->pStrategy;
    char text[512];
    if (isResting(leg) && a == nullptr) {
        std::snprintf(text, sizeof text, "腿单[%lld] %sManualGuadan 到达重发链(不应发生), 已拦截",
                      static_cast<long long>(leg.id), "");
        worker_.writeOperationLog(strategy, leg.leg, 2, text);
        return;
    }
    if (isResting(leg)) {
        int& reposts = restingReposts_[leg.id];
        if (++reposts > kRestingRepostLimit) {
            std::snprintf(text, sizeof text, "腿单[%lld] %s常驻重挂超上限(%d), 停止重挂请人工处置",
                          static_cast<long long>(leg.id), "", kRestingRepostLimit);
            worker_.writeOperationLog(strategy, leg.leg, 3, text);
            worker_.applyLegOrderEvent(&leg, kLegRetryExhaust);
            setBatchLegInFlight(*batch, leg.slot, false);
            restingReposts_.erase(leg.id);
            return;
        }
    } else {
        if (leg.retry_count > kImmediateAttemptLimit) {
            // No leg keeps waiting for ever: it ends exhausted and its batch with it.
            std::snprintf(text, sizeof text, "腿单[%lld] 撤单重发已达%d次, 停止重发", static_cast<long long>(leg.id),
                          leg.retry_count);
            worker_.writeOperationLog(strategy, leg.leg, 3, text);
            if (a != nullptr) autoTradeLog(*a, text);
            worker_.applyLegOrderEvent(&leg, kLegRetryExhaust);
            setBatchLegInFlight(*batch, leg.slot, false);
            return;
        }
        ++leg.retry_count;
        leg.retryDeadlineMs = steadyMs() + 100 * static_cast<int64_t>(leg.retry_count);
    }
    const int remainder = leg.origin_volume - leg.trade_volume;
    if (remainder > 0) {
        if (leg.retry_count == 0 && strategy != nullptr) emitStrategySnapshot(worker_, *strategy, false);
        QKTick tick;
        if (leg.leg != nullptr && backendTickMaps[worker_.exchangeType()].read(leg.leg->contract, tick)) {
            const double best = leg.direction == 1 ? tick.askPrice1 : tick.bidPrice1;
            if (best > 0) leg.price = best;
        }
    }
    if (StrategyTriggerLine* line = batch->triggerLine) line->status = 0;
    setBatchLegInFlight(*batch, leg.slot, true);
    worker_.enqueueLegOrder(&leg);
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
    std::snprintf(text, sizeof text, "下单重试超过上限次数[%d]，订单取消.", retryLimit());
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
