// The chart's left-press dispatch over a press at every button area of a laid-out chart (toolbar
// items, link button, the twelve drawing tools, four favourites, two legend rows of four icons, the
// price plot's buttons, two sub-plots' titles and close buttons, the axes), timed alternately in one
// run against a plain loop testing the same rectangles in the same order; goal: a ratio of at most 2.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "panes/chart/chart_toolbar.h"
#include "platform/gfx/gui_instance.h"
#include "support/ratio_timing.h"

namespace {

using chart::engine::ZRXYPlot;
using platform::gfx::PointF;
using platform::gfx::RectF;

// A chart layout filled in by hand, without a window or a drawn frame. The constructor first sets
// the rectangles in the view and its plots, then copies them into areas, so a changed rectangle
// reaches both the dispatch and the plain loop.
struct LaidOut {
  chart::engine::D2DXYChartView view{nullptr, nullptr};
  chart::model::ZRContractStatistics model{nullptr};
  std::vector<RectF> areas;  // every button area, in dispatch order

  // Some rectangles are kept as four integers in the order left, top, right, bottom; this turns
  // them into the float form areas holds.
  static RectF of(const int32_t r[4]) {
    return RectF{static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]), static_cast<float>(r[3])};
  }

  LaidOut() {
    // Neighbours are 30 apart but 29 wide (40 to 69, then 70 to 99), so no point lies in two of
    // them even though inside() counts the edges.
    for (int i = 0; i < 4; ++i) view.extraToolRects.push_back(RectF{40.0f + i * 30, 34, 69.0f + i * 30, 60});
    view.showLeftToolBar = true;
    for (int i = 0; i < 12; ++i) view.toolRects.push_back(RectF{0, 40.0f + i * 30, 30, 69.0f + i * 30});
    view.toolbarRect = {0, 0, 1200, 30};
    for (int i = 0; i < 7; ++i) view.toolbarItemRects[static_cast<size_t>(i)] = RectF{i * 60.0f, 0, i * 60.0f + 59, 30};
    view.linkButtonRect = {1170, 0, 1200, 30};
    view.plot = std::make_unique<chart::engine::ZRCombinedDomainXYPlot>();
    auto price = std::make_unique<ZRXYPlot>();
    // The three rectangles nest. The strip from 1120 to 1200 outside innerRect is the value axis,
    // and the one from 1080 to 1120 outside dataRect takes the DOM buttons set below.
    price->plotRect = {40, 30, 1200, 500};
    price->innerRect = {40, 30, 1120, 490};
    price->dataRect = {40, 30, 1080, 490};
    for (int row = 0; row < 2; ++row) {
      chart::engine::IndicatorRow r;
      r.name = row == 0 ? "MA" : "BOLL";
      for (int k = 0; k < 4; ++k) {
        int32_t* icon = r.icons[k];
        // For row 1 and k = 1 this gives left 120, top 90, right 138, bottom 106.
        icon[0] = 100 + 20 * k, icon[1] = 70 + 20 * row, icon[2] = 118 + 20 * k, icon[3] = 86 + 20 * row;
      }
      price->indicatorRows.push_back(r);
    }
    price->underlyingButtonRect = {990, 34, 1006, 50};
    price->ivButtonRect = {1010, 34, 1026, 50};
    price->renkoCandleButtonRect = {60, 120, 74, 134};
    price->renkoPlusButtonRect = {78, 120, 92, 134};
    price->renkoMinusButtonRect = {96, 120, 110, 134};
    price->renkoValueRect = {114, 120, 140, 134};
    price->domToggleRect = {1050, 34, 1066, 50};
    price->endMarkerRect[0] = 1060, price->endMarkerRect[1] = 470, price->endMarkerRect[2] = 1080,
    price->endMarkerRect[3] = 490;
    price->domCloseButtonRect = {1100, 40, 1112, 52};
    price->domMinVolumeRect = {1085, 60, 1115, 74};
    price->domKamaButtonRect = {1085, 80, 1100, 94};
    price->domEmaButtonRect = {1102, 80, 1117, 94};
    view.plot->subplots.push_back(std::move(price));
    for (int k = 0; k < 2; ++k) {
      auto sub = std::make_unique<ZRXYPlot>();
      const float top = 500.0f + k * 120;
      sub->plotRect = {40, top, 1200, top + 120};
      // Only the last sub-plot stops 20 short of its plotRect, at 720 of 740, which leaves room
      // for the time axis that is added to areas below.
      sub->innerRect = {40, top, 1120, top + (k == 1 ? 100.0f : 120.0f)};
      sub->dataRect = {40, top, 1080, sub->innerRect.bottom};
      sub->titleBox[0] = 90;
      sub->closeButtonRect[0] = 1050, sub->closeButtonRect[1] = static_cast<int32_t>(top) + 20,
      sub->closeButtonRect[2] = 1066, sub->closeButtonRect[3] = static_cast<int32_t>(top) + 36;
      view.plot->subplots.push_back(std::move(sub));
    }
    // One name for each of the two sub-plots, in the same order.
    model.secondaryIndicatorNames = {"VOL", "MACD"};

    const ZRXYPlot& first = *view.plot->subplots.front();
    // The order from here on decides what the plain loop costs: it scans from the front, so an
    // area further back takes more tests to find. Moving an entry changes the baseline and
    // therefore the ratio.
    areas = view.extraToolRects;
    areas.insert(areas.end(), view.toolRects.begin(), view.toolRects.end());
    for (const auto& row : first.indicatorRows)
      for (const auto& icon : row.icons) areas.push_back(of(icon));
    // Starts at 1 because subplot 0 is the price plot. The title area runs from the left edge to
    // titleBox[0] and is 16 high: 40 to 90 by 500 to 516 for the first one.
    for (size_t k = 1; k < view.plot->subplots.size(); ++k) {
      const ZRXYPlot& sub = *view.plot->subplots[k];
      areas.push_back(RectF{sub.innerRect.left, sub.innerRect.top, sub.titleBox[0], sub.innerRect.top + 16});
    }
    for (const RectF* r : {&first.underlyingButtonRect, &first.ivButtonRect, &first.renkoCandleButtonRect,
                           &first.renkoPlusButtonRect, &first.renkoMinusButtonRect, &first.renkoValueRect,
                           &first.domToggleRect})
      areas.push_back(*r);
    areas.push_back(of(first.endMarkerRect));
    areas.insert(areas.end(), view.toolbarItemRects.begin(), view.toolbarItemRects.end());
    areas.push_back(view.linkButtonRect);
    for (const RectF* r : {&first.domCloseButtonRect, &first.domMinVolumeRect, &first.domKamaButtonRect,
                           &first.domEmaButtonRect})
      areas.push_back(*r);
    // The value axis beside the price plot, 1120 to 1200 by 30 to 490.
    areas.push_back(RectF{first.innerRect.right, first.innerRect.top, first.plotRect.right, first.innerRect.bottom});
    const ZRXYPlot& last = *view.plot->subplots.back();
    // The time axis below the last sub-plot, 40 to 1120 by 720 to 740.
    areas.push_back(RectF{last.innerRect.left, last.innerRect.bottom, last.innerRect.right, last.plotRect.bottom});
    for (size_t k = 1; k < view.plot->subplots.size(); ++k) areas.push_back(of(view.plot->subplots[k]->closeButtonRect));
  }
};

// All four edges count as inside, so where two areas touch, the one earlier in the list wins.
bool inside(const RectF& r, PointF p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// The time the benchmark library reports covers both loops together; the comparison is in the
// counters.
void BM_ChartPressDispatchVsPlainRectLoop_Ratio(benchmark::State& state) {
  platform::gfx::EnsureGuiInstance();
  const LaidOut laid;
  std::vector<PointF> presses;
  // Presses go to the centres, away from the edges: the first extra tool, 40 to 69 by 34 to 60, is
  // pressed at (54.5, 47).
  for (const RectF& r : laid.areas) presses.push_back(PointF{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  // One sample spans 200 passes over the presses, which keeps the cost of reading the clock small
  // beside the work timed.
  constexpr int kRounds = 200;
  std::vector<double> dispatchTimes, loopTimes;
  int64_t sink = 0;
  for (auto _ : state) {
    // Both sides are sampled in each iteration, so a slow drift in machine speed affects them
    // alike. Adding the results to sink keeps the calls from being optimised away.
    dispatchTimes.push_back(bench_timing::microseconds([&] {
      for (int round = 0; round < kRounds; ++round)
        for (const PointF& p : presses)
          sink += static_cast<int64_t>(panes::chart::hitTestChartPress(laid.view, &laid.model, {}, p).target);
    }));
    loopTimes.push_back(bench_timing::microseconds([&] {
      for (int round = 0; round < kRounds; ++round)
        for (const PointF& p : presses) {
          // Stops at the first area that holds the point; a miss would end with i equal to the
          // number of areas.
          size_t i = 0;
          while (i < laid.areas.size() && !inside(laid.areas[i], p)) ++i;
          sink += static_cast<int64_t>(i);
        }
    }));
  }
  benchmark::DoNotOptimize(sink);
  // Medians keep a few interrupted samples from moving the ratio.
  const double d = bench_timing::median(dispatchTimes), l = bench_timing::median(loopTimes);
  state.counters["dispatch_us"] = d;
  state.counters["loop_us"] = l;
  state.counters["ratio"] = l > 0 ? d / l : 0;
  state.counters["areas"] = static_cast<double>(laid.areas.size());
  state.SetLabel("a press at every button area: the dispatch vs a plain rectangle loop (goal <= 2)");
}
// The fixed count gives 100 samples for each median.
BENCHMARK(BM_ChartPressDispatchVsPlainRectLoop_Ratio)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace
