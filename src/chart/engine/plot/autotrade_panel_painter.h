#pragma once
// The panel of the auto-trade bound to a chart, near the price plot's left edge and anchored to a
// price: a title row with the auto-trade's identity and a close button, a control row with the power
// and run buttons, log, history, settings and more, and the profit, and one row per strategy it holds
// on the contract. Its rectangles are kept in the chart model for the hit-test and the pane. UI
// thread only.

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/plot/chart_element.h"

namespace chart::engine {

class ZRXYPlot;

void drawAutoTradePanel(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& area);

}  // namespace chart::engine
