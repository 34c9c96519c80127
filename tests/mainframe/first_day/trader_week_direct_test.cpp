// The direct order pane ("CTP下单") on the workstation as scripts/run lays it out: everything a trader
// can set in its form that cannot be traded (no price picked, a close of lots the account does not
// hold, more lots than the account's funds carry) is refused with the pane's or the counter's words,
// and the paper CTP takes no order of it.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "direct_order_hands.h"
#include "first_day_steps.h"
#include "panes/chart/chart_context_menu.h"
#include "panes/trading/direct/direct_order_pane.h"
#include "trader_views.h"

namespace first_day_test {
namespace {

using panes::trading::CDockingCTPTradeDirectlyWnd;
using panes::trading::DirectOrderHits;

class TraderWeekDirect : public FirstDaySteps {
 protected:
  static std::string lastNotice() {
    const tillerbay::UiNotice* n = CMainFrame::instance()->lastNotice();
    return n != nullptr ? std::string(acpToUtf8(n->text)) : std::string();
  }
  static std::size_t counterOrderCount() { return PaperBooks::rows("SELECT * FROM 'CThostFtdcOrderField';").size(); }

  // The chart's background menu, its "CTP下单": the pane once it shows the chart's contract and depth.
  static CDockingCTPTradeDirectlyWnd* openFromChart(CDockingContractChartWnd& chart, const std::string& code) {
    platform::ui::RECT client{};
    platform::ui::GetClientRect(chart.hwnd(), &client);
    platform::ui::UpdateWindow(chart.hwnd());
    const platform::ui::POINT at = toScreen(chart.hwnd(), client.right * 2 / 5, client.bottom / 3);
    uit::MouseMove(at, platform::ui::GetAncestor(chart.hwnd(), platform::ui::GA_ROOT));
    uit::Click(2, at, platform::ui::GetAncestor(chart.hwnd(), platform::ui::GA_ROOT));
    if (!uit::PumpUntil([] { return ui::controls::CPopupMenuWnd::currentMenu != nullptr; }, 10000) ||
        !popup_menu_test::clickOpenMenuItem(panes::chart::kChartOrderEntry))
      return nullptr;
    CDockingCTPTradeDirectlyWnd* pane = awaitPane<CDockingCTPTradeDirectlyWnd>({}, 10000);
    if (pane == nullptr ||
        !uit::PumpUntil([&] { return pane->contractCode() == code && pane->depth().tickTime != 0; }, 30000))
      return nullptr;
    return pane;
  }
};

// What the trader sets in the form before "提交", and the words that refuse it.
struct BadOrder {
  const char* what;
  platform::ui::RECT DirectOrderHits::*offset;
  int level;  // the depth level clicked: -1 none, else 卖五 .. 买五 (0 .. 9)
  bool sell;  // the level's volume column (a sell) rather than its price column (a buy)
  int lots;
  const char* said;  // a part of the notice that refuses it
};

TEST_F(TraderWeekDirect, WhatTheFormCannotTradeIsRefusedInWordsAndTheCounterTakesNoOrder) {
  ASSERT_TRUE(start());
  CDockingContractChartWnd* chart = layoutChart();
  ASSERT_NE(chart, nullptr);
  // Copper: a hundred lots, the most the quantity box offers, need more margin than the account holds.
  const std::string code = pickFutureForChart(*chart, "SHFE", "cu");
  ASSERT_FALSE(code.empty());
  CDockingCTPTradeDirectlyWnd* pane = openFromChart(*chart, code);
  ASSERT_NE(pane, nullptr) << "the chart's CTP下单 showed no pane with the depth of " << code << "; notice: " << lastNotice();
  ASSERT_EQ(pane->accountId(), kPaperAccountId);

  const BadOrder cases[] = {
      {"no price picked", &DirectOrderHits::open, -1, false, 1, "请先选择下单价格!"},
      {"a close of lots not held", &DirectOrderHits::close, 5, true, 1, "平仓可平持仓不足"},
      {"a close of today's lots not held", &DirectOrderHits::closeToday, 5, true, 1, "平今可平持仓不足"},
      {"more lots than the funds carry", &DirectOrderHits::open, 4, false, 100, "可用资金不足"},
  };
  for (const BadOrder& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(paintDirectPane(*pane));
    pressInDirectPane(*pane, pane->hits().*c.offset);
    ASSERT_TRUE(pickDirectQuantity(*pane, c.lots)) << "the quantity picker gave no " << c.lots;
    if (c.level >= 0) {
      ASSERT_TRUE(paintDirectPane(*pane));
      const std::size_t level = static_cast<std::size_t>(c.level);
      ASSERT_TRUE(panes::trading::depthLevelHasPrice(pane->depth().prices[level]));
      pressInDirectPane(*pane, c.sell ? pane->hits().volumeCells[level] : pane->hits().priceCells[level]);
      ASSERT_TRUE(uit::PumpUntil([&] { return pane->price() != 0; }, 10000)) << "the depth's click chose no price";
      EXPECT_EQ(pane->side(), c.sell ? -1 : 1);
    }
    const std::size_t orders = counterOrderCount();
    ASSERT_TRUE(paintDirectPane(*pane));
    pressInDirectPane(*pane, pane->hits().submit);
    EXPECT_TRUE(uit::PumpUntil([&] { return lastNotice().find(c.said) != std::string::npos; }, 30000))
        << "the last notice: " << lastNotice();
    EXPECT_EQ(counterOrderCount(), orders) << "the counter took an order";
    EXPECT_EQ(PaperBooks::workingOrders().size(), 0u) << listedOrders(PaperBooks::workingOrders());
    EXPECT_TRUE(PaperBooks::positions().empty()) << listedHeld(PaperBooks::positions());
  }
}

// A close the account's lots cannot take is refused with the reason that holds at that moment: on the
// exchange that closes by record, today's lots need 平今 and earlier ones 平仓; lots held back by a
// close still working are named as such, and only then.
TEST_F(TraderWeekDirect, ARefusedCloseSaysWhyTheLotsHeldCannotBeClosed) {
  ASSERT_TRUE(start());
  CDockingContractChartWnd* chart = layoutChart();
  ASSERT_NE(chart, nullptr);
  const std::string code = pickFutureForChart(*chart, "SHFE", "rb");
  ASSERT_FALSE(code.empty());
  CDockingCTPTradeDirectlyWnd* pane = openFromChart(*chart, code);
  ASSERT_NE(pane, nullptr) << "the chart's CTP下单 showed no pane with the depth of " << code << "; notice: " << lastNotice();

  // The form's side, price and lots as the trader sets them, then "提交".
  const auto submit = [&](platform::ui::RECT DirectOrderHits::*offset, std::size_t level, bool sell, int lots) {
    ASSERT_TRUE(paintDirectPane(*pane));
    pressInDirectPane(*pane, pane->hits().*offset);
    ASSERT_TRUE(pickDirectQuantity(*pane, lots));
    ASSERT_TRUE(paintDirectPane(*pane));
    ASSERT_TRUE(panes::trading::depthLevelHasPrice(pane->depth().prices[level]));
    pressInDirectPane(*pane, sell ? pane->hits().volumeCells[level] : pane->hits().priceCells[level]);
    ASSERT_TRUE(uit::PumpUntil([&] { return pane->price() != 0 && pane->side() == (sell ? -1 : 1); }, 10000));
    ASSERT_TRUE(paintDirectPane(*pane));
    pressInDirectPane(*pane, pane->hits().submit);
  };
  const std::pair<std::string, int> longLots{code, 0};
  // One lot bought at the best ask: today's lot, long.
  submit(&DirectOrderHits::open, 4, false, 1);
  ASSERT_TRUE(uit::PumpUntil([&] { return PaperBooks::positions()[longLots] == 1; }, 30000))
      << listedHeld(PaperBooks::positions()) << "; notice: " << lastNotice();

  struct Refusal {
    const char* what;
    platform::ui::RECT DirectOrderHits::*offset;
    int lots;
    const char* said;
  };
  const Refusal before[] = {
      {"a plain close of today's lot", &DirectOrderHits::close, 1, "平仓可平持仓不足, 当前可平0手(上期所平仓只平昨仓, 今仓1手请用平今)"},
      {"a close-today of more than is held", &DirectOrderHits::closeToday, 2, "平今可平持仓不足, 当前可平1手, 请求2手"},
  };
  const auto refused = [&](const Refusal& c) {
    SCOPED_TRACE(c.what);
    const std::size_t orders = counterOrderCount();
    // A sell at the best ask rests, whatever it closes.
    submit(c.offset, 4, true, c.lots);
    EXPECT_TRUE(uit::PumpUntil([&] { return lastNotice().find(c.said) != std::string::npos; }, 30000))
        << "the last notice: " << lastNotice();
    EXPECT_EQ(lastNotice().find("在途"), std::string::npos) << lastNotice();
    EXPECT_EQ(counterOrderCount(), orders) << "the counter took an order";
  };
  for (const Refusal& c : before) refused(c);

  // The lot closed today by an order that rests: the next close is refused for the lot it holds back.
  const std::size_t orders = counterOrderCount();
  submit(&DirectOrderHits::closeToday, 4, true, 1);
  ASSERT_TRUE(uit::PumpUntil([&] { return PaperBooks::workingOrders().size() == 1; }, 30000))
      << listedOrders(PaperBooks::workingOrders()) << "; notice: " << lastNotice();
  ASSERT_EQ(counterOrderCount(), orders + 1);
  submit(&DirectOrderHits::closeToday, 4, true, 1);
  EXPECT_TRUE(uit::PumpUntil(
      [&] { return lastNotice().find("平今可平持仓不足, 当前可平0手(在途平仓单占1手)") != std::string::npos; }, 30000))
      << "the last notice: " << lastNotice();
  EXPECT_EQ(counterOrderCount(), orders + 1) << "the counter took a second close";
}

}  // namespace
}  // namespace first_day_test
