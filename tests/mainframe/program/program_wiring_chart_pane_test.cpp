// The contract chart pane as the program wires it, on the paper CTP: type 12 makes the real chart
// pane, and a contract clicked in the contract selection pane binds it with the paper account's stamp.

#include <gtest/gtest.h>

#include <string>

#include "contract/zr_contract.h"
#include "mainframe/frame_messages.h"
#include "mainframe/main_frame.h"
#include "mainframe/pane_openers.h"
#include "chart/engine/view/chart_view_model.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "panes/contracts/contract_select_opener.h"
#include "panes/contracts/contract_select_pane.h"
#include "platform/ui/testing.h"
#include "program_fixture.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

TEST_F(ProgramWiringTest, ChartPaneIsBuiltAndTakesAContractLinkedFromTheContractSelection) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(ui::docking::paneTypeBuilt(ui::docking::kChartPaneType));
  // The cast doubles as the type check: were another class registered for the chart type, it would
  // yield null and the assertion below would stop the test.
  auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  ASSERT_NE(chart, nullptr);
  panes::contracts::showContractSelectPane(mainWindow(), 0, kPaperAccountId);
  auto* select = dynamic_cast<panes::contracts::CDockingContractSelectWnd*>(
      ui::docking::findPaneByType(panes::contracts::kContractSelectPaneType));
  ASSERT_NE(select, nullptr);
  // onHeaderButton takes a position among the visible tabs, not a tab id, so the futures tab is
  // looked up first and its index passed.
  for (std::size_t i = 0; i < select->visibleTabs().size(); ++i)
    if (select->visibleTabs()[i] == panes::contracts::kTabFutures) select->onHeaderButton(static_cast<int>(i));
  // The rows arrive while messages are pumped; a click before then would have no row to pick.
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return select->futuresTable().rowCount > 0; }, 30000));
  // The chart is not named here: the click reaches it only through the link between the two panes,
  // hence the wait for its contract below.
  select->onCellClick(&select->futuresTable(), 1, 0);
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return chart->contract() != nullptr; }, 30000));
  EXPECT_EQ(std::string(chart->contract()->accountId), kPaperAccountId);
  EXPECT_EQ(chart->contract()->exchange_type, 4u);
  // A chart with a live contract holds no remembered binding waiting to be restored.
  EXPECT_EQ(chart->rememberedBinding().empty(), true);
}

TEST_F(ProgramWiringTest, ChartToolbarContractButtonOpensTheContractSelectionOfItsGroup) {
  ASSERT_TRUE(start());
  auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  ASSERT_NE(chart, nullptr);
  // Set before the click, since the selection pane is expected to open in the group the chart has
  // at that moment.
  chart->setLinkGroup(3);
  platform::ui::InvalidateRect(chart->hwnd(), nullptr, false);
  // The toolbar's rectangles are read from the view, so a frame has to be composed before they can
  // be used to aim the click.
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return chart->composedFrames() > 0; }, 30000));
  const platform::gfx::RectF name = chart->chartView()->toolbarItemRects[0];
  ASSERT_GT(name.right, name.left);
  const int x = static_cast<int>((name.left + name.right) / 2), y = static_cast<int>((name.top + name.bottom) / 2);
  // SendMessage returns only after the button press is handled, so the selection pane can be
  // looked up at once, without pumping.
  platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_LBUTTONDOWN, platform::ui::MK_LBUTTON,
                            platform::ui::MAKELPARAM(x, y));
  auto* select = dynamic_cast<panes::contracts::CDockingContractSelectWnd*>(
      ui::docking::findPaneByType(panes::contracts::kContractSelectPaneType));
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->linkGroup(), 3);
}

TEST_F(ProgramWiringTest, ChartPaneQTurnsTheReversedViewOncePerPressForTheChartsToo) {
  ASSERT_TRUE(start());
  auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  ASSERT_NE(chart, nullptr);
  ASSERT_FALSE(reversedViewOn());
  ASSERT_FALSE(chart::engine::chartReversedView());
  // Activation can move the keyboard focus, so the chart takes the focus after the main window is
  // active.
  platform::ui::SetActiveWindow(mainWindow());
  platform::ui::SetFocus(chart->hwnd());
  // One press must flip the setting exactly once: if both the pane and the frame handled the key,
  // off would go to on and back to off, and the next check would fail.
  platform::ui::testing::KeyPress('Q');
  EXPECT_TRUE(reversedViewOn());
  EXPECT_TRUE(chart::engine::chartReversedView()) << "the charts and ladders read the same setting";
  // The second press shows that the key toggles, and leaves the setting off as the test found it.
  platform::ui::testing::KeyPress('Q');
  EXPECT_FALSE(reversedViewOn());
  EXPECT_FALSE(chart::engine::chartReversedView());
}

}  // namespace
}  // namespace program_wiring_test
