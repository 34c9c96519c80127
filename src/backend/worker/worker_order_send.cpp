// Order sending of the worker: strategy leg orders (sendOrderQK) and a trigger line's own orders
// (sendTriggerLineOrder) are checked (adapter, contract, price, volume, the no-open rule before a
// close, message limits, the self-trade guard), built into the adapter's request and handed to the
// send gate. Run-loop thread.

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "backend/fault_injection.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/leg_order_working.h"
#include "backend/worker/no_open_window.h"
#include "core/async_log_file.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "db/node_option.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"

namespace {

// One count for the whole process, so checkNoOpenBeforeClose calls of all workers add to the same
// number.
std::atomic<uint64_t> g_noOpenEvaluations{0};

// n & (n - 1) clears the lowest set bit, so only a number with a single bit gives 0: 8 & 7 is 0,
// while 6 & 5 is 4. Zero has no bit set and is ruled out first.
bool isPowerOfTwo(uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

// The batch's "message limits checked" mark, kept in its working byte.
bool& limitsChecked(StrategyBatchOrder& batch) { return reinterpret_cast<bool&>(batch.reserved4_); }

// Any action other than 0, 3 and 4 becomes a plain close (1), so an unexpected value can never
// turn into an opening order.
int offsetOfAction(int action) {
  switch (action) {
    case 0: return 0;
    case 3: return 2;
    case 4: return 3;
    default: return 1;
  }
}

// A limit order of the contract under the worker's reference, for a strategy action (0 open, 3 close
// today, 4 close yesterday, else close) and direction (a negative one sells).
QKOrderRequest actionOrderRequest(uint32_t orderRef, const ContractTradeInfo& info, int direction, int action) {
  // The memset leaves order kind, price and volume at zero; both callers must fill them in before
  // the request goes to the gate.
  QKOrderRequest request;
  std::memset(&request, 0, sizeof request);
  std::snprintf(request.orderRef, sizeof request.orderRef, "%lu", static_cast<unsigned long>(orderRef));
  copyFixedText(request.instrumentId, info.contract);
  copyFixedText(request.exchangeId, info.exchange);
  request.direction = direction >= 0 ? 0 : 1;
  request.offsetFlag = offsetOfAction(action);
  return request;
}

}  // namespace

// True means an opening order must be held back now, and lastErrorText_ then holds the reason.
// With no contract, no account or a minute setting of zero or less, the rule is off and nothing is
// counted.
bool CTPAccountWorker::checkNoOpenBeforeClose(const ContractTradeInfo* info) {
  const int minutes = nodeOption().m_forbid_open_minutes_before_close;
  if (info == nullptr || account_ == nullptr || minutes <= 0) return false;
  const uint64_t n = g_noOpenEvaluations.fetch_add(1, std::memory_order_relaxed) + 1;
  // The log line appears on evaluations 1, 2, 4, 8 and so on, so a thousand evaluations leave ten
  // lines instead of a thousand.
  if (isPowerOfTwo(n)) {
    char line[256];
    std::snprintf(line, sizeof line, "%s\t信息\t[NodeOption][5/5 消费] 收盘前禁开闸生效中 N=%d 分钟(第%llu次判定) 合约=%s",
                  nowBeijingText(), minutes, static_cast<unsigned long long>(n), info->contract);
    if (accountLog_) accountLog_->appendLine(utf8ToAcp(line));
  }
  const int now = currentHhmmForKind(exchangeType());
  // Times here are HHMM numbers; a contract without a day close of its own is taken to close at
  // 15:00.
  const int dayClose = info->dayClose > 0 ? info->dayClose : 1500;
  if (!isNoOpenWindow(isFinancialExchange(info->exchange), dayClose, info->nightClose, now, minutes)) return false;
  char text[160];
  std::snprintf(text, sizeof text, "%s 收盘前%d分钟内禁止开仓(系统选项)", info->contract, minutes);
  lastErrorText_ = text;
  return true;
}

// Only writes the warning to the operation log: the order that follows is sent even when a limit
// is exceeded.
void CTPAccountWorker::warnOverMessageLimit(const char* contract) {
  std::string text;
  if (checkContractMessageLimits(contract, &text)) writeOperationLog(nullptr, nullptr, 2, text.c_str());
}

// Returns the gate's result unchanged, so a caller can receive kSendQueued as well as 0. A refusal
// before the gate returns -1, -2 for zero volume, or a kSend code of its own, with the reason in
// lastErrorText_.
int CTPAccountWorker::sendOrderQK(uint32_t orderRef, StrategyBatchOrder* batch, StrategyBatchLegOrder* leg,
                                  ContractTradeInfo* info, double price, int direction, int action, int priceMode,
                                  int volume) {
  char text[320];
  const FutureStrategy* strategy = batch ? batch->pStrategy : nullptr;
  const int seq = strategy ? strategy->sequence : -1;
  char tag[48];
  std::snprintf(tag, sizeof tag, "批[%lld] ", static_cast<long long>(batch ? batch->id : 0));
  if (trader() == nullptr) {
    lastErrorText_ = "交易接口未初始化(trader为空), 订单未发送";
    return -1;
  }
  if (info == nullptr) {
    std::snprintf(text, sizeof text, "策略[%d] %s订单取消 找不到合约信息", seq, tag);
    lastErrorText_ = text;
    return -1;
  }
  if (price == 0) {
    std::snprintf(text, sizeof text, "策略[%d] %s%s 订单取消 价格为0", seq, tag, info->contract);
    lastErrorText_ = text;
    return -1;
  }
  if (volume == 0) {
    std::snprintf(text, sizeof text, "策略[%d] %s%s 订单取消 头寸为0", seq, tag, info->contract);
    lastErrorText_ = text;
    return -2;
  }
  // Once any leg order of the batch has traded, its further opening orders pass even inside the
  // window; refusing them would leave the batch partly opened.
  if (action == 0 && checkNoOpenBeforeClose(info)) {
    bool partlyFilled = false;
    if (batch != nullptr)
      for (int i = 0; i < batch->legOrderCount && i < kBatchMaxLegOrders; ++i)
        if (batch->legOrders[i] != nullptr && batch->legOrders[i]->trade_volume > 0) partlyFilled = true;
    if (!partlyFilled) return kSendNoOpenWindow;
  }
  // A batch is checked once, over the contracts of all its strategy's legs, so a later leg is not
  // stopped by a limit after an earlier one went out. An order without a batch is checked each
  // time.
  if (batch == nullptr || !limitsChecked(*batch)) {
    std::string refusal;
    bool over = false;
    if (strategy != nullptr) {
      // Stops at the first contract over its limit, so the refusal text stays that contract's.
      for (int i = 0; i < strategy->leg_count && i < kStrategyMaxLegs && !over; ++i)
        if (strategy->legs[i].contract[0]) over = checkContractMessageLimits(strategy->legs[i].contract, &refusal);
    } else {
      over = checkContractMessageLimits(info->contract, &refusal);
    }
    if (over) {
      if (strategy != nullptr) {
        writeOperationLog(strategy, nullptr, 2, refusal.c_str());
      } else {
        char line[400];
        std::snprintf(line, sizeof line, "%s\t警告\t%s", nowBeijingText(), refusal.c_str());
        if (accountLog_) accountLog_->appendLine(utf8ToAcp(line));
      }
      lastErrorText_ = refusal;
      return kSendMessageLimit;
    }
    // Set only after the check passes: a refused batch is checked again on its next attempt.
    if (batch != nullptr) limitsChecked(*batch) = true;
  }
  if (orderSlots_->hasOppositeInFlight(info->contract, direction >= 0 ? 1 : -1)) {
    std::snprintf(text, sizeof text, "策略[%d] %s%s 反向订单在飞, 防自成交拦截", seq, tag, info->contract);
    lastErrorText_ = text;
    return kSendSelfTrade;
  }
  QKOrderRequest request = actionOrderRequest(orderRef, *info, direction, action);
  request.orderKind = 0;
  const StrategyTriggerLine* line = batch ? batch->triggerLine : nullptr;
  if (priceMode == 2 && line != nullptr) {
    if (line->order_time_condition == 1) request.orderKind = 2;
    if (line->order_time_condition == 2) request.orderKind = 3;
  }
  // Rounds to the nearest whole tick: 3501.3 with a tick of 0.5 is 7002.6 ticks, becomes 7003 and
  // is sent as 3501.5. Without a valid tick the price goes unrounded.
  request.price = info->minTick > 0 ? std::nearbyint(price / info->minTick) * info->minTick : price;
  request.volume = volume;
  TracePrintUtf8("[DIAG-SEND] sendOrderQK: c=%s ref=%s action=%d -> offset=%d dir=%d vol=%d px=%.2f\n", info->contract,
                 request.orderRef, action, request.offsetFlag, request.direction, volume, request.price);
  // The leg gets the reference and the rounded price, not the price passed in, before the gate
  // sees the request.
  if (leg != nullptr) {
    copyFixedText(leg->order_ref, request.orderRef);
    setLegOrderSentPrice(*leg, request.price);
  }
  if (batch != nullptr && batch->triggerLine != nullptr) copyFixedText(batch->triggerLine->order_ref, request.orderRef);
  return gateOrderSend(request, leg ? leg->id : 0, direction, priceMode == 1, info, batch ? batch->triggerLine : nullptr);
}

// Sends an order that belongs to a trigger line and to no leg order, hence the leg id 0 given to
// the gate. Unlike in sendOrderQK, the price goes out as passed, without tick rounding, and a
// message limit only warns.
int CTPAccountWorker::sendTriggerLineOrder(uint32_t orderRef, StrategyTriggerLine* line, ContractTradeInfo* info,
                                           double price, int direction, int action, int fillAndKill, int volume) {
  if (trader() == nullptr) {
    lastErrorText_ = "交易接口未初始化(trader为空), 订单未发送";
    return -1;
  }
  if (info == nullptr) {
    lastErrorText_ = "订单取消 invalidate contract in info map.";
    return -1;
  }
  if (price == 0) {
    lastErrorText_ = "订单取消 price == 0.";
    return -1;
  }
  if (volume == 0) {
    lastErrorText_ = "订单取消 position == 0.";
    return -2;
  }
  QKOrderRequest request = actionOrderRequest(orderRef, *info, direction, action);
  // Kind 2 is the one sendOrderQK uses for a trigger line whose order_time_condition is 1.
  request.orderKind = fillAndKill == 1 ? 2 : 0;
  request.price = price;
  request.volume = volume;
  if (line != nullptr) copyFixedText(line->order_ref, request.orderRef);
  warnOverMessageLimit(info->contract);
  const int rc = gateOrderSend(request, 0, direction, false, info, line);
  // An order the gate has queued counts as sent, so callers need to test only for 0.
  return rc == kSendQueued ? 0 : rc;
}
