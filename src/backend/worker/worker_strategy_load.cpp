// Loading one strategy while the worker runs: the command handler asks for it (run loop), the
// database-query thread reads the strategy with at most four legs and its multi-leg contract and
// hands them over through the inbound ring (type 12), and the run loop gives them to the strategy
// engine. An id is pending from the accepted request until its answer is handled; an answer the ring
// did not take is freed and its id noted, so the mark is cleared at the next look instead of
// blocking the strategy's commands for the life of the worker.

#include <cstdio>
#include <memory>
#include <mutex>

#include "backend/backend_query_db.h"
#include "backend/worker/ctp_account_worker.h"
#include "core/trace_print_utf8.h"
#include "db/multileg_contract_data.h"
#include "db/strategy_data.h"
#include "shared/runtime/inbound_event.h"

namespace {

// What the database-query thread hands to the run loop (owned by the descriptor).
struct StrategyLoadAnswer {
  std::unique_ptr<FutureStrategy> strategy;
  std::unique_ptr<MultilegContract> contract;
};

}  // namespace

void WorkerEngineHooks::adoptLoadedStrategy(CTPAccountWorker&, FutureStrategy* strategy, MultilegContract* contract) {
  delete strategy;
  delete contract;
}

void CTPAccountWorker::absorbLostStrategyLoads() {
  std::lock_guard<std::mutex> lock(lostLoadsMutex_);
  for (int64_t id : lostStrategyLoads_) {
    strategiesLoading_.erase(id);
    commandedLoadStatus_.erase(id);
  }
  lostStrategyLoads_.clear();
}

bool CTPAccountWorker::strategyLoadPending(int64_t strategyId) {
  absorbLostStrategyLoads();
  return strategiesLoading_.count(strategyId) != 0;
}

bool CTPAccountWorker::requestStrategyLoad(int64_t strategyId, const char* userId, const char* accountId) {
  if (strategyLoadPending(strategyId)) return true;
  if (database_ == nullptr) return false;
  const std::string user = userId ? userId : "", account = accountId ? accountId : "";
  const bool taken = submitBackendQuery(reinterpret_cast<uint64_t>(this), [this, strategyId, user, account] {
    submitStrategyLoad(strategyId, user.c_str(), account.c_str());
  });
  if (taken) strategiesLoading_.insert(strategyId);
  return taken;
}

void CTPAccountWorker::submitStrategyLoad(int64_t strategyId, const char* userId, const char* accountId) {
  auto answer = std::make_unique<StrategyLoadAnswer>();
  answer->strategy = loadStrategy(*database_, userId, accountId, strategyId);
  if (answer->strategy) {
    FutureStrategy& s = *answer->strategy;
    s.leg_count = 0;
    for (auto& leg : loadStrategyLegs(*database_, userId, accountId, strategyId))
      if (leg && s.leg_count < kStrategyMaxLegs) s.legs[s.leg_count++] = *leg;
    const int64_t contractId = s.multileg_contract_id != 0 ? s.multileg_contract_id : s.id;
    answer->contract = loadMultilegContract(*database_, userId, accountId, contractId);
  }
  const bool found = answer->strategy != nullptr;
  InboundEvent e = makeInboundEvent(kInboundStrategyLoaded, identity(), static_cast<uint64_t>(strategyId));
  e.setPayloadPointer(answer.get());
  e.flagOrPrice = found ? 1 : 0;
  if (postInboundEvent(e, false)) {
    (void)answer.release();
    return;
  }
  TracePrintUtf8("submitStrategyLoad: StrategyLoadDone 投递失败(队列满), strategyId=%lld, 丢弃成品\n",
                 static_cast<long long>(strategyId));
  std::lock_guard<std::mutex> lock(lostLoadsMutex_);
  lostStrategyLoads_.push_back(strategyId);
}

void CTPAccountWorker::freeStrategyLoadAnswer(void* payload) noexcept {
  delete static_cast<StrategyLoadAnswer*>(payload);
}

void CTPAccountWorker::onStrategyLoaded(int64_t strategyId, void* payload, bool present) {
  strategiesLoading_.erase(strategyId);
  const auto commanded = commandedLoadStatus_.find(strategyId);
  const bool hasCommanded = commanded != commandedLoadStatus_.end();
  const int32_t status = hasCommanded ? commanded->second : 0;
  if (hasCommanded) commandedLoadStatus_.erase(commanded);
  std::unique_ptr<StrategyLoadAnswer> answer(static_cast<StrategyLoadAnswer*>(payload));
  char text[160];
  if (!present || !answer || !answer->strategy) {
    std::snprintf(text, sizeof text, "策略[%lld] 装载失败(DB 中查无此策略), 本轮不会运行", static_cast<long long>(strategyId));
    writeOperationLog(nullptr, nullptr, 3, text);
    return;
  }
  if (strategyPool_->find(strategyId) != nullptr) return;  // already running: the answer goes
  if (hasCommanded) answer->strategy->status = status;
  hooks_->adoptLoadedStrategy(*this, answer->strategy.release(), answer->contract.release());
}
