/*
 * Draws each channel of a weakly referenced study as a faint band followed by its five lines, and
 * the breakout marks after all channels.
 */
#include "chart/engine/render/pattern_channel_renderer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace chart::engine {

void ZRPatternChannelCoreRender::draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot,
                                      const ZRDateAxis& dates, const ZRValueAxis& values, const ZRBaseDataSerial*) {
  const auto s = study.lock();
  if (!s) return;
  const StudyCanvas canvas{ctx, rect, dates, values, plot.valueAxisEdge()};
  static const float kDashes[2] = {4, 3};
  for (const PatternChannel& c : s->channels) {
    const COLORREF colour = c.rising ? kStudyRise : kStudyFall;
    // The corners go round the band, along the top and back along the bottom; with the bottom's
    // start third, the outline would cross itself.
    const platform::gfx::PointF band[4] = {canvas.at(c.top.start), canvas.at(c.top.end), canvas.at(c.bottom.end),
                                           canvas.at(c.bottom.start)};
    // A corner that maps to infinity or NaN drops only the fill; the channel's lines are still
    // handed to the canvas.
    if (std::all_of(std::begin(band), std::end(band), [](platform::gfx::PointF p) {
          return std::isfinite(p.x) && std::isfinite(p.y);
        }))
      d2dFillPolygon(ctx, band, 4, colour, 0.08f);
    canvas.line({c.top.start, c.top.end}, colour, 1.5f);
    canvas.line({c.bottom.start, c.bottom.end}, colour, 1.5f);
    canvas.line({c.upperInner.start, c.upperInner.end}, colour, 1.0f, 0.7f, kDashes, 2);
    canvas.line({c.lowerInner.start, c.lowerInner.end}, colour, 1.0f, 0.7f, kDashes, 2);
    canvas.line({c.middle.start, c.middle.end}, 0x808080, 1.0f);
  }
  for (const StudyBreakout& b : s->breakouts) canvas.breakout(b);
}

}  // namespace chart::engine
