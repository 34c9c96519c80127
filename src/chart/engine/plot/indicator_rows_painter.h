#pragma once
// The indicator rows below the contract rows of the price plot: one row per formula of the chart with
// its periods and its values at the legend's bar, and, while the mouse is over a row, its hide,
// settings, more and trash buttons. Every row's record is kept in the plot for the pane's clicks.
// UI thread only.

#include <cstdint>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/plot/chart_element.h"

namespace chart::engine {

class ZRXYPlot;

// Returns the y after the rows.
int32_t drawIndicatorRows(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& area, int32_t y);

}  // namespace chart::engine
