/*
 * Holds the steps common to the series renderers: preparing and dispatching one, and working out
 * which bars a pass covers and how wide they are.
 */
#include "chart/engine/render/zr_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/series/zr_base_data_serial.h"

namespace chart::engine {

void ZRRender::setName(const char* text) {
  // Clearing the whole buffer supplies the terminator that strncpy omits for long text; at most 31
  // characters are kept, and null gives an empty name.
  std::memset(name, 0, sizeof name);
  if (text) std::strncpy(name, text, sizeof name - 1);
}

void runRenderer(ZRRender& r, D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot,
                 const ZRDateAxis& dateAxis, const ZRValueAxis& valueAxis, const ZRBaseDataSerial* baseSeries,
                 const ZRBaseDataSerial* series) {
  if (r.hidden || !series || series->count() <= 0) return;
  // A hidden or empty series returns above with the flag still set, so it is prepared once it can
  // be drawn.
  if (r.needsPrepare) {
    r.prepare(ctx, dataRect, plot, series);
    r.needsPrepare = false;
  }
  switch (r.drawMode) {
    case 0: r.draw(ctx, dataRect, plot, dateAxis, valueAxis, series); break;
    case 1: r.drawAligned(ctx, dataRect, plot, dateAxis, valueAxis, baseSeries, series); break;
    case 2: r.drawHook(ctx, dataRect, plot, dateAxis, valueAxis, baseSeries, series); break;
    default: break;
  }
}

BarRange passBarRange(const ZRDateAxis& dateAxis, bool historyPass) {
  if (dateAxis.visibleCount <= 0) return {};
  if (historyPass) return BarRange{dateAxis.first, dateAxis.last - 1};
  return BarRange{dateAxis.last, dateAxis.last};
}

int32_t barHalfWidth(const ZRDateAxis& dateAxis, platform::gfx::RectF dataRect) {
  const int32_t n = dateAxis.last - dateAxis.first + 1;
  if (dateAxis.visibleCount <= 0 || n <= 0) return 1;
  const float w = dataRect.right - dataRect.left;
  const double bl = dateAxis.leftBlank, br = dateAxis.rightBlank;
  const double p = w / (n + bl + br);
  const auto d = static_cast<int32_t>(w - static_cast<float>(static_cast<int32_t>(p * bl)) -
                                      static_cast<float>(static_cast<int32_t>(p * br)));
  const double s = static_cast<double>(d) / n;
  // The gap between bodies is a seventh of the slot, but at least 3 pixels. For w = 1000, 98 bars
  // and blanks of 1 each, d is 980, s is 10, body is 7 and the result 3.
  auto body = static_cast<int32_t>(std::floor(s - std::max(s / 7, 3.0)));
  // An odd width leaves equal halves around the wick.
  if (body % 2 == 0) body -= 1;
  body = std::max(body, 3);
  const int32_t cap = std::max(d / 2, 3);
  return std::max((std::min(cap, body) - 1) / 2, 1);
}

}  // namespace chart::engine
