// The chart pane's picture: rb2410 one-minute bars from the disk cache, drawn through the view's layer
// compositor onto the pane's window, against a kept reference.

#include "chart_pane_fixture.h"

#include <algorithm>

#include "chart/engine/plot/crosshair_painter.h"
#include "chart/model/zr_contract_statistics.h"
#include "app/md_http_client.h"
#include "gfx_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/paint.h"

namespace chart_pane_test {
namespace {

TEST_F(ChartPaneTest, PictureOfRb2410OneMinuteBarsMatchesItsReference) {
  // This is 5442 seconds after the first bar, inside bar 90 of the 120. It is pinned because
  // anything drawn from the chart clock would otherwise change from run to run and upset the
  // comparison.
  chart::engine::setChartClock([] { return int64_t{1719801042}; });  // 2024-07-01 10:30:42 China time
  const KlineContractRef ref{"rb2410", tillerbay::kContractFuture, 0};
  ASSERT_EQ(tillerbay::KlineDiskCache::instance().writeSeriesOf(ref, 6, *walkBars(120)), 0);
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4201);
  ASSERT_NE(p, nullptr);
  p->setContract(rb2410().get(), 0, -1);
  ASSERT_TRUE(PumpUntil([&] { return p->chartView()->plot != nullptr && p->composedFrames() > 0; }, 30000));
  // The first composed frame only shows that the chart is up. A second one is requested and
  // awaited, so that the picture is taken from a repaint of the finished plot.
  const uint64_t frames = p->composedFrames();
  InvalidateRect(p->hwnd(), nullptr, false);
  ASSERT_TRUE(PumpUntil([&] { return p->composedFrames() > frames; }, 30000));
  UpdateWindow(main_->hwnd());
  const std::string shotPath = platform::ui::testing::OutputPath("chart_pane_rb2410_actual.png");
  // This copies the desktop and not the window, so the main window has to lie uncovered at the
  // screen's origin, where SetUp placed it with this same size.
  ASSERT_TRUE(SaveDesktopPng(shotPath.c_str(), RECT{0, 0, kWidth, kHeight}));
  auto shot = platform::gfx::Image::loadPng(shotPath);
  ASSERT_TRUE(shot.has_value());
  expectMatchesReference(*shot, "chart_pane_rb2410_1m", 40, 1500);
  // Not reached when an assertion above stops the test, so a picture that was saved but could not
  // be loaded stays on disk.
  std::filesystem::remove(shotPath);
  closeChart(p);
  chart::engine::setChartClock(nullptr);
}

TEST_F(ChartPaneTest, WheelTowardsTheUserAddsBarsByTheWindowsSize) {
  const KlineContractRef ref{"rb2410", tillerbay::kContractFuture, 0};
  ASSERT_EQ(tillerbay::KlineDiskCache::instance().writeSeriesOf(ref, 6, *walkBars(300)), 0);
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4202);
  ASSERT_NE(p, nullptr);
  p->setContract(rb2410().get(), 0, -1);
  ASSERT_TRUE(PumpUntil([&] { return p->chartView()->plot != nullptr && p->composedFrames() > 0; }, 30000));
  const platform::gfx::RectF area = p->chartView()->plot->subplots.front()->plotRect;
  POINT at{static_cast<int32_t>((area.left + area.right) / 2), static_cast<int32_t>((area.top + area.bottom) / 2)};
  // WM_MOUSEWHEEL carries screen coordinates, while the other mouse messages carry client ones.
  ClientToScreen(p->hwnd(), &at);
  struct Case {
    int32_t shown, delta, after;
  };
  // The step grows with the window: one notch adds 1 bar to 8, 5 to 15, 10 to 30 and 19 to 100,
  // and the opposite notch takes 19 from 100. The 300 cached bars leave room for each result.
  for (const Case c : {Case{15, -120, 20}, Case{30, -120, 40}, Case{100, -120, 119}, Case{8, -120, 9},
                       Case{100, 120, 81}}) {
    p->chartModel()->dataSerialEnd = 0;
    p->chartModel()->dataSerialBegin = c.shown - 1;
    // The delta travels in the high word as 16 bits: -120 goes in as 65416 and is read back as a
    // signed value.
    SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(c.delta)), MAKELPARAM(at.x, at.y));
    EXPECT_EQ(p->chartModel()->dataSerialBegin - p->chartModel()->dataSerialEnd + 1, c.after) << c.shown;
  }
  EXPECT_TRUE(p->wheelGestureActive);
  // The timer's message is sent by hand, so the test does not wait for the real timer to end the
  // gesture.
  SendMessage(p->hwnd(), WM_TIMER, panes::chart::kChartWheelEndTimer, 0);
  EXPECT_FALSE(p->wheelGestureActive);
  closeChart(p);
}

}  // namespace
}  // namespace chart_pane_test
