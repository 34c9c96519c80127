// Pool recycling of the worker: finished objects stay in their pools until a pass marks what is still
// referenced and frees the rest, when a pool is at least 80 % full or when an allocation found its
// pool full. Leg orders first (so that their batches lose their last references), then batches,
// trigger lines, strategies and multi-leg contracts. An object with a finish time is freed only more
// than 60 s after it finished. A pass that frees nothing doubles the wait before the next automatic
// one, up to 600 s. What a command is still building (RecycleSpare) is spared. Run-loop thread only.

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/order_state_machines.h"
#include "core/async_log_file.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "shared/records/ctp_account.h"

namespace {

constexpr int64_t kRecycleAgeSeconds = 60;
constexpr int64_t kBackoffStartSeconds = 60;
constexpr int64_t kBackoffLimitSeconds = 600;

template <class T>
bool above80(const WorkerObjectPool<T>& pool) {
  const std::size_t used = pool.liveCount();
  return used * 100 >= static_cast<std::size_t>(pool.capacity()) * 80;
}

bool finishedLegState(int32_t state) {
  return state == kLegSucc || state == kLegError || state == kLegRetryExhausted || state == kLegCancelled;
}

bool oldEnough(int64_t finished, int64_t now) { return finished != 0 && now - finished > kRecycleAgeSeconds; }

}  // namespace

bool CTPAccountWorker::anyPoolAbove80() const {
  return above80(*strategyPool_) || above80(*triggerLinePool_) || above80(*multilegPool_) || above80(*batchPool_) ||
         above80(*legOrderPool_);
}

int CTPAccountWorker::recyclePoolSlots(int64_t now, bool force) {
  if (!force && (now - lastRecyclePass_ < recycleBackoff_ || !anyPoolAbove80())) return 0;
  const int freed = runRecyclePass(now);
  lastRecyclePass_ = now;
  if (freed > 0) {
    recycleBackoff_ = kBackoffStartSeconds;
  } else {
    const int64_t old = recycleBackoff_;
    recycleBackoff_ = std::min(2 * recycleBackoff_, kBackoffLimitSeconds);
    if (recycleBackoff_ != old) {
      char text[400];
      std::snprintf(text, sizeof text,
                    "[池回收] 回收零产出(池内全是活对象), 退避 %llds → %llds。水位已过 %d%% 仍无可回收槽 = 容量偏紧, "
                    "建议核对 peak_used 后调容量。",
                    static_cast<long long>(old), static_cast<long long>(recycleBackoff_), 80);
      writeOperationLog(nullptr, nullptr, 3, text);
    }
  }
  return freed;
}

CTPAccountWorker::RecycleSpare::RecycleSpare(CTPAccountWorker& worker, const void* object)
    : worker_(worker), object_(object) {
  if (object_ != nullptr) worker_.recycleSpared_.push_back(object_);
}

CTPAccountWorker::RecycleSpare::~RecycleSpare() {
  if (object_ == nullptr) return;
  auto& spared = worker_.recycleSpared_;
  const auto at = std::find(spared.rbegin(), spared.rend(), object_);
  if (at != spared.rend()) spared.erase(std::next(at).base());
}

int CTPAccountWorker::runRecyclePass(int64_t now) {
  int freed = 0;
  const auto [frontId, sessionId] = ownSession();
  std::unordered_set<const void*> marked(recycleSpared_.begin(), recycleSpared_.end());

  // 1, 2. Leg orders named by order slots or waiting in the leg-order queue. A finished leg order is
  // not held by its slot: the slot goes with it (also one registered under an earlier session).
  std::unordered_map<int64_t, OrderSlot*> slotOfLeg;
  for (uint32_t i = 0; i < kOrderSlotCount; ++i) {
    OrderSlot* slot = orderSlots_->slotAt(i);
    if (slot == nullptr || slot->state != 1 || slot->key == 0) continue;
    if (slot->legOrderId != 0)
      if (StrategyBatchLegOrder* leg = legOrderPool_->find(slot->legOrderId)) {
        slotOfLeg.emplace(leg->id, slot);
        if (!finishedLegState(leg->state)) marked.insert(leg);
      }
    if (slot->triggerLine != nullptr) marked.insert(slot->triggerLine);
  }
  legOrderQueue_.forEach([&](const char*, LegOrderQueueByAccount* byAccount) {
    byAccount->forEach([&](const char*, LegOrderQueueList* list) {
      for (StrategyBatchLegOrder* leg : list->items()) marked.insert(leg);
    });
  });

  // 3. Finished leg orders.
  std::vector<StrategyBatchLegOrder*> legs;
  legOrderPool_->forEachLive([&](StrategyBatchLegOrder& leg) {
    if (!marked.count(&leg) && finishedLegState(leg.state) && oldEnough(leg.finishTime, now)) legs.push_back(&leg);
  });
  for (StrategyBatchLegOrder* leg : legs) {
    if (leg->order_ref[0] != '\0') {
      const auto named = slotOfLeg.find(leg->id);
      OrderSlot* slot = named != slotOfLeg.end() ? named->second : orderSlots_->findOrderSlot(leg->order_ref, frontId, sessionId);
      if (slot != nullptr) orderSlots_->freeOrderSlot(*slot);
    }
    StrategyBatchOrder* batch = leg->pBatchOrder;
    if (batch != nullptr && batchPool_->find(batch->id) == batch)
      for (int i = 0; i < batch->legOrderCount && i < kBatchMaxLegOrders; ++i)
        if (batch->legOrders[i] == leg) batch->legOrders[i] = nullptr;
    legOrderPool_->forget(leg->id);
    if (legOrderPool_->release(leg)) ++freed;
  }

  // 4, 5. Batches no live leg order refers to.
  legOrderPool_->forEachLive([&](StrategyBatchLegOrder& leg) {
    if (leg.pBatchOrder != nullptr) marked.insert(leg.pBatchOrder);
  });
  std::vector<StrategyBatchOrder*> batches;
  batchPool_->forEachLive([&](StrategyBatchOrder& batch) {
    if (!marked.count(&batch) && oldEnough(batch.finishTime, now)) batches.push_back(&batch);
  });
  for (StrategyBatchOrder* batch : batches) {
    batchPool_->forget(batch->id);
    if (batchPool_->release(batch)) ++freed;
  }

  // 6. Strategies and trigger lines still referred to.
  batchPool_->forEachLive([&](StrategyBatchOrder& batch) {
    if (batch.pStrategy != nullptr) marked.insert(batch.pStrategy);
    if (batch.triggerLine != nullptr) marked.insert(batch.triggerLine);
  });
  // A leg order points into the strategy that holds its leg, with or without a batch.
  std::unordered_map<const FutureStrategyLeg*, FutureStrategy*> legOwners;
  strategyPool_->forEachLive([&](FutureStrategy& s) {
    for (FutureStrategyLeg& leg : s.legs) legOwners.emplace(&leg, &s);
  });
  legOrderPool_->forEachLive([&](StrategyBatchLegOrder& leg) {
    if (leg.pBatchOrder != nullptr && leg.pBatchOrder->triggerLine != nullptr) marked.insert(leg.pBatchOrder->triggerLine);
    if (leg.pBatchOrder != nullptr && leg.pBatchOrder->pStrategy != nullptr) marked.insert(leg.pBatchOrder->pStrategy);
    if (const auto owner = legOwners.find(leg.leg); owner != legOwners.end()) marked.insert(owner->second);
  });
  triggerLinePool_->forEachLive([&](StrategyTriggerLine& line) {
    if (FutureStrategy* s = strategyPool_->find(line.strategy_id)) marked.insert(s);
  });

  // 7. Trigger lines: an active line of the map stays whatever its age.
  std::vector<StrategyTriggerLine*> lines;
  triggerLinePool_->forEachLive([&](StrategyTriggerLine& line) {
    const bool mapped = triggerLinePool_->find(line.id) == &line;
    if (mapped && (line.status == 0 || line.status == 6)) return;
    if (!marked.count(&line) && oldEnough(line.finishedTime, now)) lines.push_back(&line);
  });
  for (StrategyTriggerLine* line : lines) {
    hooks_->unrouteTriggerLine(*this, *line);
    if (triggerLinePool_->find(line->id) == line) triggerLinePool_->forget(line->id);
    if (triggerLinePool_->release(line)) ++freed;
  }

  // 8. Strategies: one of the map that is not closed stays whatever its age.
  std::vector<FutureStrategy*> strategies;
  strategyPool_->forEachLive([&](FutureStrategy& s) {
    const bool mapped = strategyPool_->find(s.id) == &s;
    if (mapped && s.status != kStrategyClosed && s.status != kStrategyForceClosed) return;
    if (!marked.count(&s) && oldEnough(strategyRetiredTime(s), now)) strategies.push_back(&s);
  });
  for (FutureStrategy* s : strategies) {
    hooks_->unrouteStrategy(*this, *s);
    if (strategyPool_->find(s->id) == s) strategyPool_->forget(s->id);
    if (strategyPool_->release(s)) ++freed;
  }

  // 9. Multi-leg contracts no live trigger line or strategy refers to.
  triggerLinePool_->forEachLive([&](StrategyTriggerLine& line) {
    if (line.multilegContract != nullptr) marked.insert(line.multilegContract);
  });
  strategyPool_->forEachLive([&](FutureStrategy& s) {
    if (s.multilegContract != nullptr) marked.insert(s.multilegContract);
  });
  std::vector<MultilegContract*> contracts;
  multilegPool_->forEachLive([&](MultilegContract& c) {
    if (!marked.count(&c)) contracts.push_back(&c);
  });
  for (MultilegContract* c : contracts) {
    multilegPool_->forget(c->id);
    if (multilegPool_->release(c)) ++freed;
  }

  // 10. The pass result.
  char text[384];
  std::snprintf(text, sizeof text,
                "[池回收] 触发回收: 回收 %d 槽 | 策略 live=%zu/%zu 触发线 live=%zu/%zu 多腿 live=%zu/%zu 批单 live=%zu/%zu "
                "腿单 live=%zu/%zu",
                freed, strategyPool_->liveCount(), static_cast<std::size_t>(strategyPool_->capacity()),
                triggerLinePool_->liveCount(), static_cast<std::size_t>(triggerLinePool_->capacity()),
                multilegPool_->liveCount(), static_cast<std::size_t>(multilegPool_->capacity()), batchPool_->liveCount(),
                static_cast<std::size_t>(batchPool_->capacity()), legOrderPool_->liveCount(),
                static_cast<std::size_t>(legOrderPool_->capacity()));
  writeOperationLog(nullptr, nullptr, freed == 0 ? 3 : 2, text);
  char line[512];
  std::snprintf(line, sizeof line, "%s %s", nowBeijingText(), text);
  writeAccountLogLine(line);
  return freed;
}
