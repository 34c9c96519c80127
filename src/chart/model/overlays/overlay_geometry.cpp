/*
 * Looks up a drawing's dash pattern in the context's table and turns float pixels into bounded
 * whole ones.
 */
#include "chart/model/overlays/overlay_geometry.h"

#include <cmath>
#include <cstddef>

#include "chart/engine/render/d3d_window_context.h"

namespace tillerbay {

const platform::gfx::StrokeStyle* dashStyleFor(D3DWindowContext* ctx, int lineType) {
  if (ctx == nullptr) return nullptr;
  // The context's dash table holds 3-2, 8-4, 1-1, 4-2-1-2 at 0..3.
  static constexpr std::size_t kSlot[5] = {0, 0, 1, 3, 2};
  // Must precede the table read, which has five entries.
  if (lineType < 1 || lineType > 4) return nullptr;
  return ctx->strokeStyles[kSlot[lineType]].get();
}

int32_t wholePixel(float v) {
  constexpr float kFar = 1073741824.0f;  // 2^30
  // Negated so that NaN leaves here and never reaches the cast.
  if (!(v > -kFar)) return -1073741824;
  if (!(v < kFar)) return 1073741824;
  return static_cast<int32_t>(v);
}


}  // namespace tillerbay
