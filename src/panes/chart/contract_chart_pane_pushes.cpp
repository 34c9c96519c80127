// The chart pane's side of what the back end pushes: trades, auto-trade records and order counters.

#include <cstdint>

#include "panes/chart/chart_message_volumes.h"
#include "panes/chart/chart_pushed_messages.h"
#include "panes/chart/contract_chart_pane.h"

namespace panes::chart {

void CDockingContractChartWnd::listenToPushes() {
  listenToTrades(*this);
  listenToAutoTrades(*this);
  listenToMessageVolumes(*this);
}

void CDockingContractChartWnd::askMessageVolumes() { queryChartMessageVolumes(*this); }

void CDockingContractChartWnd::loadAutoTradesOfBinding() { loadMultiLegAutoTrades(*this); }

void CDockingContractChartWnd::onStrategyChangedForPushes(int64_t strategyId) {
  onStrategyChangedForAutoTrades(*this, strategyId);
}

}  // namespace panes::chart
