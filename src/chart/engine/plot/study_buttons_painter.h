#pragma once
// The study buttons of the price plot's seconds toolbar: fractals ("分型"), trend-line breaks ("突破")
// and sloped channels ("通道"), laid out leftwards from a right edge. They show while the mouse is over
// the plot's data area, and a study that is on keeps its button shown. UI thread only.

#include "chart/engine/draw/d2d_primitives.h"

namespace chart::engine {

class ZRXYPlot;

// Draws the buttons that show leftwards of `leftmost`, `gap` apart, top `top`, height `size`, and
// writes their rectangles into the plot (empty for a button not shown). Returns the left edge of the
// leftmost button drawn; `leftmost` when none is.
float drawStudyButtons(ZRXYPlot& plot, D3DWindowContext* ctx, float leftmost, float gap, float top, float size);

}  // namespace chart::engine
