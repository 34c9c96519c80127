// A pool that is full when the engine takes a strategy, trigger-line or multi-leg contract slot runs
// one forced recycling pass and tries again: the slot of a finished object serves, a pool of live
// objects refuses after exactly that one pass. The pass spares what the taking command is still
// building or working on: a loaded strategy's contract, pooled before the strategy has its slot, and
// the strategy a trigger line is being added to.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "backend/worker/front_end_records.h"
#include "strategy/strategy_commands.h"
#include "strategy_engine_fixture.h"

namespace {

struct PoolFullRecycling : EngineFixture {
  int64_t now() const { return worker->nowWallSeconds(); }

  FutureStrategy* liveStrategy(int64_t id) {
    FutureStrategy* s = worker->strategyPool().acquire(id);
    s->id = id;
    s->status = kStrategyNormal;
    copyFixedText(s->underlying, "rb2410");
    return s;
  }
};

TEST_F(PoolFullRecycling, AFullPoolIsRecycledOnceBeforeItRefuses) {
  worker->setEventSinkAttached(true);
  struct Case {
    const char* pool;
    std::function<void(bool reclaimable)> fill;  // fills the pool; the first object finished long ago when asked
    std::function<bool()> take;                  // the engine's allocation; true when it got a slot
  };
  const int64_t longAgo = now() - 3600;
  const Case cases[] = {
      {"strategies",
       [&](bool reclaimable) {
         for (int64_t id = 1; id <= CTPAccountWorker::kStrategyPoolCapacity; ++id) liveStrategy(id);
         if (reclaimable) {
           FutureStrategy* first = worker->strategyPool().find(1);
           first->status = kStrategyClosed;
           first->final_close_time = static_cast<int32_t>(longAgo);
         }
       },
       [&] { return tools().newStrategy(90001) != nullptr; }},
      {"trigger lines",
       [&](bool reclaimable) {
         for (int64_t id = 1; id <= CTPAccountWorker::kTriggerLinePoolCapacity; ++id) {
           StrategyTriggerLine* line = worker->triggerLinePool().acquire(id);
           line->id = id;
           line->status = 0;
         }
         if (reclaimable) {
           StrategyTriggerLine* first = worker->triggerLinePool().find(1);
           first->status = 5;
           first->finishedTime = static_cast<int32_t>(longAgo);
         }
       },
       [&] { return tools().newTriggerLine(90001) != nullptr; }},
      {"multi-leg contracts",
       [&](bool reclaimable) {
         // Each contract held by a live strategy, but for the first when it may go.
         for (int64_t id = 1; id <= CTPAccountWorker::kMultilegPoolCapacity; ++id) {
           MultilegContract* c = worker->multilegPool().acquire(id);
           c->id = id;
           if (!reclaimable || id != 1) liveStrategy(id)->multilegContract = c;
         }
       },
       [&] { return tools().findOrCreateMultilegContract(90001) != nullptr; }},
  };
  for (const Case& c : cases) {
    for (bool reclaimable : {true, false}) {
      SCOPED_TRACE(std::string(c.pool) + (reclaimable ? ", one finished" : ", all live"));
      worker->setEngineHooks(nullptr);
      engine.reset();
      worker->clearAll();
      worker = std::make_unique<CTPAccountWorker>(account.get(), &programDatabase());
      worker->attachTrader(trader = new RecordingTrader());
      engine = std::make_unique<StrategyEngineHooks>(*worker);
      worker->setEngineHooks(engine.get());
      worker->setEventSinkAttached(true);
      c.fill(reclaimable);
      (void)operationLog();
      EXPECT_EQ(c.take(), reclaimable);
      const std::string lines = operationLog();
      EXPECT_NE(lines.find(reclaimable ? "[池回收] 触发回收: 回收 1 槽" : "[池回收] 触发回收: 回收 0 槽"),
                std::string::npos)
          << lines;
      // One pass: a second pass over live objects would have doubled the window again.
      EXPECT_EQ(worker->recycleBackoffSeconds(), reclaimable ? 60 : 120);
    }
  }
}

TEST_F(PoolFullRecycling, ALoadedStrategysContractSurvivesThePassItsOwnSlotForces) {
  for (int64_t id = 1; id < CTPAccountWorker::kStrategyPoolCapacity; ++id) liveStrategy(id);
  FutureStrategy* finished = liveStrategy(CTPAccountWorker::kStrategyPoolCapacity);
  finished->status = kStrategyClosed;
  finished->final_close_time = static_cast<int32_t>(now() - 3600);

  auto* loaded = new FutureStrategy{};
  loaded->id = 70001;
  loaded->multileg_contract_id = 70001;
  loaded->status = kStrategyNormal;
  copyFixedText(loaded->user_id, "u1");
  copyFixedText(loaded->account_id, id.c_str());
  copyFixedText(loaded->underlying, "rb2410");
  auto* contract = new MultilegContract{};
  contract->id = 70001;
  copyFixedText(contract->watchlist_id, "77");
  tools().adoptLoadedStrategy(loaded, contract);

  FutureStrategy* adopted = worker->strategyPool().find(70001);
  ASSERT_NE(adopted, nullptr) << "the finished strategy's slot served";
  MultilegContract* pooled = worker->multilegPool().find(70001);
  ASSERT_NE(pooled, nullptr) << "the forced pass spared the contract being adopted";
  EXPECT_EQ(adopted->multilegContract, pooled);
  EXPECT_STREQ(pooled->watchlist_id, "77") << "the loaded record, not one rebuilt from the legs";
}

TEST_F(PoolFullRecycling, ALineAddedToAStrategyKeepsTheStrategyThroughThePassItsSlotForces) {
  worker->setEventSinkAttached(true);
  // A strategy closed long ago that nothing else refers to: the forced pass would release it.
  FutureStrategy* closed = liveStrategy(5001);
  closed->status = kStrategyClosed;
  closed->final_close_time = static_cast<int32_t>(now() - 3600);
  closed->leg_count = 1;
  copyFixedText(closed->legs[0].contract, "rb2410");
  // The line pool is full; one line finished long ago, so the pass frees its slot for the new line.
  for (int64_t lineId = 1; lineId <= CTPAccountWorker::kTriggerLinePoolCapacity; ++lineId) {
    StrategyTriggerLine* line = worker->triggerLinePool().acquire(lineId);
    line->id = lineId;
    line->status = lineId == 1 ? 5 : 0;
    if (lineId == 1) line->finishedTime = static_cast<int32_t>(now() - 3600);
  }
  TriggerLineWire wire{};
  wire.x1 = 1;
  wire.x2 = 2;
  wire.y1 = wire.y2 = 3490;
  std::vector<unsigned char> blob(sizeof wire);
  std::memcpy(blob.data(), &wire, sizeof wire);
  const std::vector<std::string> tokens = {"trigerline_add", "u1", id, "0", "5001", "0", "rb2410"};
  std::string body;
  (void)operationLog();
  EXPECT_EQ(dispatchStrategyCommand(tools(), tokens, &body, blob.data(), static_cast<int>(blob.size())), "ok");
  EXPECT_NE(operationLog().find("[池回收] 触发回收: 回收 1 槽"), std::string::npos) << "the pass ran";
  EXPECT_EQ(worker->strategyPool().find(5001), closed) << "the command's strategy kept its slot";
  StrategyTriggerLine* added = worker->triggerLinePool().find(std::atoll(body.c_str()));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->strategy_id, 5001);
}

}  // namespace
