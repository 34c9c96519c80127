/*
 * Draws the fractal study in two passes over its marks: the first frames each range and collects
 * the extremes, which are then joined by one line, and the second puts the markers on top of both.
 */
#include "chart/engine/render/fractal_renderer.h"

#include <algorithm>

#include "chart/engine/render/study_marks.h"

namespace chart::engine {

namespace {

constexpr COLORREF kTop = kStudyFall, kBottom = kStudyRise, kJoin = 0x00FFFF;

}  // namespace

void FenxinRender::draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot,
                        const ZRDateAxis& dates, const ZRValueAxis& values, const ZRBaseDataSerial*) {
  // Locking the weak pointer keeps the study alive for the whole draw; an expired study draws
  // nothing.
  const auto s = study.lock();
  if (!s || s->marks.empty()) return;
  const StudyCanvas canvas{ctx, rect, dates, values, plot.valueAxisEdge()};
  std::vector<StudyPoint> join;
  join.reserve(s->marks.size());
  for (const FractalMark& m : s->marks) {
    const COLORREF colour = m.type > 0 ? kTop : kBottom;
    const platform::gfx::PointF a = canvas.at(m.leftTime, m.highSide), b = canvas.at(m.confirmTime, m.lowSide);
    // The 2 pixels added on each side keep the frame visible even if both times fall on the same
    // x.
    const platform::gfx::RectF range{std::min(a.x, b.x) - 2, std::min(a.y, b.y), std::max(a.x, b.x) + 2,
                                     std::max(a.y, b.y)};
    d2dDrawRect(ctx, range, 1, true, 0.12f, colour, colour);
    join.push_back({m.extremeTime, m.type > 0 ? m.highSide : m.lowSide});
  }
  canvas.line(join, kJoin, 1.5f);
  for (const FractalMark& m : s->marks) {
    const bool top = m.type > 0;
    canvas.marker(canvas.at(m.extremeTime, top ? m.highSide : m.lowSide), top, 4, 3, top ? kTop : kBottom);
  }
}

}  // namespace chart::engine
