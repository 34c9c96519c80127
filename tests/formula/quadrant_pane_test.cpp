// The quadrant pane in a workspace beside a test chart pane (type 12): the trails it draws from a
// result (kept reference picture), hovering a head, its handle dragged onto the chart's plot, axis
// and outside any chart, and the pin coming back when the pane is made again from its state.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "chart_workspace_fixture.h"
#include "formula/quadrant/quadrant_pane.h"
#include "formula/quadrant/rotation_job.h"
#include "gfx_test_support.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"

namespace kestrune_ui_test {

using namespace tillerbay;
namespace ud = ui::docking;

namespace {

// Three contracts of 20 daily points each, circling the centre at different sizes.
std::vector<RrgItem> threeItems() {
  std::vector<RrgItem> items;
  const char* codes[3] = {"rb2410", "hc2410", "i2409"};
  for (int k = 0; k < 3; ++k) {
    RrgItem item;
    item.code = codes[k];
    for (int i = 0; i < 20; ++i) {
      const double a = i * 0.3 + k * 2.1, r = 1.5 + k;
      item.points.push_back(RrgPoint{TestChartPane::kFirstDay + i * 86400, 100 + r * std::cos(a), 100 + r * std::sin(a)});
    }
    items.push_back(std::move(item));
  }
  return items;
}

class QuadrantPaneTest : public ChartWorkspaceTest {
 protected:
  void SetUp() override {
    ChartWorkspaceTest::SetUp();
    static const bool registered = [] {
      registerRrgPaneType();
      registerRrgResultReleaser();
      return true;
    }();
    (void)registered;
    rrg_ = openPane<CDockingRRGWnd>(kRrgPaneType, 3302);
    ASSERT_NE(rrg_, nullptr);
  }
  void deliver(std::vector<RrgItem> items, std::string message = {}) {
    const std::size_t count = items.size();
    const std::string text = message;
    auto* result = new RrgResult{std::move(items), std::move(message)};
    ASSERT_TRUE(PostMessage(rrg_->hwnd(), kRrgResultMessage, 0, reinterpret_cast<LPARAM>(result)));
    ASSERT_TRUE(platform::ui::testing::PumpUntil(
        [&] { return rrg_->items().size() == count && rrg_->message() == text && !rrg_->computing(); }));
  }
  const platform::gfx::Image& paint() {
    InvalidateRect(rrg_->hwnd(), nullptr, false);
    UpdateWindow(rrg_->hwnd());
    return rrg_->renderContext()->image();
  }
  POINT onChart(int x, int y) { return ChartWorkspaceTest::onChart(rrg_->hwnd(), x, y); }
  void dragHandleTo(POINT p) {
    const RECT h = rrg_->painted().layout.handle;
    SendMessage(rrg_->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((h.left + h.right) / 2, (h.top + h.bottom) / 2));
    ASSERT_TRUE(rrg_->dragging());
    SendMessage(rrg_->hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessage(rrg_->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    EXPECT_FALSE(rrg_->dragging()) << "the released capture ends the drag";
  }
  CDockingRRGWnd* rrg_ = nullptr;
};

}  // namespace

TEST_F(QuadrantPaneTest, QuadrantPaneDrawsTheTrailsAndDimsTheOthersUnderTheMouse) {
  paint();
  EXPECT_EQ(rrg_->painted().heads.size(), 0u);
  deliver(threeItems());
  const platform::gfx::Image& shot = paint();
  ASSERT_EQ(rrg_->painted().heads.size(), 3u);
  for (const POINT& h : rrg_->painted().heads) EXPECT_NE(h.x, kRrgNoHead) << "every head drawn";
  expectMatchesReference(shot, "quadrant_pane", 24, 80);

  // The mouse within 10 pixels of the second head hovers it.
  const POINT head = rrg_->painted().heads[1];
  SendMessage(rrg_->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(head.x + 6, head.y - 6));
  EXPECT_EQ(rrg_->hovered(), 1);
  SendMessage(rrg_->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(head.x + 40, head.y + 40));
  EXPECT_EQ(rrg_->hovered(), -1);

  // A result without items shows its message.
  deliver({}, kRrgNoContractText);
  EXPECT_TRUE(rrg_->items().empty());
  EXPECT_EQ(rrg_->message(), kRrgNoContractText);
}

TEST_F(QuadrantPaneTest, QuadrantPaneHandleDroppedOnAChartPinsTheBarUnderIt) {
  deliver(threeItems());
  paint();
  RECT c{};
  GetClientRect(chart_->hwnd(), &c);
  const auto [x, bar] = barAtPlot();
  ASSERT_GT(bar, TestChartPane::kFirstDay);

  const struct {
    const char* where;
    POINT drop;
    int32_t anchor;
  } drops[] = {
      {"on a bar of the plot", onChart(x, (c.bottom) / 2), bar},
      {"outside any chart", POINT{20, 200}, bar},
      {"on the chart's axis", onChart(x, c.bottom - 10), 0},
      {"on the plot again", onChart(x, c.bottom / 2), bar},
  };
  for (const auto& d : drops) {
    SCOPED_TRACE(d.where);
    dragHandleTo(d.drop);
    EXPECT_EQ(rrg_->anchor(), d.anchor);
    EXPECT_EQ(rrg_->flagHint().empty(), std::string(d.where) != "outside any chart")
        << "a flag let go off every chart says what it is for";
  }
  paint();
  EXPECT_NE(rrg_->painted().layout.returnButton.right, 0) << "an anchor shows the return button";

  // Made again from its state, the pane keeps the pin; its return button goes back to the latest.
  const HWND old = rrg_->hwnd();
  DestroyWindow(old);
  platform::ui::testing::PumpFor(1);
  rrg_ = openPane<CDockingRRGWnd>(kRrgPaneType, 3302);
  ASSERT_NE(rrg_, nullptr);
  EXPECT_EQ(rrg_->anchor(), bar);
  paint();
  const RECT back = rrg_->painted().layout.returnButton;
  SendMessage(rrg_->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((back.left + back.right) / 2, (back.top + back.bottom) / 2));
  EXPECT_EQ(rrg_->anchor(), 0);
}

}  // namespace kestrune_ui_test
