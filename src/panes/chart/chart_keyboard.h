#pragma once
// The chart pane's keys beside Esc (which the drawing tools take): Q turns the process-wide reversed
// view through the program's hot-key service. UI thread.

namespace panes::chart {

// Q on the chart, with a window holding the focus and the main window there: the reversed view flips
// once (the service shows its notice and tells every chart pane). True when it was handed on.
bool onChartReverseViewKey();

}  // namespace panes::chart
