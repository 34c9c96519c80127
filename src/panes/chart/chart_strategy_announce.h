#pragma once
// The strategy announced to the linked panes (3123): the strategy lists, order ladders and multi-leg
// property panes of the chart's workspace and link group. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace panes::chart {

class CDockingContractChartWnd;

inline constexpr uint32_t kStrategyAnnounced = 3123;

// The mask bits of broadcastStrategyToPanes: strategy lists (17), order ladders (13), multi-leg
// property panes (20).
inline constexpr int32_t kAnnounceStrategyLists = 1, kAnnounceDoms = 2, kAnnounceMultiLegs = 4;

// Posts the message (wParam as given, lParam a malloc'd copy of the text that the receiver frees, as
// does the loop for a message it could not deliver) to the panes of the given types in the source's
// workspace (every pane of the type when there are no workspaces) and link group (every group when
// the source's is -1); how many received it. Nothing without a main window.
int32_t postTextToLinkedPanes(CDockingContractChartWnd& pane, uint32_t message, uintptr_t wParam,
                              const std::string& text, const std::vector<int32_t>& paneTypes);

// Posts 3123 (wParam the value as 0 or 1, lParam the text "%lld|%s" of the strategy id and the text)
// to the panes of the masked types as postTextToLinkedPanes does.
int32_t broadcastStrategyToPanes(CDockingContractChartWnd& pane, int64_t strategyId, int32_t value, int32_t mask,
                                 const std::string& text);

}  // namespace panes::chart
