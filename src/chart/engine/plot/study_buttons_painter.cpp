/*
 * Lays out the toggle buttons from right to left: the left edge of each one drawn becomes the
 * anchor for the next, and that running edge is the return value. Their rectangles live in the
 * plot and are rewritten on each call.
 */
#include "chart/engine/plot/study_buttons_painter.h"

#include <algorithm>
#include <cmath>

#include "app/ui_scale.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/plot/plot_toggle_button.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_window_context.h"

namespace chart::engine {

namespace gfx = platform::gfx;

float drawStudyButtons(ZRXYPlot& p, D3DWindowContext* ctx, float leftmost, float gap, float top, float size) {
  // Cleared before the early return, so a button that is not drawn now leaves no rectangle from an
  // earlier call.
  p.fenxinButtonRect = p.lineBreakButtonRect = p.trendChannelButtonRect = {};
  const PlotChartModel* m = p.chartModel;
  if (!m || p.subplotIndex != 0) return leftmost;
  const gfx::RectF& d = p.dataRect;
  const bool hovered = p.mouseX >= d.left && p.mouseX <= d.right && p.mouseY >= d.top && p.mouseY <= d.bottom;
  struct Button {
    gfx::RectF* rect;
    bool on;
    const char* text;
  };
  // Right to left: the channel, the line break, the fractals.
  const Button buttons[] = {{&p.trendChannelButtonRect, m->showPatternChannel, "通道"},
                            {&p.lineBreakButtonRect, m->showLineBreak, "突破"},
                            {&p.fenxinButtonRect, m->showFenxin, "分型"}};
  const TextFormat* format = contextTextFormat(ctx, 2);
  const float pad = std::floor(currentUiScale() * 4 + 0.5f);
  float x = leftmost;
  for (const Button& b : buttons) {
    if (!hovered && !b.on) continue;
    // With x 500, gap 4, size 20, pad 4 and a text 24 wide, w is 32 and the button spans 464 to
    // 496.
    const float w = std::max(size, static_cast<float>(measureTextCached(ctx, format, b.text).cx) + 2 * pad);
    *b.rect = {x - gap - w, top, x - gap, top + size};
    drawPlotToggleButton(p, ctx, *b.rect, b.on, b.text);
    x = b.rect->left;
  }
  return x;
}

}  // namespace chart::engine
