// Order reports: the raw line, the owner of the order (a strategy's leg order, a trigger line, or an
// order placed outside the program), the leg-order and batch state machines, the order slot's frozen
// volume and flight, the message-volume counts of every order of the account, the report write, the
// order book and the order event. Run-loop thread.
//
// A slot is freed on every final status once the volume it held is back: at once without fills, else
// when the fills the final report names have arrived as trade reports (which may come after it).

#include <cstdio>
#include <cstring>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/leg_order_working.h"
#include "backend/worker/worker_events.h"
#include "backend/worker/worker_persistence.h"
#include "core/async_log_file.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/number_format.h"
#include "core/trace_print_utf8.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"

namespace {

bool isFinal(int32_t s) {
  return s == order_status::AllTraded || s == order_status::Cancelled || s == order_status::PartCancelled ||
         s == order_status::Rejected;
}

bool hasText(const char* s) {
  for (; s && *s; ++s)
    if (*s != ' ' && *s != '\t') return true;
  return false;
}

}  // namespace

void CTPAccountWorker::freeSlotWhenSettled(OrderSlot& slot) {
  if (slot.state == 1 && slot.ended && slot.tradedSeen >= slot.tradedExpected) orderSlots_->freeOrderSlot(slot);
}

void CTPAccountWorker::settleOrderSlotOnEnd(OrderSlot& slot, const QKOrderData& order) {
  if (!isFinal(order.status)) return;
  orderSlots_->clearInFlight(slot);
  if (slot.frozen > 0) orderSlots_->releaseFrozenVolume(slot, slot.frozen);
  slot.ended = 1;
  slot.tradedExpected = order.VolumeTraded;
}

void CTPAccountWorker::onOrderReport(QKOrderData& order) {
  // The broker's report as it came, for the diagnostic log (its message is in the system code page).
  TracePrintUtf8("%s\t[RAW][on_order] order_ref=%s order_sys_id=%s front=%d session=%d contract=%s exch=%s dir=%s "
                 "offset=%s status=%s price=%g vol_total=%d vol_traded=%d vol_left=%d insert=%s %s cancel_time=%s "
                 "status_msg=%s",
                 nowBeijingText(), order.OrderRef, order.OrderSysID, order.FrontID, order.SessionID, order.InstrumentID,
                 order.ExchangeID, directionText(order.direction), offsetFlagText(order.offsetFlag),
                 orderStatusText(order.status), order.LimitPrice, order.VolumeTotalOriginal, order.VolumeTraded,
                 order.VolumeTotal, order.InsertDate, order.InsertTime, order.CancelTime, acpToUtf8(order.StatusMsg));

  const bool sysIdPresent = hasText(order.OrderSysID);
  ContractTradeInfo* info = findContractTradeInfo(order.InstrumentID);
  // A close order holds or gives back lots of its position: the positions' closable lots are asked again.
  if (order.offsetFlag != 0) requestPositionRequery();
  char price[64] = "";
  formatPriceByTick(order.LimitPrice, info ? info->minTick : 0.01, price);

  OrderSlot* slot = orderSlots_->findOrderSlot(order.OrderRef, order.FrontID, order.SessionID);
  StrategyBatchLegOrder* leg = nullptr;
  if (slot != nullptr) {
    if (slot->legOrderId != 0) leg = legOrderPool_->find(slot->legOrderId);
    if (sysIdPresent && slot->orderSysId[0] == '\0') {
      const int32_t n = orderSlots_->slotNumber(slot);
      orderSlots_->indexOrderSysId(order.OrderSysID, info ? info->exchange : order.ExchangeID, static_cast<uint32_t>(n));
    }
  }
  if (leg == nullptr && sysIdPresent) {
    if (OrderSlot* bySys = orderSlots_->findSlotByOrderSysId(order.OrderSysID, info ? info->exchange : order.ExchangeID)) {
      if (slot == nullptr) slot = bySys;
      if (bySys->legOrderId != 0) leg = legOrderPool_->find(bySys->legOrderId);
    }
  }

  if (leg != nullptr) {
    if (order.status == order_status::Accepted && (leg->state == kLegRunning || leg->state == kLegSubmitted))
      applyLegOrderEvent(leg, kLegExchangeAccepted);
    if (order.status == order_status::Accepted || order.status == order_status::PartTraded) {
      // The acceptance starts the wait of the time-out cancel.
      LegOrderTimes times = legOrderTimes(*leg);
      if (times.acceptedMs == 0) {
        times.acceptedMs = steadyNowMs();
        setLegOrderTimes(*leg, times);
      }
    }
    if (sysIdPresent) copyFixedText(leg->order_sys_id, order.OrderSysID);
    StrategyBatchOrder* batch = leg->pBatchOrder;
    const bool mapped = batch != nullptr && batchPool_->find(batch->id) == batch;
    if (mapped) refreshBatchState(batch);
    if (slot != nullptr) settleOrderSlotOnEnd(*slot, order);
    if (mapped && batch->pStrategy != nullptr) {
      if (info != nullptr) countOrderMessage(order, leg, batch);
      postReportWrite(this, batch->pStrategy, leg->leg, batch->triggerLine, batch, leg, &order, nullptr);
      if (batch->triggerLine != nullptr) emitTriggerLineSnapshot(*this, *batch->triggerLine);
      emitStrategySnapshotDroppable(*this, *batch->pStrategy, false);
    }
    if (mapped) hooks_->onLegOrderReport(*this, *leg, order);
  } else if (slot != nullptr && slot->triggerLine != nullptr) {
    StrategyTriggerLine& tl = *slot->triggerLine;
    if (order.status == order_status::Accepted || order.status == order_status::Cancelled ||
        order.status == order_status::PartCancelled) {
      if (order.status == order_status::Accepted && tl.order_status[0] == '3') {
        // already noted as resting
      } else {
        tl.order_status[0] = order.status == order_status::Accepted ? '3' : order.status == order_status::Cancelled ? '5' : '2';
        copyFixedText(tl.order_sys_id, order.OrderSysID);
        copyFixedText(tl.order_ref, order.OrderRef);
        tl.finishedTime = static_cast<int32_t>(wallSeconds());
        if (order.status != order_status::Accepted) tl.status = 4;
        char text[320];
        std::snprintf(text, sizeof text, "策略[%lld] %s价格%s%s%s%d手%s", static_cast<long long>(tl.strategy_id),
                      order.InstrumentID, price, order.direction == 0 ? "买" : "卖", orderOffsetText(order.offsetFlag),
                      order.VolumeTotalOriginal, order.status == order_status::Accepted ? "挂单" : "撤单");
        writeOperationLog(nullptr, nullptr, 1, text);
        emitTriggerLineSnapshot(*this, tl);
      }
    }
    enqueueTriggerLineWrite(this, &tl, kDbTriggerLineUpdate);
    settleOrderSlotOnEnd(*slot, order);
    if (info != nullptr)
      messageVolume_.countOrder(order, exchangeCodeOf(order.InstrumentID),
                                {&slot->counted[0], &slot->counted[1], &slot->counted[2], order.offsetFlag == 0, false});
  } else {
    const int remaining = order.VolumeTotalOriginal - order.VolumeTraded;
    if (order.offsetFlag != 0 && orderRefNumber(order.OrderRef) != 0 && slot == nullptr && !isFinal(order.status) &&
        remaining > 0 && info != nullptr) {
      slot = orderSlots_->registerOrderSlot(order.OrderRef, order.FrontID, order.SessionID, 0, nullptr, info,
                                            order.InstrumentID, order.direction == 0 ? 1 : -1, remaining, false,
                                            order.offsetFlag);
      if (slot != nullptr && sysIdPresent)
        orderSlots_->indexOrderSysId(order.OrderSysID, info->exchange,
                                     static_cast<uint32_t>(orderSlots_->slotNumber(slot)));
    }
    if (slot != nullptr) {
      settleOrderSlotOnEnd(*slot, order);
      // Every order of the account counts toward its limits, manual ones too.
      if (info != nullptr)
        messageVolume_.countOrder(order, exchangeCodeOf(order.InstrumentID),
                                  {&slot->counted[0], &slot->counted[1], &slot->counted[2], order.offsetFlag == 0, false});
    }
    // The order's own lots, and how many of them traded while only part did.
    char traded[32] = "";
    if (order.VolumeTraded > 0 && order.VolumeTraded < order.VolumeTotalOriginal)
      std::snprintf(traded, sizeof traded, "(已成交%d手)", order.VolumeTraded);
    char text[320];
    std::snprintf(text, sizeof text, "**外部订单 %s %s%s%d手%s@%s %s", order.InstrumentID, order.direction == 0 ? "买" : "卖",
                  orderOffsetText(order.offsetFlag), order.VolumeTotalOriginal, traded, price, acpToUtf8(order.StatusMsg));
    writeOperationLog(nullptr, nullptr, 1, text);
  }

  bookOrder(order);
  followFrozenFunds(order, info);
  if (slot != nullptr) freeSlotWhenSettled(*slot);
}

void CTPAccountWorker::noteSlotTrade(OrderSlot& slot, int32_t volume) {
  slot.tradedSeen += volume;
  freeSlotWhenSettled(slot);
}
