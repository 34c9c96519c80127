// The leg-order and batch-order state machines as transition tables: every event in every leg state,
// every change between batch states, the derivation of a batch's state from its legs, and the side
// effects (finish times, the next planned leg, refusal logging, the in-flight set of all 128 slots).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/worker/order_state_machines.h"
#include "shared/strategy_model/strategy_batch_order.h"

namespace {

// Per leg state, per event (SendAttempt ... RetryExhaust): the state it leads to, '.' when refused.
constexpr const char* kLegTable[kLegOrderStateCount] = {
    /* New            */ "1....3....8",
    /* Running        */ "156..3....8",
    /* Succ           */ "...........",
    /* Error          */ "...........",
    /* Part           */ "...423702.8",
    /* Submitted      */ "..6423.0.98",
    /* Accepted       */ "...42370298",
    /* Cancelling     */ "...72..0298",
    /* RetryExhausted */ ".....3.....",
    /* Cancelled      */ "...........",
};

// Per stored batch state, per derived state (Idle ... ErrorExposed): 'y' when the change is legal.
constexpr const char* kBatchTable[kBatchOrderStateCount] = {
    /* Idle                */ "yyy..yy",
    /* WaitingOrderConfirm */ "y.y.yyy",
    /* WaitingFill         */ "yy.yyyy",
    /* Cancelling          */ "yyy.yyy",
    /* Completed           */ "y......",
    /* ErrorNoExposure     */ "y......",
    /* ErrorExposed        */ "y......",
};

// A strategy, its batch 900 and any number of legs, wired to the state machines through hooks that
// only record or answer from fields here. Tests steer them by changing now and mapped; the nextLeg
// hook sends nothing and does not advance nextPlan.
struct Machines : ::testing::Test {
  Machines() {
    OrderStateMachines::Hooks h;
    // Answers like the program's batch map: only for a matching id, and with whatever object
    // mapped names at that moment, which need not be the batch the leg points to.
    h.findBatch = [this](int64_t id) -> StrategyBatchOrder* { return mapped && mapped->id == id ? mapped : nullptr; };
    h.nextLeg = [this](StrategyBatchOrder& b, int) { nextLegCalls.push_back(b.id); };
    h.nowSeconds = [this] { return now; };
    h.trace = [this](const char* line) { traces.emplace_back(line); };
    m.setHooks(std::move(h));
    strategy->sequence = 12;
    batch->id = 900;
    batch->pStrategy = strategy.get();
    mapped = batch.get();
  }
  // Appends a leg to the batch and links both directions. Ids start at 1 and slots at 0. The batch
  // keeps raw pointers, which stay good when the vector grows because each leg is allocated on its
  // own.
  StrategyBatchLegOrder* addLeg(int32_t state, int32_t traded = 0) {
    legs.push_back(std::make_unique<StrategyBatchLegOrder>());
    StrategyBatchLegOrder* leg = legs.back().get();
    leg->id = static_cast<int64_t>(legs.size());
    leg->state = state;
    leg->trade_volume = traded;
    leg->pBatchOrder = batch.get();
    leg->slot = batch->legOrderCount;
    batch->legOrders[batch->legOrderCount++] = leg;
    return leg;
  }

  OrderStateMachines m;
  std::unique_ptr<FutureStrategy> strategy = std::make_unique<FutureStrategy>();
  std::unique_ptr<StrategyBatchOrder> batch = std::make_unique<StrategyBatchOrder>();
  std::vector<std::unique_ptr<StrategyBatchLegOrder>> legs;
  StrategyBatchOrder* mapped = nullptr;
  std::vector<int64_t> nextLegCalls;
  std::vector<std::string> traces;
  int64_t now = 1'700'000'000;
};

// Runs each event from a fresh leg in each state. A digit in kLegTable is the number of the
// resulting state: Submitted with event 2 reads '6', Accepted. Of the 110 cells 73 are refusals,
// and two unknown codes per state add 20, so the counter ends at 93.
TEST_F(Machines, EveryLegEventInEveryStateFollowsTheTable) {
  mapped = nullptr;  // no batch side effects here
  uint64_t refused = 0;
  for (int32_t s = 0; s < kLegOrderStateCount; ++s) {
    for (int e = 0; e < kLegOrderEventCount; ++e) {
      StrategyBatchLegOrder leg{};
      leg.state = s;
      m.applyLegOrderEvent(&leg, static_cast<uint8_t>(e));
      const char expected = kLegTable[s][e];
      const std::string where = std::string(legOrderStateName(s)) + " --" + legOrderEventName(e) + "-->";
      if (expected == '.') {
        ++refused;
        EXPECT_EQ(leg.state, s) << where << " refused";
        EXPECT_EQ(leg.finishTime, 0) << where;
      } else {
        EXPECT_EQ(leg.state, expected - '0') << where;
        // A finish time is set only by a real change into a terminal state; a legal event that
        // leaves the state as it was must not stamp one.
        EXPECT_EQ(leg.finishTime != 0, leg.state != s && isTerminalLegState(leg.state)) << where;
      }
      EXPECT_EQ(m.illegalLegTransitionCount(), refused) << where;
    }
    // Codes outside the table are always refused.
    StrategyBatchLegOrder leg{};
    leg.state = s;
    m.applyLegOrderEvent(&leg, 11);
    m.applyLegOrderEvent(&leg, 255);
    refused += 2;
    EXPECT_EQ(leg.state, s);
  }
  EXPECT_EQ(m.illegalLegTransitionCount(), refused);
  m.applyLegOrderEvent(nullptr, kLegFullFill);
  EXPECT_EQ(m.illegalLegTransitionCount(), refused) << "a null leg does nothing";
}

// Logging only when the count is a power of two keeps a repeating report from flooding the log,
// while the counter still takes in each refusal. The logged target, Accepted, is the state the
// event would have led to.
TEST_F(Machines, RefusalsAreLoggedAtPowersOfTwo) {
  StrategyBatchLegOrder* leg = addLeg(kLegAccepted);
  for (int i = 0; i < 8; ++i) m.applyLegOrderEvent(leg, kLegExchangeAccepted);  // Accepted again: refused
  ASSERT_EQ(m.illegalLegTransitionCount(), 8u);
  ASSERT_EQ(traces.size(), 4u) << "the 1st, 2nd, 4th and 8th";
  EXPECT_EQ(traces[0], "[B1b-LegFSM] illegal leg transition REJECTED Accepted --ExchangeAccepted--> Accepted leg=1 batch=900 (n=1)");
  EXPECT_NE(traces[3].find("(n=8)"), std::string::npos);
}

// The part fill is a legal event without a change of state, so it is not counted as refused.
// Moving to Part instead would forget that a cancel is under way.
TEST_F(Machines, ACancellingLegStaysCancellingOnAPartFillAndSucceedsOnTheFullFill) {
  StrategyBatchLegOrder* leg = addLeg(kLegCancelling);
  m.applyLegOrderEvent(leg, kLegPartialFill);
  EXPECT_EQ(leg->state, kLegCancelling);
  EXPECT_EQ(m.illegalLegTransitionCount(), 0u);
  m.applyLegOrderEvent(leg, kLegFullFill);
  EXPECT_EQ(leg->state, kLegSucc);
  EXPECT_EQ(leg->finishTime, now);
}

// RetryExhausted is terminal and stamped, yet a late rejection may still turn it into Error. The
// clock is moved on by 100 so that a second stamp would show.
TEST_F(Machines, RetryExhaustedThenErrorKeepsTheFirstFinishTime) {
  StrategyBatchLegOrder* leg = addLeg(kLegSubmitted);
  m.applyLegOrderEvent(leg, kLegRetryExhaust);
  const int32_t stamped = leg->finishTime;
  EXPECT_EQ(stamped, now);
  now += 100;
  m.applyLegOrderEvent(leg, kLegRejected);
  EXPECT_EQ(leg->state, kLegError);
  EXPECT_EQ(leg->finishTime, stamped);
}

// The leg traded 3 lots before its cancel, so the plans still to come are capped at 3: 5 becomes
// 3, while 2 is below the cap and stays. The next leg is then sent although this one was
// cancelled. Both strategy_type 1 and priceMode 2 are set up for this rule.
TEST_F(Machines, ACancelledOwnPriceLegOfAnAutoTradeLimitsTheLegsThatFollow) {
  strategy->strategy_type = 1;
  batch->planCount = 3;
  batch->nextPlan = 1;
  batch->plans[1].lots = 5;
  batch->plans[2].lots = 2;
  StrategyBatchLegOrder* leg = addLeg(kLegAccepted, 3);
  leg->priceMode = 2;
  m.applyLegOrderEvent(leg, kLegCancelDone);
  EXPECT_EQ(leg->state, kLegCancelled);
  EXPECT_EQ(batch->plans[1].lots, 3);
  EXPECT_EQ(batch->plans[2].lots, 2);
  ASSERT_EQ(nextLegCalls.size(), 1u);
}

// After the first leg one of two plans is still open (nextPlan 1, planCount 2), so the batch waits
// for confirmation instead of completing and gets no finish time.
TEST_F(Machines, ASucceededLegSendsTheNextPlannedLegOnlyForTheMappedBatch) {
  batch->planCount = 2;
  batch->nextPlan = 1;
  StrategyBatchLegOrder* leg = addLeg(kLegAccepted, 1);
  m.applyLegOrderEvent(leg, kLegFullFill);
  EXPECT_EQ(nextLegCalls.size(), 1u);
  EXPECT_EQ(batch->state, kBatchWaitingOrderConfirm) << "more legs are still to come";
  EXPECT_EQ(batch->finishTime, 0);

  // The batch was recycled: its map entry names another object.
  StrategyBatchOrder other;
  // The same id on a different object: a check by id alone would pass, so the machine must compare
  // the mapped pointer with the leg's own batch.
  other.id = 900;
  mapped = &other;
  StrategyBatchLegOrder* second = addLeg(kLegAccepted);
  // Chosen so that a refresh would show: two succeeded legs with a plan still open would derive
  // WaitingOrderConfirm.
  batch->state = kBatchWaitingFill;
  m.applyLegOrderEvent(second, kLegFullFill);
  EXPECT_EQ(second->state, kLegSucc) << "the leg's own change stands";
  EXPECT_EQ(nextLegCalls.size(), 1u) << "no next leg";
  EXPECT_EQ(batch->state, kBatchWaitingFill) << "no refresh";
}

TEST_F(Machines, EveryBatchStateChangeFollowsTheTable) {
  for (int s = 0; s < kBatchOrderStateCount; ++s)
    for (int d = 0; d < kBatchOrderStateCount; ++d) {
      // A state compared with itself is no change; the '.' on the table's diagonal is only a
      // filler and is not checked.
      if (s == d) continue;
      EXPECT_EQ(batchTransitionLegal(static_cast<uint8_t>(s), static_cast<uint8_t>(d)), kBatchTable[s][d] == 'y')
          << batchOrderStateName(s) << " -> " << batchOrderStateName(d);
    }
  EXPECT_TRUE(batchTransitionLegal(200, kBatchIdle));
  EXPECT_FALSE(batchTransitionLegal(200, kBatchCompleted)) << "an unknown stored value allows only Idle";
}

// The cases fix the precedence. A failed leg outranks working ones, and a cancelling leg outranks
// an accepted one. Whether an error is exposed depends on the fills of the whole batch: a failed
// leg with 0 lots beside a succeeded leg with 1 gives ErrorExposed.
TEST_F(Machines, BatchStateIsDerivedFromItsLegs) {
  struct Leg {
    int32_t state, traded;
  };
  struct Case {
    const char* name;
    std::vector<Leg> legs;
    int planCount, nextPlan;
    uint8_t expected;
  } cases[] = {
      {"no legs", {}, 0, 0, kBatchIdle},
      {"error without fill", {{kLegError, 0}, {kLegAccepted, 0}}, 0, 0, kBatchErrorNoExposure},
      {"error with a fill", {{kLegError, 0}, {kLegSucc, 1}}, 0, 0, kBatchErrorExposed},
      {"retry exhausted", {{kLegRetryExhausted, 0}}, 0, 0, kBatchErrorNoExposure},
      {"all succeeded", {{kLegSucc, 1}, {kLegSucc, 1}}, 2, 2, kBatchCompleted},
      {"all succeeded, more planned", {{kLegSucc, 1}}, 2, 1, kBatchWaitingOrderConfirm},
      {"one cancelling", {{kLegCancelling, 0}, {kLegAccepted, 0}}, 0, 0, kBatchCancelling},
      {"working", {{kLegPart, 1}, {kLegSubmitted, 0}}, 0, 0, kBatchWaitingFill},
      {"pending", {{kLegRunning, 0}, {kLegSucc, 1}}, 0, 0, kBatchWaitingOrderConfirm},
      {"cancelled unfilled", {{kLegCancelled, 0}}, 0, 0, kBatchErrorNoExposure},
      {"cancelled after a part fill", {{kLegCancelled, 2}}, 0, 0, kBatchErrorExposed},
      {"one leg filled, the other cancelled", {{kLegSucc, 1}, {kLegCancelled, 0}}, 0, 0, kBatchErrorExposed},
  };
  for (const Case& c : cases) {
    StrategyBatchOrder b;
    std::vector<std::unique_ptr<StrategyBatchLegOrder>> owned;
    for (const Leg& l : c.legs) {
      owned.push_back(std::make_unique<StrategyBatchLegOrder>());
      owned.back()->state = l.state;
      owned.back()->trade_volume = l.traded;
      b.legOrders[b.legOrderCount++] = owned.back().get();
    }
    // The null entry is counted in legOrderCount, so the derivation has to test each pointer, and
    // a hole must not keep a batch of succeeded legs from completing.
    if (!c.legs.empty()) b.legOrders[b.legOrderCount++] = nullptr;  // empty slots are skipped
    b.planCount = c.planCount;
    b.nextPlan = c.nextPlan;
    EXPECT_EQ(deriveBatchState(b), c.expected) << c.name << ": " << batchOrderStateName(deriveBatchState(b));
  }
}

// Unlike the leg table, the batch table does not block anything: a change it forbids is counted
// and logged, then stored all the same. Both steps here are such changes, Idle to Completed and
// Completed to WaitingFill.
TEST_F(Machines, RefreshStoresEveryDerivedStateAndStampsTheFinishOnce) {
  StrategyBatchLegOrder* leg = addLeg(kLegSucc, 1);
  m.refreshBatchState(batch.get());  // Idle -> Completed: unusual, logged, stored
  EXPECT_EQ(batch->state, kBatchCompleted);
  EXPECT_EQ(batch->finishTime, now);
  EXPECT_EQ(m.illegalBatchTransitionCount(), 1u);
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0], "[B1a-FSM] illegal batch transition Idle -> Completed batch=900 strategy=12 (n=1)");

  const int64_t stamped = batch->finishTime;
  now += 50;
  leg->state = kLegAccepted;  // a later report says the leg is still working
  m.refreshBatchState(batch.get());
  EXPECT_EQ(batch->state, kBatchWaitingFill) << "the batch mirrors its legs";
  // The finish time of the first completion survives the return to a working state.
  EXPECT_EQ(batch->finishTime, stamped);
  EXPECT_EQ(m.illegalBatchTransitionCount(), 2u);
}

TEST_F(Machines, ABatchWithoutLegsStaysIdleAndUnstamped) {
  m.refreshBatchState(batch.get());
  EXPECT_EQ(batch->state, kBatchIdle);
  EXPECT_EQ(batch->finishTime, 0);
  batch->pStrategy = nullptr;
  // This succeeded leg would make the batch Completed, so Idle afterwards shows that the refresh
  // stopped at the missing strategy.
  addLeg(kLegSucc);
  m.refreshBatchState(batch.get());
  EXPECT_EQ(batch->state, kBatchIdle) << "a batch without strategy is left alone";
}

// Slots 3 and 67 lie exactly 64 apart, so they would share a bit if the set were a single 64-bit
// word; clearing 3 must leave 67 set. 127 is the last valid slot and 128 the first one ignored.
TEST_F(Machines, InFlightSetHasABitForEveryOneOfTheHundredTwentyEightSlots) {
  StrategyBatchOrder b;
  setBatchLegInFlight(b, 3, true);
  setBatchLegInFlight(b, 67, true);
  setBatchLegInFlight(b, 127, true);
  setBatchLegInFlight(b, 128, true);  // outside: ignored
  EXPECT_TRUE(batchLegInFlight(b, 67));
  setBatchLegInFlight(b, 3, false);
  EXPECT_FALSE(batchLegInFlight(b, 3));
  EXPECT_TRUE(batchLegInFlight(b, 67)) << "the end of one leg order leaves the others";
  EXPECT_TRUE(batchLegInFlight(b, 127));
  EXPECT_TRUE(batchHasInFlight(b));
  setBatchLegInFlight(b, 67, false);
  setBatchLegInFlight(b, 127, false);
  EXPECT_FALSE(batchHasInFlight(b));
}

// Tests the edges on both sides of the name tables: the last valid number still has its name, the
// next one and a negative state give "?", so a log line can print a corrupt value without reading
// past the table.
TEST(StateNames, OutsideValuesNameQuestionMarks) {
  EXPECT_STREQ(legOrderStateName(9), "Cancelled");
  EXPECT_STREQ(legOrderStateName(10), "?");
  EXPECT_STREQ(legOrderStateName(-1), "?");
  EXPECT_STREQ(legOrderEventName(11), "?");
  EXPECT_STREQ(batchOrderStateName(6), "ErrorExposed");
  EXPECT_STREQ(batchOrderStateName(7), "?");
}

}  // namespace
