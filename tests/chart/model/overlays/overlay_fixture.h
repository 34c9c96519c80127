#pragma once
// The drawing tools' tests: a price plot 400 x 300 pixels over 40 one-minute bars, the value axis
// mapping prices 0..300 onto the height (price p at y = 300 - p) and the date axis giving bar k the
// x 10 k; a chart model of those bars; and, for the pixel tests, a window context on the offscreen GUI.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/model/overlays/overlay_chart_model.h"
#include "chart/model/overlays/overlay_shape.h"
#include "chart/model/overlays/overlay_shape_factory.h"
#include "gfx_test_support.h"

namespace overlay_test {

using platform::gfx::PointF;
using platform::gfx::RectF;
using tillerbay::OverlayPoint;
using tillerbay::ZROHLCDataSerial;
using tillerbay::ZROverlayShape;

inline constexpr int32_t kT0 = 1719795600;  // 2024-07-01 09:00 China time
inline constexpr int32_t kBars = 40;
inline const RectF kArea{0, 0, 400, 300};

inline double barTime(int k) { return kT0 + 60.0 * k; }
inline float barX(int k) { return 10.0f * static_cast<float>(k); }
inline float priceY(double p) { return static_cast<float>(300 - p); }

// n one-minute bars from kT0: close 100 + k, high close + 2, low close - 2, volume 10 (k + 1).
inline std::unique_ptr<ZROHLCDataSerial> risingBars(int32_t n, int32_t period = 6) {
  auto s = std::make_unique<ZROHLCDataSerial>("rb2410", period, n);
  for (int32_t k = 0; k < n; ++k) {
    const double c = 100 + k;
    s->setBar(k, kT0 + 60 * k, c, c + 2, c - 2, c, 10 * (k + 1));
  }
  s->updateRange(0, n - 1);
  return s;
}

// The intraday chart's time table over the same area: bar k's time at x 10 k.
struct TimeMap {
  TimeMap() {
    for (int k = 0; k < kBars; ++k) {
      times.push_back(barTime(k));
      xs.push_back(barX(k));
    }
    layout.rect[0] = kArea.left;
    layout.rect[1] = kArea.top;
    layout.rect[2] = kArea.right;
    layout.rect[3] = kArea.bottom;
    layout.xs = xs.data();
    layout.times = times.data();
    layout.count = kBars;
  }
  std::vector<double> times;
  std::vector<float> xs;
  chart::engine::TickColumnLayout layout;
};

class TestChartModel : public tillerbay::OverlayChartModel {
 public:
  const ZROHLCDataSerial* displaySeries() const override { return display; }
  const ZROHLCDataSerial* periodSeries(int32_t code) const override { return code == 2 ? series5s : series1m; }
  int32_t chartPeriod() const override { return period; }
  double priceTick() const override { return tick; }

  const ZROHLCDataSerial* display = nullptr;
  const ZROHLCDataSerial* series5s = nullptr;
  const ZROHLCDataSerial* series1m = nullptr;
  int32_t period = 6;
  double tick = 1.0;
};

class PlotFixture {
 public:
  explicit PlotFixture(int32_t bars = kBars) : series(risingBars(bars)) {
    auto value = std::make_unique<chart::engine::ZRValueAxis>();
    value->lower = 0;
    value->upper = 300;
    auto date = std::make_unique<chart::engine::ZRDateAxis>(series.get(), 0, bars - 1);
    plot = std::make_unique<chart::engine::ZRXYPlot>("price", series.get(), std::move(value), std::move(date), nullptr);
    plot->dataRect = kArea;
    model.display = series.get();
    model.series1m = series.get();
  }

  // A drawing of the code on this plot's bars, with its anchors (bar index, price).
  std::unique_ptr<ZROverlayShape> make(int32_t code, std::vector<std::pair<int, double>> anchors) {
    std::unique_ptr<ZROverlayShape> s = tillerbay::createOverlayShape(code);
    if (!s) return s;
    s->periodType = 6;
    s->plot = plot.get();
    for (auto [k, price] : anchors) s->pointsList.push_back({barTime(k), price});
    return s;
  }

  // Lays the drawing out as a frame would, without drawing.
  void layOut(ZROverlayShape& s) {
    s.refreshData(nullptr, kArea, plot.get(), series.get());
    s.render(nullptr, kArea, plot.get());
  }

  std::unique_ptr<ZROHLCDataSerial> series;
  std::unique_ptr<chart::engine::ZRXYPlot> plot;
  TestChartModel model;
};

// A window context of 400 x 400 pixels (the plot area and 100 pixels below it) that draws one frame at
// a time onto a black back buffer.
class DrawingTest : public GfxTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(global.create());
    ctx = std::make_unique<tillerbay::D3DWindowContext>(&global, nullptr);
    ASSERT_TRUE(ctx->initDxgi(1.0f));
    ctx->onSize(0, 400u | (400u << 16), 1.0);
  }

  template <class Draw>
  platform::gfx::Image frame(Draw draw) {
    ctx->beginFrame(platform::gfx::RECT{0, 0, 400, 400}, false);
    ctx->beginDirect2DPass();
    ctx->d2dContext->BeginDraw();
    draw(ctx.get());
    const auto result = ctx->d2dContext->EndDraw();
    ctx->endFrame(result);
    return ctx->swapChain->Color().image();
  }

  // Pixels of the frame within the rectangle that differ from the background colour (0xRRGGBB).
  static int litPixels(const platform::gfx::Image& image, RectF within = {0, 0, 400, 400}, uint32_t background = 0) {
    int lit = 0;
    for (int y = static_cast<int>(within.top); y < static_cast<int>(within.bottom); ++y)
      for (int x = static_cast<int>(within.left); x < static_cast<int>(within.right); ++x)
        lit += (image.pixel(x, y) & 0xFFFFFF) != background ? 1 : 0;
    return lit;
  }
  static uint32_t rgbAt(const platform::gfx::Image& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

  tillerbay::D3DGlobalContext global;
  std::unique_ptr<tillerbay::D3DWindowContext> ctx;
};

}  // namespace overlay_test
