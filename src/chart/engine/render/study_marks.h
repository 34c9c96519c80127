#pragma once
// What the structure studies draw with: a point of a study at a bar's time and a price, a line
// through such points, and the small triangle that marks a turn above or below its bar. UI thread
// only.

#include <cstdint>
#include <vector>

#include "chart/engine/draw/d2d_primitives.h"

namespace chart::engine {

class ZRDateAxis;
class ZRValueAxis;

struct StudyPoint {
  int32_t timeKey = 0;
  double price = 0;
};

// Where price broke out of a line or channel: an upward break (direction +1) at its bar's low, a
// downward one at its bar's high.
struct StudyBreakout {
  int32_t timeKey = 0;
  double price = 0;
  int32_t direction = 0;
};

inline constexpr COLORREF kStudyRise = 0x3232FF, kStudyFall = 0x35AC35;

// The mapping of a study's points onto the plot's data rectangle.
struct StudyCanvas {
  D3DWindowContext* ctx;
  platform::gfx::RectF rect;
  const ZRDateAxis& dates;
  const ZRValueAxis& values;
  int32_t edge;

  platform::gfx::PointF at(int32_t timeKey, double price) const;
  platform::gfx::PointF at(const StudyPoint& p) const { return at(p.timeKey, p.price); }
  // A polyline through the points; a price that is not a number ends a run, runs of one point draw
  // nothing.
  void line(const std::vector<StudyPoint>& points, COLORREF colour, float width, float opacity = 1.0f,
            const float* dashes = nullptr, int dashCount = 0) const;
  // A filled triangle of half-width `size`: pointing down with its tip `gap` pixels above `p` when
  // `above`, else pointing up with its tip `gap` pixels below it.
  void marker(platform::gfx::PointF p, bool above, float size, float gap, COLORREF colour) const;
  // An upward break: a rising-colour triangle under its price pointing up; a downward one: a
  // falling-colour triangle above it pointing down.
  void breakout(const StudyBreakout& b) const;
};

}  // namespace chart::engine
