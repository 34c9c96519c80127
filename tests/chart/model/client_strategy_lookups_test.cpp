/*
 * Checks the lookups that chart code makes over two shared stores, client strategies and trigger
 * lines. The fixture fills both through their own store and upsert calls under one account, and
 * each test reads them back by id or by strategy. The last test pins the locking order: the
 * strategy map is taken first, the trigger lines second, and taking either again from inside its
 * own callback throws std::logic_error. Both stores outlive a test, so the teardown empties them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart/engine/plot/chart_strategy_lookups.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"

namespace {

constexpr const char* kAccount = "lookups-test";

class ClientStrategyLookups : public ::testing::Test {
 protected:
  void TearDown() override {
    purgeClientStrategiesOfAccount(kAccount);
    resetClientTriggerLines();
  }
  static void store(int64_t id) {
    auto s = std::make_shared<FutureStrategy>();
    s->id = id;
    std::strcpy(s->account_id, kAccount);
    storeClientStrategy(id, s);
  }
  static void line(int64_t id, int64_t strategyId) {
    auto l = std::make_shared<TriggerOrder>();
    l->id = id;
    l->strategy_id = strategyId;
    std::strcpy(l->account_id, kAccount);
    upsertClientTriggerLine(l);
  }
  static std::vector<int64_t> idsOf(const std::vector<std::shared_ptr<TriggerOrder>>& lines) {
    std::vector<int64_t> ids;
    for (const auto& l : lines) ids.push_back(l->id);
    return ids;
  }
};

TEST_F(ClientStrategyLookups, AbsentIdsGiveEmptyAnswers) {
  EXPECT_EQ(getClientFutureStrategy(424242), nullptr);
  EXPECT_FALSE(withClientStrategy(424242, [](FutureStrategy&, ClientStrategyAnnex&) {}));
  // Unknown ids are ordinary input here: a null pointer, false with the callback not run, or an
  // empty list, and no exception.
  EXPECT_TRUE(getClientTriggerLinesOfStrategy(424242).empty());
  line(1, 0);  // a line of no strategy is not listed under 0
  EXPECT_TRUE(getClientTriggerLinesOfStrategy(0).empty());
}

TEST_F(ClientStrategyLookups, TriggerLinesOfAStrategySkipRemovedOnesAndKeepTheirOrder) {
  line(30, 7);
  line(10, 7);
  line(20, 7);
  line(40, 8);
  ASSERT_TRUE(markClientTriggerLineDeleted(20, 100));
  // The lines went in as 30, 10, 20 and come back as 10, 30, so the order is by id and not by
  // insertion.
  EXPECT_EQ(idsOf(getClientTriggerLinesOfStrategy(7)), (std::vector<int64_t>{10, 30}));
  EXPECT_EQ(idsOf(getClientTriggerLinesOfStrategy(8)), (std::vector<int64_t>{40}));
  // The upsert swaps in a new object under id 10; the list must still name it once and in the same
  // place.
  upsertClientTriggerLine(std::make_shared<TriggerOrder>(*getClientTriggerLine(10)));  // replaced meanwhile
  EXPECT_EQ(idsOf(getClientTriggerLinesOfStrategy(7)), (std::vector<int64_t>{10, 30}));
}

TEST_F(ClientStrategyLookups, TheStrategyMapIsTakenBeforeTheTriggerLinesAndNeverTwice) {
  store(7);
  line(10, 7);
  std::vector<int64_t> inside;
  EXPECT_TRUE(withClientStrategy(7, [&](FutureStrategy& s, ClientStrategyAnnex&) {
    inside = idsOf(getClientTriggerLinesOfStrategy(s.id));  // map first, then the lines: allowed
  }));
  EXPECT_EQ(inside, (std::vector<int64_t>{10}));

  // A strategy drawn from inside a pass that already holds the map: the error, not a deadlock.
  std::string nested;
  withClientStrategy(7, [&](FutureStrategy&, ClientStrategyAnnex&) {
    try {
      chart::engine::drawStrategyOverlayById(7, {}, [](const FutureStrategy&, const ClientStrategyAnnex&,
                                                       const chart::engine::StrategyDrawArgs&) {});
    } catch (const std::logic_error& e) {
      nested = e.what();
    }
  });
  EXPECT_EQ(nested, "CLIENT_FUTURE_STRATEGY_MAP reentrancy detected");
  // The flag was cleared on the way out: the next access works.
  EXPECT_TRUE(withClientStrategy(7, [](FutureStrategy&, ClientStrategyAnnex&) {}));

  bool threw = false;
  // The callback runs while the trigger lines are held, so listing them from inside is a second
  // take.
  withClientTriggerLine(10, [&](TriggerOrder&) {
    try {
      getClientTriggerLinesOfStrategy(7);
    } catch (const std::logic_error&) {
      threw = true;
    }
  });
  EXPECT_TRUE(threw);
  EXPECT_EQ(getClientTriggerLinesOfStrategy(7).size(), 1u);
}

}  // namespace
