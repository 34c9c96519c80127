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
      // Nothing held: no working close holds any back.
      {"a close of lots not held", &DirectOrderHits::close, 5, true, 1, "平仓可平持仓不足, 当前可平0手, 请求1手"},
      {"a close of today's lots not held", &DirectOrderHits::closeToday, 5, true, 1, "平今可平持仓不足, 当前可平0手, 请求1手"},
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

}  // namespace
}  // namespace first_day_test
