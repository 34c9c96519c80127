/*
 * Stores a hover price in the chart's model and repaints the realtime layer when it changes. The
 * model keeps the price even while there is no plot to draw it on.
 */
#include "panes/chart/chart_dom_hover_marker.h"

#include <cmath>
#include <limits>

#include "chart/model/zr_contract_statistics.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/paint.h"

namespace panes::chart {

namespace {

constexpr int kRealtimeLayer = 2;

// NaN never equals itself, so without the second test setting NaN again would count as a change
// and repaint each time.
bool samePrice(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

double domHoverMarkerPrice(const CDockingContractChartWnd& chart) {
  return chart.chartModel() != nullptr ? chart.chartModel()->magicPriceValue : std::numeric_limits<double>::quiet_NaN();
}

bool canShowDomHoverMarker(const CDockingContractChartWnd& chart) {
  return chart.chartModel() != nullptr && chart.chartView() != nullptr && chart.chartView()->plot != nullptr;
}

void showDomHoverMarker(CDockingContractChartWnd& chart, double price) {
  ::chart::model::ZRContractStatistics* model = chart.chartModel();
  if (model == nullptr || samePrice(model->magicPriceValue, price)) return;
  // Stored before the plot check.
  model->magicPriceValue = price;
  if (!canShowDomHoverMarker(chart)) return;
  chart.markLayerDirty(kRealtimeLayer);
  if (chart.hwnd() != nullptr) platform::ui::InvalidateRect(chart.hwnd(), nullptr, false);
}

}  // namespace panes::chart
