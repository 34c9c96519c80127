#pragma once
// The horizontal price information of the price plot: the last-close line with its tag, the five
// bid and ask levels as volume bars in the outer right space, the tier lines of a spread-tier
// auto-trade and the trigger lines with their labels, handles and price tags. The tier and trigger
// painters write the positions the hit-tests and the pane's drags read. UI thread only.

#include "chart/engine/plot/chart_element.h"
#include "chart/engine/draw/d2d_primitives.h"

namespace chart::engine {

class ZRXYPlot;

void drawLastClosePrice(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& area,
                        const platform::gfx::RectF& dataRect);
void drawDepthBars(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& area);
void drawSpreadTierLines(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& area);
void drawTriggerLines(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& area);

}  // namespace chart::engine
