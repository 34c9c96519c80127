#include "chart/model/overlays/overlay_geometry.h"

#include <cmath>
#include <cstddef>

#include "chart/engine/render/d3d_window_context.h"

namespace tillerbay {

bool isNearSegment(platform::gfx::PointF p, platform::gfx::PointF a, platform::gfx::PointF b, float t) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  if (dx == 0 && dy == 0) return false;
  const double wx = static_cast<double>(p.x) - a.x, wy = static_cast<double>(p.y) - a.y;
  const double along = wx * dx + wy * dy, length2 = dx * dx + dy * dy;
  if (!(along > 0 && along < length2)) return false;
  const double cross = wx * dy - wy * dx;
  return static_cast<double>(t) * t >= cross * cross / length2;
}

const platform::gfx::StrokeStyle* dashStyleFor(D3DWindowContext* ctx, int lineType) {
  if (ctx == nullptr) return nullptr;
  // The context's dash table holds 3-2, 8-4, 1-1, 4-2-1-2 at 0..3.
  static constexpr std::size_t kSlot[5] = {0, 0, 1, 3, 2};
  if (lineType < 1 || lineType > 4) return nullptr;
  return ctx->strokeStyles[kSlot[lineType]].get();
}

int32_t wholePixel(float v) {
  constexpr float kFar = 1073741824.0f;  // 2^30
  if (!(v > -kFar)) return -1073741824;
  if (!(v < kFar)) return 1073741824;
  return static_cast<int32_t>(v);
}

bool isNanPoint(platform::gfx::PointF p) { return std::isnan(p.x) && std::isnan(p.y); }

bool withinReach(platform::gfx::PointF p, platform::gfx::PointF q, float reach) {
  return std::fabs(p.x - q.x) < reach && std::fabs(p.y - q.y) < reach;
}

}  // namespace tillerbay
