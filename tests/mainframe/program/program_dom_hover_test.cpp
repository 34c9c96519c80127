// The order ladder's hovered price as a marker on the charts, as the program wires it on the paper
// CTP: the ladder publishes to the main frame, which marks every chart of the ladder's workspace that
// shows its contract; leaving the rows, a chart taking another contract and the ladder closing each
// take the marker away.

#include <cmath>
#include <cstring>
#include <memory>

#include "backend/backend_bootstrap.h"
#include "contract/zr_contract.h"
#include "mainframe/main_frame.h"
#include "mainframe/pane_openers.h"
#include "panes/chart/chart_dom_hover_marker.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/chart/dom/dom_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "program_fixture.h"

namespace program_wiring_test {
namespace {

namespace pui = platform::ui;
namespace uit = platform::ui::testing;
using panes::chart::CDockingContractChartWnd;
using panes::chart::domHoverMarkerPrice;
using panes::chart::dom::CDockingContractDOMWnd;

// The charts draw the bars the program's own market-data service makes from the replayed day.
class DomHoverMarkerRun : public ProgramWiringTest {
 protected:
  static CDockingContractChartWnd* chartOf(const char* code, int linkGroup) {
    auto* chart = dynamic_cast<CDockingContractChartWnd*>(
        createPaneInCurrentWorkspace(ui::docking::kChartPaneType, u"行情", pui::RECT{100, 100, 700, 500}));
    if (chart == nullptr) return nullptr;
    chart->setLinkGroup(linkGroup);
    chart->setContract(paperContract(code).get(), 0, -1);
    return chart;
  }
  // Moves the mouse to the middle of the ladder's rows, one row further down per step; the price of
  // the row under it.
  static double hoverRow(CDockingContractDOMWnd* dom, int rowsDown) {
    const platform::gfx::RectF rows = dom->ladderArea();
    const int x = static_cast<int>((rows.left + rows.right) / 2);
    const int y = static_cast<int>((rows.top + rows.bottom) / 2) + rowsDown * dom->ladder().rowPx;
    pui::SendMessage(dom->hwnd(), pui::WM_MOUSEMOVE, 0, pui::MAKELPARAM(x, y));
    EXPECT_GE(dom->hover().row, 0);
    EXPECT_NE(dom->hover().tick, 0);
    return dom->hover().tick * dom->contract()->minTick;
  }
  static bool marked(const CDockingContractChartWnd* chart, double price) {
    return domHoverMarkerPrice(*chart) == price;
  }
  static bool unmarked(const CDockingContractChartWnd* chart) { return std::isnan(domHoverMarkerPrice(*chart)); }
};

TEST_F(DomHoverMarkerRun, TheHoveredRowMarksTheChartsOfItsContractInItsWorkspaceUntilItGoes) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  auto* dom = dynamic_cast<CDockingContractDOMWnd*>(
      createPaneInCurrentWorkspace(ui::docking::kDomPaneType, u"盘口", pui::RECT{720, 100, 1100, 800}));
  ASSERT_NE(dom, nullptr);
  dom->setLinkGroup(1);
  dom->setContract(paperContract("rb2410").get(), 0, -1);
  CDockingContractChartWnd* sameGroup = chartOf("rb2410", 1);
  CDockingContractChartWnd* otherGroup = chartOf("rb2410", 2);
  CDockingContractChartWnd* otherContract = chartOf("m2409", 1);
  ASSERT_TRUE(sameGroup && otherGroup && otherContract);
  frame->addWorkspace();
  CDockingContractChartWnd* away = chartOf("rb2410", 1);
  ASSERT_NE(away, nullptr);
  ASSERT_TRUE(uit::PumpUntil([&] { return panes::chart::canShowDomHoverMarker(*away); }, 30000));
  frame->selectWorkspace(0);
  ASSERT_TRUE(uit::PumpUntil([&] {
    for (const CDockingContractChartWnd* c : {sameGroup, otherGroup, otherContract})
      if (!panes::chart::canShowDomHoverMarker(*c)) return false;
    return dom->paintedFrames() > 0 && dom->ladder().total > 0 && dom->contract()->minTick > 0;
  }, 30000));

  // The charts of the contract in the ladder's workspace follow the row under the mouse, whatever
  // their link group; the other contract's and the other workspace's do not.
  const double first = hoverRow(dom, 0);
  ASSERT_TRUE(uit::PumpUntil([&] { return marked(sameGroup, first); }, 30000));
  EXPECT_TRUE(marked(otherGroup, first));
  EXPECT_TRUE(unmarked(otherContract));
  EXPECT_TRUE(unmarked(away));
  const double next = hoverRow(dom, 2);
  ASSERT_NE(next, first);
  ASSERT_TRUE(uit::PumpUntil([&] { return marked(sameGroup, next); }, 30000));
  EXPECT_TRUE(marked(otherGroup, next));

  // Leaving the ladder takes the markers away.
  pui::SendMessage(dom->hwnd(), pui::WM_MOUSELEAVE, 0, 0);
  ASSERT_TRUE(uit::PumpUntil([&] { return unmarked(sameGroup); }, 30000));
  EXPECT_TRUE(unmarked(otherGroup));

  // A chart that takes another contract drops its marker at once and is not marked again.
  const double again = hoverRow(dom, 1);
  ASSERT_TRUE(uit::PumpUntil([&] { return marked(otherGroup, again); }, 30000));
  otherGroup->setContract(paperContract("m2409").get(), 0, -1);
  EXPECT_TRUE(unmarked(otherGroup));
  const double moved = hoverRow(dom, 3);
  ASSERT_TRUE(uit::PumpUntil([&] { return marked(sameGroup, moved); }, 30000));
  EXPECT_TRUE(unmarked(otherGroup));

  // The ladder closing takes its marker and its entry with it.
  dom->closePane();
  ASSERT_TRUE(uit::PumpUntil([&] { return unmarked(sameGroup); }, 30000));
  EXPECT_EQ(frame->domHoverPrices().entryCount(), 0u);
  EXPECT_EQ(frame->domHoverPrices().ownedCharts(), 0u);
  EXPECT_TRUE(unmarked(away));
}

}  // namespace
}  // namespace program_wiring_test
