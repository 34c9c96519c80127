// The pattern pane's chart link on a host pane beside a test chart pane (type 12): the target dropped
// on the chart's plot, on its axis and outside any chart, with the drag windows on the way; and the
// one-second check linking again after a restart, asking for queries when due, following or dropping
// a contract change, losing a closed chart and unlinking when the pane left the link's workspace.

#include <gtest/gtest.h>

#include "chart_workspace_fixture.h"
#include "formula/pattern/pattern_chart_link.h"
#include "formula/pattern/pattern_drag_windows.h"
#include "platform/ui/geometry.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"

namespace kestrune_ui_test {

using namespace tillerbay;
namespace ud = ui::docking;

namespace {

constexpr int kHostPaneType = 9166;

// The pane holding the link, as the pattern pane does: the capture's loss ends the drag.
class LinkHostPane : public ud::CDockingWndZRBase, public PatternLinkHost {
 public:
  const char* className() const override { return "LinkHostPane"; }
  ud::CDockingWndZRBase* linkPane() override { return this; }
  void dropQueryResult() override { ++dropped; }
  void saveLinkState() override { ++saves; }
  void repaintLink() override {}
  bool linkBusy() const override { return busy; }
  void startLinkQuery() override { ++queries; }
  LRESULT windowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_CAPTURECHANGED) link.endDrag();
    return CDockingWndZRBase::windowProc(m, w, l);
  }
  PatternChartLink link{*this};
  int dropped = 0, saves = 0, queries = 0;
  bool busy = false;
};

class PatternPaneLinkTest : public ChartWorkspaceTest {
 protected:
  void SetUp() override {
    ChartWorkspaceTest::SetUp();
    static const bool registered = [] {
      ud::registerPaneType(kHostPaneType, [] { return new LinkHostPane; }, true, false);
      return true;
    }();
    (void)registered;
    host_ = openPane<LinkHostPane>(kHostPaneType, 3402);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    destroyDragWindows();
    ChartWorkspaceTest::TearDown();
  }
  bool shown(HWND w) { return w != nullptr && IsWindowVisible(w); }
  LinkHostPane* host_ = nullptr;
};

}  // namespace

TEST_F(PatternPaneLinkTest, PatternPaneTargetDroppedOnTheChartLinksAndOnItsPlotAnchors) {
  RECT c{};
  GetClientRect(chart_->hwnd(), &c);
  const auto [x, bar] = barAtPlot();
  ASSERT_GT(bar, 0);
  const struct {
    const char* where;
    POINT drop;
    bool frame, line;
    const char* tip;
    bool linked;
    std::int64_t anchor;
  } drops[] = {
      {"outside any chart", POINT{-400, 20}, false, false, "", false, 0},
      {"on the chart's axis", onChart(host_->hwnd(), x, c.bottom - 10), true, false, kPatternTipFollowText, true, 0},
      {"on a bar of the plot", onChart(host_->hwnd(), x, c.bottom / 2), true, true, kPatternTipAnchorText, true, bar},
  };
  for (const auto& d : drops) {
    SCOPED_TRACE(d.where);
    PatternChartLink& link = host_->link;
    const int saves = host_->saves;
    link.beginDrag();
    ASSERT_TRUE(link.dragging);
    link.dragMove(d.drop);
    EXPECT_EQ(shown(dragFrameWindow()), d.frame);
    EXPECT_EQ(shown(dragLineWindow()), d.line);
    EXPECT_EQ(shown(dragTipWindow()), d.tip[0] != 0);
    if (d.tip[0] != 0) {
      EXPECT_EQ(dragTipText(), d.tip);
    }
    if (d.frame) {
      RECT frame{}, chart{};
      GetWindowRect(dragFrameWindow(), &frame);
      GetWindowRect(chart_->hwnd(), &chart);
      EXPECT_TRUE(frame.left == chart.left && frame.top == chart.top && frame.right == chart.right &&
                  frame.bottom == chart.bottom)
          << "the frame lies over the chart's window";
    }
    link.drop(d.drop);
    EXPECT_FALSE(link.dragging) << "the released capture ended the drag";
    EXPECT_FALSE(shown(dragFrameWindow()) || shown(dragLineWindow()) || shown(dragTipWindow()));
    EXPECT_EQ(host_->saves, saves + 1) << "every drop saves the state";
    EXPECT_EQ(link.linked(), d.linked);
    EXPECT_EQ(link.anchorX, d.anchor);
    if (!d.linked) continue;
    EXPECT_EQ(link.chartWindow, chart_->hwnd());
    EXPECT_EQ(link.linkPaneId, 3301);
    EXPECT_EQ(link.linkWorkspaceKey, ws_->key);
    EXPECT_EQ(link.contract, "rb2410") << "the chart's code in lower case";
    EXPECT_EQ(link.lastQueryTick, 0u) << "a query follows at the next check";
    EXPECT_EQ(chart_->markTime, d.anchor);
    EXPECT_EQ(chart_->markLabel, "rb2410");
  }
  host_->link.backToLatest();
  EXPECT_EQ(host_->link.anchorX, 0);
  EXPECT_EQ(chart_->markTime, 0) << "back to the latest clears the chart's mark";
}

TEST_F(PatternPaneLinkTest, PatternPaneLinkCheckKeepsFollowsOrDropsTheChart) {
  PatternChartLink& link = host_->link;
  // As restored from a saved state: the workspace key, the chart's pane id, the contract and anchor.
  link.linkWorkspaceKey = ws_->key;
  link.linkPaneId = 3301;
  link.contract = "rb2410";
  link.anchorX = TestChartPane::kFirstDay + 5 * 86400;
  link.check(100000);
  EXPECT_EQ(link.chartWindow, chart_->hwnd()) << "linked again to the chart of the saved id";
  EXPECT_EQ(chart_->markTime, link.anchorX);
  EXPECT_EQ(host_->queries, 1);
  link.check(105000);
  EXPECT_EQ(host_->queries, 1) << "the next query waits 10 s";
  host_->busy = true;
  link.check(110500);
  EXPECT_EQ(host_->queries, 1) << "nor runs while the pane is busy";
  host_->busy = false;
  link.check(110500);
  EXPECT_EQ(host_->queries, 2);

  // Follow mode: the chart turns to another contract; the link follows it, unanchored, queried at once.
  ZRContract other("HC2410", kContractFuture);
  other.minTick = 2;
  chart_->boundContract = &other;
  link.check(111000);
  EXPECT_EQ(link.contract, "hc2410");
  EXPECT_EQ(link.minTick, 2);
  EXPECT_EQ(link.anchorX, 0);
  EXPECT_EQ(chart_->markTime, 0);
  EXPECT_EQ(host_->queries, 3);

  // Locked: a change unlinks completely and saves.
  link.followMode = true;
  chart_->boundContract = &chart_->contract;
  const int saves = host_->saves;
  link.check(112000);
  EXPECT_FALSE(link.linked());
  EXPECT_EQ(link.linkPaneId, 0);
  EXPECT_TRUE(link.linkWorkspaceKey.empty() && link.contract.empty());
  EXPECT_EQ(host_->saves, saves + 1);

  // A closed chart loses the window but keeps what links it again.
  link.followMode = false;
  link.linkWorkspaceKey = ws_->key;
  link.linkPaneId = 3301;
  link.contract = "rb2410";
  link.check(113000);
  ASSERT_TRUE(link.linked());
  const HWND closed = chart_->hwnd();
  DestroyWindow(closed);
  platform::ui::testing::PumpFor(1);
  link.check(114000);
  EXPECT_FALSE(link.linked());
  EXPECT_EQ(link.linkPaneId, 3301);
  EXPECT_EQ(link.contract, "rb2410");
  chart_ = openChart(3301);
  ASSERT_NE(chart_, nullptr);
  link.check(115000);
  EXPECT_EQ(link.chartWindow, chart_->hwnd()) << "a chart of that id in the workspace links again";

  // The pane now lies in another workspace than the link's: unlinked completely.
  link.linkWorkspaceKey = "elsewhere";
  link.check(116000);
  EXPECT_FALSE(link.linked());
  EXPECT_EQ(link.linkPaneId, 0);
  EXPECT_TRUE(link.contract.empty());
  EXPECT_EQ(chart_->markTime, 0);
}

}  // namespace kestrune_ui_test
