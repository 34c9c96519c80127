#pragma once
// The chart pane's WM_COMMAND ids: the bound strategy's commands (trailing stop, closing, stop-loss,
// combination, trade history), the trigger-line menu's, and the shown auto-trade's (status, can-open,
// opening and closing positions, its history, log and settings panes). UI thread only.

#include <cstdint>
#include <string>

#include "panes/chart/chart_strategy_announce.h"

namespace panes::chart {

class CDockingContractChartWnd;

// Runs a command; true when it must not go on to the pane base (4037 that opened the spread-tier
// editor, or whose property pane could not be opened).
bool runChartCommand(CDockingContractChartWnd& pane, int32_t id);

}  // namespace panes::chart
