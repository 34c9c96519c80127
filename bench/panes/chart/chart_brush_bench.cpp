// A brush stroke on the chart pane: 5,000 pointer moves over the price plot of 100,000 one-minute
// bars, each move extending the stroke and projecting it through the pane's drawing tools (the pane's
// extendShapeInProgress under the model's mutex, as a pointer move runs it), timed alternately in one
// run against a plain loop that turns the same pointer points into (bar time, price), appends them and
// maps them back to pixels with the same axes. Goal: a ratio of at most 1.5, so a move costs the same
// however long the stroke already is. Every move lands on another price, so both append 5,000 anchors.
// Time it in a Release tree (target chart_brush_bench).

#include <benchmark/benchmark.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "chart/engine/series/bar_periods.h"
#include "chart/model/overlays/line_tools.h"
#include "chart/model/zr_contract_statistics.h"
#include "chart_bench_host.h"
#include "panes/chart/chart_drawing_tools.h"

namespace {

using bench_timing::median;
using bench_timing::microseconds;
using chart_bench::Host;
using panes::chart::CDockingContractChartWnd;
using platform::gfx::PointF;

constexpr int kMoves = 5000;

// The stroke's pointer points: left to right across the data area in a zigzag of 40 pixels, so that
// each point lies many ticks from the one before.
std::vector<PointF> strokePoints(const platform::gfx::RectF& data) {
  std::vector<PointF> points;
  const float mid = (data.top + data.bottom) / 2, width = data.right - data.left - 20;
  for (int i = 0; i <= kMoves; ++i)
    points.push_back(PointF{data.left + 10 + width * static_cast<float>(i) / kMoves, mid + (i % 2 == 0 ? -20.0f : 20.0f)});
  return points;
}

void BM_ChartBrushStrokeVsPlainLoop_Ratio(benchmark::State& state) {
  Host host(100000);
  CDockingContractChartWnd* p = host.chart();
  if (p == nullptr) {
    state.SkipWithError("no chart");
    return;
  }
  chart::model::ZRContractStatistics& model = *p->chartModel();
  const chart::engine::ZRXYPlot& first = *p->chartView()->plot->subplots.front();
  const std::vector<PointF> points = strokePoints(first.dataRect);
  std::vector<double> strokeTimes, loopTimes;
  double anchors = 0, mismatched = 0;
  int64_t sink = 0;
  for (auto _ : state) {
    // The brush armed and pressed at the first point; the stroke in progress is the newest drawing.
    panes::chart::armDrawingTool(*p, 1, 9);
    panes::chart::startShapeAt(*p, points.front());
    tillerbay::ZROverlayShape* shape = nullptr;
    {
      std::lock_guard lock(model.seriesMutex);
      if (!model.overlayList.shapes.empty()) shape = model.overlayList.shapes.back().get();
    }
    auto* brush = dynamic_cast<tillerbay::ZROverlayShapeBrush*>(shape);
    if (brush == nullptr || !p->pointer.shapeInProgress) {
      state.SkipWithError("the brush did not start");
      return;
    }
    strokeTimes.push_back(microseconds([&] {
      for (int i = 1; i <= kMoves; ++i) {
        std::lock_guard lock(model.seriesMutex);
        panes::chart::extendShapeInProgress(*p, *brush, points[static_cast<size_t>(i)]);
      }
    }));
    std::vector<tillerbay::OverlayPoint> plainAnchors;
    std::vector<PointF> plainPixels;
    loopTimes.push_back(microseconds([&] {
      for (int i = 1; i <= kMoves; ++i) {
        const PointF at = points[static_cast<size_t>(i)];
        const int32_t time = first.dateAxis->pixelToTime(at.x, first.dataRect);
        const double value = first.valueAxis->pixelToValue(at.y, first.dataRect, first.valueEdge);
        plainAnchors.push_back({static_cast<double>(time), value});
        plainPixels.push_back(PointF{first.dateAxis->timeToPixel(tillerbay::barTimeOf(time, brush->periodType), first.dataRect),
                                     first.valueAxis->valueToPixel(value, first.dataRect, first.valueEdge)});
      }
    }));
    anchors = static_cast<double>(brush->pointsList.size());
    // The stroke's pixels are the plain loop's (its first two anchors are the press).
    mismatched = 0;
    for (size_t i = 0; i < plainPixels.size(); ++i) {
      const size_t k = i + 2;
      if (k >= brush->strokePixels.size() || std::fabs(brush->strokePixels[k].x - plainPixels[i].x) > 0.01f ||
          std::fabs(brush->strokePixels[k].y - plainPixels[i].y) > 0.01f)
        ++mismatched;
    }
    sink += static_cast<int64_t>(plainAnchors.size());
    panes::chart::cancelDrawing(*p);  // Esc discards the stroke
  }
  benchmark::DoNotOptimize(sink);
  const double s = median(strokeTimes), l = median(loopTimes);
  state.counters["stroke_us"] = s;
  state.counters["loop_us"] = l;
  state.counters["ratio"] = l > 0 ? s / l : 0;
  state.counters["anchors"] = anchors;
  state.counters["mismatched_pixels"] = mismatched;
  state.SetLabel("5,000 brush moves on 100,000 bars: extension and projection vs a plain loop (goal <= 1.5)");
}
BENCHMARK(BM_ChartBrushStrokeVsPlainLoop_Ratio)->Unit(benchmark::kMicrosecond)->Iterations(30);

}  // namespace
