/*
 * Maps study points to pixels through the two axes and draws lines and triangles from them,
 * leaving out whatever has no finite position.
 */
#include "chart/engine/render/study_marks.h"

#include <cmath>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"

namespace chart::engine {

using platform::gfx::PointF;

PointF StudyCanvas::at(int32_t timeKey, double price) const {
  return {dates.timeToPixel(timeKey, rect), values.valueToPixel(price, rect, edge)};
}

void StudyCanvas::line(const std::vector<StudyPoint>& points, COLORREF colour, float width, float opacity,
                       const float* dashes, int dashCount) const {
  std::vector<PointF> run;
  run.reserve(points.size());
  // Draws and empties the current run; clear keeps the reserved storage for the next one.
  const auto flush = [&] {
    if (run.size() >= 2)
      d2dDrawPolyline(ctx, run.data(), static_cast<int>(run.size()), colour, width, opacity, dashes, dashCount, nullptr);
    run.clear();
  };
  for (const StudyPoint& p : points) {
    // Prices 10, 11, NaN, 12 draw one segment, and the lone 12 draws nothing.
    const PointF q = std::isnan(p.price) ? PointF{NAN, NAN} : at(p);
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) {
      flush();
      continue;
    }
    run.push_back(q);
  }
  // The last run has no gap after it to trigger its drawing.
  flush();
}

void StudyCanvas::marker(PointF p, bool above, float size, float gap, COLORREF colour) const {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  // With y 100, size 5 and gap 4, above puts the tip at 96 and the base at 88.
  const float tip = above ? p.y - gap : p.y + gap;
  const float base = above ? tip - size * 1.6f : tip + size * 1.6f;
  const PointF triangle[3] = {{p.x, tip}, {p.x - size, base}, {p.x + size, base}};
  d2dFillPolygon(ctx, triangle, 3, colour, 1.0f);
}

void StudyCanvas::breakout(const StudyBreakout& b) const {
  const bool up = b.direction > 0;
  marker(at(b.timeKey, b.price), !up, 5, 4, up ? kStudyRise : kStudyFall);
}

}  // namespace chart::engine
