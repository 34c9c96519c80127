// The leg-order queue of the worker: a strategy's leg order that cannot go out now (market data not
// ready, an opposite order in flight, its back-off, no new tick since its last try, or refused by the
// send path) waits in the list of its strategy's underlying and account and is tried again by the
// periodic pass. Before each try the resting trigger-line orders it would trade against are
// cancelled (once each), and it waits in the queue until their final reports have arrived. A leg
// order whose retries (a copy-trading follower's own count) are used up is given up once:
// RetryExhaust, an error line, the batch rolled back (or the auto-trade told) and the leg order
// taken out of the queue. A leg order whose batch or strategy is gone is logged and dropped once.
// Run-loop thread only.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/leg_order_working.h"
#include "broker/tick_map.h"
#include "core/async_log_file.h"
#include "core/backend_total_log.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "db/node_option.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"

namespace {

// Sends strategy leg orders or holds them for another try, by two paths that share the same gates
// in the same order: trySendLegOrder for a single leg, and processLegOrderQueue for the lists of
// waiting legs. Both end in sendLegOrderNow, whose result decides whether a leg leaves or waits.
// The state between tries sits on the leg itself: queued flag, retry count, back-off deadline and
// the stamp of the tick it was last sent on. Giving up happens in purgeExhaustedLegOrders, at the
// end of a list's pass, so a leg out of retries must still be queued to be finished off.
int64_t steadyMs() { return workerSteadyNowNs() / 1'000'000; }

// n & (n - 1) clears the lowest set bit, so only a single-bit value leaves zero: 8 & 7 is 0, 6 & 5
// is 4. Zero would pass that test too and is excluded first.
bool isPowerOfTwo(uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

int resendCount() { return nodeOption().m_ctp_order_resend_retry_count; }

// Null when any link up to the strategy is missing, so callers test one pointer instead of three.
// Code that dereferences the result unchecked relies on checkLegOrderLinks having passed.
const FutureStrategy* strategyOf(const StrategyBatchLegOrder* leg) {
  return leg && leg->pBatchOrder ? leg->pBatchOrder->pStrategy : nullptr;
}

// The retries a leg order has: a copy-trading follower's own count, the resend count for any other.
int retryLimit(const StrategyBatchLegOrder* leg) {
  const FutureStrategy* strategy = strategyOf(leg);
  return strategy != nullptr && strategy->follow_source_strategy_id > 0 ? nodeOption().m_follow_resend_retry_count
                                                                        : resendCount();
}

// An empty string stands in for a missing leg record, so the result can go straight into string
// compares and %s.
const char* legContract(const StrategyBatchLegOrder* leg) { return leg && leg->leg ? leg->leg->contract : ""; }

}  // namespace

// Asks for a cancel of each live order of the strategy's trigger lines, not just the one that
// crosses. A failed request does not stop the walk: the others are still asked for, and -1 reports
// that at least one failed.
int WorkerEngineHooks::cancelTriggerLineOrders(CTPAccountWorker& worker, FutureStrategy& strategy) {
  int rc = 0;
  worker.triggerLinePool().forEachLive([&](StrategyTriggerLine& line) {
    // Without an order id there is nothing at the exchange that a cancel could name.
    if (line.strategy_id != strategy.id || line.status != 0 || line.order_sys_id[0] == '\0') return;
    const ContractTradeInfo* info = worker.contractInfo(line.contract);
    if (worker.enqueueCancelRequest(line.order_sys_id, line.contract, info ? info->exchange : "") != 0) rc = -1;
  });
  return rc;
}

bool CTPAccountWorker::readLatestTick(const char* contract, QKTick& out) const {
  // Zeroed before the checks, because the send functions ignore the return value and go on to
  // price from this tick; with no map or no contract they get zeros, not leftover stack bytes.
  std::memset(&out, 0, sizeof out);
  return tickMap_ != nullptr && contract != nullptr && contract[0] != '\0' && tickMap_->read(contract, out);
}

// Files the leg under underlying, then account, creating either level on first use. The queued
// flag makes a repeated call harmless, which trySendLegOrder needs since it may be called for a
// leg already waiting; without it the leg would be in the list twice and tried twice per pass.
void CTPAccountWorker::enqueueLegOrder(StrategyBatchLegOrder* leg) {
  const FutureStrategy* strategy = strategyOf(leg);
  if (strategy == nullptr || legOrderQueuedFlag(*leg) != 0) return;
  LegOrderQueueByAccount* byAccount = legOrderQueue_.find(strategy->underlying);
  if (byAccount == nullptr) {
    byAccount = new LegOrderQueueByAccount();
    if (!legOrderQueue_.insert(strategy->underlying, byAccount)) {
      // A refused insert leaves the new object with this function, so it is freed and the entry
      // already in the map is used.
      delete byAccount;
      byAccount = legOrderQueue_.find(strategy->underlying);
    }
  }
  LegOrderQueueList* list = byAccount->find(strategy->account_id);
  if (list == nullptr) {
    list = new LegOrderQueueList();
    if (!byAccount->insert(strategy->account_id, list)) {
      delete list;
      list = byAccount->find(strategy->account_id);
    }
  }
  list->push(leg);
  legOrderQueuedFlag(*leg) = 1;
}

// Searches every list by pointer instead of looking up underlying and account, so it also works
// for a leg whose batch or strategy link is gone. A leg not flagged as queued returns at once,
// which makes a second call a no-op.
void CTPAccountWorker::dequeueLegOrder(StrategyBatchLegOrder* leg) {
  if (leg == nullptr || legOrderQueuedFlag(*leg) == 0) return;
  legOrderQueue_.forEach([&](const char*, LegOrderQueueByAccount* byAccount) {
    byAccount->forEach([&](const char*, LegOrderQueueList* list) {
      list->removeIf([&](StrategyBatchLegOrder* queued) { return queued == leg; });
    });
  });
  legOrderQueuedFlag(*leg) = 0;
}

// A list is shared by all strategies with the same underlying and account, hence the compare by
// strategy id. The first match in list order is returned. Links are tested because a leg that lost
// its batch or strategy stays listed until the next pass drops it.
StrategyBatchLegOrder* CTPAccountWorker::findQueuedLegOrder(const FutureStrategy* strategy) {
  if (strategy == nullptr) return nullptr;
  LegOrderQueueByAccount* byAccount = legOrderQueue_.find(strategy->underlying);
  LegOrderQueueList* list = byAccount != nullptr ? byAccount->find(strategy->account_id) : nullptr;
  if (list == nullptr) return nullptr;
  for (StrategyBatchLegOrder* leg : list->items())
    if (leg != nullptr && leg->pBatchOrder != nullptr && leg->pBatchOrder->pStrategy != nullptr &&
        leg->pBatchOrder->pStrategy->id == strategy->id)
      return leg;
  return nullptr;
}

std::size_t CTPAccountWorker::queuedLegOrders() {
  std::size_t n = 0;
  legOrderQueue_.forEach([&](const char*, LegOrderQueueByAccount* byAccount) {
    byAccount->forEach([&](const char*, LegOrderQueueList* list) { n += list->size(); });
  });
  return n;
}

// Logs on every failing call, so it is the caller that keeps this to one line per leg: the
// periodic pass drops the leg, and trySendLegOrder returns without queueing it. A true result is
// what lets both dereference the strategy afterwards.
bool CTPAccountWorker::checkLegOrderLinks(const StrategyBatchLegOrder* leg) {
  if (leg != nullptr && leg->pBatchOrder != nullptr && leg->pBatchOrder->pStrategy != nullptr) return true;
  char message[256];
  if (leg == nullptr) {
    std::snprintf(message, sizeof message, "processStrategyOrderQueueOnTime数据错误  pBatchLegOrder: NULL");
  } else if (leg->pBatchOrder == nullptr) {
    std::snprintf(message, sizeof message, "processStrategyOrderQueueOnTime数据错误  pBatchLegOrder: %p, pBatchOrder: NULL",
                  static_cast<const void*>(leg));
  } else {
    std::snprintf(message, sizeof message,
                  "processStrategyOrderQueueOnTime数据错误  pBatchLegOrder: %p, pBatchLegOrder->pBatchOrde: %p, pStrategy: NULL",
                  static_cast<const void*>(leg), static_cast<const void*>(leg->pBatchOrder));
  }
  char line[512];
  std::snprintf(line, sizeof line, "***%s     user[%s]  account[%s]  %s\t%s", nowBeijingText(),
                account_ ? account_->user_id : "", account_ ? account_->id : "", "", message);
  writeAccountLogLine(line);
  writeBackendTotalLog(account_ ? account_->id : "-", 0, 0, 0, total_log_level::Info, message);
  return false;
}

// Not a pure test: for a follower out of retries it also counts, and may log and emit a snapshot.
// It therefore sits behind the market-data and opposite-order gates and is not reached while those
// hold the leg.
bool CTPAccountWorker::hasRetryBudget(StrategyBatchLegOrder* leg) {
  const FutureStrategy* strategy = strategyOf(leg);
  if (strategy != nullptr && strategy->follow_source_strategy_id > 0) {
    if (leg->retry_count < retryLimit(leg)) return true;
    // The counter belongs to the worker, not to the leg, and thins out the log: the 1st, 2nd, 4th
    // and 8th exhausted checks write a line, the 3rd and 5th do not. The answer is false either
    // way.
    if (isPowerOfTwo(++followerRetriesExhausted_)) {
      char text[512];
      std::snprintf(text, sizeof text, "[跟单] 影子%d %s 追单重试%d次耗尽, 差额未补 —— 请人工处置(涨跌停/流动性? 方案§2)",
                    strategy->sequence, leg->leg ? leg->leg->contract : "?", leg->retry_count);
      writeOperationLog(strategy, leg->leg, 3, text);
      emitStrategySnapshot(*this, *strategy, liteStrategyUpdates_);
    }
    return false;
  }
  return leg->retry_count < retryLimit(leg);
}

// Stops a retry from repeating the price of the tick already used. Whenever there is nothing to
// compare, the leg may go: no retry yet, no stamp, or no readable tick. The stamp is set by
// sendPricedLegOrder only when sendOrderQK returned 0, so a try that failed earlier does not block
// here.
bool CTPAccountWorker::hasNewTickSinceLastTry(const StrategyBatchLegOrder* leg) {
  if (leg->retry_count <= 0) return true;
  const int64_t stamp = legOrderTickStamp(*leg);
  if (stamp == 0) return true;
  QKTick tick;
  if (!readLatestTick(legContract(leg), tick)) return true;
  return tick.receiveTimeNs != stamp;
}

bool CTPAccountWorker::is_reverse_direction_triggerline(const StrategyTriggerLine* line, const char* contract,
                                                       int sideKind, double price) {
  if (line == nullptr || line->status != 0) return false;
  // Actions 3 and 4 are buy and sell, as sideKind is. A line on the leg's own side cannot trade
  // against it.
  if ((line->trigged_action != 3 && line->trigged_action != 4) || line->trigged_action == sideKind) return false;
  if (contract == nullptr || std::strcmp(line->contract, contract) != 0 || line->order_sys_id[0] == '\0') return false;
  // The line's order rests at its price; a fill since then priced it at its trade price.
  const double linePrice = line->tradePrice > 0 ? line->tradePrice : line->y1;
  const ContractTradeInfo* info = findContractTradeInfo(contract);
  const double tick = info != nullptr ? info->minTick : 0;
  bool crosses;
  // Prices are compared as whole ticks, so floating-point noise cannot hide a touch. With a tick
  // of 0.2, a buy at 3500.2 is 17501 and a resting sell at 3500.0 is 17500, so they cross; equal
  // tick counts cross as well.
  if (tick > 0) {
    const long long own = std::llrint(price / tick);
    const long long other = std::llrint(linePrice / tick);
    crosses = sideKind == 3 ? own >= other : other >= own;
  } else {
    TracePrintUtf8("is_reverse_direction_triggerline: no minTick for %s, float compare fallback\n", contract);
    crosses = sideKind == 3 ? price >= linePrice : linePrice >= price;
  }
  return crosses;
}

// The walk has no early exit, so the null test on found is what keeps the first match from being
// overwritten.
StrategyTriggerLine* CTPAccountWorker::findReverseTriggerLine(const char* contract, int sideKind, double price) {
  StrategyTriggerLine* found = nullptr;
  triggerLinePool_->forEachLive([&](StrategyTriggerLine& line) {
    if (found == nullptr && is_reverse_direction_triggerline(&line, contract, sideKind, price)) found = &line;
  });
  return found;
}

// True means the leg must wait, and holds as long as any crossing order is live, even if its
// cancel failed or its owner was not found. Call it only once the other gates have passed, or
// resting orders are cancelled for a leg that could not go anyway.
bool CTPAccountWorker::cancelCrossingTriggerLineOrders(const StrategyBatchLegOrder* leg) {
  const int sideKind = leg->direction == 1 ? 3 : 4;
  const char* contract = legContract(leg);
  // Gathered first so that the cancels run outside this walk; the cancel hook walks the same pool
  // itself.
  std::vector<StrategyTriggerLine*> crossing;
  triggerLinePool_->forEachLive([&](StrategyTriggerLine& line) {
    if (is_reverse_direction_triggerline(&line, contract, sideKind, leg->price)) crossing.push_back(&line);
  });
  // A cancel asked for earlier stays asked for until the line's order has its final report.
  std::erase_if(crossingCancels_, [&](const CrossingCancel& c) {
    const StrategyTriggerLine* line = triggerLinePool_->find(c.lineId);
    // The order id is part of the match: if the line now rests with another order, the old entry
    // goes and the new order gets a cancel of its own.
    return line == nullptr || line->status != 0 || std::strcmp(line->order_sys_id, c.orderSysId) != 0;
  });
  for (StrategyTriggerLine* line : crossing) {
    const bool asked = std::any_of(crossingCancels_.begin(), crossingCancels_.end(), [&](const CrossingCancel& c) {
      return c.lineId == line->id && std::strcmp(c.orderSysId, line->order_sys_id) == 0;
    });
    if (asked) continue;
    FutureStrategy* owner = strategyPool_->find(line->strategy_id);
    if (owner == nullptr) continue;
    char text[512];
    if (hooks_->cancelTriggerLineOrders(*this, *owner) != 0) {
      std::snprintf(text, sizeof text, "取消挂单 %s", lastErrorText_.c_str());
      writeOperationLog(owner, nullptr, 3, text);
      // Nothing is recorded on failure, so the next try asks for this cancel again.
      continue;
    }
    CrossingCancel c{};
    c.lineId = line->id;
    copyFixedText(c.orderSysId, line->order_sys_id);
    crossingCancels_.push_back(c);
    const ContractTradeInfo* info = findContractTradeInfo(contract);
    const double tick = info != nullptr && info->minTick > 0 ? info->minTick : 0.01;
    // Decimals needed to print the tick: 0.2 gives ceil(0.699) = 1, 0.01 gives 2, and 1 or more
    // gives 0. The 1e-9 keeps a logarithm that lands just above 2 from being rounded up to 3.
    const int decimals = tick >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(tick) - 1e-9));
    std::snprintf(text, sizeof text, "自成交规避，撤销 %s %s挂单 %d手@%.*f", contract,
                  line->trigged_action == 3 ? "买入" : "卖出", line->trigged_position, decimals, line->y1);
    writeOperationLog(owner, nullptr, 1, text);
  }
  return !crossing.empty();
}

void CTPAccountWorker::trySendLegOrder(StrategyBatchLegOrder* leg) {
  if (!checkLegOrderLinks(leg) || findContractTradeInfo(legContract(leg)) == nullptr) return;
  const FutureStrategy* strategy = strategyOf(leg);
  // The order matters: the tests run from left to right and stop at the first that fails, and the
  // cancelling step comes after all of them.
  const bool mayGo = hooks_->strategyMarketDataReady(*this, *strategy) &&
                     !orderSlots_->hasOppositeInFlight(legContract(leg), leg->direction) && hasRetryBudget(leg) &&
                     (leg->retry_count == 0 || steadyMs() >= leg->retryDeadlineMs) && hasNewTickSinceLastTry(leg);
  // A leg order that would trade against a resting order of the account waits for its final report.
  if (mayGo && !cancelCrossingTriggerLineOrders(leg) && sendLegOrderNow(leg)) return;
  // Also reached with the retries used up; the leg is then queued only so that the next pass can
  // give it up.
  enqueueLegOrder(leg);
}

// True means the leg is done with the queue, not that an order went out: sendCloseLegOrder also
// returns 0 after giving up a close with nothing to close. False means keep it waiting.
bool CTPAccountWorker::sendLegOrderNow(StrategyBatchLegOrder* leg) {
  const FutureStrategy* strategy = strategyOf(leg);
  // Starts as a failure, so market data that is not ready, or an action with no branch below, ends
  // in the counted back-off.
  int rc = 1;
  if (strategy != nullptr && hooks_->strategyMarketDataReady(*this, *strategy)) {
    applyLegOrderEvent(leg, kLegSendAttempt);
    if (leg->action == 0)
      rc = sendOpenLegOrder(leg);
    else if (leg->action == 1 || leg->action == 3 || leg->action == 4)
      rc = sendCloseLegOrder(leg);
    if (rc == 0 || rc == kSendQueued) return true;
    // Stays queued with no retry counted and no new back-off.
    if (rc == kSendNotSent) return false;
    if (rc == kSendMessageLimit || rc == kSendNoOpenWindow) {
      // Waiting would not help here, so the count jumps to the limit and the next purge gives the
      // leg up.
      leg->retry_count = retryLimit(leg);
      return false;
    }
  }
  ++leg->retry_count;
  // The wait grows with the count: 100 ms after the first refusal, 300 ms after the third.
  leg->retryDeadlineMs = steadyMs() + 100 * static_cast<int64_t>(leg->retry_count);
  return false;
}

void CTPAccountWorker::processLegOrderQueue() {
  // The lists are gathered before any is processed, because processing can queue legs and purging
  // walks the same maps through dequeueLegOrder.
  std::vector<LegOrderQueueList*> lists;
  legOrderQueue_.forEach([&](const char*, LegOrderQueueByAccount* byAccount) {
    byAccount->forEach([&](const char*, LegOrderQueueList* list) {
      if (!list->empty()) lists.push_back(list);
    });
  });
  for (LegOrderQueueList* list : lists) processStrategyOrderQueueOnTime(*list);
}

void CTPAccountWorker::processStrategyOrderQueueOnTime(LegOrderQueueList& list) {
  // Works on a copy, since sends and their hooks may change the list during the loop. Finished
  // legs are collected in gone and removed together afterwards.
  const std::vector<StrategyBatchLegOrder*> copy = list.items();
  std::unordered_set<const StrategyBatchLegOrder*> gone;
  std::vector<StrategyBatchLegOrder*> stay;
  const int64_t now = steadyMs();
  for (StrategyBatchLegOrder* leg : copy) {
    if (!checkLegOrderLinks(leg)) {
      gone.insert(leg);  // logged once, then dropped
      // A null entry has no flag to clear but is in gone as well, so the removal below matches it.
      if (leg != nullptr) legOrderQueuedFlag(*leg) = 0;
      continue;
    }
    if (findContractTradeInfo(legContract(leg)) == nullptr) {
      // An unknown contract only delays the leg; it waits for a pass in which the contract is
      // found.
      stay.push_back(leg);
      continue;
    }
    const FutureStrategy* strategy = strategyOf(leg);
    const bool held = !hooks_->strategyMarketDataReady(*this, *strategy) ||
                      orderSlots_->hasOppositeInFlight(legContract(leg), leg->direction) || !hasRetryBudget(leg) ||
                      (leg->retry_count > 0 && now < leg->retryDeadlineMs) || !hasNewTickSinceLastTry(leg);
    if (!held && !cancelCrossingTriggerLineOrders(leg)) {
      if (sendLegOrderNow(leg)) {
        gone.insert(leg);
        legOrderQueuedFlag(*leg) = 0;
        continue;
      }
    }
    stay.push_back(leg);
  }
  if (!gone.empty()) list.removeIf([&](StrategyBatchLegOrder* leg) { return gone.count(leg) != 0; });
  // Only legs still waiting are passed on, so one that was just sent on its last retry is not
  // given up.
  purgeExhaustedLegOrders(stay);
}

// Gives up each leg whose count has reached its limit, whether by repeated refusals or by the jump
// in sendLegOrderNow. The exhaust event is applied before the hook, so the handler sees the leg in
// its final state.
void CTPAccountWorker::purgeExhaustedLegOrders(const std::vector<StrategyBatchLegOrder*>& legs) {
  for (StrategyBatchLegOrder* leg : legs) {
    if (leg == nullptr || leg->pBatchOrder == nullptr || leg->retry_count < retryLimit(leg)) continue;
    StrategyBatchOrder& batch = *leg->pBatchOrder;
    FutureStrategy* strategy = batch.pStrategy;
    applyLegOrderEvent(leg, kLegRetryExhaust);
    char text[640];
    std::snprintf(text, sizeof text, "策略[%d] 批[%lld] %s %s%s%d手 重试超过%d次 (最近错误: %s)",
                  strategy ? strategy->sequence : -1, static_cast<long long>(batch.id), legContract(leg),
                  leg->direction == 1 ? "买" : "卖", leg->action == 0 ? "开" : "平", leg->origin_volume,
                  leg->retry_count, lastErrorText_.c_str());
    writeOperationLog(strategy, leg->leg, 3, text);
    // Strategy type 1 leaves the outcome to the auto-trade hook; any other type, or no strategy,
    // has the batch rolled back.
    if (strategy != nullptr && strategy->strategy_type == 1)
      hooks_->onAutoTradeLegExhausted(*this, *leg);
    else
      hooks_->rollbackFailedBatch(*this, batch, *leg);
    // Given up once: out of the queue whatever the handler did.
    dequeueLegOrder(leg);
  }
}

void CTPAccountWorker::clearLegOrderQueue() {
  legOrderQueue_.forEach([](const char*, LegOrderQueueByAccount* byAccount) { byAccount->clear(); });
  legOrderQueue_.clear();
}
