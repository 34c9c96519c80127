// Stock-option combinations on a stock-option account: the pairing table, the eligibility refusals,
// a declared spread and its answer, splits before a close, a lost answer and a zero-lot answer.

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "backend/account_ledger.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_events.h"
#include "core/china_time.h"
#include "db/multileg_contract_data.h"
#include "shared/records/qk_trade_records.h"
#include "shared/strategy_model/multileg_contract.h"
#include "strategy/engine_working.h"
#include "strategy/multi_leg_commands.h"
#include "strategy/stock_option_combinations.h"
#include "stock_option_fixture.h"

namespace {

// Feeds planStockOptionCombinations bare leg descriptors and compares the whole plan, so the
// pairing rules are checked without an account, contracts or a trader. Legs that fit no pair are
// simply absent from the plan; nothing reports them.
TEST(CombinationPairing, TypesByTableOrderAndNearestStrikes) {
  // types, pairs and lots run in parallel, one entry per expected pair, and each pair holds
  // indexes into legs. In the strangle case {0, 2} means legs[0], the 3000 call, with legs[2], the
  // 2900 put; the 3100 call stays out because its strike is further from the put.
  struct Case {
    std::vector<CombLegDescriptor> legs;
    std::vector<std::string> types;
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> lots;
  } cases[] = {
      // A bought 3000 call against a sold 3100 call: a call bull spread.
      {{{'C', 1, 3000, 20240626, 10}, {'C', -1, 3100, 20240626, 10}}, {"CNSJC"}, {{0, 1}}, {10}},
      // Two sold calls and a sold put at 3000: the straddle takes the put, the 3100 call stays single.
      {{{'C', -1, 3000, 20240626, 5}, {'C', -1, 3100, 20240626, 5}, {'P', -1, 3000, 20240626, 5}}, {"KS"}, {{0, 2}}, {5}},
      // The put at 2900 instead: a strangle with the nearest call.
      {{{'C', -1, 3000, 20240626, 5}, {'C', -1, 3100, 20240626, 5}, {'P', -1, 2900, 20240626, 5}}, {"KKS"}, {{0, 2}}, {5}},
      // Another expiry, or the underlying itself, pairs nothing.
      {{{'C', 1, 3000, 20240626, 1}, {'C', -1, 3100, 20240724, 1}}, {}, {}, {}},
      {{{'F', 1, 0, 0, 1}, {'C', -1, 3100, 20240626, 1}}, {}, {}, {}},
      // Uneven lots: the pair takes the smaller amount.
      {{{'P', 1, 3100, 20240626, 4}, {'P', -1, 3000, 20240626, 3}}, {"PXSJC"}, {{0, 1}}, {3}},
  };
  for (const Case& c : cases) {
    CombPlan plan;
    planStockOptionCombinations(c.legs.data(), static_cast<int>(c.legs.size()), plan);
    // Has to be an ASSERT: the loop below runs to plan.count and indexes the expected vectors, so
    // a longer plan would read past their ends.
    ASSERT_EQ(plan.count, static_cast<int>(c.types.size()));
    for (int i = 0; i < plan.count; ++i) {
      EXPECT_STREQ(plan.pairs[i].type, c.types[i].c_str());
      EXPECT_EQ(plan.pairs[i].a, c.pairs[i].first);
      EXPECT_EQ(plan.pairs[i].b, c.pairs[i].second);
      EXPECT_EQ(plan.pairs[i].lots, c.lots[i]);
    }
  }
  // A strategy of 3 lots on a straddle of 5 and a spread of 2 needs 21 option lots.
  CombPlan two;
  two.pairs[0] = {"KS", 0, 1, 5};
  two.pairs[1] = {"CNSJC", 2, 3, 2};
  two.count = 2;
  // Each pair counts its lots once, not once per leg: (5 + 2) x 3 = 21. An empty plan gives 0
  // whatever the strategy's lots are.
  EXPECT_EQ(combinationPlanLots(two, 3), 21);
  EXPECT_EQ(combinationPlanLots(CombPlan{}, 3), 0);
  EXPECT_EQ(combinationDeclareDirection("CNSJC"), 0);
  EXPECT_EQ(combinationDeclareDirection("KS"), 1);
}


// The command counts as handled even when the declaration is refused: it still returns true, and
// the reason travels in result. A caller that looks only at the return value would take the
// refusal for a start.
TEST_F(StockOption, StrategyMendACombinationStartThatRefusesAnswersTheCommand) {
  FutureStrategy* s = spread(10);
  // Only the counter is raised; the rows stay blank, which is enough because the refusal comes
  // before anything is sent.
  s->combCount = kStrategyMaxCombs;  // no room for another row
  std::string result;
  ASSERT_TRUE(runStrategySettingsCommand(tools(), {"strategy_combo_combo", "u1", id, "0", "0", "0", "0"}, s, nullptr,
                                         result));
  EXPECT_NE(result.find("组合记录已满"), std::string::npos) << result;
  EXPECT_TRUE(trader->combActions.empty()) << "nothing was declared";
  EXPECT_EQ(s->combTaskKind, 0);
}

// Covers the two halves of a declaration. tryDeclareCombination sends the request and marks the
// task as running; applyCombActionResult later writes the row, binds the lots on both contracts
// and sets the task back to idle.
TEST_F(StockOption, ASpreadIsDeclaredAndItsAnswerBecomesARow) {
  FutureStrategy* s = spread(10);
  ASSERT_EQ(tools().tryDeclareCombination(*s), 0);
  ASSERT_EQ(trader->combActions.size(), 1u);
  const QKCombActionInput request = trader->combActions[0];
  EXPECT_STREQ(request.instrument, "10007001&10007002");
  EXPECT_STREQ(request.exchange, "SSE");
  EXPECT_EQ(request.direction, 0);
  EXPECT_EQ(request.combDirection, 0);
  EXPECT_EQ(request.volume, 10);
  EXPECT_EQ(s->combTaskKind, 1);
  EXPECT_EQ(s->combTaskTarget, 10);
  // One task at a time per strategy: while the answer is outstanding a second call returns -11 and
  // sends nothing.
  EXPECT_EQ(tools().tryDeclareCombination(*s), -11);

  tools().applyCombActionResult(s, answer(request, 10, "T1"));
  ASSERT_EQ(s->combCount, 1);
  const StrategyCombRecord& row = s->combs[0];
  EXPECT_STREQ(row.comb_strategy_type, "CNSJC");
  EXPECT_STREQ(row.comb_trade_id, "T1");
  EXPECT_EQ(row.comb_volume, 10);
  // The row's direction is coded differently from the request's. This bought spread is declared
  // with direction 0 and stored as 1, while a sold straddle is declared with 1 and its rows here
  // carry -1.
  EXPECT_EQ(row.comb_direction, 1);
  EXPECT_EQ(row.leg_seq_a, s->legs[0].sequence);
  EXPECT_EQ(row.leg_seq_b, s->legs[1].sequence);
  EXPECT_EQ(s->comb_volume, 10);
  EXPECT_EQ(s->combTaskKind, 0) << "the task is done";
  // The flag picks the side of the contract: true for the long lots of the bought leg, false for
  // the short lots of the sold one. All 10 lots are bound on each side, so the next declaration
  // has nothing to take and returns -4.
  EXPECT_EQ(uncombinedLots(*info("10007001"), true), 0);
  EXPECT_EQ(uncombinedLots(*info("10007002"), false), 0);
  EXPECT_EQ(tools().tryDeclareCombination(*s), -4) << "everything is combined";
}

// Each refusal has its own code. The fields are put right again between the steps, so that each
// call meets just the one obstacle it is meant to show.
TEST_F(StockOption, RefusalsLeaveTheTaskIdle) {
  FutureStrategy* s = spread(2);
  s->direction = -1;
  s->multileg_contract_class = 2;
  EXPECT_EQ(tools().tryDeclareCombination(*s), -8);
  s->direction = 1;
  s->multileg_contract_class = -1;
  EXPECT_EQ(tools().tryDeclareCombination(*s), -3);
  s->multileg_contract_class = 1;
  // One hour before expiry is a hard refusal, -9 with the date in lastError, unlike the three-day
  // case below.
  info("10007001")->expireDate = static_cast<int32_t>(tools().now() + 3600);
  EXPECT_EQ(tools().tryDeclareCombination(*s), -9);
  EXPECT_EQ(tools().lastError(),
            std::string("临近到期日") + formatDateTime(info("10007001")->expireDate) + "，不执行组合");
  // A spread three days from expiry is considered but not started.
  info("10007001")->expireDate = static_cast<int32_t>(tools().now() + 3 * 86400);
  // Both legs need the same expiry, since legs of different expiries do not pair at all and the
  // near-expiry threshold would not be what stops the call.
  info("10007002")->expireDate = info("10007001")->expireDate;
  // A return of 0 does not prove that a request went out. Here it comes with a message, no request
  // and an idle task, so a caller who must know has to look at combTaskKind.
  EXPECT_EQ(tools().tryDeclareCombination(*s), 0);
  EXPECT_NE(tools().lastError().find("临近到期阈值"), std::string::npos);
  EXPECT_TRUE(trader->combActions.empty());
  EXPECT_EQ(s->combTaskKind, 0);
  // The expiry is still three days off, yet the answer is now -2 and not 0: the strategy's status
  // is judged before the expiry threshold.
  s->status = 3;
  EXPECT_EQ(tools().tryDeclareCombination(*s), -2);
}

TEST_F(StockOption, ACloseSplitsFirstRowByRow) {
  FutureStrategy* s = spread(5);
  ASSERT_EQ(tools().tryDeclareCombination(*s), 0);
  tools().applyCombActionResult(s, answer(trader->combActions[0], 5, "T9"));
  ASSERT_EQ(s->comb_volume, 5);

  // Returns 1 when a split was started and the close has to wait for its answer, 0 when no
  // combined lots are left to split.
  ASSERT_EQ(tools().splitCombinationBeforeClose(*s, 3, -1), 1);
  ASSERT_EQ(trader->combActions.size(), 2u);
  const QKCombActionInput split = trader->combActions[1];
  EXPECT_EQ(split.combDirection, 1);
  EXPECT_EQ(split.direction, 0);
  // A split names the row it takes from by the trade id that the declaration's answer brought
  // back; without it the right combination could not be found.
  EXPECT_STREQ(split.combTradeId, "T9");
  EXPECT_EQ(split.volume, 3);
  tools().applyCombActionResult(s, answer(split, 3, "T9"));
  ASSERT_EQ(s->combCount, 1);
  // A partial split shrinks the row and keeps it: 5 - 3 = 2 lots. The row goes away only when its
  // last lots are split, as the second split shows.
  EXPECT_EQ(s->combs[0].comb_volume, 2);
  EXPECT_EQ(s->comb_volume, 2);
  EXPECT_EQ(s->combTaskKind, 0);
  // The split lots are free again on the contract, which is what lets a close use them.
  EXPECT_EQ(uncombinedLots(*info("10007001"), true), 3);

  ASSERT_EQ(tools().splitCombinationBeforeClose(*s, 2, -1), 1);
  tools().applyCombActionResult(s, answer(trader->combActions[2], 2, "T9"));
  EXPECT_EQ(s->combCount, 0);
  EXPECT_EQ(s->comb_volume, 0);
  EXPECT_EQ(tools().splitCombinationBeforeClose(*s, 2, -1), 0) << "nothing left to split";
}

TEST_F(StockOption, LostAndEmptyAnswersAbortTheTask) {
  FutureStrategy* s = spread(4);
  ASSERT_EQ(tools().tryDeclareCombination(*s), 0);
  ASSERT_EQ(s->combTaskKind, 1);
  // The market-data step gives it up after 10 s on the steady clock, even without market data.
  g_comboSteadyMs += 9999;
  // With the clock 9999 ms past the declaration the task survives. No market data is passed,
  // because the time limit must also work while no quotes arrive.
  tools().runMarketDataStep(tools().now(), nullptr);
  EXPECT_EQ(s->combTaskKind, 1) << "still within the time limit";
  // Exactly 10000 ms is already too late, so the limit itself counts as expired.
  g_comboSteadyMs += 1;
  tools().runMarketDataStep(tools().now(), nullptr);
  EXPECT_EQ(s->combTaskKind, 0);
  EXPECT_EQ(tools().stageTimers[0].count, 2u) << "timed as the combination stage";

  // Giving up leaves the strategy free to declare again at once; a task left running would answer
  // -11 here.
  ASSERT_EQ(tools().tryDeclareCombination(*s), 0);
  ASSERT_EQ(s->combTaskKind, 1);
  tools().applyCombActionResult(s, answer(trader->combActions.back(), 0, "T0"));
  EXPECT_EQ(s->combTaskKind, 0);

  // A full row list takes no row but the task still moves on.
  s->combCount = kStrategyMaxCombs;
  // The running task is set up by hand because a declaration with a full row list is refused
  // before it gets this far. This stands for a list that filled up while the answer was on its
  // way.
  s->combTaskKind = 1;
  s->combTaskTarget = 4;
  s->combTaskStrategyLots = 4;
  tools().applyCombActionResult(s, answer(trader->combActions.back(), 4, "T2"));
  EXPECT_EQ(s->combCount, kStrategyMaxCombs);
  EXPECT_EQ(s->combTaskKind, 0);
  s->combCount = 0;
  // The answer bound 4 lots on both contracts although no row could be stored. Unless they are
  // released, the next declaration would find no free lots and never reach the send.
  setCombinedLots(*info("10007001"), true, 0);  // the lots that answer bound
  setCombinedLots(*info("10007002"), false, 0);

  // A failed send leaves no task behind.
  trader->combActionResult = -3;
  // A failed send also returns 0. The failure shows only in lastError and in the task having gone
  // back to idle, which keeps the strategy from waiting for an answer that cannot come.
  EXPECT_EQ(tools().tryDeclareCombination(*s), 0);
  EXPECT_EQ(s->combTaskKind, 0);
  EXPECT_NE(tools().lastError().find("rt=-3"), std::string::npos);
}

}  // namespace

namespace {

// Builds a row as if its declaration had been answered. It does not touch the strategy's combCount
// and comb_volume or the contracts' combined lots, so a test must set those to match. Leg
// sequences are left alone too, and tests that split for one leg fill them in.
StrategyCombRecord row(const char* tradeId, int lots, const char* type) {
  StrategyCombRecord r;
  copyFixedText(r.id, tradeId);
  copyFixedText(r.comb_trade_id, tradeId);
  copyFixedText(r.comb_instrument_id, "10007001&10007002");
  copyFixedText(r.comb_strategy_type, type);
  r.comb_volume = lots;
  r.comb_direction = 1;
  return r;
}

TEST_F(StockOption, QueuedTasksRunAHundredAPassInArrivalOrder) {
  // Dropped tasks still use up the pass's quota of 100, so the queue goes 250, 150, 50, 0. Equal
  // tasks of kind 1 are all kept; the check for a waiting duplicate below concerns splits.
  for (int i = 0; i < 250; ++i) tools().queueCombinationTask(0, 1, 0);  // no strategy: dropped unseen
  for (std::size_t left : {150u, 50u, 0u}) {
    tools().runCombinationTasks();
    EXPECT_EQ(tools().pendingCombinationTasks(), left);
  }
  FutureStrategy* s = spread(2);
  tools().queueCombinationTask(s->id, -1, 2);
  tools().queueCombinationTask(s->id, -1, 2);
  tools().queueCombinationTask(s->id, 1, 0);
  EXPECT_EQ(tools().pendingCombinationTasks(), 2u) << "one split per strategy waits";
  // The split runs first and finds no rows, so it sends nothing and leaves no running task to
  // block the declaration behind it.
  tools().runCombinationTasks();
  EXPECT_EQ(trader->combActions.size(), 1u) << "nothing to split, then the declaration";
}

TEST_F(StockOption, VanishedCombinationsLeaveAndNearExpirySpreadsAreSplit) {
  FutureStrategy* s = spread(6);
  s->combs[0] = row("A", 1, "CNSJC");
  s->combs[1] = row("B", 2, "CNSJC");
  s->combs[2] = row("C", 3, "CNSJC");
  s->combCount = 3;
  s->comb_volume = 6;
  std::vector<QKCombPosition> reported(2);
  std::memset(reported.data(), 0, sizeof(QKCombPosition) * reported.size());
  copyFixedText(reported[0].comTradeId, "A");
  copyFixedText(reported[1].comTradeId, "C");
  tools().checkCombinationPositions(reported);
  // Rows are matched by trade id. B is not reported, so it leaves with its 2 lots, 6 - 2 = 4, and
  // C moves up into its place; the rows stay contiguous and in order.
  ASSERT_EQ(s->combCount, 2);
  EXPECT_STREQ(s->combs[0].comb_trade_id, "A");
  EXPECT_STREQ(s->combs[1].comb_trade_id, "C");
  EXPECT_EQ(s->comb_volume, 4);
  EXPECT_EQ(tools().pendingCombinationTasks(), 0u) << "a month from expiry";
  // An expiry the contract table does not know asks for no split.
  for (ContractTradeInfo* c : {info("10007001"), info("10007002")}) c->expireDate = 0;
  // A zero expiry must not be read as a date long past, or every row of an unknown contract would
  // be split.
  tools().checkCombinationPositions(reported);
  EXPECT_EQ(tools().pendingCombinationTasks(), 0u) << "unknown expiry";

  // Three days from expiry a spread is split; another type only inside the last day.
  for (ContractTradeInfo* c : {info("10007001"), info("10007002")}) c->expireDate = static_cast<int32_t>(tools().now() + 3 * 86400);
  // With both remaining rows a straddle, three days is still too early. Turning one of them back
  // into a spread is enough to ask for a split.
  copyFixedText(s->combs[0].comb_strategy_type, "KS");
  copyFixedText(s->combs[1].comb_strategy_type, "KS");
  tools().checkCombinationPositions(reported);
  EXPECT_EQ(tools().pendingCombinationTasks(), 0u);
  copyFixedText(s->combs[1].comb_strategy_type, "CNSJC");
  // Checked twice on purpose: the position answer keeps coming back, and a split that is already
  // waiting must not be queued again.
  tools().checkCombinationPositions(reported);
  tools().checkCombinationPositions(reported);
  EXPECT_EQ(tools().pendingCombinationTasks(), 1u);
  tools().runCombinationTasks();
  ASSERT_EQ(trader->combActions.size(), 1u);
  EXPECT_EQ(trader->combActions[0].combDirection, 1);
  EXPECT_EQ(s->combTaskKind, -1);
}

}  // namespace

namespace {

// A close that needs a split is parked in closeIntent and picked up by applyCombActionResult. It
// has to end either way, carried out or dropped, because a parked close left behind would go on
// after some later split.
TEST_F(StockOption, AWaitingCloseFollowsItsSplitOrIsDroppedWithIt) {
  FutureStrategy* s = spread(2);
  s->combs[0] = row("T5", 2, "CNSJC");
  s->combCount = 1;
  s->comb_volume = 2;
  ASSERT_EQ(tools().splitCombinationBeforeClose(*s, 2, -1), 1);
  tools().registerCloseContinuation(*s, 1, nullptr, 0, 0, 2, 0, 1);
  EXPECT_EQ(s->closeIntent, 1);
  // Zero lots means that nothing was split. The row keeps its 2 lots, which is why the same split
  // can be started again below.
  tools().applyCombActionResult(s, answer(trader->combActions.back(), 0, "T5"));
  EXPECT_EQ(s->closeIntent, 0) << "a zero-lot answer drops the close";
  EXPECT_EQ(s->combTaskKind, 0);

  ASSERT_EQ(tools().splitCombinationBeforeClose(*s, 2, -1), 1);
  tools().registerCloseContinuation(*s, 1, nullptr, 0, 0, 2, 0, 1);
  tools().applyCombActionResult(s, answer(trader->combActions.back(), 2, "T5"));
  EXPECT_EQ(s->comb_volume, 0);
  EXPECT_EQ(s->closeIntent, 0) << "the split is done: the close went on";
}

}  // namespace

namespace {

TEST_F(StockOption, AnOpeningFillQueuesADeclarationOnceTheBatchHasNothingInFlight) {
  FutureStrategy* s = spread(0);
  StrategyBatchOrder* b = worker->batchPool().acquire(778001);
  b->id = 778001;
  b->pStrategy = s;
  b->offset = kBatchOffsetOpen;
  b->direction = 1;
  StrategyBatchLegOrder* a = tools().createLegOrder(*b, &s->legs[0], 1, 3, 0, 0, 1, kLegKindOrdinary, false);
  StrategyBatchLegOrder* c = tools().createLegOrder(*b, &s->legs[1], -1, 3, 0, 0, 1, kLegKindOrdinary, false);
  // Both legs are marked as working before either fills. If only the first were marked, its fill
  // would leave nothing in flight and the declaration would be queued with one leg still missing.
  setBatchLegInFlight(*b, a->slot, true);
  setBatchLegInFlight(*b, c->slot, true);
  // The account's lots are set by hand before each fill, since the declaration is measured against
  // the contract's free lots: 3 long here and 3 short on the other leg give the 3 lots declared at
  // the end.
  info("10007001")->tdLongLots = 3;
  tools().onLegFill(*a, trade(*a, 0.05), 0, 0);
  EXPECT_EQ(tools().pendingCombinationTasks(), 0u) << "the second leg still works";
  info("10007002")->tdShortLots = 3;
  tools().onLegFill(*c, trade(*c, 0.02), 0, 0);
  ASSERT_EQ(tools().pendingCombinationTasks(), 1u);
  ASSERT_EQ(s->accumulate_quantity, 3);
  // A class of -1 would be refused with -3, so the strategy is marked as one that may be declared.
  s->multileg_contract_class = 1;
  // Goes through the engine's periodic step and not runCombinationTasks directly, so the wiring of
  // that step is tested as well.
  engine->onPeriodicStep(*worker, kStepCombinationTasks, tools().now());
  EXPECT_EQ(tools().pendingCombinationTasks(), 0u);
  ASSERT_EQ(trader->combActions.size(), 1u) << "the periodic pass declared the pair";
  EXPECT_EQ(trader->combActions[0].volume, 3);
}

TEST_F(StockOption, ACombinationPositionAnswerReachesTheEnginesCheck) {
  FutureStrategy* s = spread(2);
  s->combs[0] = row("GONE", 2, "CNSJC");
  s->combCount = 1;
  s->comb_volume = 2;
  // An empty list is taken as the full answer, that the broker holds no combinations, and clears
  // the rows. A query that failed must therefore not be passed on as an empty list.
  engine->onCombPositions(*worker, {});
  EXPECT_EQ(s->combCount, 0) << "the broker no longer holds it";
  EXPECT_EQ(s->comb_volume, 0);
}

}  // namespace

namespace {

TEST_F(StockOption, AOneLegCloseSplitsThatLegsCombinationsFirstThenCloses) {
  FutureStrategy* s = spread(2);
  // Rows point at their legs by sequence number, so the legs' sequences and the row's leg_seq_a
  // and leg_seq_b must agree for the split to find the combinations of the leg being closed.
  s->legs[0].sequence = 0;
  s->legs[1].sequence = 1;
  s->legs[0].accumulate_quantity = 2;
  s->legs[1].accumulate_quantity = -2;
  s->combs[0] = row("T7", 2, "CNSJC");
  s->combs[0].leg_seq_a = 0;
  s->combs[0].leg_seq_b = 1;
  s->combCount = 1;
  s->comb_volume = 2;
  // The combined lots live on the contracts as well as in the row. With 2 held and 2 combined
  // there are no free lots, so closing even one needs a split of one.
  setCombinedLots(*info("10007001"), true, 2);
  setCombinedLots(*info("10007002"), false, 2);
  for (const char* code : {"10007001", "10007002", "510050"}) tick(code, 0.05, 0.06, 0.05);
  tools().routes().rebuildRoutes();
  deliver("10007001");
  deliver("10007002");

  // The empty return means that no order was placed yet; lastError tells whether the close is
  // waiting for its split or was refused, as both cases return the same.
  EXPECT_EQ(tools().closeLegPosition(*s, nullptr, s->legs[0].id, -1, 1, 0, 1), "");
  EXPECT_EQ(tools().lastError(), "组合拆分中，完成后自动继续平仓");
  ASSERT_EQ(trader->combActions.size(), 1u);
  EXPECT_EQ(trader->combActions[0].combDirection, 1);
  EXPECT_EQ(trader->combActions[0].volume, 1) << "the lots of the close";
  EXPECT_EQ(s->closeIntent, 2);
  EXPECT_TRUE(trader->inserts.empty()) << "nothing is closed while combined";

  tools().applyCombActionResult(s, answer(trader->combActions[0], 1, "T7"));
  EXPECT_EQ(s->closeIntent, 0);
  EXPECT_EQ(s->comb_volume, 1);
  // The answer to the split only queues the closing order. It reaches the trader when the send
  // queues are dispatched.
  worker->dispatchSendQueues();
  ASSERT_EQ(trader->inserts.size(), 1u) << "the split is done: the leg closes";
  EXPECT_STREQ(trader->inserts[0].instrumentId, "10007001");
  EXPECT_EQ(trader->inserts[0].volume, 1);

  // A refused split refuses the close (two lots: one of them is still combined).
  trader->combActionResult = -2;
  // The split cannot be sent, so the close is refused as a whole and not cut down to the lot that
  // is free. No continuation may stay behind, as no answer will arrive to clear it.
  EXPECT_EQ(tools().closeLegPosition(*s, nullptr, s->legs[0].id, -1, 2, 0, 1), "");
  EXPECT_EQ(tools().lastError(), "组合解除失败，操作被拒绝");
  EXPECT_EQ(s->closeIntent, 0);
}

TEST_F(StockOption, ALegOperationReadsItsStoredContractBackAndLeavesNoCombinationType) {
  storeCombination(515151, "10007001", "10007002", "kept");
  FutureStrategy* s = spread(0);
  // The strategy carries only the id of the stored contract; its pointer stays null until the leg
  // operation reads the contract back.
  s->multileg_contract_id = 515151;
  for (const char* code : {"10007001", "10007002", "510050"}) tick(code, 0.05, 0.06, 0.05);
  ASSERT_EQ(s->multilegContract, nullptr);
  tools().routes().rebuildRoutes();
  for (const char* code : {"10007001", "10007002"}) deliver(code);

  EXPECT_NE(tools().openLegPosition(*s, nullptr, s->legs[0].id, 1, 1, 0), "");
  ASSERT_NE(s->multilegContract, nullptr);
  EXPECT_EQ(s->multilegContract, tools().findMultilegContract(515151)) << "in the worker's pool";
  EXPECT_STREQ(s->multilegContract->name, "kept");
  EXPECT_EQ(s->multileg_contract_class, -1);
  // Gives the strategy a working status and a position, so that the -3 is owed to the class of -1
  // that the leg operation left.
  s->status = 1;
  s->accumulate_quantity = 1;
  EXPECT_EQ(tools().tryDeclareCombination(*s), -3) << "no longer declared as a combination";
}

// Plays the worker's event sink, so that the operation log can be read back and warnings counted.
// The count covers the whole test, so an unchanged number after another call means that nothing
// new was said.
struct Housekeeping : StockOption {
  // A short straddle strategy of 24 one-lot rows with its margins and ticks.
  FutureStrategy* crowded(bool withUnderlyingTick) {
    FutureStrategy* s = strategy({{"10007001", -1, 1}, {"10007003", -1, 1}});
    copyFixedText(s->underlying, "510050");
    s->direction = 1;
    s->legs[0].sequence = 0;
    s->legs[1].sequence = 1;
    s->accumulate_quantity = 24;
    // 24 rows is the smallest crowd that housekeeping acts on here; with 23 it takes the strategy
    // as below the threshold.
    for (int i = 0; i < 24; ++i) {
      StrategyCombRecord& r = s->combs[i];
      r = row(("K" + std::to_string(i)).c_str(), 1, "KS");
      copyFixedText(r.comb_instrument_id, "10007001&10007003");
      r.comb_direction = -1;
      r.leg_seq_a = 0;
      r.leg_seq_b = 1;
    }
    s->combCount = 24;
    s->comb_volume = 24;
    info("10007001")->optionMarginPerLot = 5000;
    info("10007003")->optionMarginPerLot = 4000;
    tick("10007001", 0.1, 0.1, 0.1);
    tick("10007003", 0.2, 0.2, 0.2);
    // The tick maps are the process's: without a price the underlying's tick carries none.
    if (withUnderlyingTick)
      tick("510050", 0.03, 0.03, 0.03);
    else
      tick("510050", 0, 0, 0);
    return s;
  }
  void funds(double available) {
    AccountLedger* ledger = account->ledger();
    ASSERT_NE(ledger, nullptr);
    ledger->m_available = available;
  }
  Housekeeping() { worker->setEventSinkAttached(true); }
  ~Housekeeping() override { worker->setEventSinkAttached(false); }
  // Operation-log lines so far that contain `part`.
  int lines(const std::string& part) {
    // Drains the queue completely, dropping events of other kinds. The text is copied into log
    // before the pop, because the payload belongs to the queue's front event.
    while (const StreamEvent* ev = worker->peekOutboundEvent()) {
      if (ev->type == 4 && ev->code == 900) {
        QKLogEventRecord r;
        std::memcpy(&r, ev->payload, sizeof r);
        log.emplace_back(r.text);
      }
      worker->popOutboundEvent();
    }
    int n = 0;
    for (const std::string& l : log)
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }
  std::vector<std::string> log;
};

// The mark that a warning was already given must not outlive its strategy. Otherwise a new
// strategy in the same pool slot would inherit it and its own warning would be swallowed. Both
// ways of leaving a slot are tried.
TEST_F(Housekeeping, AStrategyReusingTheSlotOfAGoneOneIsWarnedAfresh) {
  funds(1e9);
  const std::function<void(FutureStrategy&)> ways[] = {
      // Removed by a command; its slot freed.
      [&](FutureStrategy& s) {
        tools().removeStrategy(s.id, false);
        worker->strategyPool().release(&s);
      },
      // Closed and recycled by the pool pass.
      [&](FutureStrategy& s) {
        s.status = 3;
        s.final_close_time = static_cast<int32_t>(tools().now());
        // The pass runs with a time an hour after the final close, so the strategy has been closed
        // long enough to be recycled.
        worker->recyclePoolSlots(tools().now() + 3600, true);
      },
  };
  int warnings = 0;
  for (const auto& leave : ways) {
    FutureStrategy* first = crowded(false);
    tools().housekeepCombinations(*first);
    // The expected total grows by one for each strategy: 1 and 2 in the first round, 3 and 4 in
    // the second.
    ASSERT_EQ(lines("保证金数据不全无法评估解绑资金"), ++warnings);
    leave(*first);
    FutureStrategy* second = crowded(false);
    // Without the same address the test would prove nothing, since a different slot would carry no
    // old mark anyway.
    ASSERT_EQ(second, first) << "the freed slot is taken again";
    tools().housekeepCombinations(*second);
    EXPECT_EQ(lines("保证金数据不全无法评估解绑资金"), ++warnings);
    tools().removeStrategy(second->id, false);
    worker->strategyPool().release(second);
  }
}

// The estimate adds up one amount per row, chosen by the row's type, and reports failure by
// returning false and not through the amount.
TEST_F(Housekeeping, TheEstimateFollowsTheRowTypes) {
  FutureStrategy* s = crowded(true);
  double need = 0;
  ASSERT_TRUE(tools().estimateUnbindFunds(*s, need));
  // Call leg: 0.1 x 10000 + 5000 = 6000, put leg 0.2 x 10000 + 4000 = 6000: equal, the put's, less the
  // underlying's 0.03 x 10000.
  EXPECT_DOUBLE_EQ(need, 24 * (6000 - 300));
  // A spread row counts leg B in full, 6000, with nothing taken off for the underlying: 23 x 5700
  // + 6000 = 137100.
  copyFixedText(s->combs[0].comb_strategy_type, "CNSJC");  // the value of leg B
  ASSERT_TRUE(tools().estimateUnbindFunds(*s, need));
  EXPECT_DOUBLE_EQ(need, 23 * 5700 + 6000);
  // One row of an unknown type fails the whole estimate. Skipping it would make the needed funds
  // look smaller than they are.
  copyFixedText(s->combs[0].comb_strategy_type, "XX");
  EXPECT_FALSE(tools().estimateUnbindFunds(*s, need));
}

TEST_F(Housekeeping, ShortFundsOrMissingPricesAreSaidOnceAndEnoughFundsSplitAndCombineAgain) {
  FutureStrategy* s = crowded(false);
  funds(1e9);
  tools().housekeepCombinations(*s);
  tools().housekeepCombinations(*s);
  EXPECT_EQ(lines("保证金数据不全无法评估解绑资金"), 1) << "no underlying price: said once";
  EXPECT_TRUE(trader->combActions.empty());

  tick("510050", 0.03, 0.03, 0.03);
  s->combCount = 23;
  // Dropping to 23 rows clears the mark of the earlier warning, so the shortage below can be
  // reported once of its own.
  tools().housekeepCombinations(*s);  // below the threshold: the warning may come again
  s->combCount = 24;
  // The estimate is 24 x 5700 = 136800. Funds of 1.1 times that are still too little, while 1.3
  // times is enough, so housekeeping wants a reserve on top of the bare estimate.
  funds(24 * 5700 * 1.1);
  tools().housekeepCombinations(*s);
  tools().housekeepCombinations(*s);
  EXPECT_EQ(lines("不足以支撑全部解绑"), 1);
  EXPECT_TRUE(trader->combActions.empty());

  funds(24 * 5700 * 1.3);
  tools().housekeepCombinations(*s);
  ASSERT_EQ(trader->combActions.size(), 1u) << "the whole split starts";
  EXPECT_EQ(trader->combActions[0].combDirection, 1);
  // A third kind of continuation beside the 1 and 2 of the closes above. The task's target is all
  // 24 lots, although only the first request has gone out so far.
  EXPECT_EQ(s->closeIntent, 3);
  EXPECT_EQ(s->combTaskTarget, 24);
}

}  // namespace
