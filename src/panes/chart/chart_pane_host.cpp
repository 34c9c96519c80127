#include "panes/chart/chart_pane_host.h"

#include <utility>

namespace panes::chart {

namespace {
ChartPaneHost& hostSlot() {
  static ChartPaneHost host;
  return host;
}
}  // namespace

void installChartPaneHost(ChartPaneHost host) { hostSlot() = std::move(host); }

const ChartPaneHost& chartPaneHost() { return hostSlot(); }

}  // namespace panes::chart
