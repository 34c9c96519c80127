#pragma once
// The sloped channel study as the chart draws it: each channel's five lines from its start to its end
// bar (the outer lines solid, the inner lines dashed, the middle line thin) over a faint fill, in the
// rising colour for a channel that slopes up and the falling colour otherwise, and a mark at every
// bar where price left a channel against its slope. UI thread only.

#include <memory>
#include <vector>

#include "chart/engine/render/indicator_line_renderers.h"
#include "chart/engine/render/study_marks.h"

namespace chart::engine {

struct PatternChannelLine {
  StudyPoint start, end;
};

struct PatternChannel {
  PatternChannelLine top, upperInner, middle, lowerInner, bottom;
  bool rising = false;
};

struct PatternChannelStudy {
  std::vector<PatternChannel> channels;
  std::vector<StudyBreakout> breakouts;
};

class ZRPatternChannelCoreRender : public ZRIndicatorRender {
 public:
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override;

  std::weak_ptr<const PatternChannelStudy> study;
};

}  // namespace chart::engine
