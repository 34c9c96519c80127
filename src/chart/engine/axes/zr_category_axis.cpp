#include "chart/engine/axes/zr_category_axis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_window_context.h"
#include "core/code_page.h"

namespace chart::engine {

namespace gfx = platform::gfx;

ZRCategoryAxis::ZRCategoryAxis() = default;

void ZRCategoryAxis::clear() {
  categories.clear();
  lineCounts.clear();
  categoryLines.clear();
}

float ZRCategoryAxis::categoryToPixel(int32_t i, const gfx::RectF& rect) const {
  const auto c = static_cast<int32_t>(categories.size());
  if (c == 0) return std::numeric_limits<float>::quiet_NaN();
  const double p = (static_cast<double>(rect.right) - rect.left) / (c + leftBlank + rightBlank);
  const double start = rect.left + p * leftBlank + insetLeft;
  const double end = rect.right - p * rightBlank - insetRight;
  if (c == 1) return static_cast<float>((start + end) / 2);
  return static_cast<float>(start + (end - start) * i / (c - 1));
}

std::vector<int32_t> ZRCategoryAxis::labelledCategories(int32_t k) const {
  const auto c = static_cast<int32_t>(categories.size());
  std::vector<int32_t> out;
  if (c == 0) return out;
  out.push_back(0);
  if (k > 2 && c > 2) {
    const int32_t step = std::max((c - 1) / (k - 1), 1);
    for (int32_t i = step; i < c - 1 && static_cast<int32_t>(out.size()) - 1 < k - 2; i += step) out.push_back(i);
  }
  if (c > 1) out.push_back(c - 1);
  return out;
}

void ZRCategoryAxis::draw(D3DWindowContext* ctx, const gfx::RectF& area, const gfx::RectF& data) {
  axisRect = {data.left, data.bottom, data.right, data.bottom + ((area.bottom - area.top) - (data.bottom - data.top))};
  d2dDrawLine(ctx, {axisRect.left, axisRect.top}, {axisRect.right, axisRect.top}, axisColor, 1, 1, nullptr);
  d2dDrawLine(ctx, {axisRect.right, axisRect.top}, {axisRect.right, axisRect.bottom}, axisColor, 1, 1, nullptr);
  const auto c = static_cast<int32_t>(categories.size());
  if (c == 0) return;
  const gfx::TextFormat* normal = ctx ? ctx->bodyFormat.get() : nullptr;
  const gfx::TextFormat* small = ctx ? ctx->smallFormat.get() : nullptr;
  float widest = 0;
  for (const std::string& text : categories) {
    const char* utf8 = acpToUtf8(text.c_str());
    widest = std::max(widest, static_cast<float>(measureTextCached(ctx, normal, utf8 ? utf8 : "").cx));
  }
  int32_t k = static_cast<int32_t>((data.right - data.left) / (widest + 30));
  if (k < 3) k = 2;
  const float lineHeight = static_cast<float>(getScaledMetric(lineHeightMetric));
  for (int32_t i : labelledCategories(k)) {
    const float x = categoryToPixel(i, data);
    const char* whole = acpToUtf8(categories[static_cast<size_t>(i)].c_str());
    const float h = static_cast<float>(measureTextCached(ctx, normal, whole ? whole : "").cx) / 2;
    // The first label starts no further left than the axis, the last ends no further right.
    float at = x;
    int hAlign = 0;
    if (i == 0) {
      at = std::max(x - h, axisRect.left);
      hAlign = 1;
    } else if (i == c - 1) {
      at = std::min(x, axisRect.right - h);
    }
    float top = axisRect.top + static_cast<float>(tickLength) + 2 + paddingTop;
    if (static_cast<size_t>(i) < categoryLines.size()) {
      for (const std::string& line : categoryLines[static_cast<size_t>(i)]) {
        const char* utf8 = acpToUtf8(line.c_str());
        d2dDrawTextAt(ctx, utf8 ? utf8 : "", {at, top}, 0xD3D3D3, small, hAlign, 1, 0);
        top += lineHeight;
      }
    }
    d2dDrawLine(ctx, {x, axisRect.top}, {x, axisRect.top + static_cast<float>(tickLength)}, axisColor, 1, 1, nullptr);
  }
}

}  // namespace chart::engine
