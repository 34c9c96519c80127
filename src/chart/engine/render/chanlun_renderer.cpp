/*
 * Draws a shared study's zones as boxes and its turning points as lines, mapping both from time
 * and price to the pane through a StudyCanvas. The study is held weakly, so once its owner drops
 * it nothing is drawn.
 */
#include "chart/engine/render/chanlun_renderer.h"

#include <algorithm>

namespace chart::engine {

namespace {

// COLORREF keeps red in the low byte, so 0x00FFFF is yellow and 0xFFFF00 cyan.
struct LevelStyle {
  COLORREF line;
  float width;
  COLORREF zone;
};
// Swings faint, strokes yellow, segments magenta, the segments of segments cyan.
constexpr LevelStyle kLevels[kChanlunLevels] = {
    {0x808080, 1.0f, 0x808080}, {0x00FFFF, 1.0f, 0x00D7FF}, {0xFF00FF, 2.0f, 0xFF00FF}, {0xFFFF00, 3.0f, 0xFFFF00}};

}  // namespace

void ChanlunRender::draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot,
                         const ZRDateAxis& dates, const ZRValueAxis& values, const ZRBaseDataSerial*) {
  const auto s = study.lock();
  if (!s) return;
  const StudyCanvas canvas{ctx, rect, dates, values, plot.valueAxisEdge()};
  for (int level = 0; level < kChanlunLevels; ++level) {
    for (const ChanlunZone& z : s->zones[level]) {
      const platform::gfx::PointF a = canvas.at(z.firstTime, z.upper), b = canvas.at(z.lastTime, z.lower);
      // The corners are sorted because upper may map below lower, as on an inverted axis.
      const platform::gfx::RectF box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
      d2dDrawRect(ctx, box, 1, true, 0.15f, kLevels[level].zone, kLevels[level].zone);
    }
  }
  // A separate pass after all zones, so no level's box covers another level's line.
  for (int level = 0; level < kChanlunLevels; ++level)
    canvas.line(s->turns[level], kLevels[level].line, kLevels[level].width, level == 0 ? 0.6f : 1.0f);
}

}  // namespace chart::engine
