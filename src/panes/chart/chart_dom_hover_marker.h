#pragma once
// The marker an order ladder's hovered price puts on a chart: a line across the price plot at that
// price (the chart model's magic price, drawn on the realtime layer). UI thread only.

namespace panes::chart {

class CDockingContractChartWnd;

// The marker's price, NaN when none (also without a chart model).
double domHoverMarkerPrice(const CDockingContractChartWnd& chart);
// Whether the chart can draw the marker now: its chart model and plot stand.
bool canShowDomHoverMarker(const CDockingContractChartWnd& chart);
// Puts the marker at a price (NaN takes it away); a change redraws the realtime layer.
void showDomHoverMarker(CDockingContractChartWnd& chart, double price);

}  // namespace panes::chart
