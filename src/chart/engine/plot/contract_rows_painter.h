#pragma once
// The rows below the price plot's legend: the contract, or one row per leg of a multi-leg contract,
// each with the account's message and FAK-cancel counters for that contract (yellow from 90 % of the
// limit), and on a Renko chart the brick toolbar. The rows' rectangles are kept in the plot for the
// pane's clicks. UI thread only.

#include <cstdint>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/plot/chart_element.h"

namespace chart::engine {

class ZRXYPlot;

// Returns the y after the rows and the Renko toolbar.
int32_t drawContractLegRows(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& area, int32_t y);
// Returns the x after the counters.
float drawRowCounters(ZRXYPlot& plot, D3DWindowContext* ctx, float x, float y, const char* code, bool wide);
int32_t drawRenkoToolbar(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& area, int32_t y);

inline constexpr int32_t kDefaultMessageLimit = 3800, kDefaultFakCancelLimit = 380;

}  // namespace chart::engine
