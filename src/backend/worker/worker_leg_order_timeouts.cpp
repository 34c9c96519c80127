// Time-outs of the worker's leg orders and the recycling of final trigger lines, both called by the
// periodic work. A resting leg order is cancelled once it waited too long; one that has had no
// broker answer for the cancel wait is only reported (rate-limited to powers of two). Trigger lines
// final for more than 60 s are deleted for good by the strategy engine. Run-loop thread only.

#include <cstdio>
#include <cstring>
#include <vector>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/leg_order_working.h"
#include "backend/worker/order_state_machines.h"
#include "core/code_page.h"
#include "core/number_format.h"
#include "core/trace_print_utf8.h"
#include "db/node_option.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"

namespace {

constexpr uint32_t kOwnPriceTickLimit = 10;       // ticks an auto-trade's own-price order may rest
constexpr int64_t kFinalLineKeepSeconds = 60;     // a final trigger line is kept this long

bool isPowerOfTwo(uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace

void CTPAccountWorker::checkLegOrderTimeout(StrategyBatchLegOrder* leg) {
  if (leg == nullptr || leg->leg == nullptr) return;
  if (account_ != nullptr && std::strncmp(leg->leg->account_id, account_->id, sizeof leg->leg->account_id) != 0)
    return;
  const int32_t state = leg->state;
  if (state == kLegSucc || state == kLegError || state == kLegRetryExhausted || state == kLegCancelled) return;
  const int64_t now = steadyNowMs();
  const NodeOption& options = nodeOption();  // one set for the whole check
  const int64_t wait = options.m_ctp_batch_order_cancel_timeout_millsecond;
  LegOrderTimes times = legOrderTimes(*leg);
  FutureStrategy* strategy = leg->pBatchOrder != nullptr ? leg->pBatchOrder->pStrategy : nullptr;

  const bool silentSubmit = state == kLegSubmitted && times.submittedMs != 0 && now - times.submittedMs > wait;
  const bool silentCancel = state == kLegCancelling && times.cancelSentMs != 0 && now - times.cancelSentMs > wait;
  if (silentSubmit || silentCancel) {
    const uint64_t n = ++legOrderStalls_;
    if (isPowerOfTwo(n)) {
      char tag[48];
      std::snprintf(tag, sizeof tag, "腿单[%lld] ", static_cast<long long>(leg->id));
      char text[256];
      std::snprintf(text, sizeof text, "%s%s 卡滞超过%ldms(无回报), 请人工核查 (n=%llu)", tag, legOrderStateName(state),
                    static_cast<long>(wait), static_cast<unsigned long long>(n));
      writeOperationLog(strategy, nullptr, 2, text);
    }
    return;
  }
  if (state != kLegPart && state != kLegAccepted) return;

  ContractTradeInfo* info = findContractTradeInfo(leg->leg->contract);
  if (leg->priceMode == 2) {
    // A user's own-price order rests until the user moves it; an auto-trade's for ten ticks.
    if (strategy == nullptr || strategy->strategy_type != 1 || info == nullptr) return;
    if (static_cast<uint32_t>(info->routedTickCount) - times.ticksAtSend < kOwnPriceTickLimit) return;
  } else {
    const bool follower = strategy != nullptr && strategy->follow_source_strategy_id > 0;
    const int64_t limit = follower ? options.m_follow_cancel_timeout_millsecond : wait;
    if (times.acceptedMs == 0 || now - times.acceptedMs <= limit) return;
  }

  if (trader() == nullptr) {
    lastCancelError_ = "撤单失败: 交易接口未初始化(trader为空)";
    return;
  }
  char text[256];
  if (leg->order_sys_id[0] == '\0') {
    std::snprintf(text, sizeof text, "撤单失败: 无 OrderSysID(交易所未受理?) leg=%lld", static_cast<long long>(leg->id));
    lastCancelError_ = text;
    return;
  }
  if (leg->leg->contract[0] == '\0') {
    lastCancelError_ = "撤单失败: 无法定位撤单合约(腿单与触发线都没有)";
    return;
  }
  if (enqueueCancelRequest(leg->order_sys_id, leg->leg->contract, info != nullptr ? info->exchange : "") != 0) return;
  applyLegOrderEvent(leg, kLegCancelSent);
  times.cancelSentMs = now;
  setLegOrderTimes(*leg, times);
  logProgramCancel(*leg, "超时");
}

void CTPAccountWorker::logProgramCancel(const StrategyBatchLegOrder& leg, const char* why) {
  if (leg.leg == nullptr) return;
  const FutureStrategy* strategy = leg.pBatchOrder != nullptr ? leg.pBatchOrder->pStrategy : nullptr;
  const ContractTradeInfo* info = findContractTradeInfo(leg.leg->contract);
  char price[64];
  formatPriceByTick(leg.price != 0 ? leg.price : legOrderSentPrice(leg),
                    info != nullptr && info->minTick > 0 ? info->minTick : 0.01, price);
  char owner[200] = "";
  if (strategy != nullptr)
    std::snprintf(owner, sizeof owner, " 策略[%lld %s]", static_cast<long long>(strategy->id),
                  acpToUtf8(strategy->strategy_name));
  char text[400];
  std::snprintf(text, sizeof text, "%s撤单 %s %s挂单 %d手@%s 报单[%s] 腿单[%lld]%s", why, leg.leg->contract,
                leg.direction == 1 ? "买" : "卖", leg.origin_volume, price, leg.order_sys_id,
                static_cast<long long>(leg.id), owner);
  writeOperationLog(strategy, leg.leg, 1, text);
}

int CTPAccountWorker::recycleFinalTriggerLines(int64_t now) {
  std::vector<StrategyTriggerLine*> lines;
  triggerLinePool_->forEachLive([&](StrategyTriggerLine& line) {
    if (triggerLinePool_->find(line.id) != &line) return;  // only lines of the map
    if (line.status == 0 || line.status == 6) return;
    if (line.finishedTime != 0 && now - line.finishedTime > kFinalLineKeepSeconds) lines.push_back(&line);
  });
  int deleted = 0;
  for (StrategyTriggerLine* line : lines)
    if (hooks_->deleteFinalTriggerLine(*this, *line)) ++deleted;
  if (deleted > 0)
    TracePrintUtf8("[TLRECYCLE] 回收终态触发线 %d 条(保留窗口 %lds), 剩余 %d 条\n", deleted,
               static_cast<long>(kFinalLineKeepSeconds), static_cast<int>(triggerLinePool_->liveCount()));
  return deleted;
}
