// The strategy engine on a worker driven from the test thread: routes and readiness, valuation and
// trailing stops, the market-data step's stop, plans and their caps, fills and the rollback of a
// failed opening batch, trigger-line touches and resting orders against the closable position.

#include "core/code_page.h"
#include "strategy_engine_fixture.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <ctime>
#include <thread>

#include "backend/worker/live_strategy_revisions.h"
#include "backend/worker/order_state_machines.h"
#include "core/strategy_trigger_line.h"
#include "db/node_option.h"
#include "shared/records/commission_ratios.h"
#include "strategy/engine_working.h"
#include "support/node_option_field.h"

namespace {

using Engine = EngineFixture;

// The strategy() helper has already registered the pair, so its routes exist before the first
// lookup. The lookups by code only fetch those route numbers, and the pool slot is the key under
// which the table remembers a strategy.
TEST_F(Engine, StrategiesAreRoutedOnTheirLegsAndAClosedOneNowhere) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}, {"m2409", -1, 2}});
  ASSERT_NE(s, nullptr);
  MarketDataRoutes& r = tools().routes();
  const uint16_t rb = r.routeContract("rb2410"), m = r.routeContract("m2409");
  ASSERT_NE(rb, MarketDataRoutes::kNoRoute);
  EXPECT_EQ(r.routeContract("rb2410"), rb) << "one route per contract";
  const int32_t slot = worker->strategyPool().slotOf(s);
  EXPECT_TRUE(r.strategyRouted(rb, slot));
  EXPECT_TRUE(r.strategyRouted(m, slot));
  // Leg index 1 is the second leg of the list, so the per-leg lookup has to agree with the route
  // found by contract code.
  EXPECT_EQ(r.legRoute(slot, 1), m);
  // The status is written straight into the pooled record, which tells the route table nothing.
  // routeStrategy has to run again before the change can show in the routes.
  s->status = 3;
  r.routeStrategy(*s);
  EXPECT_FALSE(r.strategyRouted(rb, slot)) << "a closed strategy is never routed";
  EXPECT_EQ(r.routeContract(""), MarketDataRoutes::kNoRoute);
  tools().removeStrategy(s->id, false);
  EXPECT_EQ(tools().findStrategy(s->id), nullptr);
  EXPECT_EQ(tools().removeStrategy(s->id, false), 0) << "a second removal finds nothing";
}

// The front end never takes a strategy's revision back, so the worker's count must not go back either:
// a strategy that left the pool and is taken in again (read back from its row, which keeps no count)
// continues from the count it left with; a deleted strategy's count is gone.
TEST_F(Engine, AStrategyTakenIntoThePoolAgainContinuesItsRevision) {
  // Two raises bring the count to 2. That number has to survive a removal with false as the second
  // argument and be lost after one with true.
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  ASSERT_NE(s, nullptr);
  raiseStrategyRevision(*worker, *s);
  raiseStrategyRevision(*worker, *s);
  // The copy is taken while the strategy is still pooled. Its count is zeroed to match a stored
  // row, and the two pointers are cleared so that the re-adopted object does not carry links
  // belonging to the pooled one.
  FutureStrategy row = *s;
  row.revision = 0;
  row.multilegContract = nullptr;
  row.actionLink = nullptr;
  // Makes a fresh heap copy for each adoption and hands it to the pool. The lambda never frees it,
  // and the checks below read the revision through the same pointer, so they see what adoption
  // wrote into that object.
  const auto readBack = [&] {
    FutureStrategy* back = new FutureStrategy(row);
    tools().adoptStrategyIntoPool(back);
    return back;
  };
  tools().removeStrategy(row.id, false);
  FutureStrategy* back = readBack();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->revision, 2);
  // The id is the same as in the first removal; the true flag alone makes the difference between
  // continuing at 2 and starting at 0.
  tools().removeStrategy(row.id, true);
  back = readBack();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->revision, 0) << "a deleted strategy's count is gone";
}

// A checked command carries the revision its front end read; the raises since then that were that
// front end's own command session's, all of them, do not make it stale; one raise by another session
// (or by the process itself, session 0) does. The same rule holds for a trigger line's counter.
TEST_F(Engine, ACommandReadBeforeIsCurrentWhenEveryRaiseSinceWasItsOwnSessions) {
  // The revision after the raises equals their number, and raise number n belongs to revision n.
  // With raises {9, 7} the revision is 2: a reader at 1 has missed just the raise by 7, so session
  // 7 is current, while a reader at 0 has also missed the one by 9 and is stale.
  struct Case {
    const char* what;
    std::vector<uint64_t> raises;  // the sessions of the raises, in order, from revision 0
    int32_t read;
    uint64_t session;
    bool current;
  };
  // In the row that reads the newest, read equals the revision, so nothing was missed and the
  // session that raised last does not matter. In the last row read is 2 against a revision of 1,
  // and a number the back end has not reached is refused even for the session that made the raise.
  const std::vector<Case> cases = {
      {"nothing raised since", {}, 0, 7, true},
      {"its own raises only", {7, 7, 7}, 1, 7, true},
      {"read the newest", {9, 7}, 2, 9, true},
      {"another's raise after its own", {7, 9}, 0, 7, false},
      {"another's raise before its own, read before both", {9, 7}, 0, 7, false},
      {"another's raise before its own, read after it", {9, 7}, 1, 7, true},
      {"another session's raises", {7}, 0, 9, false},
      {"the process's own raises count for nobody", {0, 0}, 0, 0, false},
      {"a revision ahead of the back end's", {7}, 2, 7, false},
  };
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  ASSERT_NE(s, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The noted raises and the count are reset together. Clearing one without the other would
    // leave them disagreeing, which is the situation tested after the loop and would spoil the
    // next case.
    forgetStrategyRevision(*worker, s->id);
    s->revision = 0;
    // The line is a plain local that never enters the pool; its id is what ties it to the raises
    // noted for it.
    StrategyTriggerLine line{};
    line.id = 4242;
    for (uint64_t session : c.raises) {
      // Both counters get the same raises in the same order, so one expected value serves the
      // strategy and the line.
      raiseStrategyRevision(*worker, *s, session);
      raiseTriggerLineRevision(*worker, line, session);
    }
    EXPECT_EQ(s->revision, static_cast<int32_t>(c.raises.size()));
    EXPECT_EQ(strategyRevisionCurrent(*worker, *s, c.read, c.session), c.current);
    EXPECT_EQ(triggerLineRevisionCurrent(*worker, line, c.read, c.session), c.current);
    forgetStrategyRevisions(*worker);
  }
  // A counter moved without a noted raise (a strategy read back with another count) starts afresh.
  raiseStrategyRevision(*worker, *s, 7);
  // One raise by session 7 is noted, but the count now says 5. Going by the note alone, session 7
  // reading from 0 would pass; the mismatch between the count and the notes has to make the answer
  // false.
  s->revision = 5;
  EXPECT_FALSE(strategyRevisionCurrent(*worker, *s, 0, 7));
  forgetStrategyRevisions(*worker);
}

// Walks one route through its states in order: priced, one side missing, priced again, sealed, and
// released. Each step starts from the state the step before it left behind.
TEST_F(Engine, ReadinessFollowsTicksSealsAndTheLimitUpAsk) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  MarketDataRoutes& r = tools().routes();
  const uint16_t route = r.routeContract("rb2410");
  tick("rb2410", 3500, 3501, 3500);
  r.refreshRouteReady(route, true);
  EXPECT_TRUE(tools().isStrategyMarketDataReady(*s));
  // The helper's default upper limit is 1e6, so neither the bid nor the last price of 3500 is at
  // the limit. The missing ask therefore cannot be replaced by the limit price.
  tick("rb2410", 3500, 0, 3500);  // no ask, the upper limit far above: no price to buy at
  r.refreshRouteReady(route, true);
  EXPECT_FALSE(tools().isStrategyMarketDataReady(*s));
  tick("rb2410", 3500, 3501, 3500);
  r.checkMarketDataReady(false);
  EXPECT_TRUE(r.ready(route));
  r.checkMarketDataReady(true);  // the market-data front went down
  EXPECT_TRUE(r.sealed(route));
  // The tick published before the front went down is still in the map and still priced. The seal
  // is what keeps that old price from making the route ready again once the front is back.
  r.checkMarketDataReady(false);
  EXPECT_FALSE(r.ready(route)) << "a sealed route waits for a tick of its own";
  // No new tick is published here. Running the worker's tick step on the contract is what lifts
  // the seal, so dispatch and not the content of the map ends the wait.
  deliver("rb2410");
  EXPECT_TRUE(r.ready(route));
  EXPECT_FALSE(r.sealed(route));
}

TEST_F(Engine, ABookLockedAtItsLimitIsReadyAndMeetsOrdersAtTheLimit) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  MarketDataRoutes& r = tools().routes();
  const uint16_t route = r.routeContract("rb2410");
  // An empty side comes as either 0 or DBL_MAX, and both have to count as no price. In the first
  // row the ask is empty while last equals the upper limit, so a buy is priced at 3500 and a sell
  // at the bid of 3499. In the fifth row last and bid are 3499, below the limit of 3500, so there
  // is nothing to buy at.
  struct Case {
    double bid, ask, last, upper, lower;
    bool ready;
    double buy, sell;
    const char* what;
  } cases[] = {
      {3499, DBL_MAX, 3500, 3500, 3000, true, 3500, 3499, "limit-up, last at the limit, no ask"},
      {3500, 0, 3490, 3500, 3000, true, 3500, 3500, "limit-up, bid queued at the limit, no ask"},
      {DBL_MAX, 3001, 3000, 3500, 3000, true, 3001, 3000, "limit-down, last at the limit, no bid"},
      {0, 3000, 3010, 3500, 3000, true, 3000, 3000, "limit-down, ask queued at the limit, no bid"},
      {3499, DBL_MAX, 3499, 3500, 3000, false, 0, 0, "an empty ask under the limit is no price"},
      {DBL_MAX, 3002, 3001, 3500, 3000, false, 0, 0, "an empty bid over the limit is no price"},
      {3499, DBL_MAX, 3500, 0, 0, false, 0, 0, "an empty ask without limits is no price"},
  };
  for (const Case& k : cases) {
    tick("rb2410", k.bid, k.ask, k.last, 0, k.upper, k.lower);
    r.refreshRouteReady(route, true);
    EXPECT_EQ(tools().isStrategyMarketDataReady(*s), k.ready) << k.what;
    // computeStrategyPrice is not asked about a book that is not ready, so the zeros in those rows
    // are never compared.
    if (!k.ready) continue;
    // Direction 1 prices a buy of the strategy and -1 a sell. With a single long leg these are
    // simply the leg's own buying and selling prices.
    EXPECT_DOUBLE_EQ(tools().computeStrategyPrice(*s, 1, nullptr, false), k.buy) << k.what;
    EXPECT_DOUBLE_EQ(tools().computeStrategyPrice(*s, -1, nullptr, false), k.sell) << k.what;
  }
}

// Expiry has to act on three things at once: the strategy's blocked state, its trigger lines and
// its routes. The line is created first so that there is something to close.
TEST_F(Engine, AnExpiredLegStopsTheStrategyAndItsLines) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  StrategyTriggerLine* line = tools().createTriggerLine(*s, 1, 1);
  ASSERT_NE(line, nullptr);
  // One day, 86400 seconds, before the engine's own clock. Using tools().now() keeps the expiry
  // date and the check on the same time base.
  info("rb2410")->expireDate = static_cast<int32_t>(tools().now() - 86400);
  EXPECT_TRUE(tools().checkStrategyLegExpiry(*s, tools().now(), true, false));
  EXPECT_EQ(s->blockedLegs, 1);
  EXPECT_EQ(line->status, 5) << "its lines are closed";
  const uint16_t route = tools().routes().routeContract("rb2410");
  EXPECT_FALSE(tools().routes().strategyRouted(route, worker->strategyPool().slotOf(s)));
  // A refused order comes back as an empty id, and the reason is left in the worker's last error
  // text.
  EXPECT_EQ(tools().placeStrategyOrder(s, nullptr, 1, 1), "");
  EXPECT_EQ(worker->lastErrorText(), "策略含已到期腿合约, 不下单");
  // An expireDate of 0 is not read as a date long past; it means the leg has no expiry to hold
  // against it, and the next check unblocks the strategy.
  info("rb2410")->expireDate = 0;
  EXPECT_TRUE(tools().checkStrategyLegExpiry(*s, tools().now(), false, false)) << "a returning leg is routed again";
  EXPECT_EQ(s->blockedLegs, 0);
}

TEST_F(Engine, ValuationLaysStopLinesAndTrailsThem) {
  addContract("ag2412", "SHFE", 0.2, 15);
  // The contract's tick of 0.2 and multiplier of 15 come from addContract above and are used in
  // the arithmetic below, so changing either one changes the expected prices.
  FutureStrategy* s = strategy({{"ag2412", 1, 1}});
  // Long 1 at 100.0, stop 10 ticks of 0.2.
  s->accumulate_quantity = 1;
  s->direction = 1;
  s->legs[0].accumulate_quantity = 1;
  // Amounts are signed as cash: a purchase is money out and therefore negative. One lot at 100.0
  // with a multiplier of 15 gives -1500, from which the average cost comes back as 1500 / (1 * 15)
  // = 100.
  s->hold_accumulate_amount = s->accumulate_amount = -100.0 * 15;
  s->init_stop_tick = 10;
  s->rebaseFlag = true;
  tick("ag2412", 100.0, 100.2, 100.0);
  tools().calculateStrategyInternalPrice(*s, info("ag2412"));
  // Ten ticks of 0.2 are 2.0, and 100.0 - 2.0 = 98.0. With no trailing gain yet, the trailing line
  // starts at the same price as the initial stop.
  EXPECT_DOUBLE_EQ(s->actual_init_stop_price, 98.0);
  EXPECT_DOUBLE_EQ(s->actual_trail_stop_price, 98.0);
  EXPECT_DOUBLE_EQ(s->hold_average_cost_price, 100.0);

  // Type 0 lies a number of ticks under the high: 120 - 5 * 1.0 = 115. Type 1 adds a share of the
  // gain over the average cost to the initial stop: 95 + (130 - 100) / 3 = 105. With a divisor of
  // 1 the expected 110 is 95 + 30 / 2, not 95 + 30 = 125, so a divisor of 1 works like 2.
  struct Case {
    int type, tick, divisor;
    double high, expected;
  } cases[] = {{0, 5, 2, 120, 115}, {1, 0, 3, 130, 105}, {1, 0, 1, 130, 110}};
  for (const Case& c : cases) {
    // A free-standing strategy outside the pool is enough, as the formula is tested on these
    // fields alone and no tick or route takes part.
    FutureStrategy t{};
    t.direction = 1;
    t.trail_stop_type = c.type;
    t.trail_stop_tick = c.tick;
    t.trail_stop_divisor = c.divisor;
    t.hhv_price = c.high;
    t.hold_average_cost_price = 100;
    t.actual_init_stop_price = 95;
    EXPECT_DOUBLE_EQ(tools().computeTrailStop(t, 1.0), c.expected) << c.type << "/" << c.divisor;
  }
  // A fall of the price never lowers the long's trailing line.
  s->trail_stop_type = 0;
  // Five ticks of 0.2 are 1.0, so the high of 103.0 puts the line at 102.0. The later price of
  // 101.0 would put it at 100.0, and the line has to stay where it was.
  s->trail_stop_tick = 5;
  tick("ag2412", 103.0, 103.2, 103.0);
  tools().calculateStrategyInternalPrice(*s, info("ag2412"));
  const double raised = s->actual_trail_stop_price;
  EXPECT_DOUBLE_EQ(raised, 102.0);
  tick("ag2412", 101.0, 101.2, 101.0);
  tools().calculateStrategyInternalPrice(*s, info("ag2412"));
  EXPECT_DOUBLE_EQ(s->actual_trail_stop_price, raised);
}

// The position is written in by hand instead of being traded, so the strategy, its leg, its
// amounts and the account's contract record all have to be given matching lots before the first
// tick.
TEST_F(Engine, TheStopFiresOnTheTickAtItsLineAndNotOneAbove) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  s->ruleSet.isA0 = true;
  s->accumulate_quantity = 2;
  s->direction = 1;
  s->legs[0].accumulate_quantity = 2;
  s->hold_accumulate_amount = s->accumulate_amount = -2 * 3500.0 * 10;
  s->hhv_price = s->llv_price = 3500;
  s->actual_init_stop_price = 3480;
  // The trailing line at 3490 lies above the initial stop at 3480. For a long the higher line is
  // reached first, so it is the one that decides here.
  s->actual_trail_stop_price = 3490;
  // The account's own count of today's long lots, separate from the strategy's. The close flag
  // expected below depends on these lots being today's.
  info("rb2410")->tdLongLots = 2;
  tick("rb2410", 3491, 3492, 3491);
  deliver("rb2410");
  EXPECT_EQ(s->status, 1) << "a bid one tick above the line holds";
  EXPECT_TRUE(trader->inserts.empty());
  // The bid, not the ask, reaches 3490 here. A long is sold at the bid, so the ask of 3491 does
  // not hold the stop back.
  tick("rb2410", 3490, 3491, 3490);
  deliver("rb2410");
  EXPECT_EQ(s->status, 9) << "the stop orders went out";
  ASSERT_EQ(trader->inserts.size(), 1u);
  EXPECT_EQ(trader->inserts[0].direction, 1) << "a sell";
  EXPECT_EQ(trader->inserts[0].offsetFlag, 2) << "close today on SHFE";
  EXPECT_EQ(trader->inserts[0].volume, 2);
  EXPECT_EQ(std::string(s->memo), utf8ToAcpString("触发止损@3490")) << "memos are kept in the system code page";
  // The same tick is run again with the bid still on the line. The strategy's status of 9 has to
  // keep the crossed stop from sending another two lots.
  deliver("rb2410");
  EXPECT_EQ(trader->inserts.size(), 1u) << "no second stop order while one is in flight";
}

TEST_F(Engine, InterleavedPlanKeepsTheLegsPairedWithinTheCaps) {
  // The option is reached through a free function and not through the worker, so it outlives the
  // fixture. It is saved here and put back at the end, or later tests would plan with a cap of 2.
  const int savedCap = nodeOption().m_ctp_single_order_position_upepr_limit;
  setNodeOptionField(&NodeOption::m_ctp_single_order_position_upepr_limit, 2);
  FutureStrategy* s = strategy({{"rb2410", 1, 1}, {"m2409", -1, 2}});
  tick("rb2410", 3500, 3501, 3500);
  tick("m2409", 3000, 3001, 3000);
  // A pair can be ordered only when both its legs have a usable price, so both contracts are
  // ticked and delivered after the routes are rebuilt.
  tools().routes().rebuildRoutes();
  deliver("rb2410");
  deliver("m2409");
  const std::string id = tools().placeStrategyOrder(s, nullptr, 1, 5);
  StrategyBatchOrder* b = batchOf(id);
  ASSERT_NE(b, nullptr) << worker->lastErrorText();
  // Writes the plan as text, one entry per planned leg order, with the leg recognised by its
  // address. This checks the order of the entries as well as their sizes.
  std::string plan;
  for (int i = 0; i < b->planCount; ++i)
    plan += std::string(b->plans[i].leg == &s->legs[0] ? "A" : "B") + std::to_string(b->plans[i].lots) + " ";
  // Five spreads of 1:2 need 5 lots of A and 10 of B. Under a cap of 2 lots an order, two spreads
  // become A2 B2 B2, the next two the same, and the last one A1 B2. Any break between groups thus
  // leaves at most one group unpaired.
  EXPECT_EQ(plan, "A2 B2 B2 A2 B2 B2 A1 B2 ");
  EXPECT_EQ(b->plans[1].direction, -1) << "the second leg sells against the spread";
  // The plan holds eight entries, but a single order has reached the trader. The later ones must
  // not be sent along with it, or the pairing built into their order would be lost.
  ASSERT_EQ(trader->inserts.size(), 1u) << "only the first leg order goes out at once";
  EXPECT_EQ(trader->inserts[0].volume, 2);
  EXPECT_EQ(trader->inserts[0].price, 3501) << "a buy at the ask";
  setNodeOptionField(&NodeOption::m_ctp_single_order_position_upepr_limit, savedCap);
}

TEST_F(Engine, PlacementRefusalsAndTheShortOfPositionCut) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  tick("rb2410", 3500, 3501, 3500);
  deliver("rb2410");
  EXPECT_EQ(tools().placeStrategyOrder(s, nullptr, 0, 1), "");
  EXPECT_NE(worker->lastErrorText().find("方向参数非法: 0"), std::string::npos);
  s->ruleSet.isR0 = s->ruleSet.isR1 = true;
  // The cap counts the lots held together with those asked for: 8 + 3 = 11 is refused, while 8 + 2
  // = 10 goes through, so the limit itself may still be reached.
  s->ruleSet.r1 = 10;
  s->accumulate_quantity = 8;
  s->direction = 1;
  s->legs[0].accumulate_quantity = 8;
  EXPECT_EQ(tools().placeStrategyOrder(s, nullptr, 1, 3), "");
  EXPECT_EQ(worker->lastErrorText(), "达到头寸上限:10, 取消开仓.");
  EXPECT_NE(tools().placeStrategyOrder(s, nullptr, 1, 2), "") << worker->lastErrorText();
  // Selling 10 of a long 8: the lack is logged and the close takes the 8.
  info("rb2410")->ydLongLots = 8;
  FutureStrategy* t = strategy({{"rb2410", 1, 1}});
  t->accumulate_quantity = 8;
  t->direction = 1;
  t->legs[0].accumulate_quantity = 8;
  trader->inserts.clear();
  StrategyBatchOrder* b = batchOf(tools().placeStrategyOrder(t, nullptr, -1, 10));
  ASSERT_NE(b, nullptr) << worker->lastErrorText();
  // Ten were asked for and eight are held, so the batch is made for min(10, 8) = 8. A close larger
  // than the holding is cut down and not refused.
  EXPECT_EQ(b->origin_volume, 8);
  // The lock is set last because the steps before it need this strategy to accept orders.
  s->is_trade_locked = 1;
  EXPECT_EQ(tools().placeStrategyOrder(s, nullptr, 1, 1), "");
  EXPECT_EQ(worker->lastErrorText(), "策略已锁定交易, 已拦下本笔");
}

// Feeds trades straight into applyLegTrade, below the level of batches and leg orders, so that
// just the leg's quantity and average are tested.
TEST_F(Engine, LegFillsAverageAndNeverCrossZero) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  FutureStrategyLeg& g = s->legs[0];
  const ContractTradeInfo& c = *info("rb2410");
  auto book = [&](int direction, int offset, double price, int volume) {
    QKTradeData t{};
    copyFixedText(t.InstrumentID, "rb2410");
    t.direction = direction;
    t.offsetFlag = offset;
    t.Price = price;
    t.Volume = volume;
    // The cash amount of the trade: a buy (direction 0) is negative and a sell positive. Three
    // lots at 100 with a multiplier of 10 give -3000.
    const double a = -volume * price * c.multiplier * (direction == 0 ? 1 : -1);
    tools().applyLegTrade(*s, g, c, t, a, 0, price);
  };
  // The two purchases average to (3 * 100 + 2 * 110) / 5 = 104.
  book(0, 0, 100, 3);
  book(0, 0, 110, 2);
  EXPECT_DOUBLE_EQ(g.hold_average_cost_price, 104);
  book(1, 1, 120, 4);
  EXPECT_EQ(g.accumulate_quantity, 1);
  EXPECT_DOUBLE_EQ(g.hold_average_cost_price, 104) << "a reduction keeps the average";
  // One lot is held and three are sold, so at this level the leg does pass through zero to -2.
  // Holding a strategy's close to its own lots is done on the way through onLegFill, not here.
  book(1, 1, 90, 3);
  EXPECT_EQ(g.accumulate_quantity, -2);
  EXPECT_DOUBLE_EQ(g.hold_average_cost_price, 90) << "a crossing takes the trade price";
}

TEST_F(Engine, AFailedSpreadOpeningClosesOnlyTheUnpairedLots) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}, {"m2409", -1, 2}});
  tick("rb2410", 3500, 3501, 3500);
  tick("m2409", 3000, 3001, 3000);
  tools().routes().rebuildRoutes();
  deliver("rb2410");
  deliver("m2409");
  // The batch is filled in by hand with the fields that leg creation and rollback work from. No
  // order is sent for it, so the trader's list later shows the rollback alone.
  StrategyBatchOrder* b = tools().worker().batchPool().acquire(777001);
  b->id = 777001;
  b->pStrategy = s;
  b->offset = kBatchOffsetOpen;
  b->direction = 1;
  auto leg = [&](FutureStrategyLeg* g, int direction, int lots, int traded) {
    StrategyBatchLegOrder* l = tools().createLegOrder(*b, g, direction, lots, 0, 0, 1, kLegKindOrdinary, false);
    // The traded volume is set directly and no fill is booked. The rollback therefore has to take
    // its sizes from the leg orders, as the strategy's own quantities are still zero.
    l->trade_volume = traded;
    return l;
  };
  leg(&s->legs[0], 1, 3, 3);
  leg(&s->legs[1], -1, 4, 4);
  StrategyBatchLegOrder* failed = leg(&s->legs[1], -1, 2, 0);
  info("rb2410")->tdLongLots = 3;
  trader->inserts.clear();
  // A traded 3 and B traded 4 at a ratio of 1:2. Two whole pairs use 2 of A and all 4 of B, which
  // leaves 1 lot of A to sell; closing all that traded would throw away the two good pairs.
  tools().rollbackFailedBatch(*b, *failed);
  ASSERT_EQ(trader->inserts.size(), 1u) << "one rollback order for the excess of A";
  EXPECT_STREQ(trader->inserts[0].instrumentId, "rb2410");
  EXPECT_EQ(trader->inserts[0].direction, 1) << "the excess long is sold";
  EXPECT_EQ(trader->inserts[0].volume, 1);
  EXPECT_TRUE(batchVoided(*b));
  EXPECT_EQ(tools().addLegPlan(*b, &s->legs[0], 1, 1), 0) << "a voided batch takes no plan";
  // The rollback order itself rejected: the strategy is parked once.
  StrategyBatchLegOrder* rollback = b->legOrders[0];
  ASSERT_EQ(rollback->type, kLegKindRollback);
  // A failed rollback must not start another, which could repeat without end. The strategy is set
  // to status 10 instead.
  tools().rollbackFailedBatch(*b, *rollback);
  EXPECT_EQ(s->status, 10);
}

// Reports and fills are separate streams: a report can announce lots whose trades have not been
// booked yet. The test drives both by hand to show that the rollback waits for the legs to end and
// for the fills to catch up.
TEST_F(Engine, ARollbackWaitsForTheWorkingLegsToEndAndSizesFromWhatTraded) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}, {"m2409", -1, 1}});
  tick("rb2410", 3500, 3501, 3500);
  tick("m2409", 3000, 3001, 3000);
  tools().routes().rebuildRoutes();
  deliver("rb2410");
  deliver("m2409");
  StrategyBatchOrder* b = tools().worker().batchPool().acquire(777002);
  b->id = 777002;
  b->pStrategy = s;
  b->offset = kBatchOffsetOpen;
  b->direction = 1;
  auto leg = [&](FutureStrategyLeg* g, int direction, int lots, int state, const char* sysId) {
    StrategyBatchLegOrder* l = tools().createLegOrder(*b, g, direction, lots, 0, 0, 1, kLegKindOrdinary, false);
    l->state = state;
    copyFixedText(l->order_sys_id, sysId);
    return l;
  };
  // Builds an order report from the leg order itself, taking the contract and exchange id from it.
  // It announces a traded count but books nothing; booking goes through onLegFill.
  auto report = [&](StrategyBatchLegOrder* l, int status, int traded) {
    QKOrderData o;
    std::memset(&o, 0, sizeof o);
    copyFixedText(o.InstrumentID, l->leg->contract);
    copyFixedText(o.OrderSysID, l->order_sys_id);
    o.status = status;
    o.VolumeTraded = traded;
    engine->onLegOrderReport(*worker, *l, o);
  };
  // The three orders differ in how far they have come: A has an exchange id and can be cancelled,
  // C has been sent but has no id yet, and the third is the one that fails.
  StrategyBatchLegOrder* a = leg(&s->legs[0], 1, 5, kLegAccepted, "A1");
  StrategyBatchLegOrder* c = leg(&s->legs[1], -1, 5, kLegSubmitted, "");
  StrategyBatchLegOrder* failed = leg(&s->legs[1], -1, 2, kLegSubmitted, "");
  QKTradeData first = trade(*a, 3500, 1);
  tools().onLegFill(*a, first, 0, 0);
  info("rb2410")->tdLongLots = 3;
  trader->inserts.clear();
  trader->cancels.clear();

  tools().rollbackFailedBatch(*b, *failed);
  // Cancels are queued and reach the trader when the queues are dispatched, so the lists are read
  // after this call.
  worker->dispatchSendQueues();
  EXPECT_TRUE(trader->inserts.empty()) << "nothing is closed while legs still work";
  EXPECT_EQ(trader->cancels, std::vector<std::string>{"A1"}) << "a leg without its exchange id waits for it";
  EXPECT_EQ(a->state, kLegCancelling);
  EXPECT_TRUE(batchVoided(*b));

  // The second leg's acceptance brings its id: it is cancelled then, and trades one lot meanwhile.
  copyFixedText(c->order_sys_id, "C1");
  c->state = kLegAccepted;
  report(c, order_status::Accepted, 0);
  worker->dispatchSendQueues();
  EXPECT_EQ(trader->cancels, (std::vector<std::string>{"A1", "C1"}));
  QKTradeData cFill = trade(*c, 3000, 1);
  tools().onLegFill(*c, cFill, 0, 0);
  QKTradeData second = trade(*a, 3500, 1);
  tools().onLegFill(*a, second, 0, 0);
  // A's end announces three traded lots while two are booked; C ends with its one.
  report(a, order_status::PartCancelled, 3);
  report(c, order_status::PartCancelled, 1);
  EXPECT_TRUE(trader->inserts.empty()) << "the rollback waits for the announced trade";
  QKTradeData third = trade(*a, 3500, 1);
  tools().onLegFill(*a, third, 0, 0);
  ASSERT_EQ(trader->inserts.size(), 1u);
  EXPECT_STREQ(trader->inserts[0].instrumentId, "rb2410");
  EXPECT_EQ(trader->inserts[0].direction, 1) << "the excess long is sold";
  // With the third fill booked, A has 3 lots and C has 1. At a ratio of 1:1 one pair stays and 3 -
  // 1 = 2 lots of A are sold.
  EXPECT_EQ(trader->inserts[0].volume, 2) << "3 of A against 1 of B: one pair kept";
  EXPECT_EQ(b->legOrders[0]->type, kLegKindRollback);
}

TEST_F(Engine, TriggerLinesTouchOnTheLevelAndOnCrossingsOnly) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  // Each case is two tests in a row on one line. The first has no earlier price and can touch by
  // being on the level; the second can also touch by having passed it, as from 3498 to 3502 over
  // 3500.
  struct Case {
    const char* name;
    double level, first, second;
    bool touchFirst, touchSecond;
  } cases[] = {
      {"first test on the level", 3500, 3500, 3501, true, false},
      {"a tick above never touches", 3500, 3501, 3501, false, false},
      {"a jump over the level", 3500, 3498, 3502, false, true},
      {"a fall through the level", 3500, 3503, 3497, false, true},
  };
  for (const Case& c : cases) {
    StrategyTriggerLine line{};
    line.x1 = 1;
    line.x2 = 2;
    line.y1 = c.level;
    line.trigged_action = 0;
    // NaN marks a line that has seen no price yet. A zero would look like a real earlier price far
    // below the level and could pass for a crossing.
    line.lastSeenPrice = std::nan("");
    // Bid, ask and last are equal, so the result does not depend on which of them the line is
    // compared with.
    tick("rb2410", c.first, c.first, c.first);
    EXPECT_EQ(tools().touchTest(*s, line, 1.0, nullptr), c.touchFirst) << c.name;
    tick("rb2410", c.second, c.second, c.second);
    EXPECT_EQ(tools().touchTest(*s, line, 1.0, nullptr), c.touchSecond) << c.name;
  }
  StrategyTriggerLine flat{};
  flat.x1 = flat.x2 = 5;
  flat.y1 = 3501;
  EXPECT_FALSE(tools().touchTest(*s, flat, 1.0, nullptr)) << "x1 equal to x2 never touches";
}

TEST_F(Engine, ATouchedBuyLineSendsTheStrategysOrder) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  // newTriggerLine gives a bare pooled line. Its contract, strategy and levels are filled in
  // before routeTriggerLine, which makes it reachable from the contract's ticks.
  StrategyTriggerLine* line = tools().newTriggerLine(880001);
  copyFixedText(line->contract, "rb2410");
  line->strategy_id = s->id;
  line->x1 = 1;
  line->x2 = 2;
  line->y1 = 3505;
  line->trigged_action = 1;
  line->trigged_position = 2;
  tools().routes().routeTriggerLine(*line);
  tick("rb2410", 3500, 3501, 3500);
  deliver("rb2410");
  EXPECT_EQ(line->status, 0);
  // The price moves from 3500 to exactly 3505, so the line is touched on its level. The order
  // takes its size from trigged_position and its side from the action of 1, a buy.
  tick("rb2410", 3505, 3506, 3505);
  deliver("rb2410");
  EXPECT_EQ(line->status, 1);
  ASSERT_EQ(trader->inserts.size(), 1u);
  EXPECT_EQ(trader->inserts[0].direction, 0);
  EXPECT_EQ(trader->inserts[0].offsetFlag, 0) << "a flat strategy opens";
  EXPECT_EQ(trader->inserts[0].volume, 2);
  tools().deleteTriggerLine(line->id);
  EXPECT_EQ(tools().findTriggerLine(880001), nullptr);
}

TEST_F(Engine, RestingCloseTakesTodayThenEarlierAndReportsTheShortfall) {
  // SHFE tells today's lots from earlier ones, so a close of 2 + 2 lots becomes two orders, flag 2
  // for today and then flag 1. DCE gets a single order of 4 with flag 1.
  struct Case {
    const char* contract;
    int today, earlier;
    std::vector<int> offsets, volumes;
    const char* message;
  } cases[] = {
      {"rb2410", 2, 2, {2, 1}, {2, 2}, "请求2, 实际:4"},
      {"m2409", 2, 2, {1}, {4}, "请求4, 实际:4"},
  };
  for (const Case& c : cases) {
    FutureStrategy* s = strategy({{c.contract, 1, 1}});
    s->legs[0].accumulate_quantity = 5;  // the strategy holds what it asks to close; the account less
    info(c.contract)->tdLongLots = c.today;
    info(c.contract)->ydLongLots = c.earlier;
    StrategyTriggerLine line{};
    copyFixedText(line.contract, c.contract);
    line.trigged_action = 4;
    trader->inserts.clear();
    // Five lots are asked for and the account has four. The orders for the four still go out, so
    // the result of -11 reports a shortfall and does not mean that nothing was sent.
    const int rc = tools().addStrategyPositionGuadan(*s, s->legs[0], line, 4, 1, 3600, 5, false);
    EXPECT_EQ(rc, -11) << c.contract;
    ASSERT_EQ(trader->inserts.size(), c.offsets.size()) << c.contract;
    for (std::size_t i = 0; i < c.offsets.size(); ++i) {
      EXPECT_EQ(trader->inserts[i].offsetFlag, c.offsets[i]) << c.contract << i;
      EXPECT_EQ(trader->inserts[i].volume, c.volumes[i]) << c.contract << i;
      EXPECT_EQ(trader->inserts[i].price, 3600);
    }
    EXPECT_NE(worker->lastErrorText().find(c.message), std::string::npos) << worker->lastErrorText();
    info(c.contract)->tdLongLots = info(c.contract)->ydLongLots = 0;
  }
}

// A close fill finds the strategy's lots taken (another close closed them at the counter first):
// only the lots it still holds are booked, the rest is never a new opposite position, and it is said.
TEST_F(Engine, ACloseFillBeyondTheStrategysLotsIsNeverBookedAsAnOppositePosition) {
  // With 0 held and 1 filled nothing is booked; with 1 held and 2 filled one lot is booked and one
  // is left over. Both end flat, never at -1.
  struct Case {
    int held, filled;
  } cases[] = {{0, 1}, {1, 2}};
  worker->setEventSinkAttached(true);  // the operation log's lines reach the event ring
  for (const Case& k : cases) {
    FutureStrategy* s = strategy({{"rb2410", 1, 1}});
    s->legs[0].accumulate_quantity = s->accumulate_quantity = k.held;
    s->direction = k.held > 0 ? 1 : 0;
    StrategyBatchOrder* b = worker->batchPool().acquire(778000 + k.held);
    b->id = 778000 + k.held;
    b->pStrategy = s;
    b->offset = 1;
    b->direction = -1;
    StrategyBatchLegOrder* l = tools().createLegOrder(*b, &s->legs[0], -1, k.filled, 1, 3510, 2, kLegKindOrdinary, false);
    l->state = kLegAccepted;
    (void)operationLog();
    tools().onLegFill(*l, trade(*l, 3510), 0, 0);
    EXPECT_EQ(s->legs[0].accumulate_quantity, 0) << k.held << " held, " << k.filled << " filled";
    EXPECT_EQ(s->accumulate_quantity, 0) << k.held;
    // The two counts part here on purpose: the leg order records what the counter traded, while
    // the strategy records only the lots that were its own.
    EXPECT_EQ(l->trade_volume, k.filled) << "the order itself traded all of it";
    const std::string log = operationLog();
    EXPECT_NE(log.find("不记入本策略(不作反向开仓)"), std::string::npos) << k.held << log;
  }
}

// A fill booked before the account has learnt its contract's rates (they are asked for when the
// strategy is made, and the counter may answer after the first fill): its fee is said to wait, and
// once the rates come in it is charged to the leg, the strategy and a result taken meanwhile, so the
// strategy ends with what the counter charged.
TEST_F(Engine, TraderDayAFillBookedBeforeItsRatesIsChargedToTheStrategyWhenTheyCome) {
  // The three moments reach different code: a scan with the position open, the closing fill
  // itself, and a scan after the result has already been taken.
  enum When { kWhileHeld, kJustBeforeTheClose, kAfterTheClose };
  struct Case {
    const char* name;
    When when;
  } cases[] = {{"rates come while the long is held", kWhileHeld},
               {"rates come just before the close, no scan between", kJustBeforeTheClose},
               {"rates come after the close", kAfterTheClose}};
  worker->setEventSinkAttached(true);  // the operation log's lines reach the event ring
  ContractTradeInfo* rb = info("rb2410");
  CommissionRatios rates;
  rates.openByVolume = rates.closeByVolume = rates.closeTodayByVolume = 1.0;
  int64_t batchId = 779000;
  for (const Case& k : cases) {
    // Default-made ratios stand for rates not yet known. They are set again for each case because
    // the one before has left real rates on the shared contract record.
    setCommissionRatios(*rb, CommissionRatios{});
    FutureStrategy* s = strategy({{"rb2410", 1, 1}});
    ASSERT_NE(s, nullptr);
    s->ruleSet.isQ1 = true;  // closed once flat: its result is taken at the close
    tick("rb2410", 3699, 3707, 3700);
    tools().routes().rebuildRoutes();
    deliver("rb2410");
    // Every fill gets a batch and leg order of its own under a new id, so no case meets an order
    // left by another. Action 0 opens and 1 closes, and the volume is one lot.
    const auto fill = [&](int direction, int action, double price) {
      StrategyBatchOrder* b = worker->batchPool().acquire(++batchId);
      b->id = batchId;
      b->pStrategy = s;
      b->offset = action;
      b->direction = direction;
      StrategyBatchLegOrder* l =
          tools().createLegOrder(*b, &s->legs[0], direction, 1, action, price, 2, kLegKindOrdinary, false);
      l->state = kLegAccepted;
      tools().onLegFill(*l, trade(*l, price), 0, 0);
    };
    // Setting the rates does not charge the waiting fee by itself. With scan the periodic step
    // picks it up; without it the next fill has to do so.
    const auto ratesCome = [&](bool scan) {
      setCommissionRatios(*rb, rates);
      if (scan) engine->onPeriodicStep(*worker, kStepStrategyScan, static_cast<int64_t>(std::time(nullptr)));
    };
    (void)operationLog();
    fill(1, 0, 3707);
    ASSERT_EQ(s->accumulate_quantity, 1) << k.name;
    EXPECT_DOUBLE_EQ(s->accumulate_commission, 0) << k.name;
    EXPECT_NE(operationLog().find("rb2410 手续费率尚未查到"), std::string::npos) << k.name << ": the 0 is said";
    if (k.when == kWhileHeld) {
      ratesCome(true);
      EXPECT_DOUBLE_EQ(s->legs[0].hold_accumulate_commission, 1.0) << k.name;
      EXPECT_DOUBLE_EQ(s->hold_accumulate_commission, 1.0) << k.name;
    }
    // No scan runs here, so the closing fill has to charge the opening lot's fee before the result
    // is taken, or the result would miss 1.00.
    if (k.when == kJustBeforeTheClose) ratesCome(false);
    fill(-1, 1, 3699);
    if (k.when == kAfterTheClose) {
      ASSERT_EQ(s->status, kStrategyClosed) << k.name;
      // The strategy is already closed and its result taken. The scan still has to find it, since
      // the late fees must be added to a finished result too.
      ratesCome(true);
    }
    EXPECT_EQ(s->status, kStrategyClosed) << k.name;
    EXPECT_DOUBLE_EQ(s->legs[0].accumulate_commission, 2.0) << k.name;
    EXPECT_DOUBLE_EQ(s->accumulate_commission, 2.0) << k.name << ": 1.00 a lot each way";
    // (3699 - 3707) * 10 = -80, less two fees of 1.00, gives -82. The same figure in all three
    // cases shows that the moment the rates arrive has no effect on the end result.
    EXPECT_DOUBLE_EQ(s->final_gain_loss, -82) << k.name << ": one lot bought at 3707, sold at 3699, 10 a point";
    // Nothing may stay in the waiting list, or a later scan could charge the same fee a second
    // time.
    EXPECT_EQ(tools().feesAwaitingRates(), 0u) << k.name;
    EXPECT_NE(operationLog().find("手续费率已查到, 补记"), std::string::npos) << k.name;
  }
  setCommissionRatios(*rb, CommissionRatios{});
}

TEST_F(Engine, FullStrategyPoolRefusesWithTheCapacityNotice) {
  int made = 0;
  while (tools().newStrategy(500000 + made) != nullptr) ++made;
  // The loop ends at the first null, and every call uses a new id, so the count is the number of
  // free slots in a pool that no other strategy of this test has used.
  EXPECT_EQ(made, 1024);
  EXPECT_EQ(tools().newStrategy(600000), nullptr);
}

}  // namespace

namespace {

// An account of the CTP kind: its strategies keep their contracts' trading hours (China time).
struct CtpEngine : EngineFixture {
  // Exchange type 0 in place of the fixture's default of 4 is what brings the trading hours into
  // play.
  CtpEngine() : EngineFixture(0) {}
};

// Calls the market-data step with made-up times, so the result does not depend on when the test
// runs. The contract's hours are the fixture's: 09:00 to 15:00 with no night session.
TEST_F(CtpEngine, TheSessionGateKeepsTheContractsHoursAndWarnsOnceAMinute) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  tick("rb2410", 3490, 3491, 3490);
  tools().routes().checkMarketDataReady(false);
  s->ruleSet.isA0 = true;
  s->accumulate_quantity = 1;
  s->direction = 1;
  s->legs[0].accumulate_quantity = 1;
  s->hold_accumulate_amount = s->accumulate_amount = -3500.0 * 10;
  s->hhv_price = s->llv_price = 3500;
  s->actual_init_stop_price = 3495;  // already crossed by the bid
  const int64_t monday = 1717977600;  // 2024-06-10 00:00 UTC, 08:00 in China
  // From 08:00 in China, eight hours later is 16:00, five hours earlier is 03:00, and 5400 seconds
  // later is 09:30. The one in session comes last because it fires the stop and changes the
  // status.
  struct Case {
    const char* name;
    int64_t utc;
    bool inSession;
  } cases[] = {{"16:00 China", monday + 8 * 3600, false}, {"03:00 China", monday - 5 * 3600, false},
               {"09:30 China", monday + 5400, true}};
  for (const Case& c : cases) {
    // The scan counters run on from case to case, so the values before the step are kept and
    // differences are compared.
    const uint64_t before = tools().fullScan.exitSession, evaluated = tools().fullScan.mainEvaluation;
    s->status = 1;
    // The cases are not in time order. Without this reset, the warning time left by 16:00 would
    // still stand when the step runs for 03:00.
    s->ruleCheckTime = 0;
    tools().runMarketDataStep(c.utc, nullptr);
    EXPECT_EQ(tools().fullScan.exitSession - before, c.inSession ? 0u : 1u) << c.name;
    EXPECT_EQ(tools().fullScan.mainEvaluation - evaluated, c.inSession ? 1u : 0u) << c.name;
    if (!c.inSession) {
      EXPECT_EQ(s->status, 1) << c.name << ": out of session the stop only warns";
      EXPECT_EQ(s->ruleCheckTime, c.utc) << c.name;
      // 59 seconds is still inside the minute. An unchanged ruleCheckTime shows that no new
      // warning was given, since a warning stamps its own time there.
      tools().runMarketDataStep(c.utc + 59, nullptr);
      EXPECT_EQ(s->ruleCheckTime, c.utc) << c.name << ": at most one warning a minute";
    } else {
      EXPECT_EQ(s->status, 9) << c.name << ": in session the stop fires";
    }
  }
}

TEST_F(Engine, ARestingLineMovesOnlyAfterItsOldOrderIsCancelled) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  StrategyTriggerLine* line = tools().newTriggerLine(880101);
  copyFixedText(line->contract, "rb2410");
  line->strategy_id = s->id;
  line->trigged_action = 3;
  line->trigged_position = 2;
  ASSERT_EQ(tools().addStrategyPositionGuadan(*s, s->legs[0], *line, 3, 0, 3400, 2, false), 0) << worker->lastErrorText();
  ASSERT_EQ(trader->inserts.size(), 1u);
  EXPECT_EQ(trader->inserts[0].offsetFlag, 0) << "a flat strategy's resting buy opens";
  // The line keeps its resting batch as an untyped pointer, so the cast has to name the type that
  // was stored.
  auto* batch = static_cast<StrategyBatchOrder*>(line->restingOrderLink);
  ASSERT_NE(batch, nullptr);
  StrategyBatchLegOrder& leg = *batch->legOrders[0];
  QKOrderData order{};
  copyFixedText(order.InstrumentID, "rb2410");
  copyFixedText(order.OrderSysID, "SYS1");
  order.status = order_status::Accepted;
  // The acceptance report carries the exchange id over to the line. The later cancel needs it, so
  // a move before this point would have no id to name.
  engine->onLegOrderReport(*worker, leg, order);
  EXPECT_STREQ(line->order_sys_id, "SYS1");

  // A result of 0 means the move was taken on, not that it is done. At this stage only the cancel
  // goes out; two working orders of 2 lots could otherwise fill 4 for a line that wants 2.
  ASSERT_EQ(tools().moveRestingLine(s, &s->legs[0], *line, 3410), 0) << worker->lastErrorText();
  worker->dispatchSendQueues();
  ASSERT_EQ(trader->cancels.size(), 1u);
  EXPECT_EQ(trader->cancels[0], "SYS1");
  EXPECT_EQ(trader->inserts.size(), 1u) << "no new order beside the old one";
  // The old order traded 1 of its 2 lots before it was cancelled, so the new one is sent for 2 - 1
  // = 1. That number is known only from this final report, another reason to wait for it.
  order.status = order_status::PartCancelled;
  order.VolumeTraded = 1;
  engine->onLegOrderReport(*worker, leg, order);
  ASSERT_EQ(trader->inserts.size(), 2u) << "the cancel's report lets the moved order go";
  EXPECT_EQ(trader->inserts[1].price, 3410);
  EXPECT_EQ(trader->inserts[1].volume, 1) << "sized from what the old order left";
  EXPECT_EQ(line->trigged_position, 2);

  // The first order id is left empty, so a cancel that looked at that field alone would find
  // nothing to do.
  StrategyTriggerLine onlySecond{};
  copyFixedText(onlySecond.order_sys_id2, "SYS9");
  onlySecond.status = 0;
  EXPECT_EQ(tools().cancelTriggerLineOrders(s, onlySecond), 0);
  worker->dispatchSendQueues();
  ASSERT_EQ(trader->cancels.size(), 2u);
  EXPECT_EQ(trader->cancels[1], "SYS9") << "a line's second order is cancelled too, never left working";
  EXPECT_EQ(onlySecond.status, 0) << "the line ends with its order";
}

TEST_F(Engine, TheScanReportCarriesTheEnginesCountersAndTimers) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  StrategyTriggerLine* line = tools().newTriggerLine(880002);
  copyFixedText(line->contract, "rb2410");
  line->strategy_id = s->id;
  line->x1 = 1;
  line->x2 = 2;
  line->y1 = 3505;
  line->trigged_action = 1;
  line->trigged_position = 2;
  tools().routes().routeTriggerLine(*line);
  // The first two prices stay below the line at 3505 and the third is on it. This gives at least
  // three scans but exactly one touch.
  for (double price : {3500.0, 3502.0, 3505.0}) {
    tick("rb2410", price, price + 1, price);
    deliver("rb2410");
  }
  ASSERT_GE(tools().tickScan.entries, 3u);
  ASSERT_EQ(tools().tickLineScan.touched, 1u);

  WorkerScanStatistics stats;
  ASSERT_TRUE(worker->engineHooks()->collectScanStatistics(stats));
  const auto has = [](const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  };
  // The padding counts bytes, not characters: a name of three Chinese characters takes 9 bytes in
  // UTF-8 and gets 5 spaces, one of four takes 12 and gets 2.
  const auto section = [](std::string name, uint64_t calls) {  // names are padded to 14 bytes
    name.resize(14, ' ');
    return "   " + name + " calls=" + std::to_string(calls) + " ";
  };
  const std::string strat = formatStrategyScanReport(7, "tick路由", stats.strategyRouted);
  EXPECT_TRUE(has(strat, "[A2-STRATSCAN] slot=7 tick路由 入口=" + std::to_string(tools().tickScan.entries) + " ")) << strat;
  EXPECT_TRUE(has(strat, "进主判定=" + std::to_string(tools().tickScan.mainEvaluation) + "\n")) << strat;
  // Index 4 has to be the timer of the stage named here. Reordering the stages without the names
  // would print one stage's count under another's label.
  EXPECT_TRUE(has(strat, section("主判定", tools().stageTimers[4].count))) << strat;
  const std::string trig = formatTriggerScanReport(7, "tick路由", stats.triggerRouted);
  EXPECT_TRUE(has(trig, "[A2-TRIGSCAN] slot=7 tick路由 扫过=" + std::to_string(tools().tickLineScan.scanned) + " "))
      << trig;
  EXPECT_TRUE(has(trig, "进碰线判定=" + std::to_string(tools().tickLineScan.touchTests) + "(碰线 1)")) << trig;
  EXPECT_TRUE(has(trig, section("碰线判定", tools().lineStageTimers[4].count))) << trig;
  // Ticks were delivered one contract at a time, so the periodic counters stayed at zero, and a
  // report without entries is an empty string.
  EXPECT_EQ(formatStrategyScanReport(7, "周期全扫", stats.strategyPeriodic), "") << "no full scan ran";

  // engineHooks() can still be called after the engine is taken off; the answer is then false, so
  // callers test the result and not the pointer.
  worker->setEngineHooks(nullptr);
  EXPECT_FALSE(worker->engineHooks()->collectScanStatistics(stats)) << "without an engine the report prints nothing";
}

// The watchdog's report collects the counters on its own thread while the worker scans ticks.
TEST_F(Engine, SharedDataTheScanCountersAreReadByTheReportWhileTheWorkerScans) {
  // Without a strategy on the contract the ticks would have little to scan, and the counters being
  // read would hardly move.
  strategy({{"rb2410", 1, 1}});
  std::atomic<bool> scanning{true};
  std::atomic<int> reports{0};
  std::thread watchdog([&] {
    WorkerScanStatistics stats;
    while (scanning.load()) {
      EXPECT_TRUE(worker->engineHooks()->collectScanStatistics(stats));
      reports.fetch_add(1);
    }
  });
  // Runs for at least 40 ticks and goes on until the other thread has made 5 reports. A fixed
  // count alone could finish before that thread had started, and the two would never overlap.
  for (int i = 0; i < 40 || reports.load() < 5; ++i) {
    const double price = 3500.0 + i % 5;
    tick("rb2410", price, price + 1, price);
    deliver("rb2410");
  }
  // The flag has to be cleared before the join, as the reporting loop ends on nothing else.
  scanning.store(false);
  watchdog.join();
  EXPECT_GE(tools().tickScan.entries, 40u);
}

}  // namespace
