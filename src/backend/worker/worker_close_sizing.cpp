// How many lots a close may still take: of the account, what it holds less what its working closing
// orders already hold back (the frozen buckets); of a strategy's leg, its own lots less its own
// unfinished closes. A close sized by these never asks the counter for lots another close is
// already working on. Run-loop thread only.

#include <algorithm>
#include <cstring>

#include "backend/worker/ctp_account_worker.h"
#include "shared/records/contract_trade_info.h"

CTPAccountWorker::FreeToClose CTPAccountWorker::accountFreeToClose(const ContractTradeInfo& info, int side) const {
  FrozenBucket frozen{};
  if (const FrozenBucket* bucket = orderSlots_->peekFrozenBucket(info.contract)) frozen = *bucket;
  const bool buy = side > 0;  // a buy closes short lots
  const int today = buy ? info.tdShortLots : info.tdLongLots, earlier = buy ? info.ydShortLots : info.ydLongLots;
  const int frozenToday = buy ? frozen.tS : frozen.tL, frozenEarlier = buy ? frozen.yS : frozen.yL;
  FreeToClose free;
  if (std::strcmp(info.exchange, "SHFE") == 0 || std::strcmp(info.exchange, "INE") == 0) {
    // The bucket's today counter holds plain closes too; those take yesterday's lots here.
    const int plain = frozenToday > 0 ? std::min<int>(frozenToday, orderSlots_->plainCloseFrozen(info.contract, side)) : 0;
    free.today = std::max(0, today - (frozenToday - plain));
    free.earlier = std::max(0, earlier - (frozenEarlier + plain));
  } else {
    free.today = std::max(0, today + earlier - frozenToday - frozenEarlier);
  }
  return free;
}

int CTPAccountWorker::strategyWorkingCloseLots(const FutureStrategy& strategy, const FutureStrategyLeg& leg, int side,
                                               const StrategyBatchLegOrder* except) {
  int lots = 0;
  legOrderPool_->forEachLive([&](StrategyBatchLegOrder& l) {
    if (&l == except || legOrderPool_->find(l.id) != &l || l.leg != &leg || l.action == 0 || l.direction != side) return;
    const StrategyBatchOrder* b = l.pBatchOrder;
    if (b == nullptr || b->pStrategy != &strategy || b->finishTime != 0 || isTerminalLegState(l.state)) return;
    lots += std::max(0, l.origin_volume - l.trade_volume);
  });
  return lots;
}

int CTPAccountWorker::strategyFreeToClose(const FutureStrategy& strategy, const FutureStrategyLeg& leg, int side,
                                          const StrategyBatchLegOrder* except) {
  const int own = side > 0 ? -leg.accumulate_quantity : leg.accumulate_quantity;
  return std::max(0, own - strategyWorkingCloseLots(strategy, leg, side, except));
}
