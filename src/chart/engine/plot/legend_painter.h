#pragma once
// The legend at the top left of a plot (each visible series' title and its value at the bar under the
// mouse or at the last bar; open, high, low and close for the price series), flowing like text and
// wrapping before the seconds toolbar or the reversed-view label, and the small more and close buttons
// that the legend, the sub-plots, the depth column and the auto-trade panel draw. The button
// rectangles are rebuilt on every paint for the pane's clicks. UI thread only.

#include "chart/engine/plot/chart_element.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "platform/gfx/d2d_types.h"

namespace tillerbay {
class ZRBaseDataSerial;
}

namespace chart::engine {

using tillerbay::ZRBaseDataSerial;
class ZRXYPlot;

// Returns the y below the legend.
double drawLegend(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& area, const float titleBox[4]);
platform::gfx::RectF drawMoreButton(ZRXYPlot& plot, D3DWindowContext* ctx, platform::gfx::PointF origin, float size,
                                    bool highlightAllowed);
platform::gfx::RectF drawCloseButton(ZRXYPlot& plot, D3DWindowContext* ctx, platform::gfx::PointF origin, float size,
                                     float inset);
// The notes of the built-in indicators at the bottom right of the price plot, lowest first.
void drawIndicatorNotes(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& area);
// The more and close buttons at the top right of a sub-plot's data area.
void drawSubplotButtons(ZRXYPlot& plot, D3DWindowContext* ctx);

// The bar of a series the legend shows: the one under the mouse while the crosshair is shown and the
// mouse is left of the right spaces, else the last.
int32_t legendBarIndex(const ZRXYPlot& plot, const ZRBaseDataSerial& series, const platform::gfx::RectF& area);

// How many dangling series the legend has met in this process.
int64_t legendDanglingSeriesCount();

// textHeight and lineHeight of the chart elements: the scaled text height, and max(12, 3/4 of it).
int32_t chartTextHeight();
int32_t chartLineHeight();

}  // namespace chart::engine
