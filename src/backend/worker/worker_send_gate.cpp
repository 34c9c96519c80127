// The send gate of the worker: what may go to the broker now, what waits in the per-contract queues
// and the cancel queue, and the dispatch of both after each drain of the inbound ring.

#include <cstdio>
#include <cstring>

#include "backend/commission_refresh_thread.h"
#include "backend/fault_injection.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/leg_order_working.h"
#include "broker/qk_trader_api.h"
#include "core/async_log_file.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/wire_records.h"

namespace {

// The position in this list is the index of the exchange's limiter, and the index after the last
// entry is the shared one.
const char* const kLimiterExchanges[6] = {"SHFE", "INE", "CFFEX", "DCE", "CZCE", "GFEX"};

}  // namespace

// Null and unlisted exchange ids share index 6, so the limiter array needs seven entries. The
// comparison is exact, including case.
int sendLimiterIndex(const char* exchangeId) noexcept {
  if (exchangeId != nullptr)
    for (int i = 0; i < 6; ++i)
      if (std::strcmp(exchangeId, kLimiterExchanges[i]) == 0) return i;
  return 6;
}

// Tells where closing today's or yesterday's lots has to be sent as a plain close. SHFE and INE
// are not among them, so their offset flags go out unchanged.
bool isCloseOnlyExchange(const char* exchangeId) noexcept {
  if (exchangeId == nullptr) return false;
  return std::strcmp(exchangeId, "CFFEX") == 0 || std::strcmp(exchangeId, "DCE") == 0 ||
         std::strcmp(exchangeId, "CZCE") == 0 || std::strcmp(exchangeId, "GFEX") == 0;
}

// A clock set in sendClock_ replaces the steady clock for the limiters.
int64_t CTPAccountWorker::sendNowNs() const noexcept { return sendClock_ ? sendClock_() : workerSteadyNowNs(); }

void CTPAccountWorker::accountErrorLine(const char* text) {
  char line[900];
  std::snprintf(line, sizeof line, "%s\t错误\t%s", nowBeijingText(), text);
  if (accountLog_) accountLog_->appendLine(utf8ToAcp(line));
}

// A true answer takes a slot from the exchange's limiter, so ask only when the order or cancel is
// otherwise ready to go.
bool CTPAccountWorker::tryAcquireSendSlot(const char* exchangeId) {
  if (!gate_->limitersOn) return true;
  return gate_->limiters[sendLimiterIndex(exchangeId)].tryAcquire(sendNowNs());
}

std::pair<int32_t, int32_t> CTPAccountWorker::ownSession() const {
  const QKTraderApi* t = trader();
  return t ? t->sessionIds() : std::pair<int32_t, int32_t>{0, 0};
}

// Looks the slot up by reference together with this login's front and session ids, since a
// reference alone could belong to another session. Reference 0 and a slot that is not found are
// ignored.
void CTPAccountWorker::releaseOrderRef(ContractTradeInfo* info, const char* orderRef) {
  if (info == nullptr || orderRef == nullptr || orderRefNumber(orderRef) == 0) return;
  const auto [front, session] = ownSession();
  if (OrderSlot* slot = orderSlots_->findOrderSlot(orderRef, front, session)) orderSlots_->freeOrderSlot(*slot);
}

// Sends without any further gate check and returns 0 or the refusal code. The slot is registered
// before the send, so that it exists by the time a report on the order can come back.
int CTPAccountWorker::sendOrderNow(const QueuedOrder& q, ContractTradeInfo* info) {
  const auto [front, session] = ownSession();
  orderSlots_->registerOrderSlot(q.request.orderRef, front, session, q.legOrderId,
                                 static_cast<StrategyTriggerLine*>(q.owner), info, q.request.instrumentId, q.side,
                                 q.request.volume, q.inFlight != 0, q.request.offsetFlag);
  // An order on a contract the account has not asked the rates of yet (a direct order) asks them now.
  if (commissionThread_) commissionThread_->requestOnce(q.request.instrumentId);
  int rc;
  QKTraderApi* t = trader();
  // An injected failure, a stopping worker and a missing trader all use -1, the code CTP returns
  // for a lost connection, and so take the same refusal path below.
  if (injectSendFails(q.request.instrumentId)) {
    rc = -1;
  } else if (stopRequested_.load(std::memory_order_acquire) || t == nullptr) {
    rc = -1;
  } else {
    rc = t->InsertOrder(q.request);
  }
  if (rc == 0) {
    ++gate_->ordersSent;
    if (q.legOrderId != 0)
      if (StrategyBatchLegOrder* leg = legOrderPool_->find(q.legOrderId)) {
        applyLegOrderEvent(leg, kLegInsertOk);
        LegOrderTimes times{};
        times.submittedMs = steadyNowMs();
        // The contract's tick count at the moment of sending, so that ticks arriving afterwards
        // can be told from earlier ones. It is 0 when the contract is unknown.
        times.ticksAtSend = info != nullptr ? static_cast<uint32_t>(info->routedTickCount) : 0;
        setLegOrderTimes(*leg, times);
      }
    return 0;
  }
  if (info != nullptr) releaseOrderRef(info, q.request.orderRef);
  char text[640];
  std::snprintf(text, sizeof text,
                "%s 发单被拒 rt=%d ref=%s — 可能① 交易链路未就绪(未连接/未登录, 适配层首行直接拒, **断线后最常见**, "
                "等重连重认证完成即可) 可能② CTP库返回(-1网络未连/-2请求积压/-3流控)",
                q.request.instrumentId, rc, q.request.orderRef);
  lastErrorText_ = text;
  // Only -1 marks the link as faulty. Backlog (-2) and flow control (-3) are refusals on a working
  // link.
  if (rc == -1) traderLinkFault_.store(1, std::memory_order_release);
  accountErrorLine(text);
  return rc;
}

// Decides whether an order goes out now, waits in its contract's queue, or is turned away.
// kSendQueued means dispatchSendQueues will send it later, and kSendNotSent means the gate has
// kept nothing. Otherwise the result is that of sendOrderNow.
int CTPAccountWorker::gateOrderSend(const QKOrderRequest& request, int64_t legOrderId, int direction, bool inFlight,
                                    ContractTradeInfo* info, void* owner) {
  if (stopRequested_.load(std::memory_order_acquire)) return kSendNotSent;
  if (sendPaused()) {
    char text[256];
    std::snprintf(text, sizeof text, "%s 未发单: 交易链路异常, 发单已暂停(等链路恢复后重试)", request.instrumentId);
    lastErrorText_ = text;
    return kSendNotSent;
  }
  QueuedOrder q{};
  q.request = request;
  q.legOrderId = legOrderId;
  q.owner = owner;
  q.side = direction >= 0 ? 1 : -1;
  q.inFlight = inFlight ? 1 : 0;

  const char* exchange = info && info->exchange[0] ? info->exchange : request.exchangeId;
  // Offset flags 2 and 3 (close today, close yesterday) become 1 (close) on the exchanges that
  // accept only a plain close. The warning is written first because it reads the old flag to name
  // the instruction.
  if ((q.request.offsetFlag == 2 || q.request.offsetFlag == 3) && isCloseOnlyExchange(exchange)) {
    char line[400];
    std::snprintf(line, sizeof line, "%s\t警告\t%s %s指令按交易所规则降级为平仓(该所仅接受平仓, 实际今昨由结算按先开先平判定)",
                  nowBeijingText(), request.instrumentId, q.request.offsetFlag == 2 ? "平今" : "平昨");
    if (accountLog_) accountLog_->appendLine(utf8ToAcp(line));
    q.request.offsetFlag = 1;
  }

  ContractSendQueue* queue = nullptr;
  int32_t slot = -1;
  if (info != nullptr) {
    // The slot is stored one higher than its index, so that 0 can mean "no queue yet": the first
    // contract uses queue 0 and stores 1. Once all queues are assigned, further contracts get
    // none; their orders can still go out at once but cannot wait.
    if (info->sendQueueSlot > 0) {
      slot = info->sendQueueSlot - 1;
    } else if (gate_->queueCount < kSendQueueContracts) {
      slot = static_cast<int32_t>(gate_->queueCount++);
      info->sendQueueSlot = slot + 1;
      gate_->queues[slot].contract = info;
    }
    if (slot >= 0) queue = &gate_->queues[slot];
  }

  // An order may overtake neither a waiting cancel nor an earlier order on its own side, and waits
  // while an opposite order on the contract is in flight. The limiter is asked only after these
  // checks, so that an order which must wait anyway takes no slot.
  const bool sendNow = gate_->cancelCount() == 0 && (queue == nullptr || queue->side(q.side).empty()) &&
                       (info == nullptr || !orderSlots_->hasOppositeInFlight(request.instrumentId, q.side)) &&
                       tryAcquireSendSlot(exchange) && !injectSendBlocked(request.instrumentId);
  if (sendNow) return sendOrderNow(q, info);

  if (queue == nullptr) {
    ++gate_->queueOverflows;
    return kSendNotSent;
  }
  SideQueue& side = queue->side(q.side);
  if (side.full()) {
    ++gate_->queueOverflows;
    return kSendNotSent;
  }
  // The tail counts on without wrapping and is reduced modulo the depth only to find the entry.
  side.entries[side.tail % kSideQueueDepth] = q;
  ++side.tail;
  ++gate_->ordersQueued;
  // The flag keeps each contract side to a single token in the pending ring, however many orders
  // it holds. A second token would give that side two turns per pass.
  if (!side.scheduled) {
    side.scheduled = 1;
    gate_->pushToken(slot, q.side);
  }
  return kSendQueued;
}

// Accepts a cancel into the queue; 0 means queued, not sent. It goes out in dispatchSendQueues,
// ahead of any waiting order. A stopping worker or a full queue gives -1.
int CTPAccountWorker::enqueueCancelRequest(const char* orderSysId, const char* instrument, const char* exchange) {
  if (stopRequested_.load(std::memory_order_acquire)) return -1;
  if (gate_->cancelCount() >= kCancelQueueDepth) {
    ++gate_->cancelOverflows;
    char text[256];
    std::snprintf(text, sizeof text, "%s 撤单队列满(256), 撤单未受理 sysid=%s", instrument ? instrument : "",
                  orderSysId ? orderSysId : "");
    lastErrorText_ = text;
    accountErrorLine(text);
    return -1;
  }
  CancelRequest& c = gate_->cancels[gate_->cancelTail % kCancelQueueDepth];
  std::memset(&c, 0, sizeof c);
  copyFixedText(c.orderSysId, orderSysId ? orderSysId : "");
  copyFixedText(c.instrument, instrument ? instrument : "");
  copyFixedText(c.exchange, exchange ? exchange : "");
  ++gate_->cancelTail;
  ++gate_->cancelsQueued;
  return 0;
}

// Sends the waiting cancels first and then the orders, until the queues have had their turn or a
// limiter refuses. Whatever is not sent stays queued for the next call.
void CTPAccountWorker::dispatchSendQueues() {
  SendGateTables& g = *gate_;
  while (g.cancelCount() > 0) {
    const CancelRequest& c = g.cancels[g.cancelHead % kCancelQueueDepth];
    if (!tryAcquireSendSlot(c.exchange)) return;  // orders wait behind the cancels
    // The cancel stays at the head as with the returns around it, but the pass goes on to the
    // orders.
    if (injectCancelBlocked(c.instrument)) break;
    QKTraderApi* t = trader();
    if (t == nullptr) return;
    const int rc = t->CancelOrder(c.orderSysId, c.instrument, c.exchange);
    // Backlog or flow control: the cancel keeps its place at the head for the next pass.
    if (rc == -2 || rc == -3) return;
    // Copied before the head moves on, because the entry then counts as free and the message below
    // still needs its text.
    const CancelRequest taken = c;
    ++g.cancelHead;
    if (rc == -1) {
      traderLinkFault_.store(1, std::memory_order_release);
      char text[256];
      std::snprintf(text, sizeof text, "**撤单未送出 %s sysid=%s rt=-1 (交易链路未连接, 挂单仍在, 待重连对账)",
                    taken.instrument, taken.orderSysId);
      writeOperationLog(nullptr, nullptr, 3, text);
      return;  // the link monitor freezes the queues and takes the rest
    }
    ++g.cancelsSent;
  }
  // The count is taken once, so tokens put back during the pass wait for the next one and each
  // side sends at most one order per pass. With three orders on side A and one on side B, the
  // first pass sends A1 and B1, the second A2.
  const uint32_t tokens = g.pendingCount();
  for (uint32_t n = 0; n < tokens; ++n) {
    const PendingToken token = g.pending[g.pendingHead % kPendingTokens];
    ++g.pendingHead;
    ContractSendQueue& queue = g.queues[token.slot];
    SideQueue& side = token.side ? queue.buy : queue.sell;
    const int8_t sideSign = token.side ? 1 : -1;
    // Dropping the token must also clear the flag, or gateOrderSend would never schedule this side
    // again.
    if (side.empty()) {
      side.scheduled = 0;
      continue;
    }
    QueuedOrder& head = side.front();
    if (injectSendBlocked(head.request.instrumentId) ||
        orderSlots_->hasOppositeInFlight(head.request.instrumentId, sideSign)) {
      g.pushToken(token.slot, sideSign);
      continue;
    }
    const char* exchange = queue.contract && queue.contract->exchange[0] ? queue.contract->exchange
                                                                       : head.request.exchangeId;
    // Out of slots: this token goes to the back, and those not yet reached keep their places at
    // the front for the next pass.
    if (!tryAcquireSendSlot(exchange)) {
      g.pushToken(token.slot, sideSign);
      return;
    }
    // The order is copied and taken off the queue before the send, so a refusal does not leave it
    // at the head; takeBackRefusedDispatch decides what becomes of it.
    const QueuedOrder q = head;
    ++side.head;
    const int rc = sendOrderNow(q, queue.contract);
    if (rc != 0) takeBackRefusedDispatch(q, rc);
    if (!side.empty())
      g.pushToken(token.slot, sideSign);
    else
      side.scheduled = 0;
  }
}

// Handles an order refused after it had waited in a queue, when its caller can no longer be told
// through a return value. A leg order is retried, a trigger line is marked as failed, and anything
// else is reported to the trader. A leg order no longer in the pool falls through to the last two
// cases.
void CTPAccountWorker::takeBackRefusedDispatch(const QueuedOrder& q, int rc) {
  if (q.legOrderId != 0) {
    // Back into the leg-order queue with its back-off: resent on a later pass, or given up there.
    if (StrategyBatchLegOrder* leg = legOrderPool_->find(q.legOrderId)) {
      ++leg->retry_count;
      // The wait grows by 100 ms with each refusal: 100 ms after the first, 200 ms after the
      // second. The count is raised first, so even the first retry waits.
      leg->retryDeadlineMs = workerSteadyNowNs() / 1'000'000 + 100 * static_cast<int64_t>(leg->retry_count);
      enqueueLegOrder(leg);
      return;
    }
  }
  char text[800];
  if (q.owner != nullptr) {
    std::snprintf(text, sizeof text, "%s 触发线挂单失败 [%d]%s", q.request.instrumentId, rc, lastErrorText_.c_str());
    failTriggerLineInsert(*static_cast<StrategyTriggerLine*>(q.owner), text);
    return;
  }
  // Its command was answered as accepted when it was queued: the trader hears of the failure here.
  std::snprintf(text, sizeof text, "排队后发单失败, 订单未报出 — %s", lastErrorText_.c_str());
  sayQueuedOrderNotSent(q.request, text);
}

void CTPAccountWorker::sayQueuedOrderNotSent(const QKOrderRequest& r, const char* why) {
  static const char* const kOffsets[] = {"开", "平", "平今", "平昨"};
  // A flag outside 0 to 3 prints no offset word instead of reading past the table.
  const char* offset = r.offsetFlag >= 0 && r.offsetFlag <= 3 ? kOffsets[r.offsetFlag] : "";
  char text[900];
  std::snprintf(text, sizeof text, "**报单未发出 %s %s%s %d手 价格%.10g ref[%s]: %s", r.instrumentId,
                r.direction == 0 ? "买" : "卖", offset, r.volume, r.price, r.orderRef, why);
  writeOperationLog(nullptr, nullptr, 3, text);
}
