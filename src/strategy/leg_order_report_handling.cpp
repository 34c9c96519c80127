// The order reports of batch leg orders the engine handles: the end of a cancelled leg order or its
// re-post at the best price within its limits, the stored and published line, and the reports of the
// orders placed by hand from trigger lines and multi-leg strategies. Run-loop thread.

#include <cstdio>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_persistence.h"
#include "broker/tick_map.h"
#include "core/strategy_trigger_line.h"
#include "db/db_write_record.h"
#include "shared/records/qk_tick.h"
#include "shared/records/qk_trade_records.h"
#include "shared/runtime/account_worker.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"
#include "strategy/engine_working.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/leg_order_returns.h"
#include "shared/records/qk_tick_book.h"

namespace {

constexpr int kImmediateAttemptLimit = 999;
constexpr int kRestingRepostLimit = 200;

int64_t steadyMs() { return workerSteadyNowNs() / 1'000'000; }

}  // namespace

void FutureStrategyTools::storeTriggerLine(StrategyTriggerLine& line) {
  enqueueTriggerLineWrite(&worker_, &line, kDbTriggerLineUpdate);
  emitTriggerLineSnapshot(worker_, line);
}

bool FutureStrategyTools::onLegOrderCancelled(StrategyBatchLegOrder& leg, bool resend) {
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
  if (!batchHasInFlight(*batch)) onLegOrderFinished(*batch, leg, nullptr);
  return false;
}

LegRepost FutureStrategyTools::repostLegOrderRemainder(StrategyBatchLegOrder& leg, bool ownedByAutoTrade) {
  StrategyBatchOrder* batch = leg.pBatchOrder;
  if (batch == nullptr) return LegRepost::Blocked;
  FutureStrategy* strategy = batch->pStrategy;
  char text[512];
  const bool resting = isRestingLegOrder(leg);
  if (resting && !ownedByAutoTrade) {
    std::snprintf(text, sizeof text, "腿单[%lld] %sManualGuadan 到达重发链(不应发生), 已拦截",
                  static_cast<long long>(leg.id), "");
    worker_.writeOperationLog(strategy, leg.leg, 2, text);
    return LegRepost::Blocked;
  }
  if (resting) {
    int& reposts = restingReposts_[leg.id];
    if (++reposts > kRestingRepostLimit) {
      std::snprintf(text, sizeof text, "腿单[%lld] %s常驻重挂超上限(%d), 停止重挂请人工处置",
                    static_cast<long long>(leg.id), "", kRestingRepostLimit);
      worker_.writeOperationLog(strategy, leg.leg, 3, text);
      worker_.applyLegOrderEvent(&leg, kLegRetryExhaust);
      setBatchLegInFlight(*batch, leg.slot, false);
      restingReposts_.erase(leg.id);
      return LegRepost::Exhausted;
    }
  } else {
    if (leg.retry_count > kImmediateAttemptLimit) {
      // No leg keeps waiting for ever: it ends exhausted and its batch with it.
      std::snprintf(text, sizeof text, "腿单[%lld] 撤单重发已达%d次, 停止重发", static_cast<long long>(leg.id),
                    leg.retry_count);
      worker_.writeOperationLog(strategy, leg.leg, 3, text);
      worker_.applyLegOrderEvent(&leg, kLegRetryExhaust);
      setBatchLegInFlight(*batch, leg.slot, false);
      return LegRepost::GivenUp;
    }
    ++leg.retry_count;
    leg.retryDeadlineMs = steadyMs() + 100 * static_cast<int64_t>(leg.retry_count);
  }
  if (leg.origin_volume - leg.trade_volume > 0) {
    if (leg.retry_count == 0 && strategy != nullptr) emitStrategySnapshot(worker_, *strategy, false);
    QKTick tick;
    if (leg.leg != nullptr && backendTickMaps[worker_.exchangeType()].read(leg.leg->contract, tick)) {
      const double best = leg.direction == 1 ? bookAskOf(tick) : bookBidOf(tick);
      if (isShownPrice(best)) leg.price = best;
    }
  }
  if (StrategyTriggerLine* line = batch->triggerLine) line->status = kTriggerStatusActive;
  setBatchLegInFlight(*batch, leg.slot, true);
  worker_.enqueueLegOrder(&leg);
  return LegRepost::Placed;
}

void FutureStrategyTools::applyTriggerLineOrderEvent(StrategyBatchLegOrder& leg, const QKOrderData& order) {
  StrategyBatchOrder* batch = leg.pBatchOrder;
  if (batch == nullptr) return;
  StrategyTriggerLine* line = batch->triggerLine;
  // The line keeps the status its firing gave it: its batch's legs may fill one after another, and
  // an active line would fire again under the re-post.
  const int32_t fired = line != nullptr ? line->status : 0;
  if (line != nullptr) {
    const int32_t tradedBefore = line->tradedVolume;
    applyReportToLine(*line, order);
    line->status = fired;
    if (line->tradedVolume != tradedBefore) storeTriggerLine(*line);
  }
  batch->order_status[0] = orderStatusCharacter(order.status);
  batch->order_status[1] = '\0';
  if (!isCancellationReport(order.status) || !onLegOrderCancelled(leg, true)) return;
  repostLegOrderRemainder(leg, false);
  if (line != nullptr) line->status = fired;
}

void FutureStrategyTools::onManualBatchOrderReturn(StrategyBatchLegOrder& leg, const QKOrderData& order) {
  StrategyBatchOrder* batch = leg.pBatchOrder;
  if (batch == nullptr) return;
  batch->order_status[0] = orderStatusCharacter(order.status);
  batch->order_status[1] = '\0';
  // A resting order placed by hand is never placed again: a cancellation ends it.
  if (isCancellationReport(order.status)) onLegOrderCancelled(leg, false);
  postReportWrite(&worker_, batch->pStrategy, leg.leg, nullptr, batch, &leg, nullptr, nullptr);
}
