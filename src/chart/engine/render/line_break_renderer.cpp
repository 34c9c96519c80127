/*
 * Passes a study's falling lines, then its rising lines, then its breakout marks to a canvas built
 * for this draw.
 */
#include "chart/engine/render/line_break_renderer.h"

namespace chart::engine {

void ZRTrendLineBreakRender::draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot,
                                  const ZRDateAxis& dates, const ZRValueAxis& values, const ZRBaseDataSerial*) {
  // The lock keeps the study alive during the draw; once its owner drops it, nothing is drawn.
  const auto s = study.lock();
  if (!s) return;
  const StudyCanvas canvas{ctx, rect, dates, values, plot.valueAxisEdge()};
  for (const StudyLine& l : s->fallingLines) canvas.line({l.start, l.end}, kStudyFall, 1.5f);
  for (const StudyLine& l : s->risingLines) canvas.line({l.start, l.end}, kStudyRise, 1.5f);
  for (const StudyBreakout& b : s->breakouts) canvas.breakout(b);
}

}  // namespace chart::engine
