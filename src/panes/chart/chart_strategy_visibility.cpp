/*
 * Flips the model's strategy flag under its mutex, copies it to the first sub-plot before the lock
 * is released, then marks the layers dirty and repaints.
 */
#include "panes/chart/chart_strategy_visibility.h"

#include <mutex>

#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/paint.h"

namespace panes::chart {

void applyStrategyVisibility(CDockingContractChartWnd& pane) {
  const ::chart::model::ZRContractStatistics* model = pane.chartModel();
  ::chart::engine::D2DXYChartView* view = pane.chartView();
  // Without a plot there is nothing to set; the call before a later frame brings the flag to the
  // new plot.
  if (model == nullptr || view == nullptr || !view->plot || view->plot->subplots.empty()) return;
  view->plot->subplots.front()->showStrategyCostLines = model->isHandleStrategy;
}

void toggleStrategiesShown(CDockingContractChartWnd& pane) {
  ::chart::model::ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  {
    std::lock_guard lock(model->seriesMutex);
    model->isHandleStrategy = !model->isHandleStrategy;
    // applyStrategyVisibility takes no lock itself, so it can run inside this one.
    applyStrategyVisibility(pane);
  }
  pane.markAllLayersDirty();
  if (pane.hwnd() != nullptr) platform::ui::InvalidateRect(pane.hwnd(), nullptr, false);
}

}  // namespace panes::chart
