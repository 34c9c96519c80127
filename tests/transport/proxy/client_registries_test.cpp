// The front end's client registries: iterating the strategy map with its mutex released, marking its
// strategies' results at the legs' ticks, and the trigger-line registry's strategy index and the
// purge of lines deleted more than a minute earlier; a proxy that ends takes the session's copies
// with it.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"

namespace {

constexpr const char* kAccount = "reg-acct";

std::shared_ptr<FutureStrategy> strategy(int64_t id) {
  auto s = std::make_shared<FutureStrategy>();
  s->id = id;
  std::strcpy(s->account_id, kAccount);
  return s;
}

std::shared_ptr<TriggerOrder> line(int64_t id, int64_t strategyId) {
  auto l = std::make_shared<TriggerOrder>();
  l->id = id;
  l->strategy_id = strategyId;
  return l;
}

// The ids this test stored, in the order the iteration gave them (other tests' strategies skipped).
std::vector<int64_t> ownIdsSeen(const std::function<void(const FutureStrategy*)>& also = {}) {
  std::vector<int64_t> seen;
  forEachClientFutureStrategy([&](const FutureStrategy* s) {
    if (std::strcmp(s->account_id, kAccount) == 0) seen.push_back(s->id);
    if (also) also(s);
  });
  return seen;
}

struct ClientRegistries : ::testing::Test {
  void SetUp() override {
    purgeClientStrategiesOfAccount(kAccount);
    resetClientTriggerLines();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(ClientRegistries, StrategyIterationRunsOutsideTheLockOverASnapshotInIdOrder) {
  forEachClientFutureStrategy({});  // an empty callback does nothing
  for (int64_t id : {8803, 8801, 8802}) storeClientStrategy(id, strategy(id));
  EXPECT_EQ(ownIdsSeen(), (std::vector<int64_t>{8801, 8802, 8803}));

  // A callback that uses the map and removes every strategy still gets all three, each alive during
  // its call although the map no longer holds the later two.
  std::vector<bool> stillMapped;
  const auto seen = ownIdsSeen([&](const FutureStrategy* s) {
    if (std::strcmp(s->account_id, kAccount) != 0) return;
    stillMapped.push_back(getClientFutureStrategy(s->id) != nullptr);
    EXPECT_EQ(withClientStrategy(s->id, [](FutureStrategy&, ClientStrategyAnnex&) {}), stillMapped.back());
    purgeClientStrategiesOfAccount(kAccount);
  });
  EXPECT_EQ(seen, (std::vector<int64_t>{8801, 8802, 8803}));
  EXPECT_EQ(stillMapped, (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(ownIdsSeen().empty());
}

// Any access of the map from inside a guarded one throws rather than waiting on the map's own mutex
// for ever; the guarded access itself still ends and leaves the map usable.
TEST_F(ClientRegistries, AnAccessFromInsideAGuardedOneThrowsInsteadOfDeadlocking) {
  storeClientStrategy(8811, strategy(8811));
  const std::function<void()> accesses[] = {
      [] { getClientFutureStrategy(8811); },
      [] { clientStrategyAnnex(8811, nullptr); },
      [] { storeClientStrategy(8812, strategy(8812)); },
      [] { purgeClientStrategiesOfAccount(kAccount); },
      [] { forEachClientFutureStrategy([](const FutureStrategy*) {}); },
      [] { withClientStrategy(8811, [](FutureStrategy&, ClientStrategyAnnex&) {}); },
  };
  for (std::size_t i = 0; i < std::size(accesses); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THROW(withClientStrategy(8811, [&](FutureStrategy&, ClientStrategyAnnex&) { accesses[i](); }),
                 std::logic_error);
    EXPECT_NE(getClientFutureStrategy(8811), nullptr);
  }
  EXPECT_EQ(getClientFutureStrategy(8812), nullptr);
}

TEST_F(ClientRegistries, DeletedLinesArePurgedAMinuteLaterWithTheirStrategyIndex) {
  upsertClientTriggerLine(line(1, 500));
  upsertClientTriggerLine(line(2, 500));
  upsertClientTriggerLine(line(3, 600));
  ASSERT_TRUE(insertClientTriggerLineIfAbsent(line(4, 0)));  // no strategy: not indexed
  EXPECT_EQ(clientTriggerLineIdsOfStrategy(500), (std::vector<int64_t>{1, 2}));
  EXPECT_TRUE(clientTriggerLineIdsOfStrategy(0).empty());

  const int64_t now = 1'700'000'000;
  ASSERT_TRUE(markClientTriggerLineDeleted(1, static_cast<int32_t>(now - 59)));
  ASSERT_TRUE(markClientTriggerLineDeleted(3, static_cast<int32_t>(now - 60)));
  ASSERT_TRUE(markClientTriggerLineDeleted(4, static_cast<int32_t>(now - 600)));
  EXPECT_EQ(purgeDeletedTriggerLines(now), 2u);
  // Deleted 59 s ago: still there, naming itself; 60 s ago: gone with its strategy's last index entry.
  EXPECT_TRUE(isClientTriggerLineDeleted(1));
  EXPECT_TRUE(withClientTriggerLine(1, [](TriggerOrder&) {}));
  EXPECT_FALSE(withClientTriggerLine(3, [](TriggerOrder&) {}));
  EXPECT_FALSE(withClientTriggerLine(4, [](TriggerOrder&) {}));
  EXPECT_TRUE(clientTriggerLineIdsOfStrategy(600).empty());
  EXPECT_EQ(clientTriggerLineIdsOfStrategy(500), (std::vector<int64_t>{1, 2}));
  // A second later line 1 goes too; the live line 2 keeps strategy 500's entry.
  EXPECT_EQ(purgeDeletedTriggerLines(now + 1), 1u);
  EXPECT_EQ(clientTriggerLineIdsOfStrategy(500), (std::vector<int64_t>{2}));
  EXPECT_EQ(purgeDeletedTriggerLines(now + 3600), 0u);
  EXPECT_NE(getClientTriggerLine(2), nullptr);
}

TEST_F(ClientRegistries, TheStrategyIndexFollowsReplacementsEditsAndTheAccountPurge) {
  auto first = line(7, 500);
  std::strcpy(first->account_id, kAccount);
  upsertClientTriggerLine(first);
  upsertClientTriggerLine(line(7, 600));  // replaced under another strategy
  EXPECT_TRUE(clientTriggerLineIdsOfStrategy(500).empty());
  EXPECT_EQ(clientTriggerLineIdsOfStrategy(600), (std::vector<int64_t>{7}));
  ASSERT_TRUE(withClientTriggerLine(7, [](TriggerOrder& l) {
    l.strategy_id = 700;
    std::strcpy(l.account_id, kAccount);
  }));
  EXPECT_TRUE(clientTriggerLineIdsOfStrategy(600).empty());
  EXPECT_EQ(clientTriggerLineIdsOfStrategy(700), (std::vector<int64_t>{7}));
  EXPECT_FALSE(insertClientTriggerLineIfAbsent(line(7, 800)));  // registered already: index unchanged
  EXPECT_TRUE(clientTriggerLineIdsOfStrategy(800).empty());
  EXPECT_EQ(purgeClientTriggerLinesOfAccount(kAccount), 1u);
  EXPECT_TRUE(clientTriggerLineIdsOfStrategy(700).empty());
  EXPECT_EQ(purgeDeletedTriggerLines(1'700'000'000), 0u);  // an empty registry: nothing to purge
}

}  // namespace

namespace {

// A one-leg strategy of code "rb" holding lots opened at 100 (multiplier 10), with its fees.
std::shared_ptr<FutureStrategy> holding(int64_t id, int lots) {
  auto s = strategy(id);
  s->leg_count = 1;
  FutureStrategyLeg& leg = s->legs[0];
  std::strcpy(leg.contract, "rb");
  leg.multiplier = 10;
  leg.accumulate_quantity = lots;
  leg.hold_accumulate_amount = leg.accumulate_amount = -lots * 100.0 * 10;
  leg.hold_accumulate_commission = leg.accumulate_commission = 3;
  s->accumulate_quantity = lots;
  s->accumulate_amount = leg.accumulate_amount - 50;  // 50 lost on an earlier round
  s->hold_accumulate_amount = leg.hold_accumulate_amount;
  s->hold_accumulate_commission = 3;
  s->accumulate_commission = 5;
  return s;
}

}  // namespace

// The shown results marked at the legs' ticks as the position pane marks lots: a long at the bid, a
// short at the ask; the fees taken off when asked; a strategy whose held leg has no tick keeps the
// figures it has and is left to the back end's; a flat one is marked by its id alone.
TEST_F(ClientRegistries, HeldStrategiesAreMarkedAtTheirLegsTicks) {
  QKTick tick{};
  tick.bidPrice1 = 101;
  tick.askPrice1 = 102;
  bool haveTick = true;
  const StrategyLegTick tickOf = [&](const FutureStrategy&, const FutureStrategyLeg& leg, QKTick& out) {
    out = tick;
    return haveTick && std::strcmp(leg.contract, "rb") == 0;
  };
  struct Case {
    int lots;
    bool fees;
    bool tick;
    double held, whole;  // expected shown figures (the ones set before when not marked)
    uint8_t marked;
  };
  const Case cases[] = {
      {2, false, true, 20, -30, 1},    // 2 x 101 x 10 - 2000; the earlier round's -50 in the whole
      {-2, false, true, -40, -90, 1},  // -2 x 102 x 10 + 2000
      {2, true, true, 17, -35, 1},     // the fees taken off: 3 held, 5 in all
      {2, false, false, 7, 8, 0},      // no tick: what was shown stays
  };
  int64_t id = 8850;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lots << " lots, fees " << c.fees << ", tick " << c.tick);
    ++id;
    storeClientStrategy(id, holding(id, c.lots));
    withClientStrategy(id, [](FutureStrategy&, ClientStrategyAnnex& a) {
      a.floatProfitShown = 7;
      a.closeProfitShown = 8;
    });
    haveTick = c.tick;
    markClientStrategies(tickOf, c.fees);
    ClientStrategyAnnex annex;
    ASSERT_TRUE(clientStrategyAnnex(id, &annex));
    EXPECT_DOUBLE_EQ(annex.floatProfitShown, c.held);
    EXPECT_DOUBLE_EQ(annex.closeProfitShown, c.whole);
    EXPECT_EQ(annex.markedAtTicks, c.marked);
    if (c.marked) {
      EXPECT_DOUBLE_EQ(annex.legShown[0][0], c.held);
    }
  }
  // Flat: the walk of the held ones passes it by; by its id it shows its closed result, no tick needed.
  haveTick = false;
  ++id;
  storeClientStrategy(id, holding(id, 0));
  EXPECT_EQ(markClientStrategies(tickOf, false, 0), 0);
  EXPECT_EQ(markClientStrategies(tickOf, false, id), 1);
  ClientStrategyAnnex annex;
  ASSERT_TRUE(clientStrategyAnnex(id, &annex));
  EXPECT_DOUBLE_EQ(annex.floatProfitShown, 0);
  EXPECT_DOUBLE_EQ(annex.closeProfitShown, -50);
  // The books of an ended session go whole.
  EXPECT_FALSE(clearClientStrategies().empty());
  EXPECT_TRUE(ownIdsSeen().empty());
}

// The program ended and started again in the same process: the new proxy's session begins with no
// strategy and no trigger line of the old one (its log-in brings its own).
TEST_F(ClientRegistries, AProxyThatEndsTakesItsSessionsStrategiesAndLinesWithIt) {
  storeClientStrategy(8811, strategy(8811));
  upsertClientTriggerLine(line(9911, 8811));
  { QKClientProxy ended{nullptr, nullptr}; }
  EXPECT_EQ(getClientFutureStrategy(8811), nullptr);
  EXPECT_EQ(getClientTriggerLine(9911), nullptr);
  EXPECT_TRUE(getClientTriggerLinesOfStrategy(8811).empty());
}
