// The auto-trade history pane's profit curve of 10,000 closed strategies drawn through the chart
// engine (the pane's own plot on a pane surface: axes, grid, labels and the line) against the render
// target drawing the same points as one polyline straight into an image of the same size, timed
// alternately in one run (counters: ours_ms, plain_ms, ratio; goal <= 1.5).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_pane_surface.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "panes/settings/autotrade/strategy_history_figures.h"
#include "panes/settings/autotrade/strategy_history_plots.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/gui_instance.h"

namespace {

namespace gfx = platform::gfx;
namespace ps = panes::settings;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720, kStrategies = 10000;
constexpr int32_t kStart = 1704762000;  // 2024-01-09 09:00 China time

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
// Takes its own copy, so sorting leaves the caller's samples in order. For an even count it
// returns the upper of the two middle values: with 30 samples, the 16th smallest. An empty list
// gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// 10,000 closed strategies, newest first, one every ten minutes, results swinging around a drift.
ps::StrategyList strategies() {
  ps::StrategyList list;
  // Counting down puts id 10000, with the latest close time, at the front and id 1, closing at
  // kStart, at the end. The latest time is kStart + 5,999,400, which still fits in 32 bits.
  for (int i = kStrategies - 1; i >= 0; --i) {
    auto s = std::make_shared<FutureStrategy>();
    s->id = i + 1;
    s->final_close_time = kStart + 600 * i;
    // Gains run from -48 to 52: i = 0, 1, 2 give -48, -11, 26. Any 101 consecutive strategies take
    // each value once and add up to 202, an upward drift of 2 per strategy.
    s->final_gain_loss = ((i * 37) % 101) - 48.0;
    list.push_back(std::move(s));
  }
  return list;
}

void BM_ProfitCurveVsPlainPolyline_Ratio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  tillerbay::D3DGlobalContext global;
  global.create();
  const std::vector<ps::CurvePoint> points = ps::profitCurvePoints(strategies(), 0, 28800);
  const auto series = ps::profitCurveSeries(points, 6);
  // The plot is built on a raw pointer to the series, so the series is declared first and is
  // destroyed after it.
  const auto plot = ps::profitCurvePlot(series.get());
  tillerbay::D3DPaneSurface pane(nullptr, &global);
  pane.init(1.0f);
  pane.onSize(0, kWidth, kHeight, 1.0f);
  // The callback holds the plot by reference and draws it when a frame is rendered, so the plot
  // has to outlive the pane. The order of the declarations sees to that.
  pane.compositor().registerLayer("curve", 1, [&](tillerbay::D3DWindowContext* ctx, const gfx::RectF&, bool) {
    ps::drawPlotIn(ctx, *plot, gfx::RectF{0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)});
  });

  gfx::Image image(kWidth, kHeight, gfx::PixelFormat::Argb32Premultiplied);
  auto plain = gfx::DeviceContext::ForImage(image);
  const auto brush = plain->CreateSolidColorBrush(gfx::ColorF{1, 0.2f, 0.2f, 1});
  // Both limits start at 0, so the zero level stays in the range even for a curve wholly above or
  // below it.
  double lo = 0, hi = 0;
  for (const auto& p : points) lo = std::min(lo, p.value), hi = std::max(hi, p.value);
  // A flat curve gets a span of 1, which keeps the scaling below from dividing by zero.
  const double span = hi > lo ? hi - lo : 1;
  auto paintPlain = [&] {
    plain->BeginDraw();
    plain->Clear(gfx::ColorF{0, 0, 0, 1});
    // The batch call takes separate segments, two points each, so inner points are stored twice: n
    // points make n - 1 segments. Building this list is part of the plain time.
    std::vector<gfx::PointF> pairs;
    pairs.reserve(points.size() * 2);
    const float step = static_cast<float>(kWidth - 60) / static_cast<float>(points.size());
    gfx::PointF last{};
    for (std::size_t i = 0; i < points.size(); ++i) {
      // The y axis points down, so the value is subtracted: the lowest value lands at 700 and the
      // highest at 20.
      const gfx::PointF p{10 + step * static_cast<float>(i),
                          static_cast<float>(kHeight - 20 - (points[i].value - lo) / span * (kHeight - 40))};
      if (i > 0) pairs.insert(pairs.end(), {last, p});
      last = p;
    }
    plain->DrawLinesBatch(pairs.data(), static_cast<int>(pairs.size() / 2), *brush, 2.0f);
    plain->EndDraw();
  };
  // One untimed round of each, so that first-use work stays out of the samples.
  pane.renderFrame();
  paintPlain();
  std::vector<double> ours, straight;
  for (auto _ : state) {
    // Marked dirty before the clock starts, so the timed frame has the curve to draw again and the
    // marking itself is not counted.
    pane.compositor().markAllDirty();
    const auto t0 = Clock::now();
    pane.renderFrame();
    const auto t1 = Clock::now();
    paintPlain();
    const auto t2 = Clock::now();
    ours.push_back(ms(t0, t1));
    straight.push_back(ms(t1, t2));
  }
  const double o = median(ours), p = median(straight);
  state.counters["ours_ms"] = o;
  state.counters["plain_ms"] = p;
  state.counters["ratio"] = p > 0 ? o / p : 0;
  state.SetLabel("10,000 strategies: the pane's curve vs a plain polyline (goal <= 1.5)");
}
BENCHMARK(BM_ProfitCurveVsPlainPolyline_Ratio)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
