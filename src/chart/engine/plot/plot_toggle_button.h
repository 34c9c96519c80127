#pragma once
// A toggle button of the price plot's seconds toolbar: a rounded background filled while on, grey
// while the mouse is over it, and its text centred on the ink of its glyphs, white while on. UI
// thread only.

#include "chart/engine/draw/d2d_primitives.h"

namespace chart::engine {

class ZRXYPlot;

// Without text only the background is drawn.
void drawPlotToggleButton(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& button, bool on,
                          const char* text);

}  // namespace chart::engine
