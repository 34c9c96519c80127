// The plots and renderers against their bare references, each pair timed alternately in one run and
// reported as a ratio:
// - PlotFrame/Ratio: a 1920x1080 frame of a 100,000-bar series with 5,000 candles visible, a volume
//   sub-plot, axes and grid, drawn through the combined plot, its elements and the line batch, against
//   the same candle and volume rectangles handed straight to the target's sprite batch, as the line
//   batch hands them (goal <= 1.3; painter_ratio: against one painter fill per rectangle);
// - LinePrepare/Ratio: the line renderer's prepare of 100,000 bars into 800 px against a plain loop
//   mapping the same bars to one point per column (goal <= 1.5);
// - DateAxisAppend: one bar appended to a 1,000,000-bar date axis converts one row (rows counter), and
//   the rebind against a full rebuild of the rows.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/render/frame_stats.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/render/zr_line_renderer.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "plot_bench_fixture.h"

namespace {

using namespace chart::engine;
namespace gfx = platform::gfx;
using plot_bench::Clock;
using plot_bench::median;
using plot_bench::msSince;
using plot_bench::seededBars;
using tillerbay::ZROHLCDataSerial;
using tillerbay::ZRXYDataSeries;

// The least a RendererPlot has to answer for a renderer's prepare to run without a real plot. Its
// pointers are borrowed, so the bars and axes have to outlive it, and they are filled in before
// prepare is called.
struct BarePlot : RendererPlot {
  const ZROHLCDataSerial* bars = nullptr;
  const ZRDateAxis* dates = nullptr;
  const ZRValueAxis* values = nullptr;
  bool history = true;
  bool drawingLeftPass() const override { return history; }
  // The plain loop passes the same 2 to valueToPixel; keep the two equal so that both sides map
  // prices for the same edge.
  int32_t valueAxisEdge() const override { return 2; }
  const ZROHLCDataSerial* mainSeries() const override { return bars; }
  const ZRValueAxis* plotValueAxis() const override { return values; }
  const ZRDateAxis* plotDateAxis() const override { return dates; }
};

void PlotFrameRatio(benchmark::State& state) {
  using plot_bench::kH;
  using plot_bench::kW;
  constexpr int kBars = 100000, kVisible = 5000;
  plot_bench::BenchWindow window;
  tillerbay::D3DWindowContext& ctx = *window.ctx;

  auto bars = seededBars(kBars);
  // Both ends are inclusive: 95,000 to 99,999 is 5,000 bars.
  const int32_t first = kBars - kVisible, last = kBars - 1;
  bars->updateRange(first, last);
  std::vector<int32_t> times(bars->times, bars->times + kBars);
  // The volume column is copied into doubles because the XY series is handed double values.
  std::vector<double> volumes(bars->volumes, bars->volumes + kBars);
  ZRXYDataSeries volumeSeries("vol", 0, kBars, times.data(), volumes.data());
  volumeSeries.updateRange(first, last);

  ZRCombinedDomainXYPlot combined;
  auto price = std::make_unique<ZRXYPlot>("", bars.get(), createValueAxis(false), createDateAxis(bars.get(), first, last),
                                          std::make_unique<ZRCandlestickRenderer>());
  price->mainBars = bars.get();
  price->showDateAxis = false;
  auto volume = std::make_unique<ZRXYPlot>("", &volumeSeries, createValueAxis(true),
                                           createDateAxis(bars.get(), first, last), std::make_unique<ZRCandleVolumeRender>());
  volume->mainBars = bars.get();
  volume->dateAxis->labelHeightMetric = UiMetric{-1, 14};
  // Both plots are moved into the combined plot, so price and volume are empty pointers afterwards
  // and their fields have to be set above.
  combined.addSubplot(std::move(price), 100);
  combined.addSubplot(std::move(volume), 20);
  const gfx::RectF whole{0, 0, kW, kH};
  combined.calculateSubplotAreas(&ctx, whole);
  for (auto& p : combined.subplots) p->valueAxis->autoRange();

  // Raising the prepare flag on each call keeps the renderers' prepare inside the timed work
  // instead of letting later frames reuse the first one's result. It is raised once, ahead of both
  // passes.
  auto frame = [&] {
    combined.setRenderersNeedPrepare(true);
    combined.drawAll(&ctx, whole, 1);
    combined.drawAll(&ctx, whole, 2);
  };

  // The reference: the rectangles the two renderers queue, collected once.
  ctx.beginFrame(gfx::RECT{0, 0, kW, kH});
  ctx.beginDirect2DPass();
  frame();  // lays out the plots
  // With the batch made active, the rectangles the renderers queue collect in ctx.lineBatch, where
  // they can be read back below.
  ctx.activeLineBatch = &ctx.lineBatch;
  for (auto& p : combined.subplots) {
    for (bool history : {true, false}) {
      p->drawingLeftPassFlag = history;
      for (size_t i = 0; i < p->renderers.size(); ++i) {
        // Raised again for each of the two history values, so that a result prepared under one
        // flag is not carried into the other.
        p->renderers[i]->needsPrepare = true;
        // Renderers and series are parallel lists: renderer i gets series i as its own, and the
        // plot's first series beside it.
        runRenderer(*p->renderers[i], &ctx, p->dataRect, *p, *p->dateAxis, *p->valueAxis, p->series.front(),
                    p->series[i]);
      }
    }
  }
  ctx.activeLineBatch = nullptr;
  // Copied out before release() below gives the batch up, so the reference no longer depends on
  // the context's queue.
  std::vector<gfx::RectF> rects(ctx.lineBatch.rectCount);
  std::vector<gfx::ColorF> colours(ctx.lineBatch.rectCount);
  for (size_t i = 0; i < rects.size(); ++i) {
    const tillerbay::RectSprite& r = ctx.lineBatch.rects[i];
    rects[i] = gfx::RectF{r.left, r.top, r.right, r.bottom};
    colours[i] = gfx::ColorF{r.r, r.g, r.b, r.a};
  }
  ctx.lineBatch.release();

  gfx::DeviceContext& dc = *ctx.d2dContext;
  // Built once ahead of the loop, so creating the white pixel and the sprite batch is not charged
  // to the bare side.
  const plot_bench::BareSprites bare(dc, std::move(rects), std::move(colours));
  std::vector<double> subject, raw, painter;
  tillerbay::FrameStats& stats = tillerbay::frameStats();
  for (auto _ : state) {
    stats.zeroFrameCounters();
    // All three sides follow the same order: BeginDraw and Clear before the clock starts, EndDraw
    // before it is read, so that work the target puts off until EndDraw is counted.
    dc.BeginDraw();
    dc.Clear(gfx::ColorF{0, 0, 0, 1});
    auto t0 = Clock::now();
    frame();
    dc.EndDraw();
    subject.push_back(msSince(t0));
    // Read before the two reference draws, while the counters hold just this frame. Each iteration
    // overwrites them, so the report shows the last one.
    state.counters["frame_rects"] = stats.batchedRects;
    state.counters["frame_glyphs"] = stats.glyphSprites;
    state.counters["frame_draws"] = stats.drawCalls();

    dc.BeginDraw();
    dc.Clear(gfx::ColorF{0, 0, 0, 1});
    t0 = Clock::now();
    bare.draw(dc);
    dc.EndDraw();
    raw.push_back(msSince(t0));

    dc.BeginDraw();
    dc.Clear(gfx::ColorF{0, 0, 0, 1});
    t0 = Clock::now();
    // Aliased mode matches what the bare sprites use; it is put back before EndDraw so that the
    // next plot frame starts from per-primitive mode again.
    dc.SetAntialiasMode(gfx::AntialiasMode::Aliased);
    dc.DrawRectSprites(bare.rects.data(), bare.colours.data(), static_cast<int>(bare.rects.size()));
    dc.SetAntialiasMode(gfx::AntialiasMode::PerPrimitive);
    dc.EndDraw();
    painter.push_back(msSince(t0));
  }
  ctx.endFrame(0);
  state.counters["plot_ms"] = median(subject);
  state.counters["raw_ms"] = median(raw);
  // A ratio of the two medians, not a median of per-iteration ratios. With 20 samples each median
  // is the 11th smallest.
  state.counters["ratio"] = median(subject) / median(raw);
  state.counters["painter_ms"] = median(painter);
  state.counters["painter_ratio"] = median(subject) / median(painter);
  state.counters["rects"] = static_cast<double>(bare.rects.size());
}
// The library's own time covers the whole loop body, all three draws and the clears, so the
// counters are the figures to read.
BENCHMARK(PlotFrameRatio)->Name("PlotFrame/Ratio")->Iterations(20)->Unit(benchmark::kMillisecond);

void LinePrepareRatio(benchmark::State& state) {
  constexpr int32_t kBars = 100000;
  auto bars = seededBars(kBars);
  auto dates = createDateAxis(bars.get(), 0, kBars - 1);
  ZRValueAxis values;
  // Set by hand instead of fitted, with the walk's starting price of 3000 in the middle.
  values.lower = 2000;
  values.upper = 4000;
  BarePlot plot;
  plot.bars = bars.get();
  plot.dates = dates.get();
  plot.values = &values;
  const gfx::RectF rect{0, 0, 800, 400};
  ZRXYLineRenderer line;
  // Room for one point per column of the 800 px rect. The loop below writes without a bounds
  // check, so a much wider rect needs a larger vector.
  std::vector<gfx::PointF> points(1024);
  std::vector<double> subject, plain;
  int32_t kept = 0, plainKept = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    line.prepare(nullptr, rect, plot, bars.get());
    subject.push_back(msSince(t0));
    // segmentEnd holds the index of a segment's last point, hence the + 1. Just the first segment
    // is counted, and no segments give 0.
    kept = line.segmentCount > 0 ? line.segmentEnd[0] + 1 : 0;

    t0 = Clock::now();
    int32_t n = 0;
    for (int32_t k = 0; k < kBars; ++k) {
      // Truncating to a whole pixel makes bars of one column compare equal as floats: 12.2 and
      // 12.9 both become 12. About 125 bars share each column here.
      const auto x = static_cast<float>(static_cast<int32_t>(dates->timeToPixel(bars->times[k], rect)));
      const auto y = static_cast<float>(static_cast<int32_t>(values.valueToPixel(bars->closes[k], rect, 2)));
      // A further bar in the same column replaces y, so the column ends with its latest close; a
      // new column adds a point.
      if (n > 0 && points[static_cast<size_t>(n - 1)].x == x) points[static_cast<size_t>(n - 1)].y = y;
      else points[static_cast<size_t>(n++)] = {x, y};
    }
    benchmark::DoNotOptimize(points.data());
    plain.push_back(msSince(t0));
    plainKept = n;
  }
  state.counters["prepare_ms"] = median(subject);
  state.counters["plain_ms"] = median(plain);
  state.counters["ratio"] = median(subject) / median(plain);
  state.counters["points"] = kept;
  state.counters["plain_points"] = plainKept;
}
BENCHMARK(LinePrepareRatio)->Name("LinePrepare/Ratio")->Iterations(20)->Unit(benchmark::kMillisecond);

void DateAxisAppend(benchmark::State& state) {
  constexpr int32_t kBars = 1000000;
  auto bars = seededBars(kBars);
  ZRDateAxis axis(bars.get(), kBars - 5000, kBars - 1);
  std::vector<double> append, rebuild;
  int32_t rows = 0;
  // Carried across iterations: the series keeps growing, from 1,000,000 bars to 1,000,005 after
  // five passes.
  int32_t n = kBars;
  for (auto _ : state) {
    // Growing the series and writing the bar stay outside the clock, so just the rebind is timed.
    // The new time continues the one-minute spacing of seededBars.
    bars->reserve(n + 1);
    bars->setBar(n, 1600000000 + n * 60, 1, 1, 1, 1, 1);
    ++n;
    // The visible range has to reach the new bar before the rebind; its first index stays put, so
    // the range widens by one each pass.
    axis.last = n - 1;
    auto t0 = Clock::now();
    axis.bindSeries(bars.get());
    append.push_back(msSince(t0));
    rows = axis.rowsConvertedLastBind();

    // Starts without a series, so its bind has no earlier rows to build on and has to convert them
    // all.
    ZRDateAxis fresh(nullptr, kBars - 5000, kBars - 1);
    t0 = Clock::now();
    fresh.bindSeries(bars.get());
    rebuild.push_back(msSince(t0));
  }
  state.counters["append_ms"] = median(append);
  state.counters["rebuild_ms"] = median(rebuild);
  state.counters["ratio"] = median(append) / median(rebuild);
  state.counters["rows"] = rows;
}
BENCHMARK(DateAxisAppend)->Name("DateAxisAppend")->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
