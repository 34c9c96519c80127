// The worker's link monitor (the first part of the after-drain step): pause and freeze on a lost
// link, the disposal of what was queued, the reconciliation with the broker's lists after the links
// came back, and the decision for each naked batch. Run-loop thread, except the re-query answers.

#include "backend/worker/worker_link_state.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/account_query_thread.h"
#include "backend/fault_injection.h"
#include "backend/worker/ctp_account_worker.h"
#include "broker/qk_md_api.h"
#include "core/async_log_file.h"
#include "core/byte_fields.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "db/id_manager.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"
#include "shared/records/wire_records.h"
#include "shared/records/qk_tick_book.h"

namespace {

// Event 121: the account's link state.
struct AccountLinkStateRecord {
  char accountId[36];
  int32_t exchangeKind;
  int32_t traderDown;
  int32_t mdDown;
  unsigned char zeros[16];
};
// The fields add up to 36 + 3 * 4 + 16 = 64 bytes with no padding. The event is pushed as raw
// memory, so a changed field has to be balanced in zeros.
static_assert(sizeof(AccountLinkStateRecord) == 64);

int64_t steadyMs() noexcept { return workerSteadyNowNs() / 1'000'000; }

// Identity of a fill when the broker's list is compared with trades_. The direction belongs to the
// key, so a buy and a sell that share one trade id on one exchange count as two fills.
bool sameTradeId(const QKTradeData& a, const QKTradeData& b) {
  return std::strncmp(a.TradeID, b.TradeID, sizeof a.TradeID) == 0 &&
         std::strncmp(a.ExchangeID, b.ExchangeID, sizeof a.ExchangeID) == 0 && a.direction == b.direction;
}

// A price on the contract's tick: the integer part with a tick of 1, else the nearest multiple.
double priceOnTick(double price, double tick) {
  // The two paths differ: 3500.7 with a tick of 1 is cut to 3500, while 3503 with a tick of 5
  // gives round(700.6) * 5 = 3505. A tick of zero or less leaves the price as it is.
  if (tick == 1.0) return std::trunc(price);
  if (tick > 0) return std::round(price / tick) * tick;
  return price;
}

}  // namespace

// Outage length and query time-outs are both measured with this clock, so a clock set in clockMs
// moves them together.
int64_t CTPAccountWorker::linkNowMs() const noexcept { return link_->clockMs ? link_->clockMs() : steadyMs(); }

// Builds one tab-separated line of time, level and text. The account log gets it in the ANSI code
// page, the optional sink in UTF-8. Text beyond 899 bytes is cut off; the larger second buffer
// leaves room for the time and level in front.
void CTPAccountWorker::linkLine(const char* level, const char* format, ...) {
  char text[900];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  char line[1000];
  std::snprintf(line, sizeof line, "%s\t%s\t%s", nowBeijingText(), level, text);
  if (accountLog_) accountLog_->appendLine(utf8ToAcp(line));
  if (link_->lineSink) link_->lineSink(line);
}

void CTPAccountWorker::setLinkReporting(bool on) noexcept { link_->reporting = on; }

// One pass of the link state machine, run again and again by the loop. A loss pauses sending, and
// a trader loss also freezes the dispatch. With both links up again, a passage that needs
// reconciling stays paused and frozen over as many passes as runReconnectReconciliation takes, and
// only then are the naked batches handled.
void CTPAccountWorker::watchLinks() {
  WorkerLinkState& s = *link_;
  const uint8_t kind = exchangeType();
  const uint8_t t = traderLinkFault() ? 1 : 0;
  // The range check comes first because kind indexes mdLinkDown; an exchange kind outside the
  // table counts as market data up.
  const uint8_t m = kind < kMdExchangeKinds && mdLinkDown[kind].load(std::memory_order_acquire) != 0 ? 1 : 0;
  if (s.reporting) {
    if (t != s.reportedTraderDown || m != s.reportedMdDown) {
      s.reportedTraderDown = t;
      s.reportedMdDown = m;
      if (account_ != nullptr) {
        AccountLinkStateRecord r;
        std::memset(&r, 0, sizeof r);
        copyFixedText(r.accountId, account_->id);
        r.exchangeKind = kind;
        r.traderDown = t;
        r.mdDown = m;
        pushCodedEvent(121, &r);
      }
    }
  } else {
    // 2 matches neither up (0) nor down (1), so the first pass after reporting is switched on
    // sends the event even when both links are fine.
    s.reportedTraderDown = s.reportedMdDown = 2;
  }

  // While the outage lasts, later passes end in the inner branch. The only change taken there is a
  // trader loss that follows a market data loss: it adds the freeze and the need to reconcile,
  // while outageStartMs keeps the time of the first loss.
  if (t != 0 || m != 0) {
    if (s.linkLost) {
      if (t != 0 && !dispatchFrozen()) {
        dispatchFrozen_.store(1, std::memory_order_release);
        s.reconcileNeeded = true;
        linkLine("错误", "交易前置随后也断开: 升级为冻结派发队列");
      }
      return;
    }
    if (!sendPaused()) {
      sendPaused_.store(1, std::memory_order_release);
      linkLine("错误", "交易链路异常, **已暂停发新单**(断线期间发出去也会被拒; 恢复后自动解除)");
    }
    s.outageStartMs = linkNowMs();
    ++s.outages;
    // Only a trader loss leaves the state of orders at the broker unknown, hence the
    // reconciliation. The freeze is set before the queues are emptied.
    if (t != 0) {
      dispatchFrozen_.store(1, std::memory_order_release);
      s.reconcileNeeded = true;
      linkLine("错误", "交易前置断开: 已冻结发单与派发队列(在途单状态待重连后对账)");
      drainDispatchOnTraderLoss();
    } else {
      linkLine("错误", "行情前置断开: 已暂停发新单(派发不冻, 在途对冲腿继续)");
    }
    s.linkLost = true;
    return;
  }

  if (!s.linkLost) return;
  // False means the queries are still running or will be repeated; the flags stay set and the next
  // pass continues from here. True also covers a reconciliation that was given up.
  if (s.reconcileNeeded && !runReconnectReconciliation()) return;
  dispatchFrozen_.store(0, std::memory_order_release);
  if (sendPaused()) {
    sendPaused_.store(0, std::memory_order_release);
    linkLine("信息", "链路已恢复, 发单解除暂停");
  }
  s.linkLost = false;
  s.reconcileNeeded = false;
  // Has to follow the release of freeze and pause, because completing a batch sends orders, and
  // has to precede the reset of outageStartMs, from which the disposal works out how long the
  // outage was.
  disposeNakedBatches();
  s.outageStartMs = 0;
}

// Takes up to max items off the send gate's queues, cancels before orders, and returns how many; 0
// means both are empty. The heads count upwards without wrapping and are reduced by the modulo
// only when a ring is indexed.
int CTPAccountWorker::popDispatchItems(LinkDispatchItem* out, int max) {
  SendGateTables& g = *gate_;
  int n = 0;
  while (n < max && g.cancelCount() > 0) {
    LinkDispatchItem& item = out[n++];
    std::memset(static_cast<void*>(&item), 0, sizeof item);
    item.isCancel = true;
    item.cancel = g.cancels[g.cancelHead % kCancelQueueDepth];
    ++g.cancelHead;
  }
  while (n < max && g.pendingCount() > 0) {
    const PendingToken token = g.pending[g.pendingHead % kPendingTokens];
    SideQueue& side = token.side ? g.queues[token.slot].buy : g.queues[token.slot].sell;
    while (n < max && !side.empty()) {
      LinkDispatchItem& item = out[n++];
      std::memset(static_cast<void*>(&item), 0, sizeof item);
      item.order = side.front();
      ++side.head;
    }
    // When max is reached in the middle of a side, its token stays at the head of pending. With
    // max 4 and six orders queued, this call takes four and the next one the other two.
    if (!side.empty()) break;  // the next pop goes on with this side
    // The side's mark and its token are retired together, and only once the side is empty.
    side.scheduled = 0;
    ++g.pendingHead;
  }
  return n;
}

// Empties the dispatch queues in blocks until a pop brings nothing. Each queued order ends in one
// of three ways: skipped when no live batch belongs to it, rejected when its batch has no fill, or
// left in place with the batch flagged as naked when some leg has traded.
void CTPAccountWorker::drainDispatchOnTraderLoss() {
  LinkDispatchItem items[kLinkDispatchPop];
  int cancels = 0, skipped = 0, clean = 0, naked = 0;
  for (;;) {
    const int n = popDispatchItems(items, kLinkDispatchPop);
    if (n == 0) break;
    for (int i = 0; i < n; ++i) {
      const LinkDispatchItem& item = items[i];
      if (item.isCancel) {
        ++cancels;
        // Dropping the cancel request does not touch the order itself, which may still be resting
        // at the broker; the leg order's state is left alone here.
        linkLine("错误", "[断线-队列①] 撤单请求丢弃 %s sysid=%s(底层挂单仍在, 待重连对账恢复监控)", item.cancel.instrument,
                 item.cancel.orderSysId);
        continue;
      }
      const QKOrderRequest& r = item.order.request;
      StrategyBatchLegOrder* leg = item.order.legOrderId != 0 ? legOrderPool_->find(item.order.legOrderId) : nullptr;
      StrategyBatchOrder* batch = leg ? leg->pBatchOrder : nullptr;
      // The lookup by id must give back the same address, otherwise the leg order points to a
      // batch that is no longer the live one under that id.
      if (batch == nullptr || batchPool_->find(batch->id) != batch) {
        ++skipped;
        linkLine("错误", "[断线-队列①] 跳过(无本地批腿) %s 量%d ref=%s", r.instrumentId, r.volume, r.orderRef);
        if (item.order.legOrderId == 0 && item.order.owner == nullptr)
          sayQueuedOrderNotSent(r, "交易前置断开, 排队中的报单已丢弃, 订单未报出");
        continue;
      }
      // One traded lot in any leg order of the batch is enough, not just in the one being popped,
      // because the exposure belongs to the whole combination.
      bool traded = false;
      for (int k = 0; k < kBatchMaxLegOrders && !traded; ++k)
        if (batch->legOrders[k] != nullptr && batch->legOrders[k]->accumulate_quantity != 0) traded = true;
      if (traded) {
        // The leg order deliberately gets no event: it must still look unfinished when
        // disposeNakedBatches collects the unfilled legs. The counter counts queued orders, so two
        // queued legs of one batch add 2.
        batchNakedFlag(*batch) = 1;
        ++naked;
        linkLine("错误", "[断线-队列①] **标记裸腿** %s 量%d ref=%s batch=%lld — 本批已有腿成交, 剩余腿未报出(不盲丢), 待重连后处置",
                 r.instrumentId, r.volume, r.orderRef, static_cast<long long>(batch->id));
      } else {
        applyLegOrderEvent(leg, kLegRejected);
        ++clean;
        linkLine("错误", "[断线-队列①] 丢弃(本批一手未成, 无敞口) %s 量%d ref=%s batch=%lld", r.instrumentId, r.volume,
                 r.orderRef, static_cast<long long>(batch->id));
      }
    }
  }
  if (cancels + skipped + clean + naked > 0)
    linkLine("错误", "[断线-队列①] 处置完毕: 撤单丢弃%d 无腿跳过%d 干净丢弃%d **裸腿待处置%d**", cancels, skipped, clean, naked);
}

// Re-queries: the answer of the current ticket only (a late answer of an abandoned query is dropped).
void CTPAccountWorker::onReconnectOrders(uint64_t ticket, std::vector<QKOrderData>&& rows, bool ok) {
  const InjectedQueryOutcome outcome = injectOrderQueryOutcome();
  // A simulated hang leaves the status pending, so the query ends through the time-out in
  // runReconnectReconciliation.
  if (outcome == InjectedQueryOutcome::Hang) return;
  std::lock_guard<std::mutex> lock(link_->mutex);
  if (ticket != link_->ticket) return;
  link_->brokerOrders = std::move(rows);
  // The rows are stored even for a failed answer, but they are used only after kRequeryComplete
  // and are cleared before the next round.
  link_->queryStatus = ok && outcome != InjectedQueryOutcome::Fail ? kRequeryComplete : kRequeryFailed;
}

void CTPAccountWorker::onReconnectTrades(uint64_t ticket, std::vector<QKTradeData>&& rows, bool ok) {
  std::lock_guard<std::mutex> lock(link_->mutex);
  if (ticket != link_->ticket) return;
  link_->brokerTrades = std::move(rows);
  link_->queryStatus = ok ? kRequeryComplete : kRequeryFailed;
}

// Opens a new ticket and sends one query. Ticket and pending status are set before the query goes
// out, so that a quick answer is not overwritten. The lock is released first because the answer
// handlers take the same mutex, possibly from within the call.
bool CTPAccountWorker::issueReconnectQuery(int kind) {
  uint64_t ticket;
  {
    std::lock_guard<std::mutex> lock(link_->mutex);
    ticket = ++link_->ticket;
    link_->queryStatus = kRequeryPending;
  }
  if (link_->queryIssuer) return link_->queryIssuer(kind, ticket);
  if (!queryThread_) return false;
  if (kind == kRequeryOrders)
    queryThread_->queryOrdersAsync("", [this, ticket](std::vector<QKOrderData>&& rows, bool ok) {
      onReconnectOrders(ticket, std::move(rows), ok);
    });
  else
    queryThread_->queryTradesAsync("", [this, ticket](std::vector<QKTradeData>&& rows, bool ok) {
      onReconnectTrades(ticket, std::move(rows), ok);
    });
  return true;
}

// Advances the reconciliation by at most one step per call: state 0 asks for the orders, 1 waits
// for them and asks for the trades, 2 waits for those and compares. Returns false while there is
// more to do and true when watchLinks may go on, which includes having given up or having nobody
// to query.
bool CTPAccountWorker::runReconnectReconciliation() {
  WorkerLinkState& s = *link_;
  // Gives up after the fifth incomplete or unanswered result in a row.
  const auto countFailure = [&](const char* giveUpLine) {
    // Order and trade failures share this counter, and a complete order list alone does not reset
    // it: three failed order queries and two failed trade queries reach a limit of five. Each
    // failure starts over with the orders, so both lists come from the same round.
    ++s.incompleteResults;
    s.reconcileState = 0;
    if (s.incompleteResults < kReconnectGiveUpLimit) return false;
    linkLine("错误", giveUpLine, kReconnectGiveUpLimit);
    s.incompleteResults = 0;
    ++s.givenUp;
    return true;
  };
  // The status is copied under the lock and the switch works on the copy; an answer arriving
  // meanwhile is seen on the next pass.
  int32_t status;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    status = s.queryStatus;
  }
  switch (s.reconcileState) {
    case 0:
      if (!queryThread_ && !s.queryIssuer) return true;
      {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.brokerOrders.clear();
        s.brokerTrades.clear();
      }
      issueReconnectQuery(kRequeryOrders);
      s.reconcileState = 1;
      s.queryStartMs = linkNowMs();
      return false;
    case 1:
      if (status == kRequeryPending) {
        if (linkNowMs() - s.queryStartMs <= kReconnectQueryTimeoutMs) return false;
        linkLine("错误", "[对账] 委托查询超时(%ds), 重试", static_cast<int>(kReconnectQueryTimeoutMs / 1000));
        return countFailure("[对账] **放弃对账**(委托查询连续 %d 次残缺) —— 在途单账目可能与券商不一致, 请人工核对持仓与成交");
      }
      if (status == kRequeryComplete) {
        // The trades are requested after the order list has arrived, so they can hold fills newer
        // than its traded volumes. The new ticket replaces the old one but leaves brokerOrders
        // untouched for the comparison.
        issueReconnectQuery(kRequeryTrades);
        s.reconcileState = 2;
        s.queryStartMs = linkNowMs();
        return false;
      }
      // The +1 counts the present failure, which countFailure adds only afterwards.
      linkLine("错误", "[对账] 委托列表**残缺**(未收全), 不在残缺真值上对账; 重试 %d/%d", s.incompleteResults + 1,
               kReconnectGiveUpLimit);
      return countFailure("[对账] **放弃对账**(委托查询连续 %d 次残缺) —— 在途单账目可能与券商不一致, 请人工核对持仓与成交");
    case 2:
      if (status == kRequeryPending) {
        if (linkNowMs() - s.queryStartMs <= kReconnectQueryTimeoutMs) return false;
        linkLine("错误", "[对账] 成交查询超时(%ds), 重试", static_cast<int>(kReconnectQueryTimeoutMs / 1000));
        return countFailure("[对账] **放弃对账**(成交查询连续 %d 次残缺) —— 请人工核对");
      }
      if (status == kRequeryComplete) {
        s.incompleteResults = 0;
        {
          // Swapping keeps the lock short: the comparison below applies trades and events and runs
          // on the worker's own lists without holding the mutex.
          std::lock_guard<std::mutex> lock(s.mutex);
          reconcileOrders_.swap(s.brokerOrders);
          reconcileTrades_.swap(s.brokerTrades);
          s.brokerOrders.clear();
          s.brokerTrades.clear();
          ++s.ticket;  // nothing late is taken any more
        }
        linkLine("信息", "[对账] 券商真值到手(委托 %d 笔 / 成交 %d 笔, 均完整) → 逐在途腿比对",
                 static_cast<int>(reconcileOrders_.size()), static_cast<int>(reconcileTrades_.size()));
        injectBrokerTruth(reconcileOrders_, reconcileTrades_, accountLog_.get());
        reconcileLegOrdersWithBroker();
        reconcileOrders_.clear();
        reconcileTrades_.clear();
        ++s.reconciliations;
        s.reconcileState = 0;
        return true;
      }
      linkLine("错误", "[对账] 成交列表**残缺**(未收全), 不对账; 重试 %d/%d", s.incompleteResults + 1,
               kReconnectGiveUpLimit);
      return countFailure("[对账] **放弃对账**(成交查询连续 %d 次残缺) —— 请人工核对");
    default:
      return true;
  }
}

// Works in two passes. The first matches the unfinished leg orders with the broker's rows and
// notes what each one needs; the second acts on the notes. Replayed fills can change the leg order
// pool, which must not happen while it is being walked.
void CTPAccountWorker::reconcileLegOrdersWithBroker() {
  struct Entry {
    StrategyBatchLegOrder* leg;
    uint64_t ref;
    const QKOrderData* row;
    int statusClass;  // 0 filled, 1 cancelled, 2 rejected, 3 still working, 4 not found
    int32_t brokerTraded, recorded, toReplay;
    bool endLeg, resume, isolate;
  };
  std::vector<Entry> entries;
  int noRef = 0, notSent = 0, finals = 0;
  // Plain names, not structured bindings: the lambdas below capture them.
  const auto own = this->ownSession();
  const auto ownFront = own.first;
  const auto ownSession = own.second;
  legOrderPool_->forEachLive([&](StrategyBatchLegOrder& leg) {
    const uint64_t ref = orderRefNumber(leg.order_ref);
    if (ref == 0) {
      ++noRef;
      return;
    }
    // These leg orders have not been sent, so the broker has nothing to compare them with; without
    // this exit they would be reported as unknown to the broker.
    if (leg.state == kLegNew || leg.state == kLegRunning) {
      ++notSent;
      return;
    }
    if (leg.state == kLegSucc || leg.state == kLegError || leg.state == kLegCancelled) {
      ++finals;
      return;
    }
    Entry e{};
    e.leg = &leg;
    e.ref = ref;
    for (const QKOrderData& row : reconcileOrders_) {
      if (orderRefNumber(row.OrderRef) != ref) continue;
      // With one reference in several sessions, this session's order wins.
      if (e.row == nullptr || (row.FrontID == ownFront && row.SessionID == ownSession)) e.row = &row;
    }
    // The booked quantity is signed, while the broker's traded volume is a plain count.
    e.recorded = std::abs(leg.accumulate_quantity);
    if (e.row != nullptr) {
      e.brokerTraded = e.row->VolumeTraded;
      const int32_t st = e.row->status;
      e.statusClass = st == order_status::AllTraded ? 0
                      : st == order_status::Cancelled || st == order_status::PartCancelled ? 1
                      : st == order_status::Rejected ? 2
                                                      : 3;
      e.endLeg = e.statusClass <= 2;
      e.resume = e.statusClass == 3;
      // Only a shortfall is replayed: broker 5 against 3 booked gives 2, broker 3 against 5 booked
      // gives 0. Nothing is taken back.
      e.toReplay = e.brokerTraded > e.recorded ? e.brokerTraded - e.recorded : 0;
    } else {
      e.statusClass = 4;
      // Isolation is only a mark for the log and the totals; the leg order keeps its state and a
      // person decides.
      e.isolate = true;
    }
    linkLine(e.toReplay > 0 || e.isolate ? "错误" : "信息",
             "[对账-腿] ref=%s 我记=%d 券商成交=%d 券商态=%d → 补记%d 终态收尾%d 恢复监控%d 隔离策略%d", leg.order_ref,
             e.recorded, e.brokerTraded, e.row ? e.row->status : -1, e.toReplay, e.endLeg ? 1 : 0, e.resume ? 1 : 0,
             e.isolate ? 1 : 0);
    entries.push_back(e);
  });
  linkLine("信息", "[对账-扫描] 腿池共 %d 条: 无ref%d / **未报出%d**(队列①, 刀3/刀5 已处置) / 已终态%d / **待对账%d**",
           noRef + notSent + finals + static_cast<int>(entries.size()), noRef, notSent, finals,
           static_cast<int>(entries.size()));

  // Both links are up and the broker's lists are complete: what a replayed fill brings (the next leg
  // of its batch) may go out, or it would be refused and its batch rolled back.
  const uint8_t paused = sendPaused_.exchange(0, std::memory_order_acq_rel);
  int replayed = 0, ended = 0, resumed = 0, isolated = 0;
  for (Entry& e : entries) {
    StrategyBatchLegOrder* leg = e.leg;
    // Replaying for an earlier entry may have released this leg order, so its id is looked up
    // again before the pointer is used further.
    if (legOrderPool_->find(leg->id) != leg) continue;
    // The slot the order was registered under (the broker row names the session that placed it); a
    // sys id it lacks is filled in first, so replayed trades find their leg order.
    OrderSlot* slot = nullptr;
    if (e.row != nullptr) {
      slot = orderSlots_->findOrderSlot(e.row->OrderRef, e.row->FrontID, e.row->SessionID);
      if (slot == nullptr) slot = orderSlots_->findOrderSlot(leg->order_ref, ownFront, ownSession);
    }
    bool backfilled = false;
    // A slot is searched only when there is a broker row, so a slot here implies that e.row is
    // set.
    if (slot != nullptr && slot->orderSysId[0] == '\0' && e.row->OrderSysID[0] != '\0') {
      // Eight bytes are copied into nine zeroed ones, so the text ends properly even when the
      // broker's field is filled completely.
      char exchange[9] = {};
      std::memcpy(exchange, e.row->ExchangeID, sizeof exchange - 1);
      copyFixedText(slot->exchangeId, exchange);
      orderSlots_->indexOrderSysId(e.row->OrderSysID, exchange, static_cast<uint32_t>(orderSlots_->slotNumber(slot)));
      if (leg->order_sys_id[0] == '\0') copyFixedText(leg->order_sys_id, e.row->OrderSysID);
      backfilled = true;
    }
    // Replays the broker's fills for this reference that trades_ lacks, up to the missing volume.
    // With 3 lots missing and unknown trades of 2 and 2, the first is applied, the second would
    // make 4 and is passed over, and the difference of 2 against 3 is logged for manual checking.
    if (e.toReplay > 0) {
      int count = 0;
      int32_t volume = 0;
      for (const QKTradeData& t : reconcileTrades_) {
        if (orderRefNumber(t.OrderRef) != e.ref) continue;
        bool known = false;
        for (const QKTradeData& k : trades_)
          if (sameTradeId(k, t)) {
            known = true;
            break;
          }
        if (known) continue;
        // Never more than the broker's traded volume says is missing: a trade beyond it would be
        // booked twice.
        if (volume + t.Volume > e.toReplay) continue;
        QKTradeData copy = t;
        linkLine("错误", "[对账-补记] 重放断线期漏收成交 trade_id=%s ref=%s %s %s 价%g 量%d",
                 fieldText(t.TradeID, sizeof t.TradeID).c_str(), fieldText(t.OrderRef, sizeof t.OrderRef).c_str(),
                 fieldText(t.InstrumentID, sizeof t.InstrumentID).c_str(),
                 t.direction == 0 ? "BUY" : t.direction == 1 ? "SELL" : "UNKNOWN", t.Price, t.Volume);
        applyTrade(copy);
        ++count;
        volume += t.Volume;
        ++link_->replayedTrades;
      }
      replayed += count;
      if (volume != e.toReplay)
        linkLine("错误", "[对账-补记] [!] ref=%s 量差=%d 但实际只重放%d 笔(券商成交明细可能缺笔) —— 请人工核对该单",
                 leg->order_ref, e.toReplay, count);
    }
    // Comes after the replay so that missed fills are booked before the order is closed. A
    // completely filled order gets no event here; only its in-flight mark is cleared.
    if (e.endLeg) {
      if (slot != nullptr) orderSlots_->clearInFlight(*slot);
      // The state is read after the replay, so a fill just booked can turn a plain cancel into one
      // with a partial fill.
      if (e.statusClass == 1) applyLegOrderEvent(leg, leg->state == kLegPart ? kLegCancelPartDone : kLegCancelDone);
      if (e.statusClass == 2) applyLegOrderEvent(leg, kLegRejected);
      ++ended;
    }
    // Only a working order whose sys id was just filled in counts as resumed; one that already had
    // it needed no repair.
    if (e.resume && backfilled) {
      ++resumed;
      linkLine("信息", "[对账-仍挂] ref=%s 回填 OrderSysID=%s(断线期漏收 OnRtnOrder; 补齐后该单才撤得动)", leg->order_ref,
               fieldText(e.row->OrderSysID, sizeof e.row->OrderSysID).c_str());
    }
    if (e.isolate) {
      ++isolated;
      linkLine("错误",
               "[对账-查无此单] [!][!] ref=%s 合约=%s 我方记为在途(已记成交%d), 但券商当日委托列表中**查无此单** —— "
               "该腿所属策略需人工核对, 系统不做任何自动处置",
               leg->order_ref, leg->leg && leg->leg->contract[0] ? leg->leg->contract : "?", e.recorded);
    }
  }
  // The earlier value is put back so that watchLinks itself lifts the pause and logs it.
  sendPaused_.store(paused, std::memory_order_release);
  if (!entries.empty())
    linkLine("错误", "[对账] 完成: 在途腿 %d 条 → 补记成交 %d / 终态收尾 %d / 回填仍挂 %d / **券商查无此单 %d(需人工)**",
             static_cast<int>(entries.size()), replayed, ended, resumed, isolated);
}

// Decides for each flagged batch between three outcomes: complete the missing legs, advise closing
// the filled ones, or hand over to a person. The batches are collected first because sending
// orders while walking the pool could change it.
void CTPAccountWorker::disposeNakedBatches() {
  std::vector<StrategyBatchOrder*> batches;
  batchPool_->forEachLive([&](StrategyBatchOrder& b) {
    if (batchNakedFlag(b) != 0) batches.push_back(&b);
  });
  if (batches.empty()) return;
  const uint8_t kind = exchangeType();
  const bool mdDown = kind < kMdExchangeKinds && mdLinkDown[kind].load(std::memory_order_acquire) != 0;
  // Whole seconds, rounded down. An unknown start gives 0 and therefore counts as a short outage.
  const int64_t outageS = link_->outageStartMs > 0 ? (linkNowMs() - link_->outageStartMs) / 1000 : 0;
  const bool shortOutage = outageS <= kNakedOutageThresholdS;
  linkLine("错误", "[裸腿] 开始处置: 待处置批 %d 个 | 行情链路=%s 断线时长=%ds(阈值%ds → %s)", static_cast<int>(batches.size()),
           mdDown ? "**断开**" : "正常", static_cast<int>(outageS), static_cast<int>(kNakedOutageThresholdS),
           shortOutage ? "短断线" : "长断线");
  int handled = 0;
  for (StrategyBatchOrder* batch : batches) {
    if (batchPool_->find(batch->id) != batch) continue;
    ++handled;
    ++link_->nakedDisposed;
    const long long bid = static_cast<long long>(batch->id);
    std::vector<StrategyBatchLegOrder*> filled, unfilled;
    double combined = 0;
    bool quotesOk = true;
    for (int k = 0; k < kBatchMaxLegOrders; ++k) {
      StrategyBatchLegOrder* leg = batch->legOrders[k];
      if (leg == nullptr || leg->leg == nullptr) continue;
      const char* contract = leg->leg->contract;
      // Any fill puts the leg order among the filled ones, a partial fill included; only its
      // traded lots enter the profit.
      if (leg->accumulate_quantity != 0) {
        const int q = std::abs(leg->accumulate_quantity);
        QKTick tick;
        const bool present = readLatestTick(contract, tick) && !injectNoTick(contract);
        const ContractTradeInfo* info = findContractTradeInfo(contract);
        const double m = info != nullptr && info->multiplier > 0 ? info->multiplier : 1;
        // The booked amount contains the multiplier, so it is divided out: 70000 for 2 lots with
        // multiplier 10 is an average of 3500.
        const double average = std::fabs(leg->accumulate_amount) / (q * m);
        const bool bought = leg->direction == 1;
        // The price at which the position could be closed: a bought leg sells at the bid, a sold
        // leg buys back at the ask.
        const double counter = present ? (bought ? bookBidOf(tick) : bookAskOf(tick)) : 0;
        double result = 0;
        if (!present || !isShownPrice(counter)) {
          // A leg without a usable quote adds 0 to the sum, which makes the sum meaningless; the
          // flag therefore rules out both automatic completion and closing advice.
          quotesOk = false;
        } else {
          // Bought 2 lots at 3500 with a bid of 3510 and multiplier 10 gives 2 * 10 * 10 = 200;
          // for a sold leg the sign of the difference is reversed.
          result = bought ? q * (counter - average) * m : q * (average - counter) * m;
        }
        combined += result;
        filled.push_back(leg);
        linkLine("信息", "[裸腿-盘点] batch=%lld 腿%d %s **已成%d手** 均价=%.4f(金额%.2f/量%d/乘数%g) 对手价=%.4f(%s) 本腿浮盈亏=%.2f",
                 bid, leg->slot, contract, q, average, std::fabs(leg->accumulate_amount), q, m, counter,
                 !present ? "无报价" : bought ? "买一" : "卖一", result);
      } else if (leg->state != kLegSucc && leg->state != kLegError && leg->state != kLegCancelled) {
        unfilled.push_back(leg);
        linkLine("信息", "[裸腿-盘点] batch=%lld 腿%d %s 未成(状态=%d 原始量%d) → 待补", bid, leg->slot, contract, leg->state,
                 leg->origin_volume);
      }
    }
    const int nf = static_cast<int>(filled.size()), nu = static_cast<int>(unfilled.size());
    // Fills or final states may have arrived since the batch was flagged. With no filled leg there
    // is no exposure, and with no unfinished leg there is nothing to complete. A leg that ended
    // without a fill is in neither list.
    if (nf == 0 || nu == 0) {
      linkLine("信息", "[裸腿] batch=%lld 复核后**不构成裸腿**(已成%d腿/未成%d腿), 清标不处置", bid, nf, nu);
      batchNakedFlag(*batch) = 0;
      continue;
    }
    injectNakedProfit(&combined, accountLog_.get());
    const bool healthy = !mdDown && quotesOk;
    const char* decision;
    const char* reason = "规则判定交人";
    // The order of the tests matters: without trustworthy quotes the profit is not looked at, and
    // a profit outweighs the length of the outage. A result of exactly 0 is no profit, so after a
    // short outage it leads to completion.
    if (!healthy) {
      decision = "冻结交人";
      reason = "行情链路不健康或报价缺失, 浮盈亏不可信";
    } else if (combined > 0) {
      decision = "平掉已成腿落袋";
    } else if (!shortOutage) {
      decision = "冻结交人";
      reason = "浮亏且断线超过阈值(市场可能已大幅变动)";
    } else {
      decision = "补齐未成腿";
    }
    linkLine("错误",
             "[裸腿-决策] batch=%lld 已成%d腿/未成%d腿 组合浮盈亏=%.2f | 入参(行情健康=%d[链路%d 报价齐%d] 浮盈=%d "
             "短断线=%d[%ds/%ds]) → **决策=%s**",
             bid, nf, nu, combined, healthy ? 1 : 0, mdDown ? 0 : 1, quotesOk ? 1 : 0, combined > 0 ? 1 : 0,
             shortOutage ? 1 : 0, static_cast<int>(outageS), static_cast<int>(kNakedOutageThresholdS), decision);

    // The branches are chosen by comparing the decision text, so a changed wording must be changed
    // in both places.
    if (std::strcmp(decision, "补齐未成腿") == 0) {
      struct Send {
        StrategyBatchLegOrder* leg;
        ContractTradeInfo* info;
        double price;
        int lots;
      };
      std::vector<Send> sends;
      bool passed = true;
      // Every missing leg is checked before the first order goes out. One leg that cannot be sent
      // hands over the whole batch, which avoids adding a further partial combination.
      for (StrategyBatchLegOrder* leg : unfilled) {
        const char* contract = leg->leg->contract;
        ContractTradeInfo* info = findContractTradeInfo(contract);
        QKTick tick;
        const bool present = readLatestTick(contract, tick) && !injectNoTick(contract);
        // Here a position is being opened at the opposite side of the book: a buy takes the ask
        // and a sell the bid, the reverse of the valuation above.
        const double counter = present ? (leg->direction == 1 ? bookAskOf(tick) : bookBidOf(tick)) : 0;
        const int lots = leg->origin_volume - leg->trade_volume;
        if (info == nullptr || !present || !isShownPrice(counter) || lots < 1) {
          linkLine("错误", "[裸腿-补腿预检] batch=%lld 腿%d %s **不可发**(合约信息=%d 行情=%d 对手价=%.4f 待发量=%d) → 整批退化交人",
                   bid, leg->slot, contract, info ? 1 : 0, present ? 1 : 0, counter, lots);
          linkLine("错误", "[裸腿] [!][!] batch=%lld **补腿预检未全过 → 整批交人**(用户裁决: 全部发成才算成功), 请人工核对该组合敞口",
                   bid);
          passed = false;
          ++link_->nakedHandedOver;
          break;
        }
        linkLine("信息", "[裸腿-补腿预检] batch=%lld 腿%d %s 可发(对手价=%.4f 量=%d)", bid, leg->slot, contract, counter, lots);
        sends.push_back({leg, info, priceOnTick(counter, info->minTick), lots});
      }
      if (passed) {
        int sent = 0;
        for (const Send& s : sends) {
          // A reference of 0 means none could be drawn; the leg then counts as failed with -1 and
          // sendOrderQK is not called.
          const uint32_t ref = IDManager::instance().nextOrderRef();
          const int rc = ref == 0 ? -1
                                  : sendOrderQK(ref, batch, s.leg, s.info, s.price, s.leg->direction, s.leg->action,
                                                s.leg->priceMode, s.lots);
          // A queued order counts as sent. A failed leg neither stops the remaining ones nor
          // withdraws those already out; the summary line reports the gap.
          const bool ok = rc == 0 || rc == kSendQueued;
          if (ok) ++sent;
          linkLine(ok ? "信息" : "错误", "[裸腿-补腿发单] batch=%lld 腿%d %s %s 价=%.4f 量=%d → rt=%d%s", bid, s.leg->slot,
                   s.leg->leg->contract, s.leg->direction == 1 ? "买" : "卖", s.price, s.lots, rc,
                   ok ? "" : " **发单失败**");
        }
        ++link_->nakedCompleted;
        linkLine("错误", "[裸腿] batch=%lld 补腿完成: 发出 %d/%d 笔%s", bid, sent, static_cast<int>(sends.size()),
                 sent == static_cast<int>(sends.size()) ? "" : " [!] **未全发出, 请人工核对敞口**");
      }
    } else if (std::strcmp(decision, "平掉已成腿落袋") == 0) {
      // The worker closes nothing in this branch; it logs the advice and lists the direction and
      // lots to close for each filled leg.
      ++link_->nakedAdvised;
      linkLine("错误",
               "[裸腿-建议平仓] [!][!] batch=%lld 组合浮盈 %.2f, 规则表 C 判定应**平掉全部已成腿落袋**(%d 条腿), 但自动平仓未接通 "
               "—— **请人工平仓**",
               bid, combined, nf);
      for (StrategyBatchLegOrder* leg : filled)
        linkLine("错误", "[裸腿-建议平仓] batch=%lld → 需平 %s %s %d 手", bid, leg->leg->contract,
                 leg->direction == 1 ? "多头(卖平)" : "空头(买平)", std::abs(leg->accumulate_quantity));
    } else {
      ++link_->nakedHandedOver;
      linkLine("错误", "[裸腿] [!][!] batch=%lld **冻结交人**(原因: %s) 已成%d腿/未成%d腿 浮盈亏=%.2f —— 系统不做任何自动处置, 请人工核对并处理敞口",
               bid, reason, nf, nu, combined);
    }
    // Cleared whatever was decided, so a batch handed to a person is not handled again after the
    // next outage unless it is flagged anew.
    batchNakedFlag(*batch) = 0;
  }
  linkLine("错误", "[裸腿] 处置结束: 共处理 %d 个批", handled);
}
