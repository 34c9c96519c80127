#pragma once
// The trend-line break study as the chart draws it: the line falling from each confirmed pivot high
// and the line rising from each confirmed pivot low, each from its pivot to the bar that broke it (or
// that confirmed the next pivot, or the last bar), and a mark at every bar whose close broke a line.
// UI thread only.

#include <memory>
#include <vector>

#include "chart/engine/render/indicator_line_renderers.h"
#include "chart/engine/render/study_marks.h"

namespace chart::engine {

struct StudyLine {
  StudyPoint start, end;
};

struct LineBreakStudy {
  std::vector<StudyLine> fallingLines, risingLines;
  std::vector<StudyBreakout> breakouts;
};

class ZRTrendLineBreakRender : public ZRIndicatorRender {
 public:
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override;

  std::weak_ptr<const LineBreakStudy> study;
};

}  // namespace chart::engine
