// The chart under the pointer against kept references at scales 1.0 and 1.5: the crosshair a double
// click turned on, following the pointer onto a spread tier of the shown auto-trade, which the hover
// highlights.

#include "chart_pane_fixture.h"

#include <cstring>

#include "app/ui_scale.h"
#include "app/window_system_bindings.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/model/zr_contract_statistics.h"
#include "gfx_test_support.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_pointer_navigation.h"
#include "panes/chart/chart_spread_record.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"

namespace chart_pane_test {
namespace {

// Two frames: the first queues the labels' glyphs, the second shows what every later frame shows.
void settledFrames(CDockingContractChartWnd* p) {
  for (int i = 0; i < 2; ++i) {
    const uint64_t frames = p->composedFrames();
    p->markAllLayersDirty();
    InvalidateRect(p->hwnd(), nullptr, false);
    ASSERT_TRUE(PumpUntil([&] { return p->composedFrames() > frames; }, 30000));
  }
}

// A spread maker of the account A1 with one buy tier at the price.
tillerbay::ZRAutoTradeData makerWithTierAt(double price) {
  tillerbay::ZRAutoTradeData r{};
  r.id = 9020;
  r.type = panes::chart::kSpreadMakerAlgorithm;
  std::strcpy(r.accountId, "A1");
  std::strcpy(r.contract, "rb2410");
  panes::chart::SpreadMakerSection s = panes::chart::spreadMakerSection(r);
  s.tierCount = 1;
  s.tiers[0].row = panes::chart::SpreadTierRow{};
  s.tiers[0].row.baseSpread = price;
  panes::chart::storeSpreadMakerSection(r, s);
  return r;
}

TEST_F(ChartPaneTest, CrosshairOverAHoveredTierPicturesAtBothScales) {
  // Each window at the scale of its screen, as the program binds them.
  installWindowSystemBindings([h = main_->hwnd()] { return h; });
  initSystemUiScale();
  chart::engine::setChartClock([] { return int64_t{1719801042}; });  // 2024-07-01 10:30:42 China time
  const KlineContractRef ref{"rb2410", tillerbay::kContractFuture, 0};
  ASSERT_EQ(tillerbay::KlineDiskCache::instance().writeSeriesOf(ref, 6, *walkBars(120)), 0);
  pushAccount("A1", 1);
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 640, 420}, "chart_pointer_crosshair_tier"},
               {{1400, 100, 2360, 730}, "chart_pointer_crosshair_tier_150"}};  // the second screen is at 1.5
  int id = 4900;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    auto& host = top(c.where);
    auto* p = dynamic_cast<CDockingContractChartWnd*>(
        ui::docking::createPaneByType(ui::docking::kChartPaneType, u"chart", ++id, host.hwnd()));
    ASSERT_NE(p, nullptr);
    MoveWindow(p->hwnd(), 0, 0, c.where.right - c.where.left, c.where.bottom - c.where.top, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    p->setContract(rb2410().get(), 0, -1);
    ASSERT_TRUE(PumpUntil([&] { return p->chartView()->plot != nullptr && p->composedFrames() > 0; }, 30000));
    ASSERT_NO_FATAL_FAILURE(settledFrames(p));
    const chart::engine::ZRXYPlot& first = *p->chartView()->plot->subplots.front();
    const float x = first.dataRect.left + (first.dataRect.right - first.dataRect.left) * 0.6f;
    const float y = first.dataRect.top + (first.dataRect.bottom - first.dataRect.top) * 0.45f;
    const double price = std::round(first.valueAxis->pixelToValue(y, first.dataRect, first.valueEdge));
    panes::chart::setAutoTradeRecord(*p, makerWithTierAt(price));
    ASSERT_NO_FATAL_FAILURE(settledFrames(p));
    {
      // Called directly: the offscreen pointer is not over the pane, so the base's leave tracking
      // would take the hover away at once.
      const UiScaleScope scale(p->hwnd());
      const POINT at{static_cast<int32_t>(x), static_cast<int32_t>(p->chartModel()->tierHitY[0])};
      panes::chart::onChartDoubleClick(*p, POINT{at.x, static_cast<int32_t>(first.dataRect.bottom) - 20});
      panes::chart::onChartPointerMove(*p, at, 0);
    }
    EXPECT_TRUE(p->chartModel()->crosshairVisible);
    EXPECT_EQ(p->pointer.hoverKind, panes::chart::kHoverSpreadTier);
    EXPECT_EQ(p->chartModel()->selectedTier, 0);
    ASSERT_NO_FATAL_FAILURE(settledFrames(p));
    UpdateWindow(host.hwnd());
    const std::string shotPath = platform::ui::testing::OutputPath(std::string(c.picture) + "_actual.png");
    ASSERT_TRUE(SaveDesktopPng(shotPath.c_str(), c.where));
    auto shot = platform::gfx::Image::loadPng(shotPath);
    ASSERT_TRUE(shot.has_value());
    expectMatchesReference(*shot, c.picture, 40, 1500);
    std::filesystem::remove(shotPath);
    DestroyWindow(p->hwnd());
    platform::ui::testing::PumpFor(2);
  }
  chart::engine::setChartClock(nullptr);
}

}  // namespace
}  // namespace chart_pane_test
