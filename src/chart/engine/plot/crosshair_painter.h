#pragma once
// The painters that follow the mouse and the clock on the realtime layer: the crosshair snapped to the
// bar under the mouse with its price tag and date label, the marker at the right end while the view is
// scrolled back, and the seconds toolbar with the depth-column, "U" and "IV" toggles and the study
// buttons; and the pixel x of a time over the drawn ticks of the depth column. UI thread only.

#include <cstdint>

#include "chart/engine/plot/chart_element.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "platform/gfx/d2d_types.h"

namespace chart::engine {

class ZRXYPlot;

// The layout of the depth column's drawn ticks, handed to the overlay shapes.
struct TickColumnLayout {
  float rect[4] = {};
  const float* xs = nullptr;
  const double* times = nullptr;
  int32_t count = 0;
};

void drawCrosshair(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& area,
                   const platform::gfx::RectF& dataRect);
void drawEndMarker(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& area);
void drawSecondsToolbar(ZRXYPlot& plot, D3DWindowContext* ctx, const platform::gfx::RectF& dataRect);
float interpolateXForTime(const TickColumnLayout& layout, double time);

// The wall clock the painters read, seconds since 1970; null puts back the system clock.
void setChartClock(int64_t (*now)());
int64_t chartNow();

// A price tag at the value axis: a pointed box from (area.right, y − h/2) to (area.right + max(width,
// width("88888.88")) + m, y + h/2) with the text at area.right + 10, vertically centred on y; `extra`
// pixels lower at the bottom.
void drawPriceTag(D3DWindowContext* ctx, const platform::gfx::RectF& area, float y, const char* utf8, COLORREF tag,
                  COLORREF text, float m, float extra = 0);

}  // namespace chart::engine
