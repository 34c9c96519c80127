// The drawing tools against bare references, each pair timed alternately in one run and reported as a
// ratio:
// - OverlayFrame/Ratio: 200 drawings (trend lines, filled rectangles, comments) drawn by the drawing
//   list's front pass on a 1920 x 1080 plot, against the same lines, fills and texts drawn straight
//   through the drawing primitives from geometry computed beforehand (goal <= 1.3).
// - OverlayHitTest/Ratio: a press that misses all of 200 trend lines (so every one is looked at: the
//   list turns away those whose rendered box is elsewhere) against a plain loop of the same segment
//   tests over their cached pixel ends (goal <= 2).
// - BuildProfile/Ratio: a volume profile of 100,000 one-minute bars against a plain loop of the same
//   arithmetic into a plain array (goal <= 1.2).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/model/overlays/overlay_shape_factory.h"
#include "chart/model/overlays/overlay_shape_list.h"
#include "chart/model/overlays/volume_profile_core.h"
#include "platform/gfx/gui_instance.h"
#include "support/ratio_timing.h"

namespace {

namespace gfx = platform::gfx;
using namespace tillerbay;

// Time of bar 0 in seconds. Bars are 60 apart, and drawings anchor at kT0 + 60 * k, which is
// exactly the time of bar k.
constexpr int32_t kT0 = 1719795600;

// Random walk driven by an unsigned integer generator whose wrap-around is well defined, so the
// series does not depend on the standard library. The first bar comes out as open 3500, high 3503,
// low 3498, close 3501 and volume 670.
std::unique_ptr<ZROHLCDataSerial> walk(int32_t n) {
  auto s = std::make_unique<ZROHLCDataSerial>("bench", 6, n);
  double price = 3500;
  uint32_t seed = 7;
  for (int32_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The close moves by a whole number from -6 to 6. The wicks below add 0 to 4 on either side,
    // taken from other bits of the same seed.
    const double close = price + static_cast<double>((seed >> 16) % 13) - 6;
    s->setBar(i, kT0 + 60 * i, price, std::max(price, close) + (seed >> 8) % 5, std::min(price, close) - (seed >> 12) % 5,
              close, static_cast<int32_t>(100 + (seed >> 20) % 900));
    price = close;
  }
  return s;
}

// A price plot of 400 bars over 1920 x 1080 and 200 drawings on it, laid out once.
struct Scene {
  // The plot and its date axis are given a raw pointer to the bars, so bars is declared before
  // plot and destroyed after it.
  Scene() : bars(walk(400)) {
    auto value = std::make_unique<chart::engine::ZRValueAxis>();
    // The fixed range encloses every drawing: their prices run from 3400 to 3450 + 199 = 3649.
    value->lower = 3300;
    value->upper = 3700;
    auto date = std::make_unique<chart::engine::ZRDateAxis>(bars.get(), 0, 399);
    plot = std::make_unique<chart::engine::ZRXYPlot>("price", bars.get(), std::move(value), std::move(date), nullptr);
    for (int i = 0; i < 200; ++i) {
      // Codes 2, 17 and 28 are the line, the rectangle and the comment. The cycle gives 67, 67 and
      // 66 of them.
      const int32_t code = i % 3 == 0 ? 2 : i % 3 == 1 ? 17 : 28;
      auto s = createOverlayShape(code);
      s->periodType = 6;
      // Keeping k below 380 leaves room for the second anchor, at most bar 394 of 400. For i = 60,
      // k is 40 and the drawing runs from bar 40 at 3460 to bar 55 at 3510.
      const int k = (i * 7) % 380;
      s->pointsList = {{static_cast<double>(kT0 + 60 * k), 3400.0 + i}, {static_cast<double>(kT0 + 60 * (k + 15)), 3450.0 + i}};
      s->lineColor = 0x00FFFF;
      list.shapes.push_back(std::move(s));
    }
  }
  const gfx::RectF area{0, 0, 1920, 1080};
  std::unique_ptr<ZROHLCDataSerial> bars;
  std::unique_ptr<chart::engine::ZRXYPlot> plot;
  OverlayShapeList list;
};

void OverlayFrameRatio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  D3DGlobalContext global;
  global.create();
  D3DWindowContext ctx(&global, nullptr);
  ctx.initDxgi(1.0f);
  // The size is packed into one value, width in the low 16 bits and height in the high 16.
  ctx.onSize(0, 1920u | (1080u << 16), 1.0);
  Scene scene;
  ctx.beginFrame(gfx::RECT{0, 0, 1920, 1080}, false);
  ctx.beginDirect2DPass();
  gfx::DeviceContext& dc = *ctx.d2dContext;
  dc.BeginDraw();
  // This untimed pass has to precede the loop below, which copies each drawing's pixelCache. It
  // also keeps first-draw work out of the samples.
  scene.list.renderOverlays(&ctx, scene.area, scene.plot.get(), false);
  dc.EndDraw();
  // The same geometry for the bare run: each line's ends, each box and each comment's anchor.
  struct Line { gfx::PointF a, b; };
  std::vector<Line> lines;
  std::vector<gfx::RectF> boxes;
  std::vector<gfx::PointF> notes;
  for (const auto& s : scene.list.shapes) {
    if (s->shapeType == 2) lines.push_back({s->pixelCache[0], s->pixelCache[1]});
    // The two anchors may be any pair of opposite corners, so min and max put them in order as
    // left, top, right and bottom.
    if (s->shapeType == 17) boxes.push_back({std::min(s->pixelCache[0].x, s->pixelCache[1].x), std::min(s->pixelCache[0].y, s->pixelCache[1].y),
                                             std::max(s->pixelCache[0].x, s->pixelCache[1].x), std::max(s->pixelCache[0].y, s->pixelCache[1].y)});
    if (s->shapeType == 28) notes.push_back(s->pixelCache[0]);
  }
  // Format and dash are fetched once, outside the timing, so the bare run consists of drawing
  // calls alone.
  const gfx::TextFormat* format = shapeTextFormat(&ctx, 12, false, false);
  const gfx::StrokeStyle* dash = ctx.strokeStyles[0].get();
  std::vector<double> subject, raw;
  for (auto _ : state) {
    dc.BeginDraw();
    // BeginDraw and EndDraw stay outside the timer on both sides, so whatever work they do is in
    // neither figure.
    subject.push_back(bench_timing::microseconds([&] { scene.list.renderOverlays(&ctx, scene.area, scene.plot.get(), false); }));
    dc.EndDraw();
    dc.BeginDraw();
    raw.push_back(bench_timing::microseconds([&] {
      for (const Line& l : lines) chart::engine::d2dDrawLine(&ctx, l.a, l.b, 0x00FFFF, 1, 1, nullptr);
      for (const gfx::RectF& b : boxes) {
        // A box costs five calls: the fill and four dashed edges. With 67 lines, 67 boxes and 66
        // comments the bare run makes 468 calls.
        chart::engine::d2dDrawRect(&ctx, b, 0, true, 0.2f, 0, 0xF39621);
        chart::engine::d2dDrawLine(&ctx, {b.left, b.top}, {b.right, b.top}, 0x00FFFF, 1, 1, dash);
        chart::engine::d2dDrawLine(&ctx, {b.right, b.top}, {b.right, b.bottom}, 0x00FFFF, 1, 1, dash);
        chart::engine::d2dDrawLine(&ctx, {b.right, b.bottom}, {b.left, b.bottom}, 0x00FFFF, 1, 1, dash);
        chart::engine::d2dDrawLine(&ctx, {b.left, b.bottom}, {b.left, b.top}, 0x00FFFF, 1, 1, dash);
      }
      for (const gfx::PointF& n : notes)
        chart::engine::d2dDrawTextBox(&ctx, "注释", {n.x - 4, n.y - 2, n.x + 30, n.y + 16}, 0xFFFFFF, 0, 0x00FFFF, 1, format);
    }));
    dc.EndDraw();
  }
  // All iterations draw within the single frame opened before the loop, so it is closed only here,
  // before the context's resources are released.
  ctx.endFrame(0);
  state.counters["list_us"] = bench_timing::median(subject);
  state.counters["raw_us"] = bench_timing::median(raw);
  state.counters["ratio"] = bench_timing::median(subject) / bench_timing::median(raw);
  ctx.releaseResources();
}
BENCHMARK(OverlayFrameRatio)->Name("OverlayFrame/Ratio")->Iterations(30)->Unit(benchmark::kMicrosecond);

void OverlayHitTestRatio(benchmark::State& state) {
  Scene scene;
  // Drops the mixed drawings and keeps the plot, so that both sides test line segments only.
  scene.list.shapes.clear();
  for (int i = 0; i < 200; ++i) {
    auto s = createOverlayShape(2);
    s->periodType = 6;
    const int k = (i * 7) % 380;
    s->pointsList = {{static_cast<double>(kT0 + 60 * k), 3400.0 + i}, {static_cast<double>(kT0 + 60 * (k + 15)), 3420.0 + i}};
    // Rendered without a device context, just to fill the pixel ends that are copied into the flat
    // array below.
    s->render(nullptr, scene.area, scene.plot.get());
    scene.list.shapes.push_back(std::move(s));
  }
  std::vector<float> ends;  // x0, y0, x1, y1 per line
  for (const auto& s : scene.list.shapes)
    for (const gfx::PointF& p : {s->pixelCache[0], s->pixelCache[1]}) ends.insert(ends.end(), {p.x, p.y});
  const gfx::RectF plotRect = scene.area;
  constexpr int kPresses = 200;
  std::vector<double> subject, reference;
  int64_t hits = 0;
  for (auto _ : state) {
    subject.push_back(bench_timing::microseconds([&] {
      // The presses run along y = 1075, at the foot of the plot, where the axis is near 3300,
      // while no line goes below 3400. A hit would end the search early and shorten the work.
      for (int j = 0; j < kPresses; ++j) hits += scene.list.hitTestOverlays(5.0f + j, 1075.0f, plotRect) >= 0;
    }));
    reference.push_back(bench_timing::microseconds([&] {
      for (int j = 0; j < kPresses; ++j) {
        const double px = 5.0 + j, py = 1075.0;
        for (size_t i = 0; i < ends.size(); i += 4) {
          const double dx = ends[i + 2] - ends[i], dy = ends[i + 3] - ends[i + 1];
          const double wx = px - ends[i], wy = py - ends[i + 1];
          const double along = wx * dx + wy * dy, length2 = dx * dx + dy * dy;
          // Skips a press whose foot falls on or beyond an end of the segment. The zero-length
          // check also protects the division below.
          if (length2 == 0 || !(along > 0 && along < length2)) continue;
          const double cross = wx * dy - wy * dx;
          // The quotient is the squared distance to the line, so the limit is 14 pixels. For a
          // line from (0,0) to (100,0), a point at (50,10) gives 100 and hits; one at (50,15)
          // gives 225 and misses.
          if (196.0 >= cross * cross / length2) {
            ++hits;
            break;
          }
        }
      }
    }));
  }
  benchmark::DoNotOptimize(hits);
  state.counters["list_us"] = bench_timing::median(subject);
  state.counters["loop_us"] = bench_timing::median(reference);
  state.counters["ratio"] = bench_timing::median(subject) / bench_timing::median(reference);
}
BENCHMARK(OverlayHitTestRatio)->Name("OverlayHitTest/Ratio")->Iterations(40)->Unit(benchmark::kMicrosecond);

void BuildProfileRatio(benchmark::State& state) {
  constexpr int32_t kBars = 100000;
  auto bars = walk(kBars);
  // The price range is found before timing and handed to both sides, so neither is charged for the
  // scan.
  double upper = 0, lower = 1e18;
  for (int32_t i = 0; i < kBars; ++i) {
    upper = std::max(upper, bars->highs[i]);
    lower = std::min(lower, bars->lows[i]);
  }
  VolumeProfileCore core;
  std::vector<double> subject, reference;
  std::vector<int64_t> plain;
  for (auto _ : state) {
    subject.push_back(bench_timing::microseconds([&] { core.buildProfile(*bars, 0, kBars - 1, 1.0, upper, lower); }));
    reference.push_back(bench_timing::microseconds([&] {
      const int32_t c = static_cast<int32_t>((upper - lower) / 1.0);
      // Caps the profile at about 240 rows by merging price steps. A range of 239 keeps 240 rows
      // of height 1; a range of 1000 gives k = 1240 / 240 = 5, so height 5 and 201 rows.
      const int32_t k = c + 1 > 240 ? (c + 240) / 240 : 1;
      const double height = k * 1.0;
      const int32_t size = c + 1 > 240 ? static_cast<int32_t>((upper - lower) / height) + 1 : c + 1;
      plain.assign(static_cast<size_t>(size), 0);
      for (int32_t i = 0; i < kBars; ++i) {
        const double g = (bars->lows[i] - lower) / height;
        const int32_t n = static_cast<int32_t>((bars->highs[i] - bars->lows[i]) / height) + 1;
        // Each bar's volume is split evenly over the rows it spans, and the fraction is dropped.
        // With lower 3000 and height 5, a bar from 3012 to 3019 with volume 101 starts at row 2,
        // spans 2 rows and adds 50 to each.
        const int64_t share = static_cast<int64_t>(static_cast<double>(bars->volumes[i]) / n);
        const int32_t base = static_cast<int32_t>(g);
        for (int32_t j = 0; j < n; ++j) {
          const int32_t t = base + j;
          // Rows outside the array are skipped instead of written.
          if (t >= 0 && t < size) plain[static_cast<size_t>(t)] += share;
        }
      }
    }));
    benchmark::DoNotOptimize(plain.data());
  }
  state.counters["core_us"] = bench_timing::median(subject);
  state.counters["loop_us"] = bench_timing::median(reference);
  state.counters["ratio"] = bench_timing::median(subject) / bench_timing::median(reference);
}
BENCHMARK(BuildProfileRatio)->Name("BuildProfile/Ratio")->Iterations(30)->Unit(benchmark::kMicrosecond);

}  // namespace
