// The front end's client registries: iterating the strategy map with its mutex released, and the
// trigger-line registry's strategy index and the purge of lines deleted more than a minute earlier.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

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
