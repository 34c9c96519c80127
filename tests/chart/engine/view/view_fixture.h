#pragma once
// A test pane hosting a chart view: a pane surface of its own on a global context of its own, the UI
// scale put at a system DPI, and a chart model of rb2410 one-minute bars from a fixed walk.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_pane_surface.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "gfx_test_support.h"
#include "scale_at_dpi.h"

namespace chart_view_test {

namespace gfx = platform::gfx;

class TestPane : public chart::engine::ChartViewHost {
 public:
  TestPane(tillerbay::D3DGlobalContext* global, int width, int height, float scale)
      : surface(nullptr, global), width_(width), height_(height), scale_(scale) {
    EXPECT_TRUE(surface.init(scale));
    surface.onSize(0, width, height, scale);
  }
  chart::engine::D3DWindowContext* windowContext() override { return surface.context(); }
  tillerbay::D3DLayerCompositor& layerCompositor() override { return surface.compositor(); }
  float scaleFactor() const override { return scale_; }
  bool clientSize(int32_t* w, int32_t* h) const override {
    *w = width_;
    *h = height_;
    return true;
  }
  int32_t linkGroup() const override { return link; }

  // A frame, and what the window then shows.
  gfx::Image frame() {
    EXPECT_TRUE(surface.renderFrame());
    gfx::Image shown(width_, height_, gfx::PixelFormat::Argb32Premultiplied);
    auto target = gfx::DeviceContext::ForImage(shown);
    target->BeginDraw();
    surface.presentOnto(*target);
    EXPECT_GE(target->EndDraw(), 0);
    return shown;
  }

  tillerbay::D3DPaneSurface surface;
  int32_t link = 0;

 private:
  int width_, height_;
  float scale_;
};

// n one-minute bars from 2024-07-01 09:00 China time, a walk of whole ticks around 3500.
inline std::unique_ptr<tillerbay::ZROHLCDataSerial> walkBars(int32_t n) {
  auto s = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", 6, n);
  double price = 3500;
  uint32_t seed = 2024;
  for (int32_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    const double step = static_cast<double>((seed >> 16) % 13) - 6;
    const double open = price, close = price + step;
    s->setBar(i, 1719795600 + i * 60, open, std::max(open, close) + static_cast<double>((seed >> 8) % 4),
              std::min(open, close) - static_cast<double>((seed >> 12) % 4), close,
              static_cast<int32_t>(100 + (seed >> 20) % 900));
    price = close;
  }
  s->updateRange(0, n - 1);
  return s;
}

inline std::unique_ptr<tillerbay::ZRContract> rb2410() {
  auto c = std::make_unique<tillerbay::ZRContract>("rb2410", tillerbay::kContractFuture);
  std::snprintf(c->contractName, sizeof c->contractName, "%s", utf8ToAcp("螺纹钢2410"));
  c->minTick = 1;
  c->multiplier = 10;
  return c;
}

class ChartViewTest : public GfxTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(global.create());
    useScale(1.0f);
    chart::engine::setChartClock([] { return int64_t{1719801042}; });  // 2024-07-01 10:30:42 China time
    contract = rb2410();
    bars = walkBars(120);
    model.bars = bars.get();
    model.contract = contract.get();
    model.dataSerialBegin = 99;
    model.dataSerialEnd = 0;
  }
  void TearDown() override {
    chart::engine::setChartClock(nullptr);
    kestrune_ui_test::resetScale();
  }
  static void useScale(float scale) {
    kestrune_ui_test::scaleAtDpi(static_cast<uint32_t>(96 * scale));
    chart::engine::destroyUiGdiResources();
    chart::engine::initUiScaleAndGdiResources();
  }
  // A pane of that size with a view on it; the view is built and laid out when it has a model.
  std::unique_ptr<chart::engine::D2DXYChartView> open(TestPane& pane, chart::engine::ChartViewModel* m) {
    auto view = std::make_unique<chart::engine::D2DXYChartView>(&pane, contract.get());
    view->chartModel = m;
    int32_t w = 0, h = 0;
    pane.clientSize(&w, &h);
    view->resize(gfx::RectF{0, 0, static_cast<float>(w), static_cast<float>(h)});
    if (m) view->buildChart();
    return view;
  }

  tillerbay::D3DGlobalContext global;
  std::unique_ptr<tillerbay::ZRContract> contract;
  std::unique_ptr<tillerbay::ZROHLCDataSerial> bars;
  chart::engine::ChartViewModel model;
};

}  // namespace chart_view_test
