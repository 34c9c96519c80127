// Strategy order placement: a request to buy or sell lots for a strategy becomes one batch whose
// plan lists its leg orders, leg by leg and in pieces no larger than the per-order caps; the first is
// sent at once, each later one when the previous succeeded. Run-loop thread of the worker.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/leg_order_pricing.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_persistence.h"
#include "broker/tick_map.h"
#include "core/backend_total_log.h"
#include "core/strategy_trigger_line.h"
#include "db/id_manager.h"
#include "db/node_option.h"
#include "db/strategy_data.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"
#include "shared/strategy_model/multileg_contract.h"
#include "strategy/engine_working.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/stock_option_combinations.h"

namespace {

// These two exchanges keep closing today's lots apart from closing older ones, so
// futuresCloseChoice has to be told about them.
bool closesTodayFirst(const char* exchange) {
  return std::strcmp(exchange, "SHFE") == 0 || std::strcmp(exchange, "INE") == 0;
}

// Id 0 stands for no leg chosen and is turned away before the search, so a leg whose id is still 0
// can't match by accident.
FutureStrategyLeg* legById(FutureStrategy& s, int64_t id) {
  if (id == 0) return nullptr;
  for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i)
    if (s.legs[i].id == id) return &s.legs[i];
  return nullptr;
}

}  // namespace

// An empty string tells the caller that nothing was sent. A more precise error set earlier is
// kept, and the general text is used only when there is none.
std::string FutureStrategyTools::batchResult(StrategyBatchOrder* batch) {
  if (batch == nullptr || batch->legOrderCount == 0) {
    if (lastError().empty()) setLastError("订单未发送");
    return {};
  }
  return std::to_string(batch->id);
}

namespace {

// The largest piece one leg order of the contract may carry under the configured cap and the
// exchange's maximum; 0 when neither limits it.
int orderPieceLimit(const ContractTradeInfo* contract, int cap) {
  int limit = cap > 0 ? cap : 0;
  // Takes the smaller of the limits that are set: cap 100 with an exchange maximum of 50 gives 50,
  // and so does cap 0 with 50.
  if (contract != nullptr && contract->maxLimitOrderVolume > 0 && (limit == 0 || contract->maxLimitOrderVolume < limit))
    limit = contract->maxLimitOrderVolume;
  return limit;
}

}  // namespace

// Size of the next piece to cut from lots. With cap 50 and an exchange maximum of 30, a request
// for 100 gives 30. It has to apply the same limits as orderPieceLimit, because planEntryCount
// predicts the number of pieces from that one.
int FutureStrategyTools::capOrderVolume(ContractTradeInfo* contract, int cap, int lots) {
  int n = lots;
  if (cap > 0 && n > cap) n = cap;
  if (contract != nullptr && contract->maxLimitOrderVolume > 0 && contract->maxLimitOrderVolume < n) {
    n = contract->maxLimitOrderVolume;
    // The once-only notice flag lives in the record's front-end value's high byte.
    if (contract->maxLimitOrderVolume < cap && (contract->reserved724[19] & 1) == 0) {
      // Sets one bit and leaves the rest of the byte alone, since the byte belongs to another
      // value of the record.
      contract->reserved724[19] |= 1;
      char text[256];
      std::snprintf(text, sizeof text, "%s 单笔拆单按交易所上限 %d 手(配置 %d 手)", contract->contract,
                    contract->maxLimitOrderVolume, cap);
      writeBackendTotalLog(worker_.account() ? worker_.account()->id : "-", 0, 0, 0, total_log_level::Info, text);
    }
  }
  // A negative request becomes 0, which ends the splitting loop in addLegPlan.
  return n < 0 ? 0 : n;
}

// Takes a batch from the pool under a fresh id and fills in the request. type is 0 for an order on
// the whole strategy and 1 for one on a single leg. The plan and leg-order counters are not set
// here, yet addLegPlan needs them at zero to recognise the first piece. Null means the pool is
// full, with the error text set.
StrategyBatchOrder* FutureStrategyTools::takeBatch(FutureStrategy& s, StrategyTriggerLine* line, int type,
                                                   int direction, int offset, int priceMode, double price, int lots) {
  const int64_t id = IDManager::instance().nextBatchOrderId();
  StrategyBatchOrder* b = worker_.batchPool().acquire(id);
  if (b == nullptr) {
    setLastError("批对象池已满, 本笔拒绝");
    return nullptr;
  }
  b->id = id;
  b->pStrategy = &s;
  b->triggerLine = line;
  b->type = type;
  b->state = 0;
  b->direction = direction;
  b->offset = offset;
  b->priceMode = priceMode;
  b->origin_price = price;
  b->origin_volume = lots;
  return b;
}

// Appends one leg's lots to the plan in pieces: 120 lots under a limit of 50 become 50, 50 and 20.
// The return value says whether a leg order was created by this call, not how many pieces or lots
// were planned; planInterleaved therefore compares planCount before and after.
int FutureStrategyTools::addLegPlan(StrategyBatchOrder& batch, FutureStrategyLeg* leg, int direction, int lots) {
  char text[256];
  // The first order goes out during the first call, so by the time a later leg is added the batch
  // may already have been voided. Each call checks this anew.
  if (batchVoided(batch)) {
    std::snprintf(text, sizeof text, "批[%lld] 已作废, %s 的 %d 手不再加入计划", static_cast<long long>(batch.id),
                  leg ? leg->contract : "?", lots);
    worker_.writeOperationLog(batch.pStrategy, leg, 2, text);
    return 0;
  }
  ContractTradeInfo* info = leg ? worker_.contractInfo(leg->contract) : nullptr;
  while (lots > 0) {
    // Lots beyond the plan's capacity are dropped with a log entry. The callers run planFits
    // beforehand so that a plan doesn't get cut here, which would leave legs unpaired.
    if (batch.planCount >= kBatchMaxLegOrders) {
      std::snprintf(text, sizeof text, "批[%lld] 创建计划容量已满(%d), 剩余%d手拒绝", static_cast<long long>(batch.id),
                    kBatchMaxLegOrders, lots);
      worker_.writeOperationLog(batch.pStrategy, leg, 2, text);
      break;
    }
    const int piece = capOrderVolume(info, nodeOption().m_ctp_single_order_position_upepr_limit, lots);
    if (piece < 1) break;
    BatchPlannedLeg& p = batch.plans[batch.planCount++];
    p.leg = leg;
    p.lots = piece;
    p.direction = direction;
    lots -= piece;
  }
  // True just for the call that puts the first pieces into an untouched batch. All pieces of that
  // call are in the plan by then; later calls append and send nothing.
  if (batch.legOrderCount == 0 && batch.nextPlan == 0 && batch.planCount > 0) return materializeNextPlan(batch, true);
  return 0;
}

// Turns the next planned piece into a leg order. Returns 1 if one was created and 0 if the plan is
// used up or creation failed.
int FutureStrategyTools::materializeNextPlan(StrategyBatchOrder& batch, bool sendNow) {
  if (batch.nextPlan >= batch.planCount) return 0;
  // Earlier leg orders are expected to be finished by now. One that isn't is logged, but the next
  // order is created all the same.
  for (int i = 0; i < batch.legOrderCount && i < kBatchMaxLegOrders; ++i) {
    const StrategyBatchLegOrder* l = batch.legOrders[i];
    if (l != nullptr && !isTerminalLegState(l->state)) {
      char text[256];
      std::snprintf(text, sizeof text, "批[%lld] 迁移创建不变量告警: 腿单[%lld]仍处%s, 却要求物化下一顺位",
                    static_cast<long long>(batch.id), static_cast<long long>(l->id), legOrderStateName(l->state));
      worker_.writeOperationLog(batch.pStrategy, nullptr, 2, text);
      break;
    }
  }
  // The index moves on before the order is created, so a piece whose creation fails is not taken a
  // second time.
  const int index = batch.nextPlan++;
  // Copied by value, so it stays intact whatever sending the order does to the batch.
  const BatchPlannedLeg plan = batch.plans[index];
  // As soon as one leg of the strategy carries a price mode of its own, the batch's mode is
  // replaced: the first order of the plan gets mode 2, all later ones mode 1.
  int mode = batch.priceMode;
  if (batch.pStrategy != nullptr) {
    bool modes = false;
    for (int i = 0; i < batch.pStrategy->leg_count && i < kStrategyMaxLegs; ++i)
      if (batch.pStrategy->legs[i].price_mode != 0) modes = true;
    if (modes) mode = index == 0 ? 2 : 1;
  }
  // The action passed on merely separates opening (0) from closing (1). Which kind of close it
  // becomes is settled in sendLegOrder from the lots held at that time.
  StrategyBatchLegOrder* leg = createLegOrder(batch, plan.leg, plan.direction, plan.lots, batch.offset == 0 ? 0 : 1,
                                              batch.origin_price, mode, batch.type, sendNow);
  return leg != nullptr ? 1 : 0;
}

// Creates the leg order and ties it to its batch before anything is sent. A non-null result means
// it was created; whether the send worked is dealt with inside sendLegOrder.
StrategyBatchLegOrder* FutureStrategyTools::createLegOrder(StrategyBatchOrder& batch, FutureStrategyLeg* leg,
                                                           int direction, int lots, int action, double price,
                                                           int priceMode, int kind, bool sendNow) {
  char text[160];
  // Tested before an object is taken from the pool, so a refusal leaves nothing to give back.
  if (batch.legOrderCount >= kBatchMaxLegOrders) {
    std::snprintf(text, sizeof text, "批[%lld] 腿单容量已满(%d), 本笔拒绝", static_cast<long long>(batch.id),
                  kBatchMaxLegOrders);
    worker_.writeOperationLog(batch.pStrategy, leg, 2, text);
    return nullptr;
  }
  const int64_t id = IDManager::instance().nextLegOrderId();
  StrategyBatchLegOrder* l = worker_.legOrderPool().acquire(id);
  if (l == nullptr) {
    std::snprintf(text, sizeof text, "批[%lld] 腿单对象池已满, 本笔拒绝", static_cast<long long>(batch.id));
    worker_.writeOperationLog(batch.pStrategy, leg, 2, text);
    setLastError("腿单对象池已满, 本笔拒绝");
    return nullptr;
  }
  l->id = id;
  l->pBatchOrder = &batch;
  l->leg = leg;
  // The slot is the order's index in legOrders and also the key for its in-flight mark, so it must
  // be read before legOrderCount is raised.
  l->slot = batch.legOrderCount;
  l->type = kind;
  l->state = kLegNew;
  l->direction = direction;
  l->action = action;
  l->price = price;
  l->priceMode = priceMode;
  l->origin_volume = lots;
  l->created_date = static_cast<int32_t>(now());
  batch.legOrders[batch.legOrderCount++] = l;
  // Registration and in-flight mark come before the send, because a failed send rolls the batch
  // back at once and needs to find the order in it.
  setBatchLegInFlight(batch, l->slot, true);
  if (sendNow) sendLegOrder(*l);
  return l;
}

// Prices and sends what is still open of a leg order. Returns 0 when sent or queued, -2 when there
// is no position to close, and otherwise another non-zero code. On failure it writes the log and
// rolls the batch back itself, so callers needn't do so.
int FutureStrategyTools::sendLegOrder(StrategyBatchLegOrder& l) {
  StrategyBatchOrder* batch = l.pBatchOrder;
  ContractTradeInfo* info = l.leg ? worker_.contractInfo(l.leg->contract) : nullptr;
  // Raised ahead of the checks, so an order refused below for a missing contract or position has
  // also gone through the send attempt.
  worker_.applyLegOrderEvent(&l, kLegSendAttempt);
  int rc = -1;
  if (info != nullptr && batch != nullptr) {
    // Starts zeroed, so that without a tick map the pricing gets zeros instead of random memory.
    QKTick tick{};
    if (TickMap* map = worker_.tickMap()) map->read(info->contract, tick);
    // Priced as every leg order is: an auto-trade's resting order of no price of its own joins its
    // own side of the book rather than crossing it.
    const FutureStrategy* strategy = batch->pStrategy;
    const double price =
        legOrderPrice(l.direction, l.priceMode, l.price, strategy != nullptr ? strategy->strategy_type : 0,
                      info->minTick, legOrderExtraTicks(l.retry_count, info->isOption), tick);
    // A repeated send asks for the rest alone: 10 lots with 4 traded leave 6.
    int lots = l.origin_volume - l.trade_volume;
    int action = l.action;
    if (action != 0) {
      // A close takes what the position counters hold on the closed side.
      const CloseChoice close = futuresCloseChoice(closesTodayFirst(info->exchange), l.direction, lots,
                                                   info->ydLongLots, info->ydShortLots, info->tdLongLots,
                                                   info->tdShortLots);
      // The choice replaces both the lots and the action of the request. If it finds nothing to
      // close, lots is 0 and the order ends with -2 below.
      lots = close.lots;
      action = close.action;
    }
    if (lots <= 0) {
      setLastError("实际持仓不足");
      rc = -2;
    } else {
      const uint32_t ref = IDManager::instance().nextOrderRef();
      // A reference of 0 means none could be had, and the order is not sent.
      rc = ref == 0 ? -1 : worker_.sendOrderQK(ref, batch, &l, info, price, l.direction, action, l.priceMode, lots);
      // An order waiting in the send queue counts as a success; treated as an error it would roll
      // back a batch that may still trade.
      if (rc == kSendQueued) rc = 0;
    }
  } else {
    setLastError("合约信息缺失(合约已不在合约表)");
  }
  // The batch may have left the pool during the send. Looking it up by id and comparing pointers
  // keeps the rollback from touching a batch that is no longer this one.
  if (rc != 0 && batch != nullptr && worker_.batchPool().find(batch->id) == batch) {
    char text[512];
    std::snprintf(text, sizeof text, "策略[%d] 批[%lld] %s 腿单发送失败: %s", batch->pStrategy ? batch->pStrategy->sequence : 0,
                  static_cast<long long>(batch->id), l.leg ? l.leg->contract : "?", lastError().c_str());
    worker_.writeOperationLog(batch->pStrategy, l.leg, 2, text);
    // Last step on purpose: the log text above still reads the batch and the leg order, and
    // neither is used after the rollback.
    rollbackFailedBatch(*batch, l);
  }
  return rc;
}

// Common gate for all orders: 0 lets the order pass, -130 reports a lock and -131 an expired leg
// contract. With whole set, one locked leg blocks the entire strategy. Leg operations pass false,
// so a lock on another leg doesn't stop them, and checkLegOperation tests the leg concerned.
int FutureStrategyTools::preCheck(FutureStrategy& s, bool whole, bool open, const char* what) {
  char text[256];
  const char* reason = nullptr;
  if (s.is_trade_locked != 0) reason = "策略已锁定交易, 已拦下本笔";
  if (reason == nullptr && whole)
    for (int i = 0; i < s.leg_count && i < 4; ++i)
      if (s.legs[i].is_trade_locked != 0) reason = "策略含锁定腿, 已拦下本笔";
  if (reason != nullptr) {
    setLastError(reason);
    std::snprintf(text, sizeof text, "策略[%d] %s (%s)", s.sequence, reason, what);
    worker_.writeOperationLog(&s, nullptr, 2, text);
    return -130;
  }
  if (s.blockedLegs != 0) {
    setLastError("策略含已到期腿合约, 不下单");
    std::snprintf(text, sizeof text, "策略[%d] 策略含已到期腿合约, 不下单 (%s)", s.sequence, what);
    worker_.writeOperationLog(&s, nullptr, 2, text);
    return -131;
  }
  (void)open;
  return 0;
}

// Strategy lots per round of an interleaved plan. With cap 100 and 2 lots per unit the first leg
// allows 50; a second leg with 3 per unit and an exchange maximum of 60 allows 20, so the unit is
// 20. Returns 0 when no leg has volume.
int FutureStrategyTools::interleaveUnit(const FutureStrategy& s, const int* volumes) {
  int first = -1;
  for (int i = 0; i < s.leg_count && i < 4; ++i)
    if (volumes[i] > 0) {
      first = i;
      break;
    }
  if (first < 0) return 0;
  const int cap = nodeOption().m_ctp_single_order_position_upepr_limit;
  const int firstNum = s.legs[first].num > 0 ? s.legs[first].num : 1;
  // Without a cap a large number stands in, leaving the limit to the exchange maximums. The unit
  // is at least 1 even if one unit exceeds the limit; addLegPlan then splits the piece.
  int unit = std::max(1, (cap > 0 ? cap : 1 << 20) / firstNum);
  for (int i = 0; i < s.leg_count && i < 4; ++i) {
    if (volumes[i] <= 0) continue;
    const ContractTradeInfo* info = worker_.contractInfo(s.legs[i].contract);
    const int num = s.legs[i].num > 0 ? s.legs[i].num : 1;
    // Legs after the first are measured against the exchange maximum, not the cap. A piece above
    // the cap is again split by addLegPlan.
    if (info != nullptr && info->maxLimitOrderVolume > 0) unit = std::min(unit, std::max(1, info->maxLimitOrderVolume / num));
  }
  return unit;
}

// Works out how many plan entries a request needs without building them. It must follow the same
// rounds as planInterleaved and the same piece limits as capOrderVolume, or planFits would let
// through plans that don't fit.
long long FutureStrategyTools::planEntryCount(const FutureStrategy& s, const int* volumes, int legsPlanned) {
  const int cap = nodeOption().m_ctp_single_order_position_upepr_limit;
  int limits[4] = {};
  for (int i = 0; i < s.leg_count && i < 4; ++i) limits[i] = orderPieceLimit(worker_.contractInfo(s.legs[i].contract), cap);
  // Rounds up: 120 lots at a limit of 50 give (120 + 49) / 50 = 3. Without a limit one entry is
  // enough.
  const auto entriesOf = [](long long lots, int limit) { return limit > 0 ? (lots + limit - 1) / limit : 1; };
  long long count = 0;
  // With fewer than two legs there is nothing to pair, so each volume is split on its own.
  if (legsPlanned < 2) {
    for (int i = 0; i < s.leg_count && i < 4; ++i)
      if (volumes[i] > 0) count += entriesOf(volumes[i], limits[i]);
    return count;
  }
  // The rounds of the interleaved plan, counted until they are known not to fit.
  const int unit = interleaveUnit(s, volumes);
  // Example: cap 20, legs of 2 and 3 per unit, an exchange maximum of 30 on the second, volumes 40
  // and 60. The unit is 10, a round takes 20 and 30 lots, and the 30 split in two under the cap.
  // That makes 3 entries a round and 6 in all.
  long long left[4] = {volumes[0], volumes[1], volumes[2], volumes[3]};
  bool more = true;
  // Stops after the round that passes the batch limit, so a count above the limit is a lower
  // bound, good enough to refuse.
  while (more && count <= kBatchMaxLegOrders) {
    more = false;
    for (int i = 0; i < s.leg_count && i < 4; ++i) {
      if (left[i] <= 0) continue;
      const long long num = s.legs[i].num > 0 ? s.legs[i].num : 1;
      const long long piece = std::min(left[i], unit * num);
      count += entriesOf(piece, limits[i]);
      left[i] -= piece;
      if (left[i] > 0) more = true;
    }
  }
  return count;
}

// Called before a batch is taken, so a refusal leaves no batch behind. A request with no volume
// needs 0 entries and passes the batch limit; batchResult reports it later as not sent.
bool FutureStrategyTools::planFits(FutureStrategy& s, const int* volumes, int legsPlanned) {
  // A plan is refused whole when it cannot fit: never cut into unpaired legs.
  const long long entries = planEntryCount(s, volumes, legsPlanned);
  if (entries > kBatchMaxLegOrders) {
    char text[160];
    std::snprintf(text, sizeof text, "策略[%d] 计划需 %lld 笔腿单, 超过单批上限 %d, 本笔拒绝", s.sequence, entries,
                  kBatchMaxLegOrders);
    setLastError(text);
    worker_.writeOperationLog(&s, nullptr, 3, text);
    return false;
  }
  const auto& pool = worker_.legOrderPool();
  // Counts the whole plan against the pool although its orders are created one by one. Nothing is
  // reserved, so createLegOrder still has to handle a full pool.
  if (pool.liveCount() + static_cast<std::size_t>(entries) > pool.capacity()) {
    setLastError("腿单对象池已满, 本笔拒绝");
    return false;
  }
  return true;
}

bool FutureStrategyTools::legPlanFits(FutureStrategy& s, int64_t legId, int lots) {
  int volumes[4] = {};
  int planned = 0;
  for (int i = 0; i < s.leg_count && i < 4; ++i)
    if (s.legs[i].id == legId) {
      volumes[i] = lots;
      ++planned;
    }
  // Several legs with the same id are counted as one planned leg, because the leg operations add
  // them one after another without interleaving.
  return planFits(s, volumes, planned > 1 ? 1 : planned);
}

// Plans the legs in rounds of unit strategy lots, each leg taking unit times its own number, so
// that the legs stay near their ratio while the batch is being worked off. The last round takes
// what is left.
void FutureStrategyTools::planInterleaved(StrategyBatchOrder& batch, FutureStrategy& s, int direction,
                                          const int* volumes) {
  const int unit = interleaveUnit(s, volumes);
  if (unit <= 0) return;
  int left[4] = {volumes[0], volumes[1], volumes[2], volumes[3]};
  bool more = true;
  while (more) {
    more = false;
    for (int i = 0; i < s.leg_count && i < 4; ++i) {
      if (left[i] <= 0) continue;
      const int num = s.legs[i].num > 0 ? s.legs[i].num : 1;
      const int piece = std::min(left[i], unit * num);
      const int before = batch.planCount;
      // The side is the strategy's direction times the leg's: selling a strategy (-1) whose leg is
      // short (-1) buys that leg (1).
      addLegPlan(batch, &s.legs[i], direction * s.legs[i].direction, piece);
      const int added = batch.planCount - before;
      // No new entry means the batch was voided or its plan is full. Without this exit the
      // remaining lots would never shrink and the loop would not end.
      if (added == 0) return;
      int planned = 0;
      for (int k = before; k < batch.planCount; ++k) planned += batch.plans[k].lots;
      // Subtracts what was really planned, which is less than the piece if capacity ran out
      // midway.
      left[i] -= planned;
      if (left[i] > 0) more = true;
    }
  }
}

// Opens lots of the whole strategy, each leg taking lots times its number. The cheap refusals come
// first, and a batch is taken after all of them have passed. Returns the batch id, or an empty
// string on failure.
std::string FutureStrategyTools::openStrategyPosition(FutureStrategy& s, StrategyTriggerLine* line, int direction,
                                                      int lots, double price) {
  if (preCheck(s, true, true, "开仓") != 0) return {};
  const AutotradeRuleSet& r = s.ruleSet;
  // The request is refused, not cut down: with a limit of 5 and 3 held, 2 more are accepted and 3
  // are not.
  if (r.isR0 && r.isR1 && r.r1 != 0 && std::abs(s.accumulate_quantity) + lots > r.r1) {
    char text[128];
    std::snprintf(text, sizeof text, "达到头寸上限:%d, 取消开仓.", r.r1);
    setLastError(text);
    worker_.writeOperationLog(&s, nullptr, 3, text);
    return {};
  }
  if (!isStrategyMarketDataReady(s)) {
    setLastError("多腿行情数据不具备，不能下单");
    return {};
  }
  int volumes[4] = {};
  int planned = 0;
  // Legs with no lots per unit take no part. Two or more remaining legs are interleaved, a single
  // one is planned directly.
  for (int i = 0; i < s.leg_count && i < 4; ++i)
    if (s.legs[i].num > 0) {
      volumes[i] = lots * s.legs[i].num;
      ++planned;
    }
  if (!planFits(s, volumes, planned)) return {};
  StrategyBatchOrder* b = takeBatch(s, line, 0, direction, kBatchOffsetOpen, 1, price, lots);
  if (b == nullptr) return {};
  if (planned < 2) {
    for (int i = 0; i < s.leg_count && i < 4; ++i)
      if (volumes[i] > 0) addLegPlan(*b, &s.legs[i], direction * s.legs[i].direction, volumes[i]);
  } else {
    planInterleaved(*b, s, direction, volumes);
  }
  return batchResult(b);
}

// True lets the caller close right away. False means stop here, either because the split failed or
// because it is under way and the stored request will resume the close; the error text tells the
// two apart.
bool FutureStrategyTools::splitBeforeClose(FutureStrategy& s, int kind, StrategyTriggerLine* line, int64_t legId,
                                           int direction, int lots, double price, int priceMode) {
  if (s.comb_volume <= 0 || !stockOptionAccount()) return true;
  const FutureStrategyLeg* leg = kind == 2 ? legById(s, legId) : nullptr;
  int wanted = s.comb_volume;
  if (leg != nullptr) {
    // One leg splits only what its lots outside combinations do not cover.
    const ContractTradeInfo* info = worker_.contractInfo(leg->contract);
    // With 5 lots to close and 3 outside combinations, 2 must come out of combinations. A result
    // of 0 or less needs no split.
    wanted = lots - (info != nullptr ? uncombinedLots(*info, leg->accumulate_quantity > 0) : 0);
    if (wanted <= 0) return true;
  }
  const int split = splitCombinationBeforeClose(s, wanted, leg != nullptr ? leg->sequence : -1);
  if (split < 0) {
    setLastError("组合解除失败，操作被拒绝");
    return false;
  }
  if (split == 0) return true;
  // All parameters of the close are stored, since the caller returns and the close has to be
  // repeated from them.
  registerCloseContinuation(s, kind, line, legId, direction, lots, price, priceMode);
  setLastError("组合拆分中，完成后自动继续平仓");
  return false;
}

// Closes up to lots of the strategy, each leg on the side opposite to its opening. Used for stops
// as well as for manual and line orders that reduce a position, so the checks here apply to each
// of them.
std::string FutureStrategyTools::closeStrategyPosition(FutureStrategy& s, StrategyTriggerLine* line, int lots,
                                                       double price, int priceMode) {
  if (preCheck(s, true, false, "平仓") != 0) return {};
  if (!isStrategyMarketDataReady(s)) {
    setLastError("数据不具备，不能下单");
    return {};
  }
  // Exchange combinations of a stock-option strategy are split first; the close follows the split.
  if (!splitBeforeClose(s, 1, line, 0, 0, lots, price, priceMode)) return {};
  const int c = s.direction == 1 ? -1 : 1;
  int volumes[4] = {};
  int planned = 0;
  for (int i = 0; i < s.leg_count && i < 4; ++i) {
    if (s.legs[i].num <= 0) continue;
    // Limits each leg to what it holds: 3 lots at 2 per unit ask for 6, but a leg holding 5 closes
    // 5. Legs holding nothing drop out and don't count towards interleaving.
    const int v = std::min(std::abs(s.legs[i].accumulate_quantity), lots * s.legs[i].num);
    if (v > 0) {
      volumes[i] = v;
      ++planned;
    }
  }
  if (!planFits(s, volumes, planned)) return {};
  StrategyBatchOrder* b = takeBatch(s, line, 0, c, kBatchOffsetClose, priceMode, price, lots);
  if (b == nullptr) return {};
  if (planned < 2) {
    for (int i = 0; i < s.leg_count && i < 4; ++i)
      if (volumes[i] > 0) addLegPlan(*b, &s.legs[i], c * s.legs[i].direction, volumes[i]);
  } else {
    planInterleaved(*b, s, c, volumes);
  }
  return batchResult(b);
}

// Shared gate of the two leg operations. Returns the leg, or null with the error text set. It
// isn't a pure check: when all tests pass it may also load the strategy's multi-leg contract.
FutureStrategyLeg* FutureStrategyTools::checkLegOperation(FutureStrategy& s, int64_t legId, bool open) {
  const char* what = open ? "单腿开仓" : "单腿平仓";
  if (preCheck(s, false, open, what) != 0) return nullptr;
  FutureStrategyLeg* leg = legById(s, legId);
  char text[160];
  if (leg == nullptr) {
    std::snprintf(text, sizeof text, open ? "单腿策略不存在: %lld" : "腿不存在: %lld", static_cast<long long>(legId));
    setLastError(text);
    return nullptr;
  }
  if (leg->is_trade_locked != 0) {
    setLastError("该腿已锁定交易, 已拦下本笔");
    std::snprintf(text, sizeof text, "策略[%d] 腿[%s] 该腿已锁定交易, 已拦下本笔 (%s)", s.sequence, leg->contract, what);
    worker_.writeOperationLog(&s, leg, 2, text);
    return nullptr;
  }
  if (s.is_multi_leg == 0) {
    setLastError("单腿策略不能执行该操作");
    return nullptr;
  }
  if (!isStrategyMarketDataReady(s)) {
    setLastError("数据不具备，不能下单");
    return nullptr;
  }
  // A leg operation works on the strategy's multi-leg contract: one not in memory is read back. On a
  // stock-option account the strategy's legs then no longer stand for a known combination type.
  if (s.multilegContract == nullptr) {
    s.multilegContract = findOrLoadMultilegContract(s, s.multileg_contract_id);
    if (stockOptionAccount()) s.multileg_contract_class = -1;
  }
  return leg;
}

// Opens one leg by itself. Here direction is the leg's own side and is not multiplied by the leg's
// direction, unlike in openStrategyPosition.
std::string FutureStrategyTools::openLegPosition(FutureStrategy& s, StrategyTriggerLine* line, int64_t legId,
                                                 int direction, int lots, double price) {
  if (checkLegOperation(s, legId, true) == nullptr) return {};
  if (!legPlanFits(s, legId, lots)) return {};
  StrategyBatchOrder* b = takeBatch(s, line, 1, direction, kBatchOffsetOpen, 1, price, lots);
  if (b == nullptr) return {};
  for (int i = 0; i < s.leg_count && i < 4; ++i)
    if (s.legs[i].id == legId) addLegPlan(*b, &s.legs[i], direction, lots);
  return batchResult(b);
}

std::string FutureStrategyTools::closeLegPosition(FutureStrategy& s, StrategyTriggerLine* line, int64_t legId,
                                                  int direction, int lots, double price, int priceMode) {
  FutureStrategyLeg* leg = checkLegOperation(s, legId, false);
  if (leg == nullptr) return {};
  // A close never asks for more than the leg holds.
  lots = std::min(lots, std::abs(leg->accumulate_quantity));
  if (lots < 1) {
    setLastError("实际持仓不足");
    return {};
  }
  // The leg's exchange combinations are split first; the close follows the split.
  if (!legPlanFits(s, legId, lots)) return {};
  // Follows legPlanFits, so a close too large for one batch is refused before a combination is
  // split for it.
  if (!splitBeforeClose(s, 2, line, legId, direction, lots, price, priceMode)) return {};
  StrategyBatchOrder* b = takeBatch(s, line, 1, direction, kBatchOffsetClose, priceMode, price, lots);
  if (b == nullptr) return {};
  for (int i = 0; i < s.leg_count && i < 4; ++i)
    if (s.legs[i].id == legId) addLegPlan(*b, &s.legs[i], direction, lots);
  return batchResult(b);
}

// Entry point that decides between opening and closing from the position held and the side asked
// for. It first finds the strategy to act on, then the leg if the trigger line names one.
std::string FutureStrategyTools::placeStrategyOrder(FutureStrategy* strategy, StrategyTriggerLine* line, int side,
                                                    int lots) {
  FutureStrategy* target = strategy;
  if (line != nullptr && line->action_strategy_id != 0) target = findStrategy(line->action_strategy_id);
  // Runs after the trigger line's redirect and takes precedence over it when both are set.
  if (strategy != nullptr && strategy->action_strategy_id != 0) target = findStrategy(strategy->action_strategy_id);
  // The strategy must be the very object registered under its id, which also catches a redirect to
  // an id that isn't found.
  if (target == nullptr || findStrategy(target->id) != target) {
    setLastError("策略为NULL");
    return {};
  }
  FutureStrategy& t = *target;
  char text[256];
  if (side != 1 && side != -1) {
    std::snprintf(text, sizeof text, "方向参数非法: %d(仅接受 %d=多 / %d=空), 本笔拒绝", side, 1, -1);
    setLastError(text);
    worker_.writeOperationLog(&t, nullptr, 3, text);
    return {};
  }
  FutureStrategyLeg* leg = nullptr;
  if (line != nullptr && line->leg_id != 0) leg = legById(t, line->leg_id);
  // The action leg overrides the line's own leg when both are given.
  if (line != nullptr && line->action_strategy_leg_id != 0) leg = legById(t, line->action_strategy_leg_id);
  const int p = t.accumulate_quantity;
  // Selling more than a long position holds is reduced to it: 3 held and 5 asked sells 3. Buying
  // back a short is not cut here; closeStrategyPosition limits it leg by leg.
  if (leg == nullptr && side == -1 && p > 0 && p < lots) {
    std::snprintf(text, sizeof text, "策略[%d] 头寸不足, 请求 %d, 实际 %d", t.sequence, lots, std::abs(p));
    setLastError(text);
    worker_.writeOperationLog(&t, nullptr, 3, text);
    lots = std::abs(p);
  }
  t.lastTradeTime = static_cast<int32_t>(now());
  std::string result;
  if (leg != nullptr) {
    const int h = leg->accumulate_quantity;
    // A flat leg, or a side matching the one held, opens; the opposite side closes at most what
    // the leg holds, so one order doesn't turn a leg around.
    if (h == 0 || (h > 0 && side == 1) || (h < 0 && side == -1))
      result = openLegPosition(t, line, leg->id, side, lots, 0);
    else
      result = closeLegPosition(t, line, leg->id, side, std::min(lots, std::abs(h)), 0, 1);
    return result;
  }
  // Same rule for the whole strategy. An opposite order goes to the close path, which takes its
  // side from the strategy's direction and limits each leg to its holding.
  if (p == 0)
    result = openStrategyPosition(t, line, side, lots, 0);
  else if ((p > 0 && side == 1) || (p < 0 && side == -1))
    result = openStrategyPosition(t, line, t.direction, lots, 0);
  else
    result = closeStrategyPosition(t, line, lots, 0, 1);
  // Queued whether or not an order went out. The leg branch has returned earlier and doesn't reach
  // this write.
  enqueueStrategyWrite(&worker_, &t, kDbStrategyStatusDirection);
  return result;
}
