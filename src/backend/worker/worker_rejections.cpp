// Insert and cancel rejections of the broker: what the send path reserved for the order is undone, the
// user is told, and the owner of the order (a strategy's leg order, a trigger line) learns of it.
// Run-loop thread.

#include <cstdio>
#include <cstring>
#include <string>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_persistence.h"
#include "core/code_page.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/wire_records.h"

namespace {

constexpr int32_t kErrorAlreadyDone = 26;

std::string trimmed(const char* s) {
  std::string t(s ? s : "");
  const auto b = t.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const auto e = t.find_last_not_of(" \t");
  return t.substr(b, e - b + 1);
}

}  // namespace

void WorkerEngineHooks::rollbackFailedBatch(CTPAccountWorker& worker, StrategyBatchOrder&, StrategyBatchLegOrder& leg) {
  worker.applyLegOrderEvent(&leg, kLegRejected);
}

void WorkerEngineHooks::onAutoTradeInsertError(CTPAccountWorker& worker, StrategyBatchOrder&, StrategyBatchLegOrder& leg,
                                               const QKOrderData&, int, const char*) {
  worker.applyLegOrderEvent(&leg, kLegRejected);
}

void CTPAccountWorker::failTriggerLineInsert(StrategyTriggerLine& line, const char* text) {
  line.status = 3;
  line.finishedTime = static_cast<int32_t>(wallSeconds());
  enqueueTriggerLineWrite(this, &line, kDbTriggerLineUpdate);
  writeOperationLog(nullptr, nullptr, 3, text);
  emitTriggerLineSnapshot(*this, line);
}

void CTPAccountWorker::onOrderInsertError(const QKOrderData& order, const OrderErrorInfo& error) {
  const auto [front, session] = ownSession();
  OrderSlot* slot = orderSlots_->findOrderSlot(order.OrderRef, front, session);
  if (slot == nullptr) slot = orderSlots_->findOrderSlot(order.OrderRef, order.FrontID, order.SessionID);
  if (slot != nullptr) {
    orderSlots_->clearInFlight(*slot);
    if (slot->frozen > 0) orderSlots_->releaseFrozenVolume(*slot, slot->frozen);
  }
  char text[320];
  std::snprintf(text, sizeof text, "**报单被拒 %s ref[%s] [%d] %s", order.InstrumentID, order.OrderRef, error.errorId,
                acpToUtf8(error.errorMsg));
  writeOperationLog(nullptr, nullptr, 3, text);
  if (slot == nullptr) return;

  StrategyBatchLegOrder* leg = slot->legOrderId ? legOrderPool_->find(slot->legOrderId) : nullptr;
  if (leg != nullptr) {
    StrategyBatchOrder* batch = leg->pBatchOrder;
    if (batch != nullptr && batchPool_->find(batch->id) == batch && batch->pStrategy != nullptr) {
      if (batch->pStrategy->strategy_type != 1) hooks_->rollbackFailedBatch(*this, *batch, *leg);
      else hooks_->onAutoTradeInsertError(*this, *batch, *leg, order, error.errorId, error.errorMsg);
    }
  } else if (slot->triggerLine != nullptr) {
    std::snprintf(text, sizeof text, "%s 触发线挂单失败 [%d]%s", slot->triggerLine->contract, error.errorId,
                  acpToUtf8(error.errorMsg));
    failTriggerLineInsert(*slot->triggerLine, text);
  }
  // The order never reached the exchange: nothing of it is still to come.
  slot->ended = 1;
  slot->tradedExpected = 0;
  freeSlotWhenSettled(*slot);
}

void CTPAccountWorker::onOrderActionError(const QKOrderData& order, const OrderErrorInfo& error) {
  // A cancel the trader asked for that the counter refused is said, naming the order, whoever owns it;
  // the owner below learns of the refusal as of any other.
  TraderCancel asked{};
  const bool byTrader = traderCancels_.take(order.OrderSysID, order.ExchangeID, asked);
  if (byTrader) {
    char said[400];
    std::snprintf(said, sizeof said, "撤单失败 %s 报单编号[%s] ref[%s] [%d]%s", asked.contract[0] ? asked.contract : order.InstrumentID,
                  asked.orderSysId, asked.orderRef, error.errorId, acpToUtf8(error.errorMsg));
    writeOperationLog(nullptr, nullptr, 3, said);
  }
  const auto [front, session] = ownSession();
  OrderSlot* slot = orderSlots_->findOrderSlot(order.OrderRef, front, session);
  StrategyBatchLegOrder* leg = slot && slot->legOrderId ? legOrderPool_->find(slot->legOrderId) : nullptr;
  if (leg == nullptr) {
    const std::string sysId = trimmed(order.OrderSysID);
    if (!sysId.empty()) {
      const ContractTradeInfo* info = findContractTradeInfo(order.InstrumentID);
      OrderSlot* bySys = orderSlots_->findSlotByOrderSysId(sysId.c_str(), info ? info->exchange : order.ExchangeID);
      if (bySys != nullptr) {
        if (slot == nullptr) slot = bySys;
        if (bySys->legOrderId) leg = legOrderPool_->find(bySys->legOrderId);
      }
    }
  }
  if (leg != nullptr) {
    StrategyBatchOrder* batch = leg->pBatchOrder;
    if (batch == nullptr || batchPool_->find(batch->id) != batch || batch->pStrategy == nullptr) return;
    if (batch->pStrategy->strategy_type == 1) {
      hooks_->onAutoTradeCancelError(*this, *batch, *leg, order, error.errorId, error.errorMsg);
      return;
    }
    if (error.errorId != kErrorAlreadyDone) return;
    // The order is already done, filled or cancelled: its own report (or the re-query asked for here)
    // settles it; it is not sent again.
    if (StrategyTriggerLine* line = batch->triggerLine) {
      line->cancel_order_error_id = error.errorId;
      copyFixedText(line->cancel_order_error_msg, error.errorMsg);
      enqueueTriggerLineWrite(this, line, kDbTriggerLineUpdate);
      emitTriggerLineSnapshot(*this, *line);
    }
    leg->retry_count = 99999;
    requeryWanted_.store(1, std::memory_order_release);
    return;
  }
  if (slot != nullptr && slot->triggerLine != nullptr) {
    StrategyTriggerLine& line = *slot->triggerLine;
    line.status = 5;
    line.finishedTime = static_cast<int32_t>(wallSeconds());
    enqueueTriggerLineWrite(this, &line, kDbTriggerLineUpdate);
    emitTriggerLineSnapshot(*this, line);
    return;
  }
  if (byTrader) return;
  char text[320];
  std::snprintf(text, sizeof text, "**外部单撤单失败 %s ref[%s] [%d]%s", order.InstrumentID, order.OrderRef, error.errorId,
                acpToUtf8(error.errorMsg));
  writeOperationLog(nullptr, nullptr, 3, text);
}
