#pragma once
// Whether the chart shows strategies: the link menu's "不显示策略和算法交易" (1036) turns the model's
// strategy handling off, and with it the drawing and hit testing of the contract's strategies on the
// price plot; off, the chart also binds a linked contract alone. UI thread.

namespace panes::chart {

class CDockingContractChartWnd;

// Turns the model's strategy handling over and repaints the pane.
void toggleStrategiesShown(CDockingContractChartWnd& pane);
// Gives the view's price plot the model's setting (a rebuilt plot starts with strategies shown);
// called with the model's mutex held, before each frame.
void applyStrategyVisibility(CDockingContractChartWnd& pane);

}  // namespace panes::chart
