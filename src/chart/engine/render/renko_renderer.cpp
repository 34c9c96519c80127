/*
 * Draws a Renko study in one of two modes, chosen by showBars. With bars shown, the series passed
 * to draw holds the chart's bars, and bricks are laid over them by looking up each brick's time in
 * baseBars. Otherwise the passed series is the bricks themselves, placed by slot index. Each mode
 * turns prices into pixel rectangles through the value axis and drops those without finite edges
 * before drawing.
 */
#include "chart/engine/render/renko_renderer.h"

#include <algorithm>
#include <cmath>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"

namespace chart::engine {

namespace {

using platform::gfx::RectF;
using tillerbay::ZROHLCDataSerial;

// With red in the lowest byte, these are orange for up and cyan for down.
constexpr uint32_t kBrickUp = 0x00A5FF, kBrickDown = 0xFFFF00;

// A body between two prices, at least one pixel high.
RectF body(float left, float right, float y1, float y2) {
  // Pixel y grows downwards, so the smaller value is the top. Equal prices at y 50 give a body
  // from 50 to 51.
  const float top = std::min(y1, y2);
  return RectF{left, top, right, std::max(std::max(y1, y2), top + 1)};
}

// A NaN edge makes every ordering comparison false, so size tests alone would let such a rectangle
// through.
bool finiteRect(const RectF& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

}  // namespace

void ZRRenkoRender::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
                         const ZRValueAxis& values, const ZRBaseDataSerial* series) {
  // The cast also yields null for a null series, so one test covers a missing series, a wrong type
  // and an empty one.
  const auto* bars = dynamic_cast<const ZROHLCDataSerial*>(series);
  if (bars == nullptr || bars->count() <= 0) return;
  // Holds the study alive for the whole draw. If it has already been released, the bars are drawn
  // without bricks, or the brick slots take their colour from open and close.
  const auto renko = study.lock();
  // Width of one date slot: 800 pixels over 160 visible dates give 5.
  const float f = dates.visibleCount > 0 ? (rect.right - rect.left) / static_cast<float>(dates.visibleCount) : 3.0f;
  const int32_t edge = plot.valueAxisEdge();
  if (showBars) {
    drawBars(ctx, rect, edge, dates, values, *bars, f);
    const auto* base = static_cast<const ZROHLCDataSerial*>(baseBars.get());
    if (renko && base != nullptr) drawSpanningBricks(ctx, rect, edge, dates, values, *bars, *renko, *base);
    return;
  }
  drawBrickSlots(ctx, rect, edge, dates, values, *bars, renko.get(), f);
}

void ZRRenkoRender::drawBars(D3DWindowContext* ctx, const RectF& rect, int32_t edge, const ZRDateAxis& dates,
                             const ZRValueAxis& values, const ZROHLCDataSerial& bars, float f) const {
  // Whole pixels, at least 1: a slot of 10 gives 4, and a slot of 3 gives 0, raised to 1.
  const auto half = static_cast<float>(std::max(static_cast<int32_t>(f / 2 - 1), 1));
  const int32_t last = std::min(dates.last, bars.count() - 1);
  for (int32_t i = std::max({dates.first, bars.firstValidIndex(), 0}); i <= last; ++i) {
    if (std::isnan(bars.closes[i])) continue;
    const float x = std::floor(dates.timeToPixel(bars.times[i], rect));
    // Written as a negated range so that a NaN x is skipped too; the 5-pixel margin keeps bars
    // that straddle the plot's edge.
    if (!(x >= rect.left - 5 && x <= rect.right + 5)) continue;
    const uint32_t colour = bars.opens[i] <= bars.closes[i] ? kRiseColour : kFallColour;
    const float high = values.valueToPixel(bars.highs[i], rect, edge), low = values.valueToPixel(bars.lows[i], rect, edge);
    // The wick goes first so that the opaque body covers its middle.
    if (std::isfinite(high) && std::isfinite(low)) d2dDrawLine(ctx, {x, high}, {x, low}, colour, 1.0f, 1.0f, nullptr);
    const RectF r = body(x - half, x + half, values.valueToPixel(bars.opens[i], rect, edge),
                         values.valueToPixel(bars.closes[i], rect, edge));
    if (finiteRect(r)) d2dDrawRect(ctx, r, 1.0f, true, 1.0f, colour, colour);
  }
}

void ZRRenkoRender::drawSpanningBricks(D3DWindowContext* ctx, const RectF& rect, int32_t edge, const ZRDateAxis& dates,
                                       const ZRValueAxis& values, const ZROHLCDataSerial& bars,
                                       const RenkoStudy& renko, const ZROHLCDataSerial& base) const {
  const ZROHLCDataSerial* bricks = renko.bricks.get();
  if (bricks == nullptr) return;
  // Reads the last bar without a check; draw has already returned for an empty series.
  const float lastX = std::floor(dates.timeToPixel(bars.times[bars.count() - 1], rect));
  auto unit = static_cast<int32_t>(std::floor((rect.right - rect.left) / static_cast<float>(bars.count())));
  // For example, 800 pixels over 50 bars give 16, reduced to 12, and a half width of 5. The
  // smallest unit, 3, would give a half of 0, hence the floor of 1.
  if (unit >= 10) unit -= 4;
  unit = std::clamp(unit, 3, 150);
  const int32_t half = std::max((unit - 2) / 2, 1);
  const int32_t to = std::min(renko.lastBrick, bricks->count() - 1);
  // Starts at 1 at the earliest because each brick needs its predecessor's time.
  for (int32_t j = std::max(renko.firstBrick, 1); j <= to; ++j) {
    const int32_t a = base.indexOf(bricks->times[j - 1]);
    const int32_t b = base.indexOf(bricks->times[j]);
    // No bar follows the previous brick, so a + 1 would run past the end. Stopping here, rather
    // than skipping, relies on brick times that ascend.
    if (a >= base.count() - 1) break;
    if (a < 0 || b < 0 || std::isnan(bricks->closes[j])) continue;
    // With the previous brick at bar 10 and this one at bar 14, the brick runs from bar 11 to bar
    // 14.
    float x1 = std::floor(dates.timeToPixel(base.times[a + 1], rect));
    float x2 = std::floor(dates.timeToPixel(base.times[b], rect));
    if (!(x1 >= 0 && x2 >= 0) || x1 > lastX) continue;
    if (a + 1 >= b) {  // the brick covers one bar: half a brick unit to each side
      x1 -= static_cast<float>(half);
      x2 += static_cast<float>(half);
    }
    // Keeps the last brick from reaching further right than half a unit past the last bar.
    x2 = std::min(x2, lastX + static_cast<float>(half));
    // When two bricks share a bar, x1 comes from the bar after it and can lie right of x2; the
    // inner max then still leaves one pixel of width.
    RectF r = body(x1, std::max(x2, x1 + 1), values.valueToPixel(bricks->opens[j], rect, edge),
                   values.valueToPixel(bricks->closes[j], rect, edge));
    // Clips to the plot. A NaN edge survives because it is the first argument of min and max, so
    // the finite test below still sees it.
    r = RectF{std::max(r.left, rect.left), std::max(r.top, rect.top), std::min(r.right, rect.right),
              std::min(r.bottom, rect.bottom)};
    if (!finiteRect(r) || r.right <= r.left || r.bottom <= r.top) continue;
    const uint32_t colour = bricks->closes[j] >= bricks->opens[j] ? kBrickUp : kBrickDown;
    d2dDrawRect(ctx, r, 1.0f, true, 0.5f, colour, colour);
  }
}

void ZRRenkoRender::drawBrickSlots(D3DWindowContext* ctx, const RectF& rect, int32_t edge, const ZRDateAxis& dates,
                                   const ZRValueAxis& values, const ZROHLCDataSerial& bricks, const RenkoStudy* renko,
                                   float f) const {
  // Not rounded to whole pixels as in drawBars: a slot of 7 gives 2.5.
  const float half = std::max(f / 2 - 1, 1.0f);
  const int32_t last = std::min(dates.last, bricks.count() - 1);
  for (int32_t i = std::max(dates.first, 0); i <= last; ++i) {
    if (std::isnan(bricks.closes[i])) continue;
    const float x = dates.indexToPixelDirect(i, rect);
    if (!(x >= rect.left - f && x <= rect.right + f)) continue;
    // Trims a brick that is partly outside to the plot's sides; one wholly outside ends with right
    // <= left and is skipped.
    const float left = std::max(x - half, rect.left), right = std::min(x + half, rect.right);
    if (right <= left) continue;
    const RectF r = body(left, right, values.valueToPixel(bricks.opens[i], rect, edge),
                         values.valueToPixel(bricks.closes[i], rect, edge));
    if (!finiteRect(r)) continue;
    // Directions are indexed like the bricks. A brick beyond their end, or without a study, counts
    // as up when its close is not below its open.
    const bool up = renko != nullptr && static_cast<size_t>(i) < renko->directions.size()
                        ? renko->directions[static_cast<size_t>(i)] == 1
                        : bricks.closes[i] >= bricks.opens[i];
    const uint32_t colour = up ? kBrickUp : kBrickDown;
    d2dDrawRect(ctx, r, 1.0f, true, 1.0f, colour, colour);
  }
}

}  // namespace chart::engine
