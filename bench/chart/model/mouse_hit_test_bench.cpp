// The price plot's hit test per mouse move against its bare reference, both timed alternately in one
// run and reported as a ratio:
// - MouseMoveHitTest/Ratio: 2,000 mouse positions over a 1920x1080 price plot holding 100 line
//   drawings and 12 spread tiers, each position handed to the plot's elements in their list order
//   until one answers (the drawings reset and the hit one's handle picked, as a mouse move does),
//   against one plain pass over the same segments and tier rows with the same tolerances
//   (goal <= 3). Two more ratios to the same plain pass show where the time goes: "list", the drawing
//   list's own hit test per move, and "shapes", every drawing's hit test per move without the list.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/plot/chart_element.h"
#include "chart/engine/plot/plot_chart_model.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/model/overlays/line_tools.h"
#include "chart/model/overlays/overlay_geometry.h"
#include "chart/model/overlays/overlay_shape_list.h"

namespace {

using namespace chart::engine;
using platform::gfx::PointF;
using platform::gfx::RectF;
using Clock = std::chrono::steady_clock;

constexpr int kShapes = 100, kMoves = 2000;
constexpr float kTierGrab = 8.0f;
const RectF kArea{0, 0, 1920, 1080};

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class BenchModel : public PlotChartModel {
 public:
  double magicPrice() const override { return std::nan(""); }
};

struct Segment {
  PointF a, b;
};

// The plain pass: the first segment within the drawings' tolerance of p (its foot strictly inside),
// else the first tier row within 8 pixels; -1 for none.
int plainHit(const std::vector<Segment>& segments, const float* rows, int tierCount, PointF p) {
  for (size_t i = 0; i < segments.size(); ++i) {
    const float dx = segments[i].b.x - segments[i].a.x, dy = segments[i].b.y - segments[i].a.y;
    const float len2 = dx * dx + dy * dy;
    if (len2 <= 0) continue;
    const float t = ((p.x - segments[i].a.x) * dx + (p.y - segments[i].a.y) * dy) / len2;
    if (t <= 0 || t >= 1) continue;
    const float cross = (p.x - segments[i].a.x) * dy - (p.y - segments[i].a.y) * dx;
    if (cross * cross <= tillerbay::kOverlayHitTolerance * tillerbay::kOverlayHitTolerance * len2)
      return static_cast<int>(i);
  }
  if (p.x < kArea.left || p.x > kArea.right) return -1;
  for (int i = 0; i < tierCount; ++i)
    if (rows[i] > 0 && p.y >= rows[i] - kTierGrab && p.y <= rows[i] + kTierGrab) return kShapes + i;
  return -1;
}

void MouseMoveHitTestRatio(benchmark::State& state) {
  tillerbay::ZROHLCDataSerial bars("bench", 6, 2000);
  for (int32_t k = 0; k < 2000; ++k) bars.setBar(k, 1719795600 + 60 * k, 3000, 3002, 2998, 3000, 10);
  bars.updateRange(0, 1999);
  auto value = std::make_unique<ZRValueAxis>();
  value->lower = 2900;
  value->upper = 3100;
  auto date = std::make_unique<ZRDateAxis>(&bars, 0, 1999);
  ZRXYPlot plot("price", &bars, std::move(value), std::move(date), nullptr);
  plot.dataRect = plot.plotRect = kArea;
  plot.isPricePlot = true;
  plot.dateAxis->bindSeries(&bars);

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(0, 1920), y(0, 1080), reach(-200, 200);
  tillerbay::OverlayShapeList list;
  std::vector<Segment> segments;
  for (int i = 0; i < kShapes; ++i) {
    auto line = std::make_unique<tillerbay::ZROverlayShapeRayLine>();
    line->isExtendLeft = line->isExtendRight = false;
    const PointF a{x(rng), y(rng)};
    const PointF b{a.x + reach(rng), a.y + reach(rng)};
    line->pixelCache[0] = line->pixelCache[2] = a;
    line->pixelCache[1] = line->pixelCache[3] = b;
    line->needsRefresh = false;
    segments.push_back({a, b});
    list.shapes.push_back(std::move(line));
  }
  BenchModel model;
  model.overlays = &list;
  model.autoTradeType = kSpreadTierAutoTrade;
  model.tiers.resize(kMaxDrawnTiers);
  for (int i = 0; i < kMaxDrawnTiers; ++i) model.tierHitY[i] = 80.0f * static_cast<float>(i + 1);
  plot.chartModel = &model;

  std::vector<PointF> moves;
  for (int i = 0; i < kMoves; ++i) moves.push_back({x(rng), y(rng)});

  std::vector<double> subject, plain, listOnly, shapesOnly;
  int64_t elementHits = 0, plainHits = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const PointF& p : moves) {
      ChartElementHit hit;
      for (const auto& e : plot.elementList())
        if (e->hitTest(p.x, p.y, &hit)) {
          ++elementHits;
          break;
        }
    }
    subject.push_back(msSince(t0));
    t0 = Clock::now();
    for (const PointF& p : moves) benchmark::DoNotOptimize(list.hitTestOverlays(p.x, p.y, kArea));
    listOnly.push_back(msSince(t0));
    t0 = Clock::now();
    for (const PointF& p : moves)
      for (auto& s : list.shapes) benchmark::DoNotOptimize(s->hitTest(p));
    shapesOnly.push_back(msSince(t0));
    t0 = Clock::now();
    for (const PointF& p : moves) {
      const int h = plainHit(segments, model.tierHitY, kMaxDrawnTiers, p);
      benchmark::DoNotOptimize(h);
      plainHits += h >= 0 ? 1 : 0;
    }
    plain.push_back(msSince(t0));
  }
  state.counters["elements_us_per_move"] = median(subject) * 1000 / kMoves;
  state.counters["plain_us_per_move"] = median(plain) * 1000 / kMoves;
  state.counters["list"] = median(listOnly) / median(plain);
  state.counters["shapes"] = median(shapesOnly) / median(plain);
  state.counters["ratio"] = median(subject) / median(plain);
  // Both passes must find the same number of hits, or the reference is not doing the same work.
  state.counters["hits_per_pass"] = static_cast<double>(elementHits) / static_cast<double>(state.iterations());
  state.counters["plain_hits_per_pass"] = static_cast<double>(plainHits) / static_cast<double>(state.iterations());
}
BENCHMARK(MouseMoveHitTestRatio)->Name("MouseMoveHitTest/Ratio")->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
