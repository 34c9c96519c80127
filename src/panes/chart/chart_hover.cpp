/*
 * Works out what the pointer is over on the chart pane and hands the hovered bar's prices to a
 * following pane. findChartHover runs its tests in a fixed order and lets later finds overwrite
 * kind and index, while publishHoverPrice turns the pointer's x into a bar time and reads prices
 * at that time. Both start from the view's first sub-plot and give up early when the view, plot or
 * model is absent. Overlay shapes and bar series are read under the model's seriesMutex.
 */
#include "panes/chart/chart_hover.h"

#include <cstring>
#include <mutex>

#include "chart/engine/plot/chart_element.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "panes/chart/chart_pane_host.h"
#include "panes/chart/chart_tool_tips.h"
#include "panes/chart/chart_trading.h"
#include "panes/chart/contract_chart_pane.h"

namespace panes::chart {

namespace ce = ::chart::engine;
using platform::gfx::PointF;

namespace {

// The element's hit at the point, when it is enabled and answers.
bool elementHit(const ce::ZRXYPlot& plot, const char* id, PointF at, ce::ChartElementHit& hit) {
  ce::IChartElement* e = plotElement(plot, id);
  // The reset keeps an earlier element's index out of this test, since findChartHover reuses one
  // hit for several ids.
  hit = ce::ChartElementHit{};
  return e != nullptr && e->isEnabled() && e->hitTest(at.x, at.y, &hit);
}

// The value of the series at the time, 0 when it has no bar there.
double valueAtTime(const tillerbay::ZROHLCDataSerial* series, int32_t time) {
  if (series == nullptr) return 0;
  const int32_t i = series->indexOf(time);
  return i >= 0 ? series->valueAt(i) : 0;
}

}  // namespace

ce::IChartElement* plotElement(const ce::ZRXYPlot& plot, const char* id) {
  for (const auto& e : plot.elementList())
    if (e && std::strcmp(e->id(), id) == 0) return e.get();
  return nullptr;
}

int32_t overlayShapeUnder(CDockingContractChartWnd& pane, PointF at) {
  ce::D2DXYChartView* view = pane.chartView();
  ::chart::model::ZRContractStatistics* model = pane.chartModel();
  if (view == nullptr || !view->plot || view->plot->subplots.empty() || !view->plot->subplots.front() ||
      model == nullptr)
    return -1;
  std::lock_guard lock(model->seriesMutex);  // the drawings are read under the series lock
  ce::ChartElementHit hit;
  return elementHit(*view->plot->subplots.front(), "overlay-shape", at, hit) ? hit.index : -1;
}

ChartHover findChartHover(CDockingContractChartWnd& pane, PointF at) {
  ChartHover h;
  ce::D2DXYChartView* view = pane.chartView();
  ::chart::model::ZRContractStatistics* model = pane.chartModel();
  if (view == nullptr || !view->plot || view->plot->subplots.empty() || !view->plot->subplots.front() ||
      model == nullptr)
    return h;
  const ce::ZRXYPlot& first = *view->plot->subplots.front();
  ce::ChartElementHit hit;
  // Once the plot has this element its answer is final: disabled or missed, it does not fall back
  // to strategyOverlayUnder.
  if (plotElement(first, "contract-strategy") != nullptr) {
    if (elementHit(first, "contract-strategy", at, hit)) h.kind = kHoverStrategyOverlay, h.index = hit.index;
  } else if (model->strategyId != 0 && strategyOverlayUnder(pane, at)) {
    h.kind = kHoverStrategyOverlay, h.index = 0;
  }
  if (const int32_t divider = hitTestPlotDivider(*view->plot, at.y); divider >= 0)
    h.kind = kHoverDivider, h.index = divider;
  // overlayShapeUnder takes seriesMutex itself, so no lock is held here.
  if (const int32_t shape = overlayShapeUnder(pane, at); shape >= 0) h.kind = kHoverOverlayShape, h.index = shape;
  if (elementHit(first, "contract-autotrade", at, hit)) h.kind = kHoverAutoTradeLine, h.index = hit.index;
  if (elementHit(first, "trigger-line", at, hit)) h.triggerLine = hit.index;
  // The trigger line leaves kind alone, so a trigger line and a tier level can both be reported
  // for one point.
  if (h.kind == kHoverNothing && elementHit(first, "spread-tier-line", at, hit)) {
    h.kind = kHoverSpreadTier, h.index = hit.index;
    h.tier = hit.index;
  }
  // Over drawing 2 and right edge 0 at once, kind and index end as the edge and 0; triggerLine and
  // tier keep what was found before.
  if (const int32_t edge = hitTestRightSpaceEdge(first, at.x); edge >= 0) h.kind = kHoverRightSpaceEdge, h.index = edge;
  return h;
}

bool publishHoverPrice(CDockingContractChartWnd& pane, PointF at) {
  ce::D2DXYChartView* view = pane.chartView();
  ::chart::model::ZRContractStatistics* model = pane.chartModel();
  const auto& follow = chartPaneHost().followHoverPrice;
  if (!follow || model == nullptr || !model->crosshairVisible || view == nullptr || !view->plot ||
      view->plot->subplots.empty() || model->shownContract() == nullptr)
    return false;
  const ce::ZRXYPlot& first = *view->plot->subplots.front();
  ChartHoverPrices prices;
  {
    std::lock_guard lock(model->seriesMutex);
    const tillerbay::ZROHLCDataSerial* shown = model->displaySeries.get();
    if (!first.dateAxis || shown == nullptr) return false;
    prices.time = first.dateAxis->pixelToTime(at.x, first.dataRect);
    // A negative time skips the lookup and counts as no bar, which ends the call before anything
    // is handed on.
    const int32_t bar = prices.time >= 0 ? shown->indexOf(prices.time) : -1;
    if (bar < 0) return false;
    prices.close = shown->valueAt(bar);
    // Legs are matched by time, as the same bar may sit at another index there. With two series
    // only legs[0] and legs[1] are written.
    for (size_t i = 0; i < 3 && i < model->barSeriesList.size(); ++i)
      prices.legs[i] = valueAtTime(model->barSeriesList[i].get(), prices.time);
  }
  // The block above has released seriesMutex, so the callback does not run under it.
  return follow(*model->shownContract(), prices);
}

}  // namespace panes::chart
