#pragma once
// The strategy announced to the linked panes (3123): the strategy lists, order ladders and multi-leg
// property panes of the chart's workspace and link group. UI thread only.

#include <cstdint>
#include <string>

namespace panes::chart {

class CDockingContractChartWnd;

inline constexpr uint32_t kStrategyAnnounced = 3123;

// The mask bits of broadcastStrategyToPanes: strategy lists (17), order ladders (13), multi-leg
// property panes (20).
inline constexpr int32_t kAnnounceStrategyLists = 1, kAnnounceDoms = 2, kAnnounceMultiLegs = 4;

// Posts 3123 (wParam the value as 0 or 1, lParam the text "%lld|%s" the receiver frees: a malloc'd
// copy for an order ladder, a heap std::string for the others) to the panes of the masked types in
// the source's workspace and link group (every group when the source's is -1); how many received it.
int32_t broadcastStrategyToPanes(CDockingContractChartWnd& pane, int64_t strategyId, int32_t value, int32_t mask,
                                 const std::string& text);

}  // namespace panes::chart
