// The card's texts and menus: status names, the stop mode, the bounded text buffer, the card's lines
// for a strategy, a leg and a proxy, and the item lists of the status badge, the stop text and the
// context menu.

#include <string>
#include <vector>

#include "chart/model/strategy/strategy_card_menus.h"
#include "chart/model/strategy/strategy_card_text.h"
#include "strategy_overlay_fixture.h"

namespace strategy_overlay_test {
namespace {

using namespace chart::model;

// TEST_F takes its suite name from the fixture class, so the two empty subclasses split text and
// menu tests into separate suites while both run on the StrategyOverlayGui setup.
class StrategyOverlayTexts : public StrategyOverlayGui {};
class StrategyOverlayMenus : public StrategyOverlayGui {};

// Keeps the items' order, so comparing the result pins the position of each entry, separators
// ("-") included.
std::vector<std::string> textsOf(const std::vector<CardMenuItem>& items) {
  std::vector<std::string> out;
  for (const CardMenuItem& i : items) out.push_back(i.text);
  return out;
}

// Collects ids instead of texts, in menu order; an expected list therefore also proves that no
// other item is checked.
std::vector<int32_t> checkedOf(const std::vector<CardMenuItem>& items) {
  std::vector<int32_t> out;
  for (const CardMenuItem& i : items)
    if (i.checked) out.push_back(i.id);
  return out;
}

TEST_F(StrategyOverlayTexts, StatusNamesAndStopModes) {
  // The codes have gaps: 5 and -1 both fall back to 未知, while 9 and 10 have names of their own.
  // Codes 2 and 9 differ only in word order.
  const std::pair<int32_t, const char*> names[] = {{0, "新建"},     {1, "正常"},     {2, "触发止损"}, {3, "已关闭"},
                                                   {4, "强制关闭"}, {5, "未知"},     {9, "止损触发"}, {10, "下单错误"},
                                                   {-1, "未知"}};
  for (const auto& [status, name] : names) EXPECT_STREQ(strategyStatusName(status), name) << status;
  FutureStrategy s;
  EXPECT_EQ(stopModeText(s), "不止损");
  // isA0 turns the stop on; the tick count and the trailing type show in the text only after that.
  s.ruleSet.isA0 = true;
  s.trail_stop_tick = 15;
  EXPECT_EQ(stopModeText(s), "固定 15tick");
  s.trail_stop_type = 1;
  // A divisor of 0 reads as 2, so the text never shows a division by zero.
  s.trail_stop_divisor = 0;
  EXPECT_EQ(stopModeText(s), "浮盈/2");
  s.trail_stop_divisor = 3;
  EXPECT_EQ(stopModeText(s), "浮盈/3");
}

TEST_F(StrategyOverlayTexts, TheFormatBufferKeepsRoomForItsTerminatorAndTakesNothingWhenFull) {
  char text[8];
  // Eight bytes hold seven characters and the terminator. After "123" only four of the six letters
  // fit, and the returned 7 is the length now stored, not the length asked for.
  FormatBuffer b{text, sizeof text, 0};
  EXPECT_EQ(appendFormat(b, "%d", 123), 3u);
  EXPECT_EQ(appendFormat(b, "%s", "abcdef"), 7u);
  EXPECT_STREQ(text, "123abcd");
  EXPECT_EQ(appendFormat(b, "x"), 7u);
  EXPECT_STREQ(text, "123abcd");
}

TEST_F(StrategyOverlayTexts, TheCardShowsTheStrategyALegOrItsProxy) {
  FutureStrategy s;
  s.sequence = 12;
  std::strcpy(s.strategy_name, "main");
  // A sub name of "-" stays out of the title, which reads just "main".
  std::strcpy(s.strategy_sub_name, "-");
  s.status = 1;
  s.ruleSet.isA0 = true;
  s.trail_stop_tick = 20;
  s.accumulate_quantity = 3;
  s.comb_volume = 2;
  s.leg_count = 2;
  s.legs[1].sequence = 1;
  s.legs[1].accumulate_quantity = -1;
  std::strcpy(s.legs[1].contract_name, "leg-b");
  StrategyOverlayState st;
  // P&L is shown in whole numbers: 12.6 becomes 13 and -3.4 becomes -3.
  st.heldPnl = 12.6;
  st.floatPnl = -3.4;
  EXPECT_EQ(strategyCardText(s, nullptr, st), "策略12 main\n \n持仓: 3 [组合:2]\t止损: 固定 20tick\n持盈: 13\t浮盈: -3");
  // With a leg selected, title, position and P&L come from that leg, but the stop text still comes
  // from the strategy. The leg's sequence 1 is shown as 腿2, counted from one.
  st.selectedLeg = 1;
  st.legFigures[1].heldPnl = 5;
  st.legFigures[1].floatPnl = 1.5;
  EXPECT_EQ(strategyCardText(s, nullptr, st), "策略12 腿2 leg-b\n \n持仓: -1\t止损: 固定 20tick\n持盈: 5\t浮盈: 2");
  st.selectedLeg = 4;  // outside the legs: the whole strategy
  FutureStrategy proxy;
  proxy.sequence = 3;
  std::strcpy(proxy.strategy_name, "agent");
  proxy.status = 3;
  proxy.accumulate_quantity = 0;
  proxy.final_gain_loss = -250.4;
  // With a proxy, the position (0) and the closed P&L (-250.4, shown as -250) are the proxy's,
  // while 持盈 and 浮盈 remain those of the overlay state.
  s.status = 2;
  EXPECT_EQ(strategyCardText(s, &proxy, st),
            "策略12 main\n \n代理: 策略3 agent\n持仓: 0\t \n持盈: 13\t浮盈: -3\n平仓盈亏: -250");
}

TEST_F(StrategyOverlayTexts, MeasuringWithoutAWindowStillGivesTheLinesAndTheTag) {
  FutureStrategy s;
  s.status = 1;
  StrategyOverlayState st;
  measureStrategyCard(s, nullptr, st, nullptr);
  EXPECT_EQ(st.lineCount, 4);
  EXPECT_EQ(st.lines[1], " ");
  EXPECT_EQ(st.tagWidth, scaledPixels(90));
  EXPECT_EQ(st.tagHeight, scaledPixels(30));
  EXPECT_EQ(st.cardHeight, 4 * st.lineHeight + 2 * scaledPixels(5));
  // The button row alone: four buttons of 0.6 x the font height and three gaps.
  const int32_t buttons = 4 * cardButtonSize() + 3 * scaledPixels(8);
  // Only a lower bound, since the text lines may need more width than the buttons.
  EXPECT_GE(st.cardWidth, buttons + 3 * scaledPixels(10));
}

TEST_F(StrategyOverlayMenus, TheStatusMenuFollowsTheStatusAndThePosition) {
  FutureStrategy s;
  EXPECT_EQ(textsOf(strategyStatusMenuItems(s)), (std::vector<std::string>{"关闭", "-", "强制关闭"}));
  // Holding a position adds the change back to normal as the second entry.
  s.accumulate_quantity = 2;
  const std::vector<CardMenuItem> held = strategyStatusMenuItems(s);
  EXPECT_EQ(textsOf(held), (std::vector<std::string>{"关闭", "改为-正常", "-", "强制关闭"}));
  EXPECT_EQ(held[1].id, 10511);
  s.status = 1;
  EXPECT_EQ(strategyStatusMenuItems(s).front(), (CardMenuItem{10513, "改为-关闭", false}));
  // A closed strategy offers a single entry even with the position of 2 still set; it reuses id
  // 10511 under a shorter text.
  s.status = 3;
  EXPECT_EQ(strategyStatusMenuItems(s), (std::vector<CardMenuItem>{{10511, "正常", false}}));
}

TEST_F(StrategyOverlayMenus, TheStopMenuChecksTheModeAndTheDistance) {
  FutureStrategy s;
  // A distance is set while the stop is off, to show that it gets no check mark until isA0 is on.
  s.trail_stop_tick = 10;
  std::vector<CardMenuItem> items = stopMenuItems(s);
  EXPECT_EQ(checkedOf(items), (std::vector<int32_t>{10523})) << "stop-loss off: only 不止损";
  EXPECT_EQ(items.size(), 16u);
  EXPECT_EQ(items[3].text, "初始止损+浮盈/2");
  s.ruleSet.isA0 = true;
  EXPECT_EQ(checkedOf(stopMenuItems(s)), (std::vector<int32_t>{10450, 10403}));
  s.trail_stop_type = 1;
  s.trail_stop_divisor = 3;
  // Switching to the floating-profit mode adds three rows (16 to 19). With 11 ticks no distance is
  // checked, only the mode 10451 and the divisor 10453.
  s.trail_stop_tick = 11;
  items = stopMenuItems(s);
  EXPECT_EQ(items.size(), 19u);
  EXPECT_EQ(items[5].text, "    浮盈分母 /3");
  EXPECT_EQ(checkedOf(items), (std::vector<int32_t>{10451, 10453}));
}

TEST_F(StrategyOverlayMenus, AStockOptionCombinationOffersItsSplitsUpToTwentyLots) {
  FutureStrategy s;
  s.status = 1;
  s.contract_type = 1;
  s.is_multi_leg = 1;
  // A short position: its 30 lots are all combined already, so no entry to combine appears.
  s.accumulate_quantity = -30;
  s.comb_volume = 30;
  std::vector<ContextMenuEntry> entries = strategyContextMenuEntries(s, 1, -1);
  // Fatal on purpose: the checks below index up to entry 23. The lot entries stop at 20 although
  // 30 lots are combined.
  ASSERT_EQ(entries.size(), 24u);  // submenu, 20 lots, separator, all, clear (nothing to combine)
  EXPECT_TRUE(entries[0].submenu);
  EXPECT_EQ(entries[0].item.text, "组合拆分");
  EXPECT_EQ(entries[20].item, (CardMenuItem{4341, "20手", false}));
  EXPECT_EQ(entries[22].item, (CardMenuItem{4342, "全部", false})) << "an id of its own, whatever the lots";
  EXPECT_EQ(entries[23].item.id, 4309);
  // With two combined lots the list shrinks: request at 0, submenu at 1, lots at 2 and 3,
  // separator at 4, 全部 at 5.
  s.comb_volume = 2;
  entries = strategyContextMenuEntries(s, 7, -1);
  EXPECT_EQ(entries.front().item, (CardMenuItem{4310, "组合申请", false}));
  EXPECT_EQ(entries[5].item, (CardMenuItem{4342, "全部", false}));
  EXPECT_EQ(splitMenuLots(4342, s), 2) << "all the combined lots";
  s.comb_volume = 30;
  // Lot ids count from 4321, so 4331 means 10 lots. 4342 reads comb_volume instead, giving 30 here
  // and 2 above; the neighbours 4321 and 4343 lie outside the range and give 0.
  for (const auto& [id, lots] : {std::pair{4322, 1}, std::pair{4331, 10}, std::pair{4341, 20}, std::pair{4342, 30},
                                 std::pair{4321, 0}, std::pair{4343, 0}})
    EXPECT_EQ(splitMenuLots(id, s), lots) << id;
  s.comb_volume = 2;
  // Without the stock-option contract type the split entries vanish, though is_multi_leg and the
  // combined volume are still set.
  s.contract_type = 0;
  EXPECT_TRUE(strategyContextMenuEntries(s, 1, -1).empty());
  EXPECT_EQ(strategyContextMenuEntries(s, 3, 6).size(), 3u);
  EXPECT_TRUE(strategyContextMenuEntries(s, 3, 1).empty());
}

}  // namespace
}  // namespace strategy_overlay_test
