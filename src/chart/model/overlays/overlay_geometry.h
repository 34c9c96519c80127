#pragma once
// The pixel geometry the drawing tools share: the segment proximity test and the dash style of a
// drawing's line type. Pure functions, any thread.

#include <cmath>
#include <cstdint>

#include "chart/engine/plot/interactive_elements.h"
#include "platform/gfx/d2d_types.h"
#include "platform/gfx/win_types.h"

namespace platform::gfx {
class StrokeStyle;
}

namespace tillerbay {

class D3DWindowContext;

// Hit tolerance of lines, handles and corners, in pixels.
inline constexpr float kOverlayHitTolerance = 14.0f;

// True when p lies within t pixels of the line through a and b and the foot of the perpendicular lies
// strictly between a and b; false for a segment of no length. Such a point lies inside the segment's
// box grown by t, so a point outside it (grown by one pixel more against rounding) is turned away
// before the exact test: most drawings are far from the pointer.
inline bool isNearSegment(platform::gfx::PointF p, platform::gfx::PointF a, platform::gfx::PointF b, float t) {
  // Without branches (each drawing answers differently); NaN ends fail every comparison, as they fail
  // the exact test.
  // The box as its centre and half sizes (doubled): |2p - a - b| <= |b - a| + 2 reach on each axis.
  const float reach2 = 2.0f * (t + 1.0f);
  const bool inBox = (std::fabs(2.0f * p.x - a.x - b.x) <= std::fabs(b.x - a.x) + reach2) &
                     (std::fabs(2.0f * p.y - a.y - b.y) <= std::fabs(b.y - a.y) + reach2);
  return inBox && chart::engine::pointNearSegment(p, a, b, t);
}

// The dash style of the context for a line type 1..4 (patterns 3-2, 8-4, 4-2-1-2, 1-1); null (solid)
// for any other type or without a context.
const platform::gfx::StrokeStyle* dashStyleFor(D3DWindowContext* ctx, int lineType);

// A drawing's colour field (0x00BBGGRR held signed) as the primitives take it.
inline platform::gfx::COLORREF colourOf(int32_t colour) { return static_cast<platform::gfx::COLORREF>(colour); }

// A pixel coordinate truncated to a whole pixel; NaN and values beyond the 32-bit range give a value
// far outside any window (-2^30, or +2^30 for large positive values).
int32_t wholePixel(float v);

// Both coordinates are NaN.
inline bool isNanPoint(platform::gfx::PointF p) { return p.x != p.x && p.y != p.y; }

// |dx| < reach and |dy| < reach.
inline bool withinReach(platform::gfx::PointF p, platform::gfx::PointF q, float reach) {
  const float dx = p.x - q.x, dy = p.y - q.y;
  return dx < reach && -dx < reach && dy < reach && -dy < reach;
}

}  // namespace tillerbay
