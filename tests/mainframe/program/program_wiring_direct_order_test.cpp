// The direct order pane as the program wires it: the main frame opens one, bound to the contract, that
// stays a floating window; a second contract re-binds the same pane. Opened from the chart's menu
// ("CTP下单") and from the caption's "交易" menu on the paper CTP, it shows its contract, depth and
// form and takes an order; what it cannot send is refused with its notice and nothing is sent.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "mainframe/main_frame.h"
#include "mainframe/pane_openers.h"
#include "panes/chart/chart_context_menu.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/trading/direct/direct_order_pane.h"
#include "panes/trading/orders/order_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "platform/ui/testing.h"
#include "program_fixture.h"
#include "ui/controls/popup_menu_clicks.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;
using panes::trading::CDockingCTPTradeDirectlyWnd;

TEST_F(ProgramWiringTest, TheMainFrameOpensOneDirectOrderPaneAndRebindsIt) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::trading::kDirectOrderPaneType));
  const tillerbay::ZRContract first("rb2410", tillerbay::kContractFuture);
  auto* pane = dynamic_cast<panes::trading::CDockingCTPTradeDirectlyWnd*>(frame->openDirectOrderPane(first));
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->contractCode(), "rb2410");
  EXPECT_EQ(pane->title(), u"CTP下单-rb2410");
  EXPECT_FALSE(pane->dockable());

  const tillerbay::ZRContract second("hc2410", tillerbay::kContractFuture);
  EXPECT_EQ(frame->openDirectOrderPane(second), pane);
  EXPECT_EQ(pane->contractCode(), "hc2410");
  EXPECT_EQ(pane->title(), u"CTP下单-hc2410");
}

class TraderWeekDirectOrder : public ProgramWiringTest {
 protected:
  // The replay at its own pace: the sample's five minutes still tick while the case runs.
  void SetUp() override {
    ProgramWiringTest::SetUp();
    root_.write("conf/backend.json",
                R"({"node_id": "wiring-test", "paperctp": {"enable": true, "tick_csv": "data/paperctp/ticks_20240610.csv", "speed_x100": 100, "reset_on_login": true, "initial_balance": 1000000}})");
  }
  panes::chart::CDockingContractChartWnd* openChart(const char* code) {
    auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
        openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
    if (chart != nullptr) chart->setContract(paperContract(code).get(), 0, -1);
    return chart;
  }
  static CDockingCTPTradeDirectlyWnd* directPane() {
    return dynamic_cast<CDockingCTPTradeDirectlyWnd*>(ui::docking::findPaneByType(panes::trading::kDirectOrderPaneType));
  }
  static panes::trading::CDockingCTPOrderWnd* orderPane() {
    CMainFrame::instance()->executeCommand(7);  // "实时回报"
    return dynamic_cast<panes::trading::CDockingCTPOrderWnd*>(ui::docking::findPaneByType(16));
  }
  static std::vector<panes::trading::OrderDisplayRow> ordersOf(panes::trading::CDockingCTPOrderWnd& pane,
                                                               const std::string& code) {
    std::vector<panes::trading::OrderDisplayRow> out;
    for (const auto& row : pane.displayRows())
      if (code == row.order.InstrumentID) out.push_back(row);
    return out;
  }
  static std::string lastNotice() {
    const tillerbay::UiNotice* n = CMainFrame::instance()->lastNotice();
    return n != nullptr ? std::string(acpToUtf8(n->text)) : std::string();
  }
  // The main window's latest notice reads the text (UTF-8) once its post is handled.
  static bool noticeShows(const std::string& text) {
    return uit::PumpUntil([&] { return lastNotice() == text; }, 10000);
  }
  // A left click at the pane's client point, as the trader's pointer gives it.
  static void clickAt(CDockingCTPTradeDirectlyWnd& pane, const platform::ui::RECT& r) {
    platform::ui::POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    platform::ui::ClientToScreen(pane.hwnd(), &at);
    uit::Click(1, at, pane.hwnd());
  }
  // The pane painted once more, so that its hit rectangles are those of what it shows.
  static bool painted(CDockingCTPTradeDirectlyWnd& pane) {
    platform::ui::InvalidateRect(pane.hwnd(), nullptr, true);
    platform::ui::UpdateWindow(pane.hwnd());
    return uit::PumpUntil([&] { return !platform::ui::IsRectEmpty(pane.hits().submit); }, 10000);
  }
};

TEST_F(TraderWeekDirectOrder, TheChartMenuOpensThePaneOnItsContractAndItsOrderReachesThePaperCtp) {
  ASSERT_TRUE(start());
  panes::chart::CDockingContractChartWnd* chart = openChart("rb2410");
  ASSERT_NE(chart, nullptr);
  panes::trading::CDockingCTPOrderWnd* orders = orderPane();
  ASSERT_NE(orders, nullptr);

  // The chart's background menu, its "CTP下单".
  panes::chart::showChartContextMenu(*chart, platform::ui::POINT{200, 200});
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(panes::chart::kChartOrderEntry));
  CDockingCTPTradeDirectlyWnd* pane = nullptr;
  ASSERT_TRUE(uit::PumpUntil([&] { return (pane = directPane()) != nullptr; }, 10000)) << "the direct order pane";
  EXPECT_EQ(pane->contractCode(), "rb2410");
  EXPECT_EQ(pane->title(), u"CTP下单-rb2410");
  EXPECT_EQ(pane->accountId(), kPaperAccountId);
  EXPECT_TRUE(platform::ui::IsWindowVisible(pane->hwnd()));
  ASSERT_TRUE(uit::PumpUntil([&] { return pane->depth().tickTime != 0; }, 30000)) << "the contract's depth";
  ASSERT_TRUE(painted(*pane)) << "the form is painted";
  {
    platform::ui::RECT client{};
    platform::ui::GetClientRect(pane->hwnd(), &client);
    EXPECT_GE(client.bottom, pane->hits().submit.bottom) << "the whole form is in the window";
  }

  // The ask of "卖一" clicked: a buy at that price; submitted, the paper CTP has the order.
  const panes::trading::DirectOrderDepth depth = pane->depth();
  ASSERT_TRUE(panes::trading::depthLevelHasPrice(depth.prices[4]));
  clickAt(*pane, pane->hits().priceCells[4]);
  ASSERT_TRUE(uit::PumpUntil([&] { return pane->price() != 0; }, 10000));
  EXPECT_EQ(pane->side(), 1);
  const double price = pane->price();
  ASSERT_TRUE(painted(*pane));
  clickAt(*pane, pane->hits().submit);
  ASSERT_TRUE(uit::PumpUntil([&] { return !ordersOf(*orders, "rb2410").empty(); }, 30000))
      << "the order in the order pane; last notice: " << lastNotice();
  const auto rows = ordersOf(*orders, "rb2410");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_DOUBLE_EQ(rows[0].order.LimitPrice, price);
  EXPECT_EQ(rows[0].order.direction, 0);
  // 操作日志 names the order's lots whether it traded yet or not (a one-lot order read "买开0手" while resting).
  ASSERT_EQ(rows[0].order.VolumeTotalOriginal, 1);
  std::vector<std::string> said;
  EXPECT_TRUE(uit::PumpUntil([&] {
    const std::string text = lastNotice();
    if (text.find("外部订单") != std::string::npos && (said.empty() || said.back() != text)) said.push_back(text);
    return !said.empty() && said.back().find("买开1手") != std::string::npos;
  }, 30000)) << lastNotice();
  for (const std::string& line : said) EXPECT_EQ(line.find("买开0手"), std::string::npos) << line;

  // The caption's "交易" > "CTP下单" brings the same pane up on the chart the trader looks at.
  ui::docking::currentDockingManager()->setActivePane(chart);
  CMainFrame::instance()->executeCommand(panes::chart::kChartOrderEntry);
  EXPECT_EQ(directPane(), pane);
  EXPECT_EQ(pane->contractCode(), "rb2410");
}

TEST_F(TraderWeekDirectOrder, WhatThePaneCannotSendIsRefusedWithItsNoticeAndNothingGoesOut) {
  ASSERT_TRUE(start());
  panes::trading::CDockingCTPOrderWnd* orders = orderPane();
  ASSERT_NE(orders, nullptr);
  CMainFrame* frame = CMainFrame::instance();
  // No chart in front: the caption menu's pane comes unbound and asks for its contract.
  for (ui::docking::CDockingWndZRBase* p : [] {
         std::vector<ui::docking::CDockingWndZRBase*> charts;
         ui::docking::collectPanesOfType(ui::docking::kChartPaneType, charts, 1);
         return charts;
       }())
    p->closePane();
  ASSERT_TRUE(uit::PumpUntil([] { return ui::docking::findPaneByType(ui::docking::kChartPaneType) == nullptr; }, 10000));
  frame->executeCommand(panes::chart::kChartOrderEntry);
  CDockingCTPTradeDirectlyWnd* pane = directPane();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->contractCode(), "");
  EXPECT_EQ(lastNotice(), "CTP下单窗口尚无合约: 点击窗口的合约框选择合约");
  ASSERT_TRUE(painted(*pane)) << "an unbound pane still shows its form";
  EXPECT_FALSE(platform::ui::IsRectEmpty(pane->hits().contract));
  clickAt(*pane, pane->hits().submit);
  EXPECT_TRUE(noticeShows("请先选择下单合约!")) << lastNotice();

  // A contract the paper exchange does not list has no depth to price an order from.
  const std::unique_ptr<tillerbay::ZRContract> unknown = paperContract("zz9999");
  ASSERT_EQ(frame->openDirectOrderPane(*unknown), pane);
  EXPECT_EQ(pane->accountId(), kPaperAccountId);
  // No quantity below one lot is taken.
  pane->chooseQuantity(0);
  EXPECT_EQ(pane->quantity(), 1);
  ASSERT_TRUE(painted(*pane));
  clickAt(*pane, pane->hits().priceCells[4]);
  EXPECT_EQ(pane->price(), 0);
  clickAt(*pane, pane->hits().submit);
  EXPECT_TRUE(noticeShows("请先选择下单价格!")) << lastNotice();

  // Nothing reached the paper CTP: an order of another contract sent afterwards is the pane's only row.
  ASSERT_EQ(frame->openDirectOrderPane(*paperContract("rb2410")), pane);
  ASSERT_TRUE(uit::PumpUntil([&] { return pane->depth().tickTime != 0; }, 30000));
  ASSERT_TRUE(painted(*pane));
  clickAt(*pane, pane->hits().volumeCells[5]);
  ASSERT_TRUE(uit::PumpUntil([&] { return pane->price() != 0; }, 10000));
  EXPECT_EQ(pane->side(), -1);
  ASSERT_TRUE(painted(*pane));
  clickAt(*pane, pane->hits().submit);
  ASSERT_TRUE(uit::PumpUntil([&] { return !orders->displayRows().empty(); }, 30000)) << lastNotice();
  EXPECT_TRUE(ordersOf(*orders, "zz9999").empty());
  EXPECT_EQ(orders->displayRows().size(), 1u);
}

}  // namespace
}  // namespace program_wiring_test
