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

// The auto-trade property pane (900 × 640, centred) with a new auto-trade of the chart's contract, on
// the account of the chart's strategy (else of its contract, else the one logged-in account) at the
// chart's period; a refusal when the chart shows no contract. False when nothing was opened.
bool openNewAutoTrade(CDockingContractChartWnd& pane);

}  // namespace panes::chart
