// A hover move repaints only the rectangles its frame changed (the crosshair's old and new strips),
// drawn once before the paint and not again inside it, and the window then shows exactly what a
// full repaint of the chart shows. A redraw in a new second of the clock draws the realtime layer
// again and leaves the history layer as it is.

#include "chart_pane_fixture.h"

#include "app/ui_scale.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/render/d3d_pane_surface.h"
#include "chart/engine/render/layer_compositor.h"
#include "chart/model/zr_contract_statistics.h"
#include "panes/chart/chart_pointer_navigation.h"
#include "platform/ui/testing.h"
#include "ui/docking/d2d_hwnd_surface.h"

namespace chart_pane_test {
namespace {

void fullFrame(CDockingContractChartWnd* p) {
  const uint64_t frames = p->composedFrames();
  p->markAllLayersDirty();
  InvalidateRect(p->hwnd(), nullptr, false);
  ASSERT_TRUE(PumpUntil([&] { return p->composedFrames() > frames; }, 30000));
  UpdateWindow(p->hwnd());  // nothing left owed to the window
}

TEST_F(ChartPaneTest, AHoverMoveRepaintsOnlyWhatItChangedAndLeavesTheFullRepaintsPixels) {
  chart::engine::setChartClock([] { return int64_t{1719801042}; });
  const KlineContractRef ref{"rb2410", tillerbay::kContractFuture, 0};
  ASSERT_EQ(tillerbay::KlineDiskCache::instance().writeSeriesOf(ref, 6, *walkBars(120)), 0);
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4951);
  ASSERT_NE(p, nullptr);
  p->setContract(rb2410().get(), 0, -1);
  ASSERT_TRUE(PumpUntil([&] { return p->chartView()->plot != nullptr && p->composedFrames() > 0; }, 30000));
  const chart::engine::ZRXYPlot& first = *p->chartView()->plot->subplots.front();
  const auto at = [&](float fx, float fy) {
    return POINT{static_cast<int32_t>(first.dataRect.left + (first.dataRect.right - first.dataRect.left) * fx),
                 static_cast<int32_t>(first.dataRect.top + (first.dataRect.bottom - first.dataRect.top) * fy)};
  };
  const auto moveTo = [&](POINT to) {
    const UiScaleScope scale(p->hwnd());
    panes::chart::onChartPointerMove(*p, to, 0);
  };
  const POINT from = at(0.3f, 0.4f), to = at(0.6f, 0.55f);
  {
    const UiScaleScope scale(p->hwnd());
    panes::chart::onChartDoubleClick(*p, at(0.3f, 0.9f));  // the crosshair on
  }
  ASSERT_TRUE(p->chartModel()->crosshairVisible);
  // Both places drawn whole twice (their labels' glyphs queued, then drawn), ending at the first.
  for (POINT place : {to, from}) {
    moveTo(place);
    for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(fullFrame(p));
  }

  // A move far enough from the last paint is painted at once, from one frame drawn before the paint.
  const uint64_t frames = p->composedFrames();
  p->pointer.lastPaintTick = 0;
  moveTo(to);
  EXPECT_EQ(p->composedFrames(), frames + 1);
  ASSERT_NE(p->renderContext(), nullptr);
  RECT client;
  GetClientRect(p->hwnd(), &client);
  const std::vector<RECT> painted = p->renderContext()->paintRects();
  ASSERT_FALSE(painted.empty());
  // Exactly the rectangles the frame composed (what the crosshair's layer drew before and after),
  // not their bounds and not the client.
  const auto areaOf = [](const std::vector<RECT>& rects) {
    long long a = 0;
    for (const RECT& r : rects) a += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    return a;
  };
  const platform::gfx::DirtyRegion composed = p->chartSurface()->compositor().composedArea();
  EXPECT_FALSE(composed.isAll());
  platform::gfx::DirtyRegion asked(composed.width(), composed.height());
  for (const RECT& r : painted) asked.add(r);
  EXPECT_EQ(asked, composed);
  EXPECT_EQ(areaOf(painted), composed.area());  // the window's rectangles are disjoint: no more than that
  EXPECT_LT(areaOf(painted) * 2, static_cast<long long>(client.right) * client.bottom);
  EXPECT_GE(painted.size(), 2u);
  int width = 0, height = 0;
  const std::vector<uint32_t> hovered = platform::ui::testing::KeptClientPixels(p->hwnd(), &width, &height);
  ASSERT_EQ(width, client.right);
  ASSERT_EQ(height, client.bottom);

  ASSERT_NO_FATAL_FAILURE(fullFrame(p));
  const std::vector<uint32_t> full = platform::ui::testing::KeptClientPixels(p->hwnd());
  ASSERT_EQ(hovered.size(), full.size());
  size_t differing = 0;
  for (size_t i = 0; i < full.size(); ++i) differing += hovered[i] != full[i];
  EXPECT_EQ(differing, 0u);
  chart::engine::setChartClock(nullptr);
}

std::int64_t g_clockNow = 1719801042;

TEST_F(ChartPaneTest, ANewSecondRedrawsTheRealtimeLayerAloneAndTheSameSecondNothing) {
  chart::engine::setChartClock([] { return g_clockNow; });
  struct ClockBack {
    ~ClockBack() { chart::engine::setChartClock(nullptr); }
  } clockBack;
  CDockingContractChartWnd* p = openChartOver(4952, *walkBars(120));
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(fullFrame(p));
  p->redraw();  // takes the clock's second
  ASSERT_TRUE(PumpUntil([&] { return !p->anyLayerDirty(); }, 30000));
  const tillerbay::D3DLayerCompositor& layers = p->chartSurface()->compositor();
  const uint64_t history = layers.redraws("backgound_k"), live = layers.redraws("realtime_k");
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    ++g_clockNow;
    const uint64_t frames = p->composedFrames();
    p->redraw();
    ASSERT_TRUE(PumpUntil([&] { return p->composedFrames() > frames && !p->anyLayerDirty(); }, 30000));
    EXPECT_EQ(layers.redraws("realtime_k"), live + static_cast<uint64_t>(k)) << "the countdown's layer";
    EXPECT_EQ(layers.redraws("backgound_k"), history) << "the bars under it are as they were";
  }
  const uint64_t frames = p->composedFrames();
  p->redraw();
  EXPECT_FALSE(p->anyLayerDirty()) << "the same second marks nothing";
  EXPECT_EQ(p->composedFrames(), frames);
}

}  // namespace
}  // namespace chart_pane_test
