// The trading rules of the ladder alone: volume splits and limits, the trade lock, the line a click
// builds, the saved settings and the header's cut texts.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "panes/chart/dom/dom_settings.h"
#include <json/reader.h>
#include "panes/chart/dom/dom_text_fit.h"
#include "panes/chart/dom/dom_trading.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

namespace dom = panes::chart::dom;

// The smaller positive limit sets the part size and the last part takes the remainder; a limit of
// zero or below counts as none. So 7 with limits -1 and 3 gives 3, 3, 1, and 12 with no limit
// stays whole.
TEST(DomTradingRules, VolumeSplitsByTheSmallerOfTheTwoLimits) {
  struct Case {
    int volume, config, instrument;
    std::vector<int32_t> parts;
  } cases[] = {
      {12, 5, 4, {4, 4, 4}}, {12, 5, 0, {5, 5, 2}}, {12, 0, 0, {12}}, {3, 5, 10, {3}}, {7, -1, 3, {3, 3, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(dom::splitVolume(c.volume, c.config, c.instrument), c.parts) << c.volume;
}

// An order against the position is cut to the position's size: buying 10 against -3 places 3,
// against -20 all 10. With a flat position, or in the position's own direction, the volume passes
// unchanged.
TEST(DomTradingRules, APositionLimitsOnlyTheOrderThatReducesIt) {
  struct Case {
    int position;
    bool buy;
    int volume, placed;
  } cases[] = {{-3, true, 10, 3}, {3, true, 10, 10}, {3, false, 10, 3}, {-3, false, 10, 10}, {0, true, 10, 10},
               {0, false, 10, 10}, {-20, true, 10, 10}};
  for (const Case& c : cases)
    EXPECT_EQ(dom::limitByPosition(c.position, c.buy, c.volume), c.placed) << c.position << (c.buy ? " buy" : " sell");
}

TEST(DomTradingRules, TheLockComesFromThePaneTheStrategyOrItsLegs) {
  FutureStrategy s;
  s.leg_count = 2;
  s.legs[0].id = 71;
  s.legs[1].id = 72;
  EXPECT_FALSE(dom::isTradeLocked(false, &s, -1));
  EXPECT_TRUE(dom::isTradeLocked(true, nullptr, -1));
  s.legs[1].is_trade_locked = 1;
  EXPECT_TRUE(dom::isTradeLocked(false, &s, -1));   // no leg bound: any leg
  EXPECT_FALSE(dom::isTradeLocked(false, &s, 0));   // leg 0 bound: only it
  EXPECT_TRUE(dom::isTradeLocked(false, &s, 1));
  EXPECT_TRUE(dom::isTradeLocked(false, &s, 7));    // out of range: every leg
  // The leg's lock is cleared first, so only the strategy's own flag can explain the lock seen
  // with leg 0 bound.
  s.legs[1].is_trade_locked = 0;
  s.is_trade_locked = 1;
  EXPECT_TRUE(dom::isTradeLocked(false, &s, 0));
  EXPECT_EQ(dom::legIdText(&s, 1), "72");
  // With two legs, index 2 is past the end; that and a null strategy both give "0" instead of
  // reading a leg.
  EXPECT_EQ(dom::legIdText(&s, 2), "0");
  EXPECT_EQ(dom::legIdText(nullptr, 0), "0");
}

TEST(DomTradingRules, ATriggerSellLineCarriesItsLabelTheStrategyAndOffsetZero) {
  dom::DomTradeTarget target;
  auto contract = std::make_shared<tillerbay::ZRContract>("rb2410", tillerbay::kContractFuture);
  target.contract = contract;
  target.timeCondition = 2;
  target.offsetMode = 2;
  FutureStrategy s;
  s.id = 9;
  std::strcpy(s.account_id, "A1");
  std::strcpy(s.user_id, "u1");
  dom::DomOrderRequest trigger;
  trigger.price = 3512;
  trigger.direction = -1;
  trigger.volume = 3;
  trigger.kind = dom::kDomKindTrigger;
  trigger.offset = 0;
  trigger.legId = "44";
  const StrategyTriggerLine l = dom::buildTriggerLine(target, &s, trigger, 1'000'000);
  EXPECT_EQ(l.trigged_action, kTriggerActionSell);
  EXPECT_STREQ(acpToUtf8(l.trigged_desc), "触卖3手");
  // The target's offset mode 2 does not reach the trigger line.
  EXPECT_EQ(l.trigged_offset, 0);
  EXPECT_EQ(l.order_time_condition, 0);  // only resting lines take the time condition
  EXPECT_EQ(l.strategy_id, 9);
  EXPECT_EQ(l.leg_id, 44);
  EXPECT_STREQ(l.account_id, "A1");
  EXPECT_STREQ(l.contract, "rb2410");
  EXPECT_EQ(l.horizon_type, 1);
  // The line's times count back from the time passed in: 1000000 gives x2 = 999700 and x1 =
  // 913300.
  EXPECT_EQ(l.x2, 1'000'000 - 300);
  EXPECT_EQ(l.x1, 1'000'000 - 300 - 86400);
  EXPECT_EQ(l.y1, 3512);
  EXPECT_EQ(l.remotePrice, 3512);
  dom::DomOrderRequest resting = trigger;
  resting.kind = dom::kDomKindResting;
  resting.direction = 1;
  const StrategyTriggerLine r = dom::buildTriggerLine(target, &s, resting, 1'000'000);
  EXPECT_EQ(r.trigged_action, kTriggerActionRestBuy);
  EXPECT_STREQ(acpToUtf8(r.trigged_desc), "挂买3手");
  EXPECT_EQ(r.order_time_condition, 2);
}

// The window defaults outlive a single test, both in memory and in their file, so a height saved
// by one test would otherwise become the next one's default.
class DomPaneSettings : public testing::Test {
 protected:
  void SetUp() override { dom::resetWindowDefaults(); }
  void TearDown() override {
    std::filesystem::remove(dom::windowDefaultsPath());
    dom::resetWindowDefaults();
  }
};

// Loading refuses a bad value and keeps that key's default, where the pane's setRowHeight clamps:
// 101 gives 28 here, not 100. A number written as a string is refused too, and the good keys
// beside it still load.
TEST_F(DomPaneSettings, OutOfRangeValuesAreIgnoredKeyByKey) {
  struct Case {
    const char* json;
    int rowHeight, addTick, quantity, offsetMode;
  } cases[] = {
      {R"({"rowHeight": 11, "addTick": 7})", 28, 7, 1, 0},
      {R"({"rowHeight": 101, "quantity": 0, "offsetMode": 3})", 28, 5, 1, 3},
      {R"({"rowHeight": 40, "quantity": 100000, "offsetMode": 4})", 40, 5, 100000, 0},
      {R"({"rowHeight": "30", "addTick": -100001})", 28, 5, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Json::Value v;
    ASSERT_TRUE(Json::Reader().parse(c.json, v));
    dom::DomSettings s;
    s.load(v);
    EXPECT_EQ(s.rowHeight, c.rowHeight);
    EXPECT_EQ(s.addTick, c.addTick);
    EXPECT_EQ(s.quantity, c.quantity);
    EXPECT_EQ(s.offsetMode, c.offsetMode);
    dom::DomSettings back;
    back.load(s.toJson());
    // Comparing the whole documents also covers the settings not checked one by one above.
    EXPECT_EQ(back.toJson(), s.toJson());
  }
}

TEST_F(DomPaneSettings, WithoutARowHeightTheWindowDefaultsGiveIt) {
  std::filesystem::create_directories(dom::windowDefaultsPath().parent_path());
  // The temporary stream closes at the end of this statement, so the text is on disk before load
  // reads it.
  std::ofstream(dom::windowDefaultsPath()) << R"({"recentDomRowHeight": 40, "other": 1})";
  dom::DomSettings s;
  s.load(Json::Value(Json::objectValue));
  EXPECT_EQ(s.rowHeight, 40);
  // A new height is written back with the rest of the document.
  ASSERT_TRUE(dom::saveDefaultRowHeight(33));
  // Forgetting the value in memory makes the next read prove that 33 reached the file.
  dom::resetWindowDefaults();
  EXPECT_EQ(dom::defaultRowHeight(), 33);
  std::ifstream in(dom::windowDefaultsPath());
  Json::Value doc;
  ASSERT_TRUE(Json::Reader().parse(in, doc));
  EXPECT_EQ(doc["other"].asInt(), 1);
}

TEST(DomPaneTitle, TheNameIsCutAtWholeCharactersWithAnEllipsis) {
  const auto perChar = [](const std::string& s) {
    float w = 0;
    // UTF-8 continuation bytes (10xxxxxx) add no width, so a Chinese character measures 10 like a
    // digit.
    for (unsigned char c : s) w += (c & 0xC0) != 0x80 ? 10.0f : 0.0f;
    return w;
  };
  EXPECT_EQ(dom::fitTextWithEllipsis("rb2410", 60, perChar), "rb2410");
  // Seven characters need 70; the ellipsis takes 10 of the 50, leaving room for four. Below, a
  // width of 5 still yields the bare ellipsis.
  EXPECT_EQ(dom::fitTextWithEllipsis("螺纹钢2410", 50, perChar), "螺纹钢2…");
  EXPECT_EQ(dom::fitTextWithEllipsis("螺纹钢", 5, perChar), "…");
  // Each of these characters takes three bytes, so a limit of 7 falls inside the third and the cut
  // moves back to 6.
  EXPECT_EQ(dom::cutUtf8("螺纹钢", 7), "螺纹");
}

}  // namespace
