#pragma once
// The chart pane's WM_COMMAND ids: the bound strategy's commands (trailing stop, closing, stop-loss,
// combination, trade history), the trigger-line menu's, and the shown auto-trade's (status, can-open,
// opening and closing positions, its history, log and settings panes); and the strategy announced to
// the linked panes (3123). UI thread only.

#include <cstdint>
#include <string>

namespace panes::chart {

class CDockingContractChartWnd;

inline constexpr uint32_t kStrategyAnnounced = 3123;
// The mask bits of broadcastStrategyToPanes: strategy lists (17), order ladders (13), multi-leg
// property panes (20).
inline constexpr int32_t kAnnounceStrategyLists = 1, kAnnounceDoms = 2, kAnnounceMultiLegs = 4;

// Runs a command; true when it must not go on to the pane base (4037 that opened the spread-tier
// editor, or whose property pane could not be opened).
bool runChartCommand(CDockingContractChartWnd& pane, int32_t id);

// Posts 3123 (wParam the value as 0 or 1, lParam the text "%lld|%s" the receiver frees: a malloc'd
// copy for an order ladder, a heap std::string for the others) to the panes of the masked types in
// the source's workspace and link group (every group when the source's is -1); how many received it.
int32_t broadcastStrategyToPanes(CDockingContractChartWnd& pane, int64_t strategyId, int32_t value, int32_t mask,
                                 const std::string& text);

}  // namespace panes::chart
