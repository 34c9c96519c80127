// The chart pane under the pointer: panning only by a drag that started on the chart, the right blank
// spaces widened by their edge and never below their minimum, candles turning into a line past the
// configured bar count, the double click's crosshair and value-axis reset, the leave, the hovered
// bar handed to the following multi-leg pane, the eraser's cursor and the tool-tip window's texts,
// and the depth column's width through rebuilds and its tick width under the wheel, both kept with
// the column across a restart.

#include "chart_pane_fixture.h"

#include <functional>
#include <optional>
#include <vector>

#include "app/app_settings.h"
#include "chart/engine/plot/dom_column_painter.h"
#include "chart/engine/render/zr_line_renderer.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "panes/chart/chart_pane_host.h"
#include "panes/chart/chart_pointer_navigation.h"
#include "panes/chart/chart_tool_tips.h"
#include "panes/chart/chart_toolbar.h"
#include "panes/chart/chart_tooltip_window.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/workspace_layout_file.h"
#include "ui/docking/workspace_panes.h"

namespace chart_pane_test {
namespace {

using panes::chart::RightSpaces;

// Checks the arithmetic alone, without a window. Moving edge 0 by dx takes dx from the first space
// and, when there is a second one, adds it there, so their sum stays. Moving edge 1 changes only
// the second space. A result must be strictly above 50 times the scale; otherwise both spaces come
// back unchanged, not clamped: 75 moved by 25 stays 75, while 24 gives 51.
TEST(ChartPaneRightSpaces, NeverBelowTheMinimumAndTheInnerEdgeKeepsTheOuterOne) {
  struct Case {
    RightSpaces before;
    // Edge 0 borders the first, outer space; edge 1 is the left border of the second, inner one. A
    // negative dx moves the edge left and widens its space.
    int32_t edge;
    float dx, scale;
    RightSpaces after;
  };
  const Case cases[] = {
      {{75, 0}, 0, -20, 1.0f, {95, 0}},
      {{75, 0}, 0, 25, 1.0f, {75, 0}},     // 50 is not above the minimum
      {{75, 0}, 0, 24, 1.0f, {51, 0}},
      {{120, 0}, 0, 20, 2.0f, {120, 0}},   // 100 at 200 %
      {{120, 0}, 0, 19, 2.0f, {101, 0}},
      {{80, 60}, 0, -9, 1.0f, {89, 51}},   // the outer edge stays at 140
      {{80, 60}, 0, -10, 1.0f, {80, 60}},  // the second space would fall to the minimum
      {{80, 60}, 0, 31, 1.0f, {80, 60}},   // the first space would fall below it
      {{80, 60}, 1, -15, 1.0f, {80, 75}},
      {{80, 60}, 1, 10, 1.0f, {80, 60}},   // the outer space would be 50
  };
  for (const Case& c : cases) {
    const RightSpaces r = panes::chart::adjustRightSpaces(c.before, c.edge, c.dx, c.scale);
    EXPECT_EQ(r.first, c.after.first) << c.before.first << " edge " << c.edge << " dx " << c.dx;
    EXPECT_EQ(r.second, c.after.second) << c.before.first << " edge " << c.edge << " dx " << c.dx;
  }
}

// Adds the pointer tests' shorthand: a chart with its bars already drawn, a simulated restart, and
// short ways to send messages and to read what the price plot shows.
class ChartPointerTest : public ChartPaneTest {
 protected:
  // A chart on rb2410 one-minute bars drawn once.
  CDockingContractChartWnd* openDrawnChart(int paneId, int32_t bars) {
    const KlineContractRef ref{"rb2410", tillerbay::kContractFuture, 0};
    EXPECT_EQ(tillerbay::KlineDiskCache::instance().writeSeriesOf(ref, 6, *walkBars(bars)), 0);
    pushAccount("A1", 1);
    CDockingContractChartWnd* p = openChart(paneId);
    if (p == nullptr) return nullptr;
    p->setContract(rb2410().get(), 0, -1);
    // The pane is new, so a first composed frame is enough here; no earlier count has to be kept.
    EXPECT_TRUE(PumpUntil([&] { return p->chartView()->plot != nullptr && p->composedFrames() > 0; }, 30000));
    // Null when the plot never came, so the caller's ASSERT_NE stops the test before first() would
    // dereference it.
    return p->chartView()->plot ? p : nullptr;
  }
  // The program's restart: the panes' states and the layout saved, the panes torn down, the layout
  // loaded again; the chart of that id, drawn, or null.
  CDockingContractChartWnd* restart(int paneId) {
    ws_->layoutLoaded = true;
    EXPECT_TRUE(ui::docking::saveWorkspaceLayout(appRootDir(), *ws_));
    // Pointers to the old panes are dead from here on, which is why the tests assign the result
    // back to their p. The state has to be saved before this line, as the panes that hold it go
    // away.
    ui::docking::teardownWorkspacePanes(*ws_);
    EXPECT_TRUE(ui::docking::loadWorkspaceLayout(appRootDir(), *ws_));
    std::vector<ui::docking::CDockingWndZRBase*> panes;
    ui::docking::collectWorkspacePanes(ws_, panes);
    for (ui::docking::CDockingWndZRBase* pane : panes) {
      auto* p = dynamic_cast<CDockingContractChartWnd*>(pane);
      // The reloaded workspace may hold other kinds of pane or other charts; the id picks out the
      // one that was asked for.
      if (p == nullptr || p->paneId() != paneId) continue;
      InvalidateRect(p->hwnd(), nullptr, false);
      EXPECT_TRUE(PumpUntil([&] { return p->chartView()->plot != nullptr && p->composedFrames() > 0; }, 30000));
      return p->chartView()->plot ? p : nullptr;
    }
    return nullptr;
  }
  // Needs a plot with at least one subplot. The reference belongs to the plot shown at that
  // moment, so after a rebuild or a restart it should be fetched again and not kept.
  static const chart::engine::ZRXYPlot& first(CDockingContractChartWnd* p) { return *p->chartView()->plot->subplots.front(); }
  // The position is in client coordinates, so this does not suit the wheel, whose message needs
  // screen ones.
  static void send(CDockingContractChartWnd* p, UINT m, WPARAM keys, int x, int y) {
    SendMessage(p->hwnd(), m, keys, MAKELPARAM(x, y));
  }
  // Serials count back from the newest bar, so the begin is the larger number. Both ends are
  // shown: 479 down to 0 makes 480 bars.
  static int32_t shown(CDockingContractChartWnd* p) {
    return p->chartModel()->dataSerialBegin - p->chartModel()->dataSerialEnd + 1;
  }
  // Told from the type of the price plot's first renderer, that is from what was really built and
  // not from a setting in the model.
  static bool drawsLine(CDockingContractChartWnd* p) {
    return dynamic_cast<const chart::engine::ZRXYLineRenderer*>(first(p).renderers.front().get()) != nullptr;
  }
};

// Above 1 a notch is a whole unit, below 1 it is a tenth, and at 1 the direction decides: up gives
// 2, down gives 0.9. The result stays between 0.1 and 20, so 19.5 goes up to 20 and not to 20.5.
// The float comparison allows for tenths that have no exact binary form.
TEST(ChartPaneDomColumn, TheWheelStepsTheTickWidthByOneOrATenthWithinItsRange) {
  const struct {
    float width;
    int delta;
    float after;
  } cases[] = {{5, -120, 4}, {1.5f, -120, 0.5f}, {1, -120, 0.9f}, {0.5f, -120, 0.4f}, {0.1f, -120, 0.1f},
               {5, 120, 6},  {1, 120, 2},         {0.9f, 120, 1},  {19.5f, 120, 20},  {20, 120, 20}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(panes::chart::wheelDomTickWidth(c.width, c.delta), c.after) << c.width << " " << c.delta;
}

TEST_F(ChartPointerTest, AShownDomColumnKeepsItsWidthThroughRebuildsAndTheWheelOverItSetsItsTickWidth) {
  CDockingContractChartWnd* p = openDrawnChart(4310, 300);
  ASSERT_NE(p, nullptr);
  // Asks for a repaint and waits for a frame newer than the ones counted so far. It captures p by
  // reference, so after p is reassigned near the end of the test it watches the reopened pane.
  const auto drawn = [&] {
    const uint64_t frames = p->composedFrames();
    InvalidateRect(p->hwnd(), nullptr, false);
    return PumpUntil([&] { return p->chartView()->plot != nullptr && p->composedFrames() > frames; }, 30000);
  };
  panes::chart::showDomColumn(*p);
  ASSERT_TRUE(drawn());
  // The width of a column that has no saved one yet; the workspace folder was emptied in SetUp.
  ASSERT_EQ(first(p).rightSpaceInner, 200);
  const struct {
    const char* what;
    std::function<void()> rebuild;
  } rebuilds[] = {
      {"a rebuild after a trade", [&] { SendMessage(p->hwnd(), panes::chart::kChartRebuild, 1, 0); }},
      {"a plain rebuild", [&] { SendMessage(p->hwnd(), panes::chart::kChartRebuild, 0, 0); }},
      {"a period change", [&] {
         const KlineContractRef ref{"rb2410", tillerbay::kContractFuture, 0};
         // The day bars go into the cache before the period changes, so that the load it sets off
         // can find them. A failed ASSERT in here leaves only the lambda; the checks in the loop
         // still run.
         ASSERT_EQ(tillerbay::KlineDiskCache::instance().writeSeriesOf(ref, 16, *walkBars(300, 16)), 0);
         panes::chart::setChartPeriod(*p, 16);
         ASSERT_TRUE(PumpUntil([&] { return p->chartView()->plot != nullptr && p->chartModel()->periodType == 16; }, 30000));
       }},
  };
  for (const auto& r : rebuilds) {
    SCOPED_TRACE(r.what);
    r.rebuild();
    ASSERT_TRUE(drawn());
    // Read through first(p) again on each pass, since the rebuild may have put another plot in
    // place.
    EXPECT_EQ(first(p).rightSpaceInner, 200);
    EXPECT_TRUE(p->chartModel()->domColumnOn);
  }

  // The wheel over the column: its tick width, not the bars' window.
  const platform::gfx::RectF column = chart::engine::domColumnRect(first(p), first(p).innerRect);
  POINT at{static_cast<int32_t>((column.left + column.right) / 2), static_cast<int32_t>((column.top + column.bottom) / 2)};
  ClientToScreen(p->hwnd(), &at);
  // Remembered to show that a wheel over the column leaves the range of bars alone; over the bars
  // the same message would zoom them.
  const int32_t begin = p->chartModel()->dataSerialBegin, end = p->chartModel()->dataSerialEnd;
  ASSERT_FLOAT_EQ(p->chartModel()->domSpacing, 5);
  SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), MAKELPARAM(at.x, at.y));
  EXPECT_FLOAT_EQ(p->chartModel()->domSpacing, 4);
  SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(at.x, at.y));
  SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(at.x, at.y));
  // One notch down took 5 to 4, and two notches up make it 6.
  EXPECT_FLOAT_EQ(p->chartModel()->domSpacing, 6);
  EXPECT_EQ(p->chartModel()->dataSerialBegin, begin) << "the bars' window stays";
  EXPECT_EQ(p->chartModel()->dataSerialEnd, end);

  // A width dragged wider is the one the column opens with after a restart.
  p->chartModel()->m_right_space2 = 260;
  // The width was set straight in the model, with no drag to go with it, so the state is written
  // out explicitly before the pane closes.
  p->chartModel()->saveChartState();
  closeChart(p);
  // The same pane id is used again, which is how the new pane comes to the state saved by the old
  // one.
  p = openDrawnChart(4310, 300);
  ASSERT_NE(p, nullptr);
  panes::chart::showDomColumn(*p);
  ASSERT_TRUE(drawn());
  EXPECT_EQ(first(p).rightSpaceInner, 260);
  closeChart(p);
}

TEST_F(ChartPointerTest, TheDomColumnComesBackAfterARestartAsItWasLeft) {
  CDockingContractChartWnd* p = openDrawnChart(4311, 300);
  ASSERT_NE(p, nullptr);
  panes::chart::showDomColumn(*p);
  // No frame is awaited here: showing the column has to change the plot's inner space before the
  // call returns.
  ASSERT_EQ(first(p).rightSpaceInner, 200);
  // Widened by 40 from its left edge, its tick width one step up under the wheel.
  {
    const chart::engine::ZRXYPlot& plot = first(p);
    // The column lies inside the outer space, so its left edge is found by taking both widths from
    // the plot's right side.
    const int x = static_cast<int>(plot.plotRect.right - plot.rightSpaceOuter - plot.rightSpaceInner);
    const int y = static_cast<int>((plot.dataRect.top + plot.dataRect.bottom) / 2);
    send(p, WM_MOUSEMOVE, 0, x, y);
    // The pointer first moves there with no button down, and the test makes sure it has found edge
    // 1 before pressing. Otherwise the drag could pan the chart and the width check below would
    // fail for the wrong reason.
    ASSERT_EQ(p->pointer.hoverKind, panes::chart::kHoverRightSpaceEdge);
    ASSERT_EQ(p->pointer.hoverIndex, 1);
    send(p, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    send(p, WM_MOUSEMOVE, MK_LBUTTON, x - 40, y);
    send(p, WM_LBUTTONUP, 0, x - 40, y);
  }
  ASSERT_EQ(first(p).rightSpaceInner, 240);
  // Worked out after the drag, because the middle of the column has moved with its new width.
  const platform::gfx::RectF column = chart::engine::domColumnRect(first(p), first(p).innerRect);
  POINT at{static_cast<int32_t>((column.left + column.right) / 2), static_cast<int32_t>((column.top + column.bottom) / 2)};
  ClientToScreen(p->hwnd(), &at);
  SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(at.x, at.y));
  ASSERT_FLOAT_EQ(p->chartModel()->domSpacing, 6);

  // The old pane is gone after this, so p takes the new one.
  p = restart(4311);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->chartModel()->domColumnOn);
  // 200 plus the 40 pixels dragged to the left.
  EXPECT_EQ(first(p).rightSpaceInner, 240);
  EXPECT_FLOAT_EQ(p->chartModel()->domSpacing, 6);

  // Hidden, it stays hidden, and opens again at the width it had.
  panes::chart::hideDomColumn(*p);
  p = restart(4311);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->chartModel()->domColumnOn);
  // Hiding takes the space to 0 on the plot, yet the width of 240 is kept apart from it: the
  // column opens at 240 again below, even though a restart lies between.
  EXPECT_EQ(first(p).rightSpaceInner, 0);
  panes::chart::showDomColumn(*p);
  EXPECT_EQ(first(p).rightSpaceInner, 240);
  closeChart(p);
}

TEST_F(ChartPointerTest, OnlyADragThatStartedOnTheChartPansIt) {
  CDockingContractChartWnd* p = openDrawnChart(4301, 300);
  ASSERT_NE(p, nullptr);
  const chart::engine::ZRXYPlot& plot = first(p);
  // The width of one bar: the data area divided by the number of bars on the date axis, both ends
  // counted.
  const float slot = (plot.dataRect.right - plot.dataRect.left) /
                     static_cast<float>(plot.dateAxis->last - plot.dateAxis->first + 1);
  const int y = static_cast<int>((plot.dataRect.top + plot.dataRect.bottom) / 2);
  // The middles of the 11th and 21st bar slots, ten slots apart. Aiming at the middles keeps the
  // cut to whole pixels from pushing a position into the neighbouring slot.
  const int x0 = static_cast<int>(plot.dataRect.left + slot * 10.5f);
  const int x1 = static_cast<int>(plot.dataRect.left + slot * 20.5f);
  ASSERT_EQ(p->chartModel()->dataSerialEnd, 0);
  // Entering with the button already held (pressed elsewhere) moves nothing.
  send(p, WM_MOUSEMOVE, MK_LBUTTON, x0, y);
  send(p, WM_MOUSEMOVE, MK_LBUTTON, x1, y);
  EXPECT_EQ(p->chartModel()->dataSerialEnd, 0);
  // A move with no button held ends the foreign drag, so that the press that follows starts a drag
  // of the chart's own.
  send(p, WM_MOUSEMOVE, 0, x0, y);
  send(p, WM_LBUTTONDOWN, MK_LBUTTON, x0, y);
  send(p, WM_MOUSEMOVE, MK_LBUTTON, x1, y);
  EXPECT_EQ(p->chartModel()->dataSerialEnd, 10);  // ten bar widths to the right: ten older bars
  send(p, WM_LBUTTONUP, 0, x1, y);
  // Releasing ends the drag; a press left standing would let later moves pan the chart.
  EXPECT_FALSE(p->pointer.pressed);
  closeChart(p);
}

TEST_F(ChartPointerTest, TheRightSpaceEdgeDragsAndStopsAtItsMinimum) {
  CDockingContractChartWnd* p = openDrawnChart(4302, 300);
  ASSERT_NE(p, nullptr);
  const chart::engine::ZRXYPlot& plot = first(p);
  ASSERT_EQ(p->chartModel()->m_right_space1, 75);
  // The outer edge, at the left of the first space.
  int x = static_cast<int>(plot.plotRect.right - plot.rightSpaceOuter);
  const int y = static_cast<int>((plot.dataRect.top + plot.dataRect.bottom) / 2);
  // The edge is caught up to 2 pixels away and no longer at 3.
  send(p, WM_MOUSEMOVE, 0, x + 2, y);
  EXPECT_EQ(p->pointer.hoverKind, panes::chart::kHoverRightSpaceEdge);
  send(p, WM_MOUSEMOVE, 0, x + 3, y);
  EXPECT_NE(p->pointer.hoverKind, panes::chart::kHoverRightSpaceEdge);
  send(p, WM_MOUSEMOVE, 0, x, y);
  send(p, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
  // Each move counts from the previous pointer position, not from the press, and a refused move
  // still shifts that position. With the press at X: X-20 gives 95; X+25 would give 50 and is
  // refused; X+4 is 21 to the left of that and gives 116; X+69 gives 116 - 65 = 51. Counted from
  // the press, X+4 would give 71.
  send(p, WM_MOUSEMOVE, MK_LBUTTON, x -= 20, y);
  EXPECT_EQ(p->chartModel()->m_right_space1, 95);
  send(p, WM_MOUSEMOVE, MK_LBUTTON, x += 45, y);
  EXPECT_EQ(p->chartModel()->m_right_space1, 95) << "50 would not be above the minimum";
  send(p, WM_MOUSEMOVE, MK_LBUTTON, x -= 21, y);
  EXPECT_EQ(p->chartModel()->m_right_space1, 116);
  send(p, WM_MOUSEMOVE, MK_LBUTTON, x += 65, y);
  EXPECT_EQ(p->chartModel()->m_right_space1, 51);
  send(p, WM_LBUTTONUP, 0, x, y);
  // The edge now stands 51 from the plot's right side, at X+24, while the pointer was let go at
  // X+69, 45 pixels away from it.
  EXPECT_EQ(p->pointer.hoverKind, panes::chart::kHoverNothing);
  closeChart(p);
}

TEST_F(ChartPointerTest, ZoomingPastTheLineLengthTurnsCandlesIntoALineAndBack) {
  // The bar counts below are chosen around this limit, so another setting would make the test
  // meaningless.
  ASSERT_EQ(appSettings().klineLengthToConvertToLine, 500);
  CDockingContractChartWnd* p = openDrawnChart(4303, 700);
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(drawsLine(p));
  const chart::engine::ZRXYPlot& plot = first(p);
  POINT at{static_cast<int32_t>((plot.dataRect.left + plot.dataRect.right) / 2),
           static_cast<int32_t>((plot.dataRect.top + plot.dataRect.bottom) / 2)};
  ClientToScreen(p->hwnd(), &at);
  p->chartModel()->dataSerialEnd = 0;
  // 480 bars, just under the limit: a single notch adds 95 and crosses it at 575. The series has
  // 700 bars to leave room for that.
  p->chartModel()->dataSerialBegin = 479;
  SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), MAKELPARAM(at.x, at.y));
  ASSERT_EQ(shown(p), 575);
  EXPECT_TRUE(drawsLine(p));
  SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), MAKELPARAM(at.x, at.y));
  EXPECT_TRUE(drawsLine(p)) << "no crossing, no change";
  SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(at.x, at.y));
  SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(at.x, at.y));
  // Two notches back in bring the count under the limit again, and the candles have to return with
  // it.
  ASSERT_LT(shown(p), 500);
  EXPECT_FALSE(drawsLine(p));
  // A day chart keeps its candles.
  const KlineContractRef ref{"rb2410", tillerbay::kContractFuture, 0};
  ASSERT_EQ(tillerbay::KlineDiskCache::instance().writeSeriesOf(ref, 16, *walkBars(700, 16)), 0);
  panes::chart::setChartPeriod(*p, 16);
  ASSERT_TRUE(PumpUntil([&] { return p->chartView()->plot != nullptr && p->chartModel()->periodType == 16; }, 30000));
  ASSERT_FALSE(drawsLine(p));
  // The same window and the same notch as before, so the period is the only thing that differs
  // from the case that turned into a line.
  p->chartModel()->dataSerialEnd = 0;
  p->chartModel()->dataSerialBegin = 479;
  SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), MAKELPARAM(at.x, at.y));
  ASSERT_EQ(shown(p), 575);
  EXPECT_FALSE(drawsLine(p));
  closeChart(p);
}

TEST_F(ChartPointerTest, DoubleClickTogglesTheCrosshairAndTheHoveredBarGoesToTheFollowingPane) {
  CDockingContractChartWnd* p = openDrawnChart(4304, 300);
  ASSERT_NE(p, nullptr);
  const panes::chart::ChartPaneHost saved = panes::chart::chartPaneHost();
  std::optional<panes::chart::ChartHoverPrices> given;
  panes::chart::ChartPaneHost host = saved;
  // The lambda writes into the local `given`, so this host must not stay installed beyond the
  // test; `saved` holds the one to put back.
  host.followHoverPrice = [&given](const tillerbay::ZRContract& shownContract, const panes::chart::ChartHoverPrices& prices) {
    EXPECT_STREQ(shownContract.contract, "rb2410");
    given = prices;
    return true;
  };
  panes::chart::installChartPaneHost(host);
  const chart::engine::ZRXYPlot& plot = first(p);
  const int x = static_cast<int>((plot.dataRect.left + plot.dataRect.right) / 2);
  const int y = static_cast<int>((plot.dataRect.top + plot.dataRect.bottom) / 2);
  send(p, WM_MOUSEMOVE, 0, x, y);
  EXPECT_FALSE(given.has_value()) << "only in crosshair mode";
  send(p, WM_LBUTTONDBLCLK, MK_LBUTTON, x, y);
  EXPECT_TRUE(p->chartModel()->crosshairVisible);
  EXPECT_TRUE(first(p).crosshairVisible);
  // The double click only turns the crosshair on. Prices are handed over by the next move, one
  // pixel further on.
  send(p, WM_MOUSEMOVE, 0, x + 1, y);
  ASSERT_TRUE(given.has_value());
  // walkBars gives the same series for the same arguments, so this copy can stand for the bars the
  // pane loaded from the cache.
  const std::unique_ptr<tillerbay::ZROHLCDataSerial> bars = walkBars(300);
  // Turns the time back into a bar number, for example 1719801000 into 5400 / 60 = 90. The
  // division drops a remainder, so the comparison with timeAt is what proves that the time is
  // exactly a bar's.
  const int32_t bar = (given->time - 1719795600) / 60;
  ASSERT_GE(bar, 0);
  ASSERT_LT(bar, 300);
  EXPECT_EQ(given->time, bars->timeAt(bar));
  EXPECT_EQ(given->close, bars->valueAt(bar));
  EXPECT_EQ(given->legs[0], 0.0);  // a plain contract has no leg series
  // On the value axis the double click resets the axis stretch.
  p->chartModel()->verticalZoom = 0.2;
  const platform::gfx::RectF axis = panes::chart::valueAxisArea(plot);
  send(p, WM_LBUTTONDBLCLK, MK_LBUTTON, static_cast<int>((axis.left + axis.right) / 2), y);
  // The reset value is -0.1 and not 0. It is checked in the model and on the drawn axis, as one
  // could change without the other.
  EXPECT_DOUBLE_EQ(p->chartModel()->verticalZoom, -0.1);
  EXPECT_DOUBLE_EQ(first(p).valueAxis->zoom, -0.1);
  // A double click on the axis must not reach the crosshair toggle as well.
  EXPECT_TRUE(p->chartModel()->crosshairVisible);
  send(p, WM_LBUTTONDBLCLK, MK_LBUTTON, x, y);
  EXPECT_FALSE(p->chartModel()->crosshairVisible);
  // Leaving forgets the pointer.
  send(p, WM_MOUSEMOVE, 0, x, y);
  SendMessage(p->hwnd(), WM_MOUSELEAVE, 0, 0);
  // -1 stands for no pointer position.
  EXPECT_EQ(p->chartView()->mouseX, -1);
  EXPECT_EQ(p->pointer.hoverKind, panes::chart::kHoverNothing);
  panes::chart::installChartPaneHost(saved);
  closeChart(p);
}

TEST_F(ChartPointerTest, TheEraserHasItsOwnCursorAndTheToolTipWindowNamesTheToolbar) {
  CDockingContractChartWnd* p = openDrawnChart(4305, 300);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p->toolTips.hwnd(), nullptr);
  EXPECT_EQ(GetDlgCtrlID(p->toolTips.hwnd()), 1234);
  const platform::gfx::RectF name = p->chartView()->toolbarItemRects[0];
  ASSERT_GT(name.right, name.left);
  EXPECT_EQ(panes::chart::chartToolTipAt(*p, {(name.left + name.right) / 2, (name.top + name.bottom) / 2}), "单击选择合约");
  const platform::gfx::RectF type = p->chartView()->toolbarItemRects[2];
  // The text also names the current type, so it depends on the pane having opened with candles.
  EXPECT_EQ(panes::chart::chartToolTipAt(*p, {(type.left + type.right) / 2, (type.top + type.bottom) / 2}),
            "单击切换K线类型（当前: K线）");
  const chart::engine::ZRXYPlot& plot = first(p);
  POINT at{static_cast<int32_t>((plot.dataRect.left + plot.dataRect.right) / 2),
           static_cast<int32_t>((plot.dataRect.top + plot.dataRect.bottom) / 2)};
  // Over the bars there is no toolbar item, and the answer is an empty text.
  EXPECT_EQ(panes::chart::chartToolTipAt(*p, {static_cast<float>(at.x), static_cast<float>(at.y)}), "");
  ASSERT_NE(panes::chart::eraserCursor(), nullptr);
  // Repeated calls give the same handle, which is what allows comparing it with GetCursor below.
  EXPECT_EQ(panes::chart::eraserCursor(), panes::chart::eraserCursor());
  p->pointer.eraserMode = true;
  POINT screen = at;
  ClientToScreen(p->hwnd(), &screen);
  // WM_SETCURSOR carries no position, so the real pointer is put over the bars in case the handler
  // asks where it is.
  SetCursorPos(screen.x, screen.y);
  // The answer 1 says that the message was handled, so no default cursor replaces the eraser.
  EXPECT_EQ(SendMessage(p->hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(p->hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
  EXPECT_EQ(GetCursor(), panes::chart::eraserCursor());
  p->pointer.eraserMode = false;
  closeChart(p);
}

TEST_F(ChartPointerTest, HoverTakesWhatThePricePlotsElementsDrewLastInItsOrder) {
  CDockingContractChartWnd* p = openDrawnChart(4306, 300);
  ASSERT_NE(p, nullptr);
  chart::model::ZRContractStatistics& m = *p->chartModel();
  const chart::engine::ZRXYPlot& plot = first(p);
  const float x = (plot.dataRect.left + plot.dataRect.right) / 2, y = (plot.dataRect.top + plot.dataRect.bottom) / 2;
  // A spread-tier auto-trade whose second tier was drawn at y, and the auto-trade panel over it.
  m.autoTradeType = chart::engine::kSpreadTierAutoTrade;
  m.tiers.resize(2);
  struct Case {
    float dx, dy;
    bool panel;
    int32_t kind, index, tier;
  };
  // A tier is hit up to 8 pixels from its line and no longer at 9. With the panel shown at the
  // same height, the panel takes the hover and no tier is selected. The last case moves from the
  // middle to edge 0 of the right space, which is found with the panel still shown.
  const Case cases[] = {
      {0, 8, false, panes::chart::kHoverSpreadTier, 1, 1},
      {0, 9, false, panes::chart::kHoverNothing, -1, -1},
      {0, -40, false, panes::chart::kHoverSpreadTier, 0, 0},
      {0, 0, true, panes::chart::kHoverAutoTradeLine, chart::engine::kPanelBody, -1},  // a tier only over nothing else
      {plot.plotRect.right - plot.rightSpaceOuter - x, 0, true, panes::chart::kHoverRightSpaceEdge, 0, -1},
  };
  for (const Case& c : cases) {
    m.tierHitY[0] = y - 40;  // as the painter leaves them (each repaint writes them again)
    m.tierHitY[1] = y;
    m.hasAutoTrade = c.panel;
    // 600 by 40 pixels around the middle: it covers the second tier at y but not the first, 40
    // above it.
    m.panelRect = c.panel ? platform::gfx::RectF{x - 300, y - 20, x + 300, y + 20} : platform::gfx::RectF{};
    send(p, WM_MOUSEMOVE, 0, static_cast<int>(x + c.dx), static_cast<int>(y + c.dy));
    EXPECT_EQ(p->pointer.hoverKind, c.kind) << c.dx << "," << c.dy;
    EXPECT_EQ(p->pointer.hoverIndex, c.index) << c.dx << "," << c.dy;
    // selectedTier has to fall back to -1 when no tier is hit, otherwise the selection of the case
    // before would remain.
    EXPECT_EQ(m.selectedTier, c.tier) << c.dx << "," << c.dy;
  }
  // The made-up auto-trade is taken out of the model again, so the pane closes without it.
  m.hasAutoTrade = false;
  m.autoTradeType = 0;
  m.tiers.clear();
  closeChart(p);
}

}  // namespace
}  // namespace chart_pane_test
