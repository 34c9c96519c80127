#pragma once
// The fractal study as the chart draws it: every top and bottom fractal with its extreme bar, the bar
// range it stands on (from its left bar to the bar that confirmed it) and that range's high and low.
// The renderer joins the extremes in order of discovery, frames each range and marks each top above
// and each bottom below its extreme bar. UI thread only.

#include <memory>
#include <vector>

#include "chart/engine/render/indicator_line_renderers.h"

namespace chart::engine {

struct FractalMark {
  int32_t type = 0;  // +1 top, -1 bottom
  int32_t leftTime = 0, extremeTime = 0, confirmTime = 0;
  double highSide = 0, lowSide = 0;  // the extreme is the high side of a top and the low side of a bottom
};

struct FractalStudy {
  std::vector<FractalMark> marks;
};

class FenxinRender : public ZRIndicatorRender {
 public:
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override;

  std::weak_ptr<const FractalStudy> study;
};

}  // namespace chart::engine
