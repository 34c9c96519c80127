// Loading an account's strategies and trigger lines from the database into the worker's pools at
// set-up, and a single strategy while the worker runs.

#include <cmath>
#include <cstring>
#include <string>

#include "strategy_engine_fixture.h"
#include "db/multileg_contract_data.h"
#include "db/strategy_data.h"
#include "db/trigger_line_data.h"

namespace {

struct Loading : EngineFixture {
  FutureStrategy stored(int64_t sid, int status, int legs, int isMultiLeg) {
    FutureStrategy s{};
    s.id = sid;
    s.sequence = static_cast<int32_t>(sid);
    copyFixedText(s.user_id, "u1");
    copyFixedText(s.account_id, id.c_str());
    copyFixedText(s.underlying, "rb2410");
    s.status = status;
    s.is_multi_leg = isMultiLeg;
    s.leg_count = legs;
    for (int i = 0; i < legs; ++i) {
      FutureStrategyLeg& g = s.legs[i];
      initStrategyLeg(&g);
      g.id = sid * 10 + i;
      g.strategy_id = sid;
      g.sequence = i;
      copyFixedText(g.user_id, "u1");
      copyFixedText(g.account_id, id.c_str());
      copyFixedText(g.contract, i % 2 == 0 ? "rb2410" : "IF2406");
      g.multiplier = i % 2 == 0 ? 10 : 300;
      g.mintick = i % 2 == 0 ? 1 : 0;  // a stored tick of 0 comes from the contract table
      g.num = 1;
      g.direction = i % 2 == 0 ? 1 : -1;
    }
    EXPECT_EQ(insertStrategy(programDatabase(), s), 0);
    return s;
  }
  void storedLine(int64_t lid, int64_t sid, int status) {
    StrategyTriggerLine l{};
    l.id = lid;
    l.strategy_id = sid;
    copyFixedText(l.user_id, "u1");
    copyFixedText(l.account_id, id.c_str());
    copyFixedText(l.contract, "rb2410");
    l.status = status;
    ASSERT_EQ(insertTriggerLine(programDatabase(), l), 0);
  }
};

}  // namespace

TEST_F(Loading, SetUpLoadsLiveStrategiesCompletedAndClosesLinesOfStoppedOnes) {
  stored(501, 1, 4, 1);
  // A fifth leg row: the strategy runs with its first four.
  programDatabase().db.execDML(("INSERT INTO future_strategy_leg (id, user_id, account_id, strategy_id, sequence, contract) "
                                "VALUES (5099, 'u1', '" + id + "', 501, 9, 'm2409')").c_str());
  stored(502, 1, 1, 1);   // one leg stored as multi-leg: corrected to 0
  stored(503, 2, 2, 0);   // two legs stored as one: corrected to 1; status 2 stops its lines
  stored(504, 3, 1, 0);   // closed: not loaded
  // Strategy 502's own id names its multi-leg contract row.
  MultilegContract c{};
  c.id = 502;
  copyFixedText(c.user_id, "u1");
  copyFixedText(c.account_id, id.c_str());
  copyFixedText(c.name, "stored");
  ASSERT_EQ(storeMultilegContract(programDatabase(), c), 1);
  storedLine(601, 501, 0);
  storedLine(602, 503, 0);
  storedLine(603, 777, 6);  // its strategy is nowhere
  storedLine(604, 501, 5);  // final: not loaded

  engine->loadAtLogin(*worker);
  EXPECT_EQ(worker->strategyPool().liveCount(), 3u);
  EXPECT_EQ(tools().findStrategy(504), nullptr);
  FutureStrategy* four = tools().findStrategy(501);
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four->leg_count, 4);
  EXPECT_DOUBLE_EQ(four->legs[1].mintick, 0.2) << "the tick of the contract table";
  EXPECT_EQ(four->multilegContract, nullptr) << "no row names its contract";
  FutureStrategy* one = tools().findStrategy(502);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->is_multi_leg, 0);
  EXPECT_EQ(one->multileg_contract_id, 502);
  ASSERT_NE(one->multilegContract, nullptr);
  EXPECT_EQ(worker->multilegPool().slotOf(one->multilegContract) >= 0, true) << "the contract is pooled";
  EXPECT_EQ(tools().findStrategy(503)->is_multi_leg, 1);
  auto again = loadStrategy(programDatabase(), "u1", id.c_str(), 502);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->is_multi_leg, 0) << "the correction is written back";
  EXPECT_EQ(loadStrategy(programDatabase(), "u1", id.c_str(), 503)->is_multi_leg, 1);

  EXPECT_EQ(worker->triggerLinePool().liveCount(), 3u);
  EXPECT_EQ(tools().findTriggerLine(604), nullptr);
  EXPECT_EQ(worker->closeOrphanTriggerLines(), 2);
  EXPECT_EQ(tools().findTriggerLine(601)->status, 0);
  EXPECT_EQ(tools().findTriggerLine(602)->status, 5) << "its strategy has status 2";
  EXPECT_EQ(tools().findTriggerLine(603)->status, 5) << "its strategy is not loaded";
  EXPECT_NE(tools().findTriggerLine(603)->finishedTime, 0) << "a closed line is recycled a minute later";
  EXPECT_EQ(tools().findTriggerLine(601)->finishedTime, 0);
}

TEST_F(Loading, PoolsFullAtSetUpKeepTheExcessInTheDatabase) {
  for (uint32_t i = 0; i < CTPAccountWorker::kStrategyPoolCapacity; ++i) ASSERT_NE(tools().newStrategy(90000 + i), nullptr);
  stored(701, 1, 1, 0);
  EXPECT_EQ(tools().loadStrategiesAtLogin(), 0);
  EXPECT_EQ(tools().findStrategy(701), nullptr);
  EXPECT_TRUE(loadStrategy(programDatabase(), "u1", id.c_str(), 701)) << "still stored";
}

TEST_F(Loading, ASingleLoadIsAdoptedOnceAndClearsItsPendingMark) {
  stored(801, 1, 2, 1);
  ASSERT_EQ(worker->strategyPool().find(801), nullptr);
  // The database-query thread's job; its answer waits in the inbound ring for the run loop.
  worker->submitStrategyLoad(801, "u1", id.c_str());
  EXPECT_EQ(worker->drainInbound(8), 1u);
  FutureStrategy* s = tools().findStrategy(801);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->leg_count, 2);
  EXPECT_NE(s->multilegContract, nullptr) << "with none stored, its legs give it one";
  EXPECT_EQ(s->multilegContract, worker->multilegPool().find(s->multileg_contract_id != 0 ? s->multileg_contract_id : 801));
  EXPECT_FALSE(worker->strategyLoadPending(801));

  // A second answer for the running strategy leaves it alone; an id the database does not hold
  // loads nothing.
  worker->submitStrategyLoad(801, "u1", id.c_str());
  worker->submitStrategyLoad(802, "u1", id.c_str());
  EXPECT_EQ(worker->drainInbound(8), 2u);
  EXPECT_EQ(tools().findStrategy(801), s);
  EXPECT_EQ(tools().findStrategy(802), nullptr);
  EXPECT_EQ(worker->strategyPool().liveCount(), 1u);

  // Without the database-query thread the request is not taken and nothing stays pending.
  EXPECT_FALSE(worker->requestStrategyLoad(803, "u1", id.c_str()));
  EXPECT_FALSE(worker->strategyLoadPending(803));
}
