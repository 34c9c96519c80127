// The chart pane's strategy overlays made ready for a frame.

#include "panes/chart/chart_strategy_visibility.h"
#include "panes/chart/chart_trigger_line_refresh.h"
#include "panes/chart/contract_chart_pane.h"

namespace panes::chart {

void CDockingContractChartWnd::prepareStrategyOverlays() {
  applyStrategyVisibility(*this);
  refreshShownTriggerLines(*this);
}

}  // namespace panes::chart
