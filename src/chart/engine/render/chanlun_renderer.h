#pragma once
// The Chan-theory structure as the chart draws it: the turning points of the four levels (swings,
// strokes, segments of strokes, segments of segments), each level a line through its tops (at their
// bar's high) and bottoms (at their bar's low), and the pivot zones of each level as boxes from their
// first to their last bar between the zone's lower and upper bound. UI thread only.

#include <memory>
#include <vector>

#include "chart/engine/render/indicator_line_renderers.h"
#include "chart/engine/render/study_marks.h"

namespace chart::engine {

struct ChanlunZone {
  int32_t firstTime = 0, lastTime = 0;
  double upper = 0, lower = 0;
  int32_t direction = 0;  // of the enclosing segment: +1 up, -1 down
};

inline constexpr int kChanlunLevels = 4;

struct ChanlunStudy {
  // Level 0 the swings, 1 the strokes, 2 their segments, 3 the segments of those.
  std::vector<StudyPoint> turns[kChanlunLevels];
  // Level 0 over the swings, 1 the segments over the strokes, 2 and 3 the higher segments.
  std::vector<ChanlunZone> zones[kChanlunLevels];
};

class ChanlunRender : public ZRIndicatorRender {
 public:
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override;

  std::weak_ptr<const ChanlunStudy> study;
};

}  // namespace chart::engine
