/*
 * Draws the toggle's background first and then its text, placed by the measured extent of the
 * glyphs' ink; hover is worked out at each paint from the plot's mouse position.
 */
#include "chart/engine/plot/plot_toggle_button.h"

#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_window_context.h"
#include "platform/gfx/text_layout.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

constexpr COLORREF kOnFill = 0xD47800, kHoverFill = 0x808080, kIdleText = 0xDCD0CA;

}  // namespace

void drawPlotToggleButton(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& b, bool on, const char* text) {
  const bool hovered = p.mouseX >= b.left && p.mouseX <= b.right && p.mouseY >= b.top && p.mouseY <= b.bottom;
  if (on) d2dDrawRoundedRect(ctx, b, 3, 0, true, 1, 0, kOnFill);
  else if (hovered) d2dDrawRoundedRect(ctx, b, 3, 0, true, 1, 0, kHoverFill);
  if (!text) return;
  const TextFormat* f = contextTextFormat(ctx, 2);
  // Centred on the ink of the glyphs, not on the line box.
  float dy = 0;
  if (const gfx::TextLayout* layout = getCachedTextLayout(ctx, text, f, 1000, 100)) {
    // Overhangs are measured outwards from the 100-high layout box, so ink inside it gives
    // negative values. With top -2 and bottom -86 the ink runs from 2 to 14, centre 8; a button
    // from 10 to 30 has centre 20, so dy is 12.
    const gfx::OverhangMetrics o = layout->GetOverhangMetrics();
    const float inkTop = -o.top, inkBottom = 100 + o.bottom;
    dy = (b.top + b.bottom) / 2 - (inkTop + inkBottom) / 2;
  }
  d2dDrawTextAt(ctx, text, {(b.left + b.right) / 2, dy}, on ? 0xFFFFFF : kIdleText, f, 0, 1, 0);
}

}  // namespace chart::engine
