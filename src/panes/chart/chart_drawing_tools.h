#pragma once
// The chart pane's drawing tools: deleting every drawing of the shown contract. UI thread only.

namespace panes::chart {

class CDockingContractChartWnd;

// Every drawing of the shown contract goes, and the empty list is saved, so they stay gone after a
// restart.
void deleteAllDrawings(CDockingContractChartWnd& pane);

}  // namespace panes::chart
