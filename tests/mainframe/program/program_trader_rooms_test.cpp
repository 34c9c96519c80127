// The rooms a new user walks into from the menus, as the program wires them, on the paper CTP: the
// "组合窗口" opened while the linked chart shows a spread takes that spread at once and says nothing of
// an empty window, a new order ladder says how it gets a contract, and a leg price basis picked in the
// combination window for a spread no strategy trades yet is stored with the spread and reaches the
// chart, whose menu then offers the spread maker.

#include <gtest/gtest.h>

#include <string>

#include "contract/zr_contract.h"
#include "frame_notices.h"
#include "mainframe/main_frame.h"
#include "mainframe/pane_openers.h"
#include "panes/chart/chart_context_menu.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/contracts/contract_select_opener.h"
#include "panes/contracts/contract_select_pane.h"
#include "panes/contracts/futures_spread_composer.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "program_fixture.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

using panes::chart::CDockingContractChartWnd;
using panes::contracts::CDockingContractSelectWnd;
using panes::contracts::FuturesSpreadComposer;
using panes::contracts::multileg_pane::CDockingMultiLegPropertyWnd;
using platform::ui::testing::PumpUntil;

constexpr const char* kEmptyCombinationHint = "组合窗口尚无多腿合约";
constexpr int kCombinationWindowCommand = 19, kOrderLadderCommand = 4;

class TraderRoomsMenus : public ProgramWiringTest {
 protected:
  // A spread of two legs composed in the contract selection's "期货套利" tab, stored by the back end
  // and opened on the chart of the link group; false when it did not get there.
  bool composeSpreadOnChart(CDockingContractChartWnd*& chart) {
    chart = dynamic_cast<CDockingContractChartWnd*>(
        openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
    if (chart == nullptr) return false;
    panes::contracts::showContractSelectPane(mainWindow(), 0, kPaperAccountId);
    auto* pane = dynamic_cast<CDockingContractSelectWnd*>(ui::docking::findPaneByType(panes::contracts::kContractSelectPaneType));
    if (pane == nullptr) return false;
    auto chooseTab = [&](int32_t tab) {
      for (std::size_t i = 0; i < pane->visibleTabs().size(); ++i)
        if (pane->visibleTabs()[i] == tab) pane->onHeaderButton(static_cast<int>(i));
    };
    chooseTab(panes::contracts::kTabFutures);
    if (!PumpUntil([&] { return pane->futuresTable().rowCount > 0; }, 30000)) return false;
    chooseTab(panes::contracts::kTabArbitrage);
    FuturesSpreadComposer& composer = pane->spreadComposer();
    auto fill = [&](int slot, int row) {
      platform::ui::InvalidateRect(pane->hwnd(), nullptr, false);
      platform::ui::UpdateWindow(pane->hwnd());
      const platform::ui::RECT& r = composer.hits[static_cast<std::size_t>(slot)].row;
      platform::ui::SendMessage(pane->hwnd(), platform::ui::WM_LBUTTONUP, 0,
                                platform::ui::MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
      pane->onCellClick(&pane->arbitrageTable(), row, 0);
    };
    fill(0, 1);
    fill(1, 1);
    return PumpUntil([&] { return chart->contract() != nullptr && chart->contract()->isMultiLeg; }, 30000);
  }
  static bool offersSpreadMaker(const tillerbay::ZRContract* contract) {
    for (const auto& item : panes::chart::chartContextMenu(contract, false))
      if (item.id == panes::chart::kChartAddSpreadTier) return true;
    return false;
  }
};

TEST_F(TraderRoomsMenus, ACombinationWindowTakesTheChartsSpreadAndItsLegBasisReachesTheChart) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);

  frame->executeCommand(kOrderLadderCommand);
  EXPECT_EQ(lastNoticeText(*frame), "下单窗口尚无合约: 点击窗口左上角的[选择合约]选择合约")
      << "a new, empty order ladder says how it gets a contract";

  CDockingContractChartWnd* chart = nullptr;
  ASSERT_TRUE(composeSpreadOnChart(chart));
  ASSERT_FALSE(offersSpreadMaker(chart->contract())) << "its legs are priced by the last price";

  frame->executeCommand(kCombinationWindowCommand);
  auto* legs = dynamic_cast<CDockingMultiLegPropertyWnd*>(ui::docking::findPaneByType(20));
  ASSERT_NE(legs, nullptr);
  ASSERT_NE(legs->contract(), nullptr) << "the window took the chart's spread as it opened";
  EXPECT_TRUE(legs->contract()->sameAs(chart->contract()));
  EXPECT_EQ(lastNoticeText(*frame).find(kEmptyCombinationHint), std::string::npos)
      << "no word of an empty window: " << lastNoticeText(*frame);

  // No strategy trades the spread yet: the account's engine has not loaded it, the stored spread
  // takes the basis, and the chart follows.
  legs->applyLegPriceMode(0, 1);
  ASSERT_TRUE(PumpUntil([&] {
    const tillerbay::ZRContract* shown = chart->contract();
    return shown != nullptr && !shown->legList.empty() && shown->legList[0] && shown->legList[0]->priceMode == 1;
  }, 30000)) << "the chart's spread prices its first leg by the bid";
  EXPECT_TRUE(offersSpreadMaker(chart->contract())) << "the chart's menu offers the spread maker";

  // Closed and opened again with no chart showing a spread: the window says how it gets one.
  platform::ui::DestroyWindow(legs->hwnd());
  ASSERT_TRUE(PumpUntil([] { return ui::docking::findPaneByType(20) == nullptr; }, 30000));
  platform::ui::DestroyWindow(chart->hwnd());
  ASSERT_TRUE(PumpUntil([] { return ui::docking::findPaneByType(ui::docking::kChartPaneType) == nullptr; }, 30000));
  frame->executeCommand(kCombinationWindowCommand);
  EXPECT_EQ(lastNoticeText(*frame).rfind(kEmptyCombinationHint, 0), 0u) << lastNoticeText(*frame);
}

}  // namespace
}  // namespace program_wiring_test
