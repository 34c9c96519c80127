// Resting trigger-line orders: a resting buy or sell line places its limit order at once at the
// line's price, opening or closing by the line's offset, the closable position and the close-today
// rule; moving the line moves the order; a cancel is recorded as a batch of its own. Run-loop thread.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "backend/account_ledger.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/order_slot_table.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_persistence.h"
#include "core/china_time.h"
#include "core/strategy_trigger_line.h"
#include "core/trace_print_utf8.h"
#include "db/id_manager.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_trade_records.h"
#include "strategy/engine_working.h"
#include "strategy/future_strategy_tools.h"

namespace {

// On these two exchanges lots opened today and lots carried over are closed with different flags,
// so a close has to say which it means. The compare is exact: a lower-case exchange code counts as
// one of the others, where a single close flag covers both.
bool todayFirst(const ContractTradeInfo& info) {
  return std::strcmp(info.exchange, "SHFE") == 0 || std::strcmp(info.exchange, "INE") == 0;
}

}  // namespace

// Sends one limit order for the line and returns 0 once it is sent or queued. The offset is 0 to
// open, 1 to close and 3 to close today's lots; side is 1 for a buy and -1 for a sell. The
// refusals up to the daily-loss test come before any pool object is taken, so they leave nothing
// to undo. A null leg means an order for the strategy as a whole.
int FutureStrategyTools::placeRestingOrder(FutureStrategy& s, FutureStrategyLeg* leg, StrategyTriggerLine& line,
                                           double price, int side, int offset, int lots) {
  const char* reason = nullptr;
  // With a leg given, only the strategy's lock and that leg's lock matter. Without one the order
  // concerns the whole strategy, so a lock on any of its first four legs stops it.
  if (s.is_trade_locked != 0) reason = "策略已锁定交易, 已拦下本笔";
  else if (leg != nullptr && leg->is_trade_locked != 0) reason = "该腿已锁定交易, 已拦下本笔";
  else if (leg == nullptr)
    for (int i = 0; i < s.leg_count && i < 4; ++i)
      if (s.legs[i].is_trade_locked != 0) reason = "策略含锁定腿, 已拦下本笔";
  char text[256];
  if (reason != nullptr) {
    setLastError(reason);
    std::snprintf(text, sizeof text, "策略[%d] %s (挂单)", s.sequence, reason);
    worker_.writeOperationLog(&s, leg, 2, text);
    return -130;
  }
  // One expired leg blocks the whole strategy, also when the order is for another leg that still
  // trades.
  if (s.blockedLegs != 0) {
    setLastError("策略含已到期腿合约, 不下单");
    std::snprintf(text, sizeof text, "策略[%d] 策略含已到期腿合约, 不下单 (挂单)", s.sequence);
    worker_.writeOperationLog(&s, leg, 2, text);
    return -131;
  }
  ContractTradeInfo* info = worker_.contractInfo(leg ? leg->contract : s.underlying);
  if (info == nullptr) {
    setLastError("合约信息缺失(合约已不在合约表), 不能挂单");
    return -132;
  }
  // The daily loss limit stops only openings of single-leg strategies, so positions can still be
  // closed. A limit of 0 or less switches it off, and a missing ledger counts as no loss. With a
  // limit of 5000, a day at -5000 still passes and a day at -5001 is refused.
  if (s.is_multi_leg == 0 && offset == 0 && worker_.account() != nullptr) {
    const double limit = worker_.account()->m_n_max_loss_per_day_to_open_position;
    const AccountLedger* ledger = worker_.account()->ledger();
    const double day = ledger ? ledger->m_closeProfit + ledger->m_positionProfit : 0;
    if (limit > 0 && day < 0 && day < -limit) {
      setLastError("当日亏损超过限额,禁止开仓!");
      return -101;
    }
  }
  // The batch, the leg order and the request all carry this snapped price, so the records agree
  // with what is sent.
  const double snapped = snapToTick(price, info->minTick);
  const int64_t batchId = IDManager::instance().nextBatchOrderId();
  StrategyBatchOrder* b = worker_.batchPool().acquire(batchId);
  if (b == nullptr) {
    setLastError("批对象池已满, 本笔拒绝");
    return -120;
  }
  // Only a leg order inside a multi-leg strategy is of the one-leg kind; a single-leg strategy's
  // order counts as the strategy's own even when its leg is passed.
  const bool oneLegKind = leg != nullptr && s.is_multi_leg != 0;
  b->id = batchId;
  b->pStrategy = &s;
  b->triggerLine = &line;
  b->type = oneLegKind ? 1 : 0;
  b->direction = side;
  // The batch marks an opening with kBatchOffsetOpen, while the leg order's action below keeps the
  // plain 0.
  b->offset = offset == 0 ? kBatchOffsetOpen : offset;
  b->priceMode = 2;
  b->origin_volume = lots;
  b->origin_price = snapped;
  // The line keeps each of its orders: a second one (the close half of a split close) beside the first.
  const int which = restingLink(line, 0) == nullptr ? 0 : restingLink(line, 1) == nullptr ? 1 : 0;
  // The link is made before the leg order is acquired, so the failure path below has to clear this
  // same slot again.
  restingLink(line, which) = b;
  const int64_t legId = IDManager::instance().nextLegOrderId();
  StrategyBatchLegOrder* l = worker_.legOrderPool().acquire(legId);
  if (l == nullptr) {
    // The link goes first: after the release the line would otherwise point at a batch that has
    // gone back to the pool.
    restingLink(line, which) = nullptr;
    worker_.batchPool().releaseById(batchId);
    setLastError("腿单对象池已满, 本笔拒绝");
    return -120;
  }
  l->id = legId;
  l->pBatchOrder = b;
  // An order for the whole strategy is booked on the first leg, or on none when the strategy has
  // no legs.
  l->leg = leg ? leg : (s.leg_count > 0 ? &s.legs[0] : nullptr);
  l->slot = 0;
  l->type = oneLegKind ? 1 : 0;
  l->state = kLegNew;
  l->direction = side;
  l->action = offset;
  l->price = snapped;
  l->priceMode = 2;
  l->origin_volume = lots;
  l->created_date = static_cast<int32_t>(now());
  b->legOrders[0] = l;
  b->legOrderCount = 1;
  // The leg is marked in flight before the send, so the strategy already counts as busy while the
  // request goes out. A refused send has to take the mark off again.
  setBatchLegInFlight(*b, 0, true);
  worker_.applyLegOrderEvent(l, kLegSendAttempt);
  const uint32_t ref = IDManager::instance().nextOrderRef();
  // A reference of 0 means none could be drawn; nothing is sent then and the leg is treated like a
  // refused one.
  int rc = ref == 0 ? -1 : worker_.sendOrderQK(ref, b, l, info, snapped, side, offset, 2, lots);
  // A queued request is a success for the caller: the leg stays in flight and waits for its
  // report.
  if (rc == kSendQueued) rc = 0;
  if (rc != 0) {
    worker_.applyLegOrderEvent(l, kLegRejected);
    setBatchLegInFlight(*b, 0, false);
  }
  return rc;
}

// Turns a line's buy or sell into one or two resting orders. Action 3 buys and any other value
// sells; o is the caller's offset (0 open, 1 close, 3 close today) and n the lots. With
// useLineOffset the line's own trigged_offset decides and o only fills in when that names nothing.
// Without it a close is divided between today's and earlier lots where the exchange wants that.
int FutureStrategyTools::addStrategyPositionGuadan(FutureStrategy& s, FutureStrategyLeg& leg, StrategyTriggerLine& line,
                                                   int action, int o, double price, int n, bool useLineOffset) {
  if (s.leg_count <= 0) {
    setLastError("腿数量为0");
    return -2;
  }
  if (leg.num <= 0) {
    setLastError("腿num为0");
    return -3;
  }
  ContractTradeInfo* info = worker_.contractInfo(leg.contract);
  if (info == nullptr) {
    setLastError("合约信息缺失(合约已不在合约表), 不能挂单");
    return -132;
  }
  // Closable: what is held less what pending close orders already froze.
  const CTPAccountWorker::FreeToClose freeLong = worker_.accountFreeToClose(*info, -1);
  // The side passed is that of the closing order: a buy (1) closes shorts, and the sell (-1) in
  // the call above closes longs.
  const CTPAccountWorker::FreeToClose freeShort = worker_.accountFreeToClose(*info, 1);
  const int tL = freeLong.today, yL = freeLong.earlier, tS = freeShort.today, yS = freeShort.earlier;
  TracePrintUtf8(
      "[DIAG-GUADAN] addStrategyPositionGuadan: c=%s acct=%s guadanOffset=%d action=%d dir=%d pos=%d 可平(tL=%d yL=%d "
      "tS=%d yS=%d) 总持仓(tL=%d yL=%d tS=%d yS=%d) exch='%s'\n",
      leg.contract, s.account_id, useLineOffset ? 1 : 0, o, action, n, tL, yL, tS, yS, info->tdLongLots,
      info->ydLongLots, info->tdShortLots, info->ydShortLots, info->exchange);
  const uint8_t kind = worker_.exchangeType();
  const int side = action == 3 ? 1 : -1;
  // This kind of account sends the caller's offset as it stands, ahead of the lot checks and the
  // split into today's and earlier lots below.
  if (kind == 3) return placeRestingOrder(s, &leg, line, price, side, o, n);
  if (kind >= 5 && kind <= 7) return -1;
  // A close takes only lots this strategy holds and has not promised to its other closes; one of the
  // line's own close flag also only lots of that record that no working close holds back (an
  // automatic close is cut to the account's below). Otherwise nothing is sent.
  int lineOffset = -1;  // the close flag a line of its own offset sends, -1 when it opens
  // Works out the flag before anything is sent, so that the lot check uses the same flag as the
  // order. A line set to close today (3) sends 3 on SHFE or INE and 1 elsewhere. A line without an
  // offset of its own takes the caller's o in the same way.
  if (useLineOffset) {
    if (line.trigged_offset == 2 || line.trigged_offset == 3)
      lineOffset = todayFirst(*info) ? (line.trigged_offset == 3 ? 3 : 1) : 1;
    else if (line.trigged_offset == 0 && (o == 1 || o == 3))
      lineOffset = todayFirst(*info) ? o : 1;
  }
  // Openings skip this check. It covers a close flagged by the line's offset and the automatic
  // close (o of 1 without the line's offset).
  if (lineOffset >= 0 || (!useLineOffset && o == 1)) {
    int free = worker_.strategyFreeToClose(s, leg, side, nullptr);
    if (lineOffset >= 0) {
      // A buy closes shorts, so it is measured against the short lots; a sell is measured against
      // the long ones.
      const int today = side == 1 ? tS : tL, earlier = side == 1 ? yS : yL;
      // With 2 lots of today and 3 earlier ones, a close on an exchange with one close flag may
      // take 5. On SHFE or INE a close-today may take 2 and a plain close 3, each further limited
      // by what the strategy itself has free.
      free = std::min(free, !todayFirst(*info) ? today + earlier : lineOffset == 3 ? today : earlier);
    }
    // Too large a request is refused whole rather than cut down to the free lots.
    if (n > free) {
      char text[256];
      std::snprintf(text, sizeof text, "策略[%d]%s 实际可平%s仓位不足,订单发送取消。 请求%d, 实际:%d", s.sequence, leg.contract,
                    side == 1 ? "空头" : "多头", n, free);
      setLastError(text);
      return -11;
    }
  }
  if (useLineOffset) {
    switch (line.trigged_offset) {
      case 1: return placeRestingOrder(s, &leg, line, price, side, 0, n);
      case 2:
      case 3: {
        const int offset = todayFirst(*info) ? (line.trigged_offset == 3 ? 3 : 1) : 1;
        return placeRestingOrder(s, &leg, line, price, side, offset, n);
      }
      // A line that names no offset closes with the caller's flag. An o of 0 is not taken as an
      // opening here: the line itself has to say that it opens.
      default:
        if (o == 1 || o == 3) return placeRestingOrder(s, &leg, line, price, side, todayFirst(*info) ? o : 1, n);
        return -1;
    }
  }
  if (o == 0) return placeRestingOrder(s, &leg, line, price, side, 0, n);
  // Without the line's offset only 0 and 1 are accepted; a close-today request (3) is refused
  // because the split below decides that itself.
  if (o != 1) return -1;
  const int today = side == 1 ? tS : tL;
  const int earlier = side == 1 ? yS : yL;
  int left = n, firstSent = 0;
  int rc = 0;
  // Today's lots go first, flagged 3, and the rest as a plain close. With 2 of today, 5 earlier
  // and 4 wanted, this places 2 with offset 3 and then 2 with offset 1, and the line keeps both
  // orders.
  if (todayFirst(*info)) {
    const int a = std::min(today, left);
    if (a > 0) {
      rc = placeRestingOrder(s, &leg, line, price, side, 3, a);
      if (rc != 0) return rc;
      firstSent = a;
      left -= a;
    }
    const int b = std::min(earlier, left);
    if (b > 0) {
      rc = placeRestingOrder(s, &leg, line, price, side, 1, b);
      // When the second half fails, the first is already out and stays linked to the line; the
      // caller sees only the code of the second.
      if (rc != 0) return rc;
      if (firstSent == 0) firstSent = b;
      left -= b;
    }
  } else {
    const int a = std::min(today + earlier, left);
    if (a > 0) {
      rc = placeRestingOrder(s, &leg, line, price, side, 1, a);
      if (rc != 0) return rc;
      firstSent = a;
      left -= a;
    }
  }
  // Reached when the account has fewer closable lots than the strategy's books allowed. With 1 of
  // today, 2 earlier and 5 wanted on SHFE, 3 lots are already out and 2 remain, and the answer is
  // still -11.
  if (left > 0) {
    char text[256];
    std::snprintf(text, sizeof text, "策略[%d]%s 实际可平%s仓位不足,订单发送取消。 请求%d, 实际:%d", s.sequence, leg.contract,
                  side == 1 ? "空头" : "多头", firstSent > 0 ? firstSent : n, today + earlier);
    setLastError(text);
    return -11;
  }
  return 0;
}

// Asks the exchange to cancel one order of the line. With a strategy the cancel is first recorded
// as a batch and leg order of its own; without one only the request is sent. A result of 0 means
// the request was accepted for sending, not that the order is gone: the line's order id is left as
// it is.
int FutureStrategyTools::cancelRestingOrder(FutureStrategy* s, StrategyTriggerLine& line, const char* sysId) {
  (void)IDManager::instance().nextOrderRef();
  // An explicit id selects one of the line's two orders; null or empty text falls back to the
  // line's first.
  const char* target = sysId != nullptr && *sysId ? sysId : line.order_sys_id;
  const char* contract = line.contract;
  if (s != nullptr) {
    const int64_t batchId = IDManager::instance().nextBatchOrderId();
    StrategyBatchOrder* b = worker_.batchPool().acquire(batchId);
    if (b == nullptr) {
      setLastError("批对象池已满, 本笔拒绝");
      return -120;
    }
    // This batch is not put into the line's resting links, so those keep pointing at the order
    // that is being cancelled.
    b->id = batchId;
    b->pStrategy = s;
    b->triggerLine = &line;
    b->priceMode = 2;
    b->origin_volume = line.trigged_position;
    const int64_t legId = IDManager::instance().nextLegOrderId();
    StrategyBatchLegOrder* l = worker_.legOrderPool().acquire(legId);
    if (l == nullptr) {
      worker_.batchPool().releaseById(batchId);
      setLastError("腿单对象池已满, 本笔拒绝");
      return -120;
    }
    l->id = legId;
    l->pBatchOrder = b;
    FutureStrategyLeg* leg = nullptr;
    for (int i = 0; i < s->leg_count && i < kStrategyMaxLegs; ++i)
      if (s->legs[i].id == line.leg_id) leg = &s->legs[i];
    // A leg id that matches no leg falls back to the first one, so the cancel is still recorded
    // and sent. adoptRestingOrder is stricter and gives up in that case.
    if (leg == nullptr && s->leg_count > 0) leg = &s->legs[0];
    l->leg = leg;
    std::snprintf(l->order_ref, sizeof l->order_ref, "%s", line.order_ref);
    l->priceMode = 2;
    l->created_date = static_cast<int32_t>(now());
    b->legOrders[0] = l;
    b->legOrderCount = 1;
    // The leg's contract is preferred; the line's own is used when there is no leg or the leg's is
    // empty.
    if (leg != nullptr && leg->contract[0]) contract = leg->contract;
  }
  // Cleared before the request, so that an error found after it can only come from this attempt
  // and not from an earlier cancel.
  line.cancel_order_error_id = 0;
  line.cancel_order_error_msg[0] = '\0';
  const ContractTradeInfo* info = worker_.contractInfo(contract);
  // The target, the contract and the trader are tested in that order before the request is queued.
  // A contract that is no longer in the table does not stop the cancel: it goes out with an empty
  // exchange.
  bool ok = true;
  if (target == nullptr || *target == '\0') {
    setLastError("撤单失败: 无 OrderSysID(交易所未受理?) leg=0");
    ok = false;
  } else if (contract == nullptr || *contract == '\0') {
    setLastError("撤单失败: 无法定位撤单合约(腿单与触发线都没有)");
    ok = false;
  } else if (worker_.trader() == nullptr) {
    setLastError("撤单失败: 交易接口未初始化(trader为空)");
    ok = false;
  } else if (worker_.enqueueCancelRequest(target, contract, info ? info->exchange : "") != 0) {
    ok = false;
  }
  if (!ok) {
    TracePrintUtf8(" 发送撤单失败 %lld\n", static_cast<long long>(s ? s->id : line.id));
    setLastError("发送撤单失败");
    return -2;
  }
  // The request was queued, yet an error was written to the line meanwhile; its text becomes the
  // last error.
  if (line.cancel_order_error_id != 0) {
    setLastError(line.cancel_order_error_msg);
    return -3;
  }
  return 0;
}

// Walks both order slots and returns 0 when nothing failed, which includes a line with no orders
// at all.
int FutureStrategyTools::cancelTriggerLineOrders(FutureStrategy* s, StrategyTriggerLine& line) {
  // Every working order of the line is cancelled; one the exchange has not acknowledged yet is
  // cancelled as soon as its report brings its exchange id.
  int rc = 0;
  for (int which = 0; which < 2; ++which) {
    char* sysId = restingSysId(line, which);
    if (sysId[0] != '\0') {
      const int r = cancelRestingOrder(s, line, sysId);
      // The first failure is the one reported, but the other slot is still tried, so one bad
      // cancel does not leave the second order working.
      if (rc == 0) rc = r;
    } else if (restingLink(line, which) != nullptr) {
      // A linked order without an exchange id cannot be named in a cancel yet. The mark belongs to
      // the line as a whole, not to one slot, and does not count as a failure.
      restingWorking(line).cancelPending = 1;
    }
  }
  return rc;
}

// The links cover orders that were sent but have no exchange id yet, and the ids cover
// acknowledged ones. Testing only the ids would let moveRestingLine place a new order beside one
// that is still on its way.
bool restingLineWorking(StrategyTriggerLine& line) {
  return line.order_sys_id[0] != '\0' || line.order_sys_id2[0] != '\0' || restingLink(line, 0) != nullptr ||
         restingLink(line, 1) != nullptr;
}

// Moves the line to price p. A working line is cancelled and waits, a strategy's idle line places
// a new order at once, and a line without a strategy sends its order directly. The stored price
// changes only on success, so a failed move leaves the line where it was.
int FutureStrategyTools::moveRestingLine(FutureStrategy* s, FutureStrategyLeg* leg, StrategyTriggerLine& line,
                                         double p) {
  const int n = line.trigged_position;
  int rc = 0;
  // The old order is cancelled first; the new one goes out once that cancel is confirmed by its
  // report (the line's order sys id clears), never beside a still-working order.
  if (restingLineWorking(line)) {
    rc = cancelTriggerLineOrders(s, line);
    if (rc == 0) {
      // Both ends get the same price, which keeps the line horizontal. A failed cancel skips this
      // and goes to the shared failure handling below.
      line.y1 = line.y2 = p;
      line.workingValue = 1;  // a move waits for the cancel's confirmation
      enqueueTriggerLineWrite(&worker_, &line, kDbTriggerLineUpdate);
      return 0;
    }
  } else if (s != nullptr) {
    // With nothing held, either side opens.
    const bool flat = s->direction == 0 || s->accumulate_quantity == 0;
    int offset = 0;
    // An order against the held direction closes and one along it opens. A long strategy
    // (direction 1) closes on action 4 and opens on action 3; for a short one it is the other way
    // round.
    if (!flat) offset = s->direction == 1 ? (line.trigged_action == 4 ? 1 : 0) : (line.trigged_action == 3 ? 1 : 0);
    FutureStrategyLeg* useLeg = leg ? leg : (s->leg_count > 0 ? &s->legs[0] : nullptr);
    // The last argument is false, so the offset just worked out from the position is used and the
    // line's own trigged_offset is ignored.
    rc = useLeg ? addStrategyPositionGuadan(*s, *useLeg, line, line.trigged_action, offset, p, n, false) : -2;
  } else {
    ContractTradeInfo* info = worker_.contractInfo(line.contract);
    if (info == nullptr) return 0;
    int action = 0;
    // The line's offsets are numbered differently from the order's: 1, 2 and 3 become 0 (open), 1
    // (close) and 3 (close today).
    switch (line.trigged_offset) {
      case 1: action = 0; break;
      case 2: action = 1; break;
      case 3: action = 3; break;
      default: {
        // Without a fixed offset the contract's net position decides. With 5 long and 1 short the
        // net is 4, so a sell closes and a buy opens; at net 0 both open.
        const int net = info->tdLongLots + info->ydLongLots - info->tdShortLots - info->ydShortLots;
        action = net > 0 ? (line.trigged_action == 4 ? 1 : 0) : net < 0 ? (line.trigged_action == 3 ? 1 : 0) : 0;
      }
    }
    const uint32_t ref = IDManager::instance().nextOrderRef();
    rc = worker_.sendTriggerLineOrder(ref, &line, info, p, line.trigged_action == 3 ? 1 : -1, action, 0, n);
  }
  // Failures of all three ways meet here: the reason is logged with the Beijing time and the code
  // is passed on.
  if (rc != 0) {
    char text[512];
    std::snprintf(text, sizeof text, "[%s] %s", nowBeijingText(), lastError().c_str());
    worker_.writeOperationLog(s, leg, 3, text);
    return rc;
  }
  line.y1 = line.y2 = p;
  enqueueTriggerLineWrite(&worker_, &line, kDbTriggerLineUpdate);
  return 0;
}

// Rebuilds the batch and leg order for an order that was already working before a restart, and
// links them to its line. Returns null, with nothing kept, when the line, strategy, leg or
// contract does not fit or a pool is full.
StrategyBatchLegOrder* FutureStrategyTools::adoptRestingOrder(StrategyTriggerLine& line, const QKOrderData& order) {
  // Only a buy or sell line in status 0 or 6 qualifies. The test for an existing link also keeps
  // the same order from being adopted, and its traded lots from being added, a second time while
  // that link stands.
  if ((line.trigged_action != 3 && line.trigged_action != 4) || (line.status != 0 && line.status != 6) ||
      line.restingOrderLink != nullptr)
    return nullptr;
  FutureStrategy* s = findStrategy(line.strategy_id);
  if (s == nullptr || s->leg_count < 1 || worker_.contractInfo(order.InstrumentID) == nullptr) return nullptr;
  FutureStrategyLeg* leg = &s->legs[0];
  if (line.leg_id != 0) {
    // A line that names a leg must find exactly that leg. Falling back to the first would book
    // later trades on the wrong one.
    leg = nullptr;
    for (int i = 0; i < s->leg_count && i < kStrategyMaxLegs; ++i)
      if (s->legs[i].id == line.leg_id) leg = &s->legs[i];
    if (leg == nullptr) return nullptr;
  }
  const int64_t batchId = IDManager::instance().nextBatchOrderId();
  StrategyBatchOrder* b = worker_.batchPool().acquire(batchId);
  if (b == nullptr) return nullptr;
  const int64_t legId = IDManager::instance().nextLegOrderId();
  StrategyBatchLegOrder* l = worker_.legOrderPool().acquire(legId);
  if (l == nullptr) {
    worker_.batchPool().releaseById(batchId);
    return nullptr;
  }
  // The order's offset back to the action it was sent with.
  const int action = order.offsetFlag == 0 ? 0 : order.offsetFlag == 2 ? 3 : order.offsetFlag == 3 ? 4 : 1;
  const int side = order.direction == 0 ? 1 : -1;
  const bool oneLegKind = s->is_multi_leg != 0;
  b->id = batchId;
  b->pStrategy = s;
  b->triggerLine = &line;
  b->type = oneLegKind ? 1 : 0;
  b->direction = side;
  // Same coding as when the order is placed: the batch uses kBatchOffsetOpen where the leg order's
  // action says 0.
  b->offset = action == 0 ? kBatchOffsetOpen : action;
  b->priceMode = 2;
  b->origin_volume = order.VolumeTotalOriginal;
  b->origin_price = order.LimitPrice;
  l->id = legId;
  l->pBatchOrder = b;
  l->leg = leg;
  l->type = b->type;
  l->direction = side;
  l->action = action;
  l->price = order.LimitPrice;
  l->priceMode = 2;
  l->origin_volume = order.VolumeTotalOriginal;
  // What traded before the restart is already in the strategy's books.
  l->trade_volume = order.VolumeTraded;
  // The sign follows the side: a sell order that has traded 3 lots starts at -3.
  l->accumulate_quantity = side * order.VolumeTraded;
  l->state = order.VolumeTraded > 0 ? kLegPart : kLegAccepted;
  l->created_date = static_cast<int32_t>(now());
  std::snprintf(l->order_ref, sizeof l->order_ref, "%s", order.OrderRef);
  std::snprintf(l->order_sys_id, sizeof l->order_sys_id, "%s", order.OrderSysID);
  b->legOrders[0] = l;
  b->legOrderCount = 1;
  // The leg has to be in place, with its state and its in-flight mark, before the batch state is
  // derived from it.
  setBatchLegInFlight(*b, 0, true);
  b->state = deriveBatchState(*b);
  line.restingOrderLink = b;
  line.tradedVolume += order.VolumeTraded;
  return l;
}
