#pragma once
// The trigger lines the chart draws: those of the bound strategy (the lines its menus and hit test
// index), copied from the front end's registry before each frame, with the chart's line in progress.
// UI thread, with the model's mutex held.

namespace panes::chart {

class CDockingContractChartWnd;

// Rebuilds the model's drawn list; an entry of a line already drawn keeps its selection, hover and
// remembered price.
void refreshShownTriggerLines(CDockingContractChartWnd& pane);

}  // namespace panes::chart
