#pragma once
// The depth column beside the price plot: the newest ticks from right to left with the best bid and
// ask as two lines, each tick's volume as a bubble at its price (the share of buyers or sellers as a
// sector), EMA and KAMA over ticks, the spacing and minimum-volume controls, a close button and,
// under the mouse, the price, time and volume of the tick there. The ticks are copied under the
// queue's shared lock and drawn after it is released. UI thread only.

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/plot/chart_element.h"

namespace chart::engine {

class ZRXYPlot;

void drawDomColumn(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& column);
// The column of a plot: from the data area's right edge across the inner right space, full height.
platform::gfx::RectF domColumnRect(const ZRXYPlot& plot, const platform::gfx::RectF& area);

}  // namespace chart::engine
