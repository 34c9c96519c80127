// The open and close sends of a strategy's leg order: both price the order from the latest tick of
// its contract, its price mode and its retry count and hand it to sendOrderQK. A futures close takes
// its lots and offset from the contract's position slots (SHFE and INE close today's lots first); a
// close with nothing to close never reaches the broker: the leg is given up, the rest of the batch's
// plan dropped (no leg of a pair goes alone) and a one-leg strategy closed. Run-loop thread only.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "backend/fault_injection.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/leg_order_pricing.h"
#include "backend/worker/leg_order_working.h"
#include "db/id_manager.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/exchange_type.h"
#include "shared/records/qk_tick.h"

namespace {

bool isFuturesKind(int kind) noexcept {
  return kind == static_cast<int>(ExchangeType::CTP) || kind == static_cast<int>(ExchangeType::OpenCTP) ||
         kind == static_cast<int>(ExchangeType::SimNow) || kind == static_cast<int>(ExchangeType::PaperCTP);
}

bool closesTodayFirst(const char* exchange) noexcept {
  return std::strcmp(exchange, "SHFE") == 0 || std::strcmp(exchange, "INE") == 0;
}

const char* buySell(int direction) { return direction == 1 ? "买" : "卖"; }
const char* openClose(int action) { return action == 0 ? "开" : "平"; }

}  // namespace

int CTPAccountWorker::sendOpenLegOrder(StrategyBatchLegOrder* leg) {
  ContractTradeInfo* info = leg->leg ? findContractTradeInfo(leg->leg->contract) : nullptr;
  if (info == nullptr) return -1;
  QKTick tick;
  readLatestTick(info->contract, tick);
  const FutureStrategy* strategy = leg->pBatchOrder ? leg->pBatchOrder->pStrategy : nullptr;
  const int lots = leg->origin_volume - leg->trade_volume;
  const double price = legOrderPrice(leg->direction, leg->priceMode, leg->price, strategy ? strategy->strategy_type : 0,
                                     info->minTick, legOrderExtraTicks(leg->retry_count, info->isOption), tick);
  return sendPricedLegOrder(leg, info, tick, leg->action, lots, price);
}

int CTPAccountWorker::sendPricedLegOrder(StrategyBatchLegOrder* leg, ContractTradeInfo* info, const QKTick& tick,
                                         int action, int lots, double price) {
  const uint32_t ref = IDManager::instance().nextOrderRef();
  if (ref == 0) {
    lastErrorText_ = IDManager::kOrderRefsUsedUpText;
    return -1;
  }
  const int rc = sendOrderQK(ref, leg->pBatchOrder, leg, info, price, leg->direction, action, leg->priceMode, lots);
  if (rc == 0) setLegOrderTickStamp(*leg, tick.receiveTimeNs);
  return rc;
}

int CTPAccountWorker::sendCloseLegOrder(StrategyBatchLegOrder* leg) {
  ContractTradeInfo* info = leg->leg ? findContractTradeInfo(leg->leg->contract) : nullptr;
  if (info == nullptr) return -1;
  QKTick tick;
  readLatestTick(info->contract, tick);
  const FutureStrategy* strategy = leg->pBatchOrder ? leg->pBatchOrder->pStrategy : nullptr;
  const int kind = account_ != nullptr ? account_->exchange_type : static_cast<int>(ExchangeType::PaperCTP);
  const int wanted = leg->origin_volume - leg->trade_volume;
  const int extra = legOrderExtraTicks(leg->retry_count, info->isOption);
  if (isFuturesKind(kind)) {
    // The lots free to close: the account's less what its working closes hold back, and no more than
    // the strategy's own lots less its other unfinished closes (another strategy's lots are never
    // this one's to close).
    const int side = leg->direction == 1 ? 1 : -1;
    const FreeToClose free = accountFreeToClose(*info, side);
    CloseChoice choice = futuresCloseChoice(closesTodayFirst(info->exchange), leg->direction, wanted, free.earlier,
                                            free.earlier, free.today, free.today);
    const int held = side > 0 ? info->ydShortLots + info->tdShortLots : info->ydLongLots + info->tdLongLots;
    int own = wanted, working = 0;
    if (strategy != nullptr && leg->leg != nullptr) {
      own = side > 0 ? -leg->leg->accumulate_quantity : leg->leg->accumulate_quantity;
      working = strategyWorkingCloseLots(*strategy, *leg->leg, side, leg);
      choice.lots = std::min(choice.lots, std::max(0, own - working));
    }
    const bool injected = injectNoPosition(info->contract);
    if (injected) {
      char text[256];
      std::snprintf(text, sizeof text, "[注入-伪造] %s 可平持仓 %d→0 —— 验「持仓不足」分支的整批作废", info->contract,
                    choice.lots);
      writeOperationLog(strategy, leg->leg, 3, text);
      choice.lots = 0;
    }
    if (choice.lots <= 0) {
      if (held <= 0 || own <= 0 || injected) {
        giveUpCloseLeg(leg, info, wanted, nullptr);
        return 0;
      }
      // The strategy still holds lots, but working closes (its own or the account's) already hold
      // them: nothing is sent and the strategy stays open.
      char text[256];
      std::snprintf(text, sizeof text, "可平持仓不足(本策略持仓%d手, 在途平仓%d手, 账户可平%d手), 跳过", own, working,
                    free.total());
      giveUpCloseLeg(leg, info, wanted, text);
      return 0;
    }
    const double price = legOrderPrice(leg->direction, leg->priceMode, leg->price,
                                       strategy ? strategy->strategy_type : 0, info->minTick, extra, tick);
    return sendPricedLegOrder(leg, info, tick, choice.action, choice.lots, price);
  }
  if (kind == static_cast<int>(ExchangeType::SOPT)) {
    const bool sell = leg->direction != 1;
    const int closable = sell ? info->tdLongLots : info->tdShortLots;
    const int lots = std::max(0, std::min(wanted, closable));
    char text[256];
    std::snprintf(text, sizeof text, sell ? "策略[%d] %s 准备卖平 可用持仓(多%d/空%d)" : "策略[%d] %s 准备买平 可用持仓(多%d/空%d)",
                  strategy ? strategy->sequence : -1, info->contract, info->tdLongLots, info->tdShortLots);
    writeOperationLog(strategy, leg->leg, 0, text);
    if (lots <= 0) return -1;
    // Options always cross the book here, whatever the leg's price mode.
    const double price = legOrderPrice(leg->direction, 1, 0, 0, info->minTick, extra, tick);
    return sendPricedLegOrder(leg, info, tick, leg->action, lots, price);
  }
  return -1;
}

void CTPAccountWorker::giveUpCloseLeg(StrategyBatchLegOrder* leg, ContractTradeInfo* info, int wantedLots,
                                      const char* tiedUp) {
  StrategyBatchOrder* batch = leg->pBatchOrder;
  FutureStrategy* strategy = batch ? batch->pStrategy : nullptr;
  applyLegOrderEvent(leg, kLegRejected);
  if (batch != nullptr) setBatchLegInFlight(*batch, leg->slot, false);
  hooks_->onLegOrderFinished(*this, *leg);
  const int seq = strategy ? strategy->sequence : -1;
  char tag[48];
  std::snprintf(tag, sizeof tag, "批[%lld] ", static_cast<long long>(batch ? batch->id : 0));
  char text[512];
  if (tiedUp != nullptr)
    std::snprintf(text, sizeof text, "策略[%d] %s%s %s%s%d手 %s", seq, tag, info->contract, buySell(leg->direction),
                  openClose(leg->action), wantedLots, tiedUp);
  else
    std::snprintf(text, sizeof text, "策略[%d] %s%s %s%s%d手 实际持仓不足,跳过", seq, tag, info->contract,
                  buySell(leg->direction), openClose(leg->action), wantedLots);
  writeOperationLog(strategy, leg->leg, tiedUp != nullptr ? 3 : 2, text);
  if (batch == nullptr) return;
  if (batch->nextPlan < batch->planCount) {
    std::snprintf(text, sizeof text,
                  "策略[%d] %s整批作废: 本腿无仓可平, 剩余 %d 条腿计划一并取消(多腿须成对, 单发另一腿会造成裸腿)", seq, tag,
                  batch->planCount - batch->nextPlan);
    writeOperationLog(strategy, leg->leg, 2, text);
    batch->nextPlan = batch->planCount;
  }
  batchStatusWord(*batch) = kBatchStatusAborted;
  if (batch->finishTime == 0) batch->finishTime = wallSeconds();
  if (strategy == nullptr) return;
  if (!batchHasInFlight(*batch)) emitStrategySnapshotDroppable(*this, *strategy, liteStrategyUpdates_);
  if (tiedUp != nullptr || strategy->is_multi_leg != 0 || strategy->leg_count <= 0 || strategy->leg_count > 1) return;
  strategy->accumulate_quantity = 0;
  strategy->status = kStrategyClosed;
  std::snprintf(text, sizeof text, "策略[%d] %s%s %s%s%d手 实际持仓不足,策略关闭", seq, tag, info->contract,
                buySell(leg->direction), openClose(leg->action), wantedLots);
  writeOperationLog(strategy, leg->leg, 2, text);
  if (strategy->strategy_type == 1 || strategy->autotrade_id != 0) hooks_->onAutoTradeStrategyClosed(*this, *strategy, info);
  emitStrategySnapshotDroppable(*this, *strategy, liteStrategyUpdates_);
}
