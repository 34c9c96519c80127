// The chart view's layers on a 1920x1080 pane (5,000 visible candles of 20,000, the tick column, the
// legend, the crosshair and 50 trigger lines), each pair timed alternately in one run and reported as
// a ratio:
// - RealtimeLayer/Ratio: the realtime layer redrawn after one tick against a full repaint of the
//   history layer (goal <= 0.2, and realtime_ms under 2);
// - TickColumn/Ratio: the realtime layer with 100,000 queued ticks against 100 (goal <= 1.1);
// - ComposedLayers/Ratio: a whole frame, the three layers drawn and composed, against raw drawing of
//   the same primitives straight into one image through the render target, one call per primitive
//   (goal <= 1.3).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/plot/dom_tick_queue.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_pane_surface.h"
#include "chart/engine/render/layer_compositor.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "contract/zr_contract.h"
#include "core/strategy_trigger_line.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"
#include "platform/gfx/gui_instance.h"

namespace {

using namespace chart::engine;
namespace gfx = platform::gfx;
using Clock = std::chrono::steady_clock;

// The pane, the view's rectangle and the raw image take their size from these two, so both sides
// of each ratio cover the same number of pixels. Change them here and the pairs stay comparable.
constexpr int kW = 1920, kH = 1080;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Takes its samples by value, so sorting leaves the caller's vector in the order it was recorded.
// It needs at least one sample. With an even count it returns the upper of the two middle values:
// for 30 samples that is v[15], the sixteenth smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Stands in for the window that normally hosts the view: the surface gets a null window, and size
// and scale are constants. Layout therefore cannot change between iterations.
class BenchPane : public ChartViewHost {
 public:
  explicit BenchPane(tillerbay::D3DGlobalContext* global) : surface(nullptr, global) {
    surface.init(1.0f);
    surface.onSize(0, kW, kH, 1.0f);
  }
  D3DWindowContext* windowContext() override { return surface.context(); }
  tillerbay::D3DLayerCompositor& layerCompositor() override { return surface.compositor(); }
  float scaleFactor() const override { return 1.0f; }
  bool clientSize(int32_t* w, int32_t* h) const override {
    *w = kW, *h = kH;
    return true;
  }
  int32_t linkGroup() const override { return 1; }
  tillerbay::D3DPaneSurface surface;
};

// A random walk in which each bar opens at the previous close. The generator starts from a fixed
// seed, so two scenes in one run hold identical bars and differ only in what the benchmark varies.
std::unique_ptr<tillerbay::ZROHLCDataSerial> seededBars(int32_t n) {
  auto s = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", 6, n);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> step(-6, 6), wick(0, 8);
  double price = 3500;
  for (int32_t i = 0; i < n; ++i) {
    const double open = price, close = price + step(rng);
    // Wicks are 0 to 8 and are added above the larger, or taken below the smaller, of open and
    // close, so low <= body <= high holds for each bar.
    s->setBar(i, 1700000000 + i * 60, open, std::max(open, close) + wick(rng), std::min(open, close) - wick(rng), close,
              100 + i % 900);
    price = close;
  }
  s->updateRange(0, n - 1);
  return s;
}

// The queue's capacity equals the number of pushes. Prices cycle through five levels around the
// given price, and the sign of delta alternates. For i = 10 the last price is price - 2, bid and
// ask are price - 3 and price - 1, the volume is 2 and the delta is -1.
std::shared_ptr<DomTickQueue> tickQueue(int32_t n, double price) {
  auto q = std::make_shared<DomTickQueue>(n);
  for (int32_t i = 0; i < n; ++i) {
    auto t = std::make_shared<DomTickRecord>();
    t->lastPrice = price + (i % 5) - 2;
    t->bestBid = t->lastPrice - 1, t->bestAsk = t->lastPrice + 1;
    t->volume = 1 + i % 9;
    t->delta = i % 2 ? t->volume : -t->volume / 2;
    t->time = 1701000000 + i;
    std::snprintf(t->marketData.instrumentId, sizeof t->marketData.instrumentId, "rb2410");
    t->marketData.updateTime = 103000 + i % 3000;
    t->marketData.volumeDelta = t->volume;
    q->push(t);
  }
  return q;
}

// A view over the chart of n bars with `ticks` queued ticks, built and drawn once.
struct Scene {
  Scene(tillerbay::D3DGlobalContext* global, int32_t ticks) : pane(global) {
    // The model and the view keep raw pointers to the contract and the bars, so both are made
    // first and stay owned by the scene.
    contract = std::make_unique<tillerbay::ZRContract>("rb2410", tillerbay::kContractFuture);
    contract->minTick = 1;
    contract->multiplier = 10;
    bars = seededBars(20000);
    const double last = bars->closes[bars->count() - 1];
    model.bars = bars.get();
    model.contract = contract.get();
    // Counted back from the last bar: with 20,000 bars the first visible one is 19999 - 4999 =
    // 15000, which leaves 5,000 candles on screen. RawFrame::paint works out its range from the
    // same field.
    model.dataSerialBegin = 4999;
    model.chartRenderType = 0;
    model.periodType = 11;  // candles stay candles
    model.hasMousePosition = true;
    model.mouseX = kW / 2, model.mouseY = kH / 2;
    model.crosshairVisible = true;
    model.domColumnOn = true;
    model.domQueue = tickQueue(ticks, last);
    model.nearTimeSeries = bars.get();
    // The lines lie one price unit apart, from last - 25 to last + 24, and run from bar 19600 to
    // bar 19999. Action and position cycle, so k = 10 gives a line at last - 15 with action 2 and
    // position 2.
    for (int k = 0; k < 50; ++k) {
      auto line = std::make_shared<StrategyTriggerLine>();
      line->x1 = bars->times[bars->count() - 400], line->x2 = bars->times[bars->count() - 1];
      line->y1 = line->y2 = last - 25 + k;
      line->trigged_action = k % 4, line->trigged_position = 1 + k % 3, line->status = 1;
      model.triggerLines.push_back(ChartTriggerLine{line});
    }
    view = std::make_unique<D2DXYChartView>(&pane, contract.get());
    // The model has to be complete and attached before the chart is built from it. The frame drawn
    // at the end of the constructor keeps first-draw work out of the timed samples.
    view->chartModel = &model;
    view->resize(gfx::RectF{0, 0, kW, kH});
    view->buildChart();
    pane.surface.renderFrame();
  }
  // One frame with only that layer dirty.
  double redraw(int layerKey) {
    // Marking comes before the clock starts, so the sample holds the frame alone.
    pane.layerCompositor().markLayerDirty(layerKey);
    const auto t0 = Clock::now();
    pane.surface.renderFrame();
    return msSince(t0);
  }
  // Members are destroyed in reverse order: the view goes first, then the model, the bars, the
  // contract and the pane. The view points at the pane and the model, and the model points at the
  // bars and the contract, so keep this order.
  BenchPane pane;
  std::unique_ptr<tillerbay::ZRContract> contract;
  std::unique_ptr<tillerbay::ZROHLCDataSerial> bars;
  ChartViewModel model;
  std::unique_ptr<D2DXYChartView> view;
};

void RealtimeLayerRatio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  initUiScaleAndGdiResources();
  tillerbay::D3DGlobalContext global;
  global.create();
  // The scene keeps using the global context through its pane, so the context is declared earlier
  // and destroyed later.
  Scene scene(&global, 5000);
  std::vector<double> realtime, background;
  for (auto _ : state) {
    scene.view->onRealtimeTick();  // marks the realtime layer alone
    // Key 2 is the realtime layer and key 1 the history layer. Taking both samples in each
    // iteration lets a slow spell of the machine weigh on both medians.
    realtime.push_back(scene.redraw(2));
    background.push_back(scene.redraw(1));
  }
  state.counters["realtime_ms"] = median(realtime);
  state.counters["background_ms"] = median(background);
  state.counters["ratio"] = median(realtime) / median(background);
}
// The fixed iteration count sets the number of samples behind each median. The time the library
// prints covers both halves of the loop, so read the counters instead.
BENCHMARK(RealtimeLayerRatio)->Name("RealtimeLayer/Ratio")->Iterations(30)->Unit(benchmark::kMillisecond);

void TickColumnRatio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  initUiScaleAndGdiResources();
  tillerbay::D3DGlobalContext global;
  global.create();
  // Both scenes live side by side on one global context and differ only in queue length, so a
  // ratio near 1 means that redraw cost does not grow with the ticks held.
  Scene many(&global, 100000);
  Scene few(&global, 100);
  std::vector<double> manyMs, fewMs;
  for (auto _ : state) {
    manyMs.push_back(many.redraw(2));
    fewMs.push_back(few.redraw(2));
  }
  state.counters["ticks_100000_ms"] = median(manyMs);
  state.counters["ticks_100_ms"] = median(fewMs);
  state.counters["ratio"] = median(manyMs) / median(fewMs);
}
BENCHMARK(TickColumnRatio)->Name("TickColumn/Ratio")->Iterations(30)->Unit(benchmark::kMillisecond);

// The scene's primitives drawn one call each into an image of the pane's size: the toolbar strip
// and its items, grid lines and axis labels, a wick and a body per visible candle, the legend, the
// last close line with its tag, ten depth bars, the tick column's bubbles, each trigger line with its
// label and price tag, and the crosshair with its two labels.
class RawFrame {
 public:
  // Keeps a reference to the scene, which must outlive this object. The text format is made once
  // here and is not part of the time of paint().
  explicit RawFrame(const Scene& scene)
      : scene_(scene), image_(kW, kH, gfx::PixelFormat::Argb32Premultiplied), ctx_(gfx::DeviceContext::ForImage(image_)) {
    format_ = gfx::Factory::instance().CreateTextFormat(u"Segoe UI", 400, gfx::FontStyle::Normal, 12);
  }
  void paint() {
    const tillerbay::ZROHLCDataSerial& bars = *scene_.bars;
    const int32_t last = bars.count() - 1, first = last - scene_.model.dataSerialBegin;
    double lo = 1e18, hi = -1e18;
    for (int32_t i = first; i <= last; ++i) lo = std::min(lo, bars.lows[i]), hi = std::max(hi, bars.highs[i]);
    // Leaves 40 pixels above and below the plot and 260 on the right for price labels, tags and
    // bubbles; the plot itself ends at x = 1660.
    const float top = 40, bottom = kH - 40, left = 0, right = kW - 260;
    // Maps the highest visible price to y = 40 and the lowest to y = 1040, so a price halfway
    // between lands on 540. It needs hi > lo.
    auto y = [&](double p) { return static_cast<float>(bottom - (p - lo) / (hi - lo) * (bottom - top)); };
    const float step = (right - left) / static_cast<float>(last - first + 1);
    ctx_->BeginDraw();
    ctx_->Clear(gfx::ColorF{0, 0, 0, 1});
    // Brushes are created on every paint, so their cost counts towards the raw time.
    auto brush = [&](float r, float g, float b) { return ctx_->CreateSolidColorBrush(gfx::ColorF{r, g, b, 1}); };
    const auto grey = brush(0.5f, 0.5f, 0.5f), white = brush(1, 1, 1), up = brush(1, 0.2f, 0.2f),
               down = brush(0.2f, 0.67f, 0.2f), yellow = brush(1, 1, 0), panel = brush(0.13f, 0.13f, 0.16f);
    auto text = [&](const char16_t* t, float x, float ty, const gfx::SolidColorBrush& b) {
      ctx_->DrawText(t, *format_, gfx::RectF{x, ty, x + 200, ty + 20}, b);
    };
    ctx_->FillRectangle(gfx::RectF{0, 0, kW, 30}, *panel);
    for (int k = 0; k < 12; ++k) text(u"rb2410", 10.0f + k * 90, 8, *white);
    // Label strings are constants, so no number or date formatting enters the raw time; only the
    // drawing calls count.
    for (int k = 0; k < 10; ++k) {
      const float gy = top + (bottom - top) * k / 10.0f;
      ctx_->DrawLine(gfx::PointF{left, gy}, gfx::PointF{right, gy}, *grey);
      text(u"3856.0", right + 4, gy - 7, *grey);
      text(u"12-16 10:30", left + k * (right - left) / 10.0f, bottom + 6, *grey);
    }
    for (int32_t i = first; i <= last; ++i) {
      // A candle is 1660 / 5000 = 0.332 pixels wide, so about three share a pixel column. The
      // tenth after the first has x = 3.32: its wick is at 3 and its body runs from 3 to 4,
      // because the width is held at one pixel or more.
      const float x = left + step * static_cast<float>(i - first), mid = std::floor(x + step / 2);
      const bool rising = bars.closes[i] >= bars.opens[i];
      const gfx::SolidColorBrush& b = rising ? *up : *down;
      ctx_->DrawLine(gfx::PointF{mid, y(bars.highs[i])}, gfx::PointF{mid, y(bars.lows[i])}, b);
      // The extra pixel at the bottom keeps a body visible when open and close are equal.
      ctx_->FillRectangle(gfx::RectF{std::floor(x), y(std::max(bars.opens[i], bars.closes[i])),
                                     std::floor(x + std::max(step - 1, 1.0f)),
                                     y(std::min(bars.opens[i], bars.closes[i])) + 1},
                          b);
    }
    for (int k = 0; k < 6; ++k) text(u"MA5 3856.25", 10.0f + k * 150, top + 4, *yellow);
    const float closeY = y(bars.closes[last]);
    ctx_->DrawLine(gfx::PointF{left, closeY}, gfx::PointF{right, closeY}, *white);
    ctx_->FillRectangle(gfx::RectF{right, closeY - 9, right + 60, closeY + 9}, *up);
    text(u"3856.0", right + 4, closeY - 7, *white);
    for (int k = 0; k < 10; ++k) ctx_->FillRectangle(gfx::RectF{right - 80, closeY - 50 + k * 10.0f, right, closeY - 42 + k * 10.0f}, k < 5 ? *up : *down);
    // Twenty columns by ten rows, with centres from x = 1730 to 1901, so the bubbles stay inside
    // the 1920-pixel image.
    for (int k = 0; k < 200; ++k) {
      const gfx::PointF c{right + 70 + (k % 20) * 9.0f, top + 20 + (k / 20) * 90.0f};
      ctx_->FillEllipse(gfx::EllipseF{c, 4, 4}, k % 2 ? *up : *down);
    }
    for (const ChartTriggerLine& line : scene_.model.triggerLines) {
      const float ly = y(line.line->y1);
      // Offset 4600 from the first visible bar is bar 19600, where the scene's trigger lines
      // begin.
      ctx_->DrawLine(gfx::PointF{left + step * 4600, ly}, gfx::PointF{right, ly}, *yellow);
      text(u"12-A 3", left + step * 4600, ly - 14, *yellow);
      ctx_->FillRectangle(gfx::RectF{right, ly - 8, right + 60, ly + 8}, *yellow);
    }
    const float mx = static_cast<float>(scene_.model.mouseX), my = static_cast<float>(scene_.model.mouseY);
    ctx_->DrawLine(gfx::PointF{left, my}, gfx::PointF{right, my}, *white);
    ctx_->DrawLine(gfx::PointF{mx, top}, gfx::PointF{mx, bottom}, *white);
    ctx_->FillRectangle(gfx::RectF{right, my - 9, right + 60, my + 9}, *grey);
    text(u"3850.0", right + 4, my - 7, *white);
    ctx_->FillRectangle(gfx::RectF{mx - 50, bottom, mx + 50, bottom + 18}, *grey);
    text(u"12-16 10:30", mx - 46, bottom + 2, *white);
    ctx_->EndDraw();
  }

 private:
  // The context draws into image_, so the image is declared first: it is built before the context
  // and destroyed after it.
  const Scene& scene_;
  gfx::Image image_;
  std::unique_ptr<gfx::DeviceContext> ctx_;
  std::shared_ptr<gfx::TextFormat> format_;
};

void ComposedLayersRatio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  initUiScaleAndGdiResources();
  tillerbay::D3DGlobalContext global;
  global.create();
  Scene scene(&global, 5000);
  RawFrame raw(scene);
  // An untimed first paint, matching the frame the scene drew in its constructor, so neither side
  // is charged for its first run.
  raw.paint();
  std::vector<double> composed, plain;
  for (auto _ : state) {
    // Without this the compositor could reuse layers from the previous frame, while the raw side
    // clears and redraws everything each time.
    scene.pane.layerCompositor().markAllDirty();
    auto t0 = Clock::now();
    scene.pane.surface.renderFrame();
    composed.push_back(msSince(t0));
    t0 = Clock::now();
    raw.paint();
    plain.push_back(msSince(t0));
  }
  state.counters["composed_ms"] = median(composed);
  state.counters["raw_ms"] = median(plain);
  state.counters["ratio"] = median(composed) / median(plain);
}
BENCHMARK(ComposedLayersRatio)->Name("ComposedLayers/Ratio")->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
