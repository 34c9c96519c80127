// Trade reports: the raw line, the ledger and the funds event, the position counters of the contract,
// the strategy side (fill, report write, operation log, snapshot), the trade event, the frozen volume
// and the in-flight count of the order, and the worker's trade list. Run-loop thread.

#include <cstdio>
#include <cstring>
#include <memory>

#include "backend/account_ledger.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_events.h"
#include "backend/worker/worker_persistence.h"
#include "broker/instrument_tables.h"
#include "core/async_log_file.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/number_format.h"
#include "core/trace_print_utf8.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/exchange_type.h"
#include "shared/records/wire_records.h"

namespace {

// Takes `lots` from a counter that holds `held`; what it does not hold is the remainder.
int32_t takeFrom(int32_t& counter, int32_t lots) {
  const int32_t taken = counter < lots ? (counter > 0 ? counter : 0) : lots;
  counter -= taken;
  if (counter < 0) counter = 0;
  return lots - taken;
}

}  // namespace

void WorkerEngineHooks::onLegFill(CTPAccountWorker& worker, StrategyBatchLegOrder& leg, const QKTradeData& trade,
                                  int, int) {
  leg.trade_volume += trade.Volume;
  leg.trade_price = trade.Price;
  worker.applyLegOrderEvent(&leg, leg.trade_volume >= leg.origin_volume ? kLegFullFill : kLegPartialFill);
}

void CTPAccountWorker::applyTradeToContractPositions(const QKTradeData& t, ContractTradeInfo& c) {
  const bool buy = t.direction == 0;
  const int32_t v = t.Volume;
  if (exchangeType() == static_cast<uint8_t>(ExchangeType::SOPT)) {
    if (t.offsetFlag == 0) {
      (buy ? c.tdLongLots : c.tdShortLots) += v;
    } else if (t.offsetFlag == 1) {
      takeFrom(buy ? c.tdShortLots : c.tdLongLots, v);
    }
    return;
  }
  if (exchangeType() > 4 && account_ != nullptr) return;
  int32_t& yd = buy ? c.ydShortLots : c.ydLongLots;
  int32_t& td = buy ? c.tdShortLots : c.tdLongLots;
  int32_t rest = 0;
  switch (t.offsetFlag) {
    case 0: (buy ? c.tdLongLots : c.tdShortLots) += v; return;
    case 3: rest = takeFrom(yd, v); if (rest > 0) rest = takeFrom(td, rest); break;
    case 2: rest = takeFrom(td, v); if (rest > 0) rest = takeFrom(yd, rest); break;
    default: rest = takeFrom(yd, v); if (rest > 0) rest = takeFrom(td, rest); break;
  }
  if (rest > 0) {
    // The close was larger than the position the counters know: they stay at 0 and say so.
    char text[256];
    std::snprintf(text, sizeof text, "[POS-COUNTER] %s 平仓 %d 手超出持仓计数 %d 手, 计数已归零(以柜台持仓为准)", c.contract, v,
                  rest);
    writeOperationLog(nullptr, nullptr, 2, text);
  }
}

void CTPAccountWorker::applyTrade(QKTradeData& trade) {
  // The broker's trade as it came, for the diagnostic log.
  TracePrintUtf8("%s\t[RAW][on_trade] trade_id=%s order_ref=%s order_sys_id=%s contract=%s exch=%s dir=%s offset=%s "
                 "price=%g volume=%d trade_date=%s trade_time=%s trading_day=%s hedge_flag=%c trade_type=%c "
                 "order_local_id=%s seq_no=%d",
                 nowBeijingText(), trade.TradeID, trade.OrderRef, trade.OrderSysID, trade.InstrumentID, trade.ExchangeID,
                 directionText(trade.direction), offsetFlagText(trade.offsetFlag), trade.Price, trade.Volume,
                 trade.TradeDate, trade.TradeTime, trade.TradingDay, trade.HedgeFlag ? trade.HedgeFlag : ' ',
                 trade.TradeType ? trade.TradeType : ' ', trade.OrderLocalID, trade.SequenceNo);
  if (account_ != nullptr) copyFixedText(trade.reserved0, account_->id);

  ContractTradeInfo* info = findContractTradeInfo(trade.InstrumentID);
  int closedToday = 0, closedYesterday = 0;
  if (account_ != nullptr && account_->ledger() != nullptr) {
    AccountLedger& ledger = *account_->ledger();
    // A contract missing from the account's table is booked with the record of the kind's table, or
    // with a bare one of its code (no multiplier, no fees): its lots stay in the ledger either way.
    ContractTradeInfo bare{};
    std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP> kindTable;
    ContractTradeInfo* booked = info;
    if (booked == nullptr) {
      kindTable = instrumentTable(exchangeType());
      booked = kindTable ? kindTable->find(trade.InstrumentID) : nullptr;
    }
    if (booked == nullptr) {
      copyFixedText(bare.contract, trade.InstrumentID);
      copyFixedText(bare.exchange, trade.ExchangeID);
      booked = &bare;
    }
    ledger.bookTrade(trade, booked, &closedToday, &closedYesterday);
    if (trade.offsetFlag == 0) subscribeHeldContract(trade.InstrumentID);
    countBookedTrade();
    pushLedgerFunds(ledger);
  }
  if (info == nullptr && account_ != nullptr) {
    // A trade is never lost for a missing contract: it is kept and sent, and the contract flagged.
    if (missingContracts_.insert(trade.InstrumentID).second) {
      char text[256];
      std::snprintf(text, sizeof text, "**成交合约不在账户合约表: %s (已记入成交列表与账本, 持仓计数待合约表补齐)", trade.InstrumentID);
      writeOperationLog(nullptr, nullptr, 3, text);
    }
  }
  if (info != nullptr) applyTradeToContractPositions(trade, *info);

  OrderSlot* slot = orderSlots_->findSlotByOrderSysId(trade.OrderSysID, trade.ExchangeID);
  if (slot == nullptr) {
    const auto [front, session] = ownSession();
    slot = orderSlots_->findOrderSlot(trade.OrderRef, front, session);
  }
  StrategyBatchLegOrder* leg = slot && slot->legOrderId ? legOrderPool_->find(slot->legOrderId) : nullptr;
  char price[64] = "";
  formatPriceByTick(trade.Price, info ? info->minTick : 0, price);
  if (leg != nullptr) {
    StrategyBatchOrder* batch = leg->pBatchOrder;
    if (batch != nullptr && batchPool_->find(batch->id) == batch && batch->pStrategy != nullptr) {
      FutureStrategy* strategy = batch->pStrategy;
      strategy->lastTradeTime = static_cast<int32_t>(lastTickSeconds_ > 0 ? lastTickSeconds_ : wallSeconds());
      hooks_->onLegFill(*this, *leg, trade, closedToday, closedYesterday);
      postReportWrite(this, strategy, leg->leg, batch->triggerLine, batch, leg, nullptr, &trade);
      char text[320];
      std::snprintf(text, sizeof text, "策略[%d] 批[%lld] %s %s%s%d手@%s", strategy->sequence,
                    static_cast<long long>(batch->id), trade.InstrumentID, trade.direction == 0 ? "买" : "卖",
                    orderOffsetText(trade.offsetFlag), trade.Volume, price);
      writeOperationLog(strategy, leg->leg, 1, text);
      emitStrategySnapshotDroppable(*this, *strategy, false);
      if (strategy->follow_source_strategy_id > 0) strategy->followFills[trade.direction == 0 ? 0 : 1] += trade.Volume;
      if (strategy->follow_group_id > 0) hooks_->driveFollowersOnFill(*this, *strategy, trade);
    }
  } else if (slot != nullptr && slot->triggerLine != nullptr) {
    hooks_->onTriggerLineFill(*slot->triggerLine, trade);
  } else {
    char text[256];
    std::snprintf(text, sizeof text, "**外部订单成交(TradeSpi): %s %s%s%d手@%s", trade.InstrumentID,
                  trade.direction == 0 ? "买" : "卖", orderOffsetText(trade.offsetFlag), trade.Volume, price);
    writeOperationLog(nullptr, nullptr, 1, text);
  }

  emitTrade(*this, trade);
  if (slot != nullptr) {
    slot->volume -= trade.Volume;
    orderSlots_->releaseFrozenVolume(*slot, trade.Volume);
    if (slot->volume <= 0) orderSlots_->clearInFlight(*slot);
    noteSlotTrade(*slot, trade.Volume);
  }
  trades_.push_back(trade);
  followFrozenFunds(trade, info);
  tradeArrived_.store(1, std::memory_order_release);
  // The broker's position rows behind the front end's position list changed with the trade.
  requestPositionRequery();
}
