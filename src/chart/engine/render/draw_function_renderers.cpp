/*
 * Turns the output series of formula drawing functions into chart primitives. Most renderers share
 * forEachMarked, which walks the bars of the current pass and hands each marked bar to a lambda as
 * an index and a pixel position; the lambda then draws a text, stick, number or flag there. The
 * line renderer pairs two conditions with its own loop instead. The stick style renderer walks the
 * single series passed to draw and relies on the half width its prepare stored, so prepare has to
 * run first.
 */
#include "chart/engine/render/draw_function_renderers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/ui_scale.h"
#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "contract/value_helpers.h"

namespace chart::engine {

namespace {

using platform::gfx::PointF;
using platform::gfx::RectF;
using tillerbay::ZRXYDataSeries;

const platform::gfx::TextFormat* normalFormat(D3DWindowContext* ctx) { return ctx ? ctx->bodyFormat.get() : nullptr; }
const platform::gfx::TextFormat* smallFormat(D3DWindowContext* ctx) { return ctx ? ctx->smallFormat.get() : nullptr; }

// Tests only the upper bound of the index, so callers must start at 0 or above. A NaN counts as
// not marked.
bool positive(const ZRXYDataSeries& s, int32_t i) { return i < s.count() && !std::isnan(s.values[i]) && s.values[i] > 0; }

// Adding 0.5 before the truncating cast rounds to nearest for sizes of 0 or more: 5 at a UI scale
// of 1.25 is 6.25 and gives 6, at 1.5 it is 7.5 and gives 8.
int32_t scaled(double px) { return static_cast<int32_t>(px * currentUiScale() + 0.5); }

}  // namespace

const char* drawIconGlyph(int32_t type) {
  static const char* const kGlyphs[10] = {"\xE6\xB6\xA8", "\xE8\xB7\x8C", "\xE7\x89\x9B", "\xE7\x86\x8A",
                                          "\xE4\xB8\x8A", "\xE4\xB8\x8B", "\xE4\xB9\xB0", "\xE5\x8D\x96",
                                          "\xE7\x9B\x88", "\xE4\xBA\x8F"};
  // The remainder keeps the sign of the type in C++, so 10 is added and the modulo taken again: -3
  // gives -3, then 7, and 13 gives 3.
  return kGlyphs[((type % 10) + 10) % 10];
}

void ZRXYDrawFunctionRenderer::prepare(D3DWindowContext*, RectF, const RendererPlot&, const ZRBaseDataSerial*) {
  drawMode = 0;
  lineWidth = 1;
}

// The template body lives in this source file, so renderers that call it belong here too.
// Condition and price are matched by index, with the time taken from the condition series, so both
// must be aligned bar for bar.
template <class F>
void ZRXYDrawFunctionRenderer::forEachMarked(RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
                                             const ZRValueAxis& values, F&& f) const {
  if (!condSeries || !priceSeries) return;
  const BarRange pass = passBarRange(dates, plot.drawingLeftPass());
  // Stops at the shorter series: with 100 conditions and 98 prices, bars 98 and 99 are never read.
  const int32_t n = std::min(condSeries->count(), priceSeries->count());
  for (int32_t i = std::max(pass.from, 0); i <= pass.to && i < n; ++i) {
    if (!positive(*condSeries, i)) continue;
    const float x = dates.timeToPixel(condSeries->times[i], rect);
    // Written as a negated range test so that a NaN x is rejected as well; both edges of the
    // rectangle count as inside.
    if (!(x >= rect.left && x <= rect.right)) continue;
    const double price = priceSeries->values[i];
    if (std::isnan(price)) continue;
    f(Mark{i, x, values.valueToPixel(price, rect, plot.valueAxisEdge())});
  }
}

// Unmarked bars leave no gap: marks on bars 3, 7 and 9 become one polyline of three points. A
// single point draws nothing.
void ZRXYDrawFunctionDrawPloylineRenderer::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot,
                                                const ZRDateAxis& dates, const ZRValueAxis& values,
                                                const ZRBaseDataSerial*) {
  std::vector<PointF> points;
  forEachMarked(rect, plot, dates, values, [&](const Mark& m) { points.push_back({m.x, m.y}); });
  if (points.size() >= 2)
    d2dDrawPolyline(ctx, points.data(), static_cast<int>(points.size()), color, 1.0f, 1.0f, nullptr, 0, nullptr);
}

// Alternates between looking for a start and looking for an end. Once a start is held, further
// start conditions are ignored until an end is found, and a bar can't both open and close the same
// line. With starts on bars 2 and 4 and an end on bar 4, one line runs from 2 to 4, and bar 4 does
// not open another. The search begins afresh on every call, so a start before the pass is not
// seen.
void ZRXYDrawFunctionDrawLineRenderer::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot,
                                            const ZRDateAxis& dates, const ZRValueAxis& values,
                                            const ZRBaseDataSerial*) {
  if (!condSeries || !priceSeries || !cond2Series || !price2Series) return;
  const BarRange pass = passBarRange(dates, plot.drawingLeftPass());
  const int32_t edge = plot.valueAxisEdge();
  bool haveStart = false;
  PointF start{};
  for (int32_t i = std::max(pass.from, 0); i <= pass.to; ++i) {
    if (!haveStart) {
      if (i < priceSeries->count() && positive(*condSeries, i)) {
        start = {dates.timeToPixel(condSeries->times[i], rect), values.valueToPixel(priceSeries->values[i], rect, edge)};
        haveStart = true;
      }
    } else if (i < price2Series->count() && positive(*cond2Series, i)) {
      const PointF end{dates.timeToPixel(cond2Series->times[i], rect),
                       values.valueToPixel(price2Series->values[i], rect, edge)};
      d2dDrawLine(ctx, start, end, color, 1.0f, 1.0f, nullptr);
      haveStart = false;
    }
    // The pass may reach beyond the data; once both conditions have run out, nothing can start or
    // end a line.
    if (i >= condSeries->count() && i >= cond2Series->count()) break;
  }
}

void ZRXYDrawFunctionDrawtextRenderer::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot,
                                            const ZRDateAxis& dates, const ZRValueAxis& values,
                                            const ZRBaseDataSerial*) {
  forEachMarked(rect, plot, dates, values,
                [&](const Mark& m) { d2dDrawTextAt(ctx, text.c_str(), {m.x, m.y}, color, normalFormat(ctx), 1, 0, 0); });
}

void ZRXYDrawFunctionDrawSticklineRenderer::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot,
                                                 const ZRDateAxis& dates, const ZRValueAxis& values,
                                                 const ZRBaseDataSerial*) {
  if (!price2Series) return;
  // A stickWidth of 0 takes the half width of the bars. The value is applied on each side of the
  // centre, so it acts as a half width in either case.
  const int32_t w = std::min(stickWidth != 0 ? stickWidth : barHalfWidth(dates, rect), kMaxStrokeWidth);
  const int32_t edge = plot.valueAxisEdge();
  forEachMarked(rect, plot, dates, values, [&](const Mark& m) {
    // forEachMarked bounds the bar by the condition and first price only, so the second price
    // needs its own check.
    if (m.bar >= price2Series->count()) return;
    const auto y2 = static_cast<float>(static_cast<int32_t>(values.valueToPixel(price2Series->values[m.bar], rect, edge)));
    const auto y1 = static_cast<float>(static_cast<int32_t>(m.y));
    // The extra 1 makes the stick 2w + 1 pixels wide: x = 100.6 with w = 3 runs from 97 to 104.
    // Ordering the two y values lets either price be the higher one.
    const RectF r{static_cast<float>(static_cast<int32_t>(m.x - static_cast<float>(w))), std::min(y1, y2),
                  static_cast<float>(static_cast<int32_t>(m.x + static_cast<float>(w) + 1)), std::max(y1, y2)};
    d2dDrawRect(ctx, r, 1.0f, empty == 0, 1.0f, color, color);
  });
}

void ZRXYDrawFunctionDrawIconRenderer::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot,
                                            const ZRDateAxis& dates, const ZRValueAxis& values,
                                            const ZRBaseDataSerial*) {
  const char* glyph = drawIconGlyph(iconType);
  forEachMarked(rect, plot, dates, values,
                [&](const Mark& m) { d2dDrawTextAt(ctx, glyph, {m.x, m.y}, color, normalFormat(ctx), 0, 0, 0); });
}

void ZRXYDrawFunctionDrawNumberRenderer::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot,
                                              const ZRDateAxis& dates, const ZRValueAxis& values,
                                              const ZRBaseDataSerial*) {
  if (!price2Series) return;
  char format[16];
  // The plot's own value axis, when it has one, decides the tick size ahead of the axis passed in;
  // the format is built once for all bars.
  tillerbay::priceFormatForTick(plot.plotValueAxis() ? plot.plotValueAxis()->tickSize : values.tickSize, format);
  forEachMarked(rect, plot, dates, values, [&](const Mark& m) {
    // The first price places the text, the second is the number printed.
    if (m.bar >= price2Series->count()) return;
    char text[64];
    formatPriceLabel(price2Series->values[m.bar], format, text, sizeof text);
    d2dDrawTextAt(ctx, text, {m.x, m.y}, color, normalFormat(ctx), 0, 0, 0);
  });
}

// Builds the flag outward from the price, with y growing downward. At UI scale 1 with y = 100,
// direction 1 and a 12 x 14 text, the half width is 8, the tip is at 105, the shoulder at 108 and
// the box ends at 124, with the text centred at 116. Any direction other than 1 mirrors this above
// the price: 95, 92 and 76.
void drawNumberFlag(D3DWindowContext* ctx, float x, float y, int32_t number, int32_t direction, uint32_t colour,
                    uint32_t textColour, float opacity) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", number);
  const platform::gfx::SIZE size = measureTextCached(ctx, smallFormat(ctx), text);
  const int32_t half = std::max(scaled(2) + size.cx / 2, scaled(5));
  const int32_t gap = scaled(5), point = scaled(3), box = scaled(2) + size.cy;
  const float sign = direction == 1 ? 1.0f : -1.0f;
  const float tipY = y + sign * static_cast<float>(gap);
  const float shoulder = tipY + sign * static_cast<float>(point);
  const float boxEnd = shoulder + sign * static_cast<float>(box);
  const auto h = static_cast<float>(half);
  // The last point repeats the tip to close the outline.
  const PointF polygon[6] = {{x, tipY}, {x + h, shoulder}, {x + h, boxEnd}, {x - h, boxEnd}, {x - h, shoulder}, {x, tipY}};
  d2dFillPolygon(ctx, polygon, 6, colour, opacity);
  d2dDrawTextAt(ctx, text, {x, (shoulder + boxEnd) / 2}, textColour, smallFormat(ctx), 0, 0, 0);
}

void ZRXYDrawFunctionDrawFlagRenderer::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot,
                                            const ZRDateAxis& dates, const ZRValueAxis& values,
                                            const ZRBaseDataSerial*) {
  if (!condSeries || !priceSeries || !price2Series) return;
  forEachMarked(rect, plot, dates, values, [&](const Mark& m) {
    // NaN is skipped because converting it to an integer is undefined; other values lose their
    // fraction, so 7.9 is shown as 7.
    if (m.bar >= price2Series->count() || std::isnan(price2Series->values[m.bar])) return;
    drawNumberFlag(ctx, m.x, m.y, static_cast<int32_t>(price2Series->values[m.bar]), direction, color, 0xFFFFFF, 1.0f);
  });
}

void ZRXYDrawFunctionSticklineRenderer::prepare(D3DWindowContext*, RectF rect, const RendererPlot& plot,
                                                const ZRBaseDataSerial*) {
  // Without a date axis the half width is 1; when autoWidth is off, the fixed width replaces
  // either result.
  stickHalfWidth = plot.plotDateAxis() ? barHalfWidth(*plot.plotDateAxis(), rect) : 1;
  if (!autoWidth) stickHalfWidth = fixedHalfWidth;
}

void ZRXYDrawFunctionSticklineRenderer::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot,
                                             const ZRDateAxis& dates, const ZRValueAxis& values,
                                             const ZRBaseDataSerial* series) {
  if (!series) return;
  const int32_t edge = plot.valueAxisEdge();
  // Sticks grow from the pixel of value 0, upward or downward by sign.
  const float base = values.valueToPixel(0, rect, edge);
  const BarRange pass = passBarRange(dates, plot.drawingLeftPass());
  const int32_t w = std::min(stickHalfWidth, kMaxStrokeWidth);
  for (int32_t i = std::max(pass.from, 0); i <= pass.to && i < series->count(); ++i) {
    const double v = series->valueAt(i);
    if (std::isnan(v)) continue;
    const float x = std::floor(dates.timeToPixel(series->timeAt(i), rect));
    const float y = values.valueToPixel(v, rect, edge);
    // Zero takes the rise colour.
    const uint32_t colour = colorBySign ? (v >= 0 ? kRiseColour : kFallColour) : 0x808080;
    // Half widths up to 2 draw as a plain line; from 3 on, a rectangle 2w pixels wide is used.
    if (w > 2) {
      const float top = static_cast<float>(static_cast<int32_t>(std::min(y, base)));
      const float bottom = static_cast<float>(static_cast<int32_t>(std::max(y, base)));
      d2dDrawRect(ctx, RectF{static_cast<float>(static_cast<int32_t>(x - static_cast<float>(w))), top,
                             static_cast<float>(static_cast<int32_t>(x + static_cast<float>(w))), bottom},
                  1.0f, true, 1.0f, colour, colour);
    } else {
      d2dDrawLine(ctx, {x, y}, {x, base}, colour, 1.0f, 1.0f, nullptr);
    }
  }
}

}  // namespace chart::engine
