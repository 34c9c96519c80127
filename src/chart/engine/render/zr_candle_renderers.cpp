/*
 * Turns the bars of one render pass into candles or volume bars snapped to whole pixels. For
 * candles, prepare stores the body half width and, in drawMode 1, an aligned copy of the series
 * with a value axis of its own; the drawing methods read those results, so prepare has to run
 * again when the rectangle or the visible range changes. Volume bars work out their width at draw
 * time instead. In both, a history pass over the date axis's own series is replayed from a cache
 * if possible, while the realtime bar is drawn afresh.
 */
#include "chart/engine/render/zr_candle_renderers.h"

#include <algorithm>
#include <cmath>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "core/trace_print.h"

namespace chart::engine {

namespace {

using platform::gfx::RectF;

// Frame and fill are separate so that a rising candle can have a coloured outline around a black
// body.
void fillRect(D3DWindowContext* ctx, float l, float t, float r, float b, uint32_t frame, uint32_t fill) {
  d2dDrawRect(ctx, RectF{l, t, r, b}, 1.0f, true, 1.0f, frame, fill);
}

// Truncates toward zero, so 12.9 becomes 12. Edges that pass through here land on whole pixels.
int32_t pix(float v) { return static_cast<int32_t>(v); }

// The layout last written to the trace, one record for the process.
struct GapRecord {
  float left = -1, right = -1;
  int32_t first = -1, last = -1, length = -1;
};
// Shared by the candle renderers of all plots: two plots with different layouts that draw in turn
// replace each other's record, and each writes a line again.
GapRecord gLastGap;

void traceLayout(RectF rect, const ZRDateAxis& dates, BarRange pass, int32_t length, int32_t drawnFirst,
                 int32_t drawnLast, float xFirst, float xLast, int32_t half) {
  // Only the horizontal extent, the visible range and the series length count as a change. A new
  // height or half width alone writes nothing.
  if (gLastGap.left == rect.left && gLastGap.right == rect.right && gLastGap.first == dates.first &&
      gLastGap.last == dates.last && gLastGap.length == length)
    return;
  gLastGap = GapRecord{rect.left, rect.right, dates.first, dates.last, length};
  const float w = rect.right - rect.left;
  // Average pixels per visible bar, used to express the blank margins in bars. With w = 800 and
  // 100 visible bars the step is 8, so a right gap of 20 pixels is reported as 2.50 steps.
  const double step = dates.visibleCount > 0 ? w / dates.visibleCount : 0;
  const double rightGap = drawnLast >= 0 ? rect.right - xLast : 0;
  const double leftGap = drawnFirst >= 0 ? xFirst - rect.left : 0;
  TracePrint("[KGAP] dataArea=[%.1f,%.1f] w=%.1f | begin=%d end=%d(\xD1\xAD\xBB\xB7) dispEnd=%d size=%d dsLen=%d | "
             "drawn=[%d,%d] x=[%.1f,%.1f] | step=%.2f h=%d body=%d | \xD3\xD2\xC1\xF4\xB0\xD7=%.1f(=%.2f\xB2\xBD\xBD\xF8) "
             "\xD7\xF3\xC1\xF4\xB0\xD7=%.1f(=%.2f\xB2\xBD\xBD\xF8)\n",
             static_cast<double>(rect.left), static_cast<double>(rect.right), static_cast<double>(w), pass.from, pass.to,
             dates.last, dates.visibleCount, length, drawnFirst, drawnLast,
             drawnFirst >= 0 ? static_cast<double>(xFirst) : -1.0, drawnLast >= 0 ? static_cast<double>(xLast) : -1.0,
             step, half, 2 * half + 1, rightGap, step > 0 ? rightGap / step : 0, leftGap, step > 0 ? leftGap / step : 0);
}

// The slot of bar i: straight from the index when the axis is bound to the series itself (its bars
// are the axis's bars), else by the bar's time key.
float barX(const ZRDateAxis& dates, const ZROHLCDataSerial& bars, int32_t i, RectF rect) {
  // Outside first..last the time key is used even for the axis's own series.
  if (dates.series.refersTo(&bars) && i >= dates.first && i <= dates.last) return dates.indexToPixelDirect(i, rect);
  return dates.timeToPixel(bars.times[i], rect);
}

// Gives a second series its own value range while it follows the plot axis's margin, zoom, shift
// and direction. The caller owns the result.
std::unique_ptr<ZRValueAxis> ownAxisLike(const ZRValueAxis& plotAxis, double min, double max) {
  auto axis = std::make_unique<ZRValueAxis>();
  axis->includeZero = plotAxis.includeZero;
  axis->upperMargin = plotAxis.upperMargin;
  axis->zoom = plotAxis.zoom;
  axis->shift = plotAxis.shift;
  axis->inverted = plotAxis.inverted;
  axis->setRangeWithMargins(min, max);
  return axis;
}

}  // namespace

// Places the candle by time key, not by index, which is what bars that are not the axis's own
// need, such as the aligned copy.
void drawCandle(D3DWindowContext* ctx, RectF rect, const ZRDateAxis& dates, const ZRValueAxis& values, int32_t edge,
                double t, double open, double high, double low, double close, int32_t half, uint32_t up,
                uint32_t down) {
  drawCandleAt(ctx, rect, dates.timeToPixel(t, rect), values, edge, open, high, low, close, half, up, down);
}

void drawCandleAt(D3DWindowContext* ctx, RectF rect, float x, const ZRValueAxis& values, int32_t edge, double open,
                  double high, double low, double close, int32_t half, uint32_t up, uint32_t down) {
  // The wick fills the one-pixel column starting at the floored x and the body extends half pixels
  // to either side of it. With x = 100.7 and half = 3 the wick spans 100..101 and the body
  // 97..104, a width of 2 * 3 + 1 = 7.
  const float xf = std::floor(x);
  if (!std::isfinite(xf)) return;
  const int32_t yOpen = pix(values.valueToPixel(open, rect, edge));
  const int32_t yClose = pix(values.valueToPixel(close, rect, edge));
  // The body is ordered by pixel, not by price, so top stays above bottom whichever way the axis
  // runs.
  const auto top = static_cast<float>(std::min(yOpen, yClose));
  const auto bottom = static_cast<float>(std::max(yOpen, yClose));
  const uint32_t colour = close >= open ? up : down;
  // Each wick is drawn only where the price goes beyond the body, and it stops at the body's edge
  // so that it doesn't cross the black inside of a rising candle.
  if (high > std::max(open, close))
    fillRect(ctx, xf, static_cast<float>(pix(values.valueToPixel(high, rect, edge))), xf + 1, top, colour, colour);
  if (low < std::min(open, close))
    fillRect(ctx, xf, bottom, xf + 1, static_cast<float>(pix(values.valueToPixel(low, rect, edge))), colour, colour);
  const auto left = static_cast<float>(pix(xf - static_cast<float>(half)));
  const auto right = static_cast<float>(pix(xf + static_cast<float>(half) + 1));
  if (open > close) fillRect(ctx, left, top, right, bottom, colour, colour);
  else if (open < close) fillRect(ctx, left, top, right, bottom, colour, 0x000000);
  else if (open == close) fillRect(ctx, left, bottom, right, bottom, colour, colour);
}

ZRCandlestickRenderer::ZRCandlestickRenderer() = default;
ZRCandlestickRenderer::~ZRCandlestickRenderer() = default;

void ZRCandlestickRenderer::prepare(D3DWindowContext*, RectF rect, const RendererPlot& plot,
                                    const ZRBaseDataSerial* series) {
  const ZRDateAxis* dates = plot.plotDateAxis();
  if (!dates) return;
  // Set before the drawMode test because draw and drawAligned both use it.
  halfWidth = barHalfWidth(*dates, rect);
  if (drawMode != 1) return;
  // The old copy is dropped before the checks below, so that when one of them returns, drawAligned
  // finds nothing and draws nothing instead of showing bars of an earlier view.
  alignedBars.reset();
  alignedAxis.reset();
  const auto* bars = dynamic_cast<const ZROHLCDataSerial*>(series);
  const ZROHLCDataSerial* base = plot.mainSeries();
  const ZRValueAxis* values = plot.plotValueAxis();
  if (!bars || !base || !values || dates->visibleCount <= 0 || dates->last >= base->count()) return;
  // The visible span is translated by time: the base series' first and last visible times are
  // looked up in the other series, whose indices may be quite different.
  const int32_t m = nearestBarOf(*bars, base->timeAt(dates->first));
  if (m < 0) return;
  int32_t e = nearestBarOf(*bars, base->timeAt(dates->last));
  // Without a usable end bar, the copy runs to the end of the series.
  if (e < 0 || e < m) e = bars->count() - 1;
  alignedBars.reset(bars->cloneRange(m, e));
  if (!alignedBars) return;
  // The range has to be computed before the axis is built from minValue and maxValue.
  alignedBars->updateRange();
  alignedAxis = ownAxisLike(*values, alignedBars->minValue, alignedBars->maxValue);
}

void ZRCandlestickRenderer::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot,
                                 const ZRDateAxis& dates, const ZRValueAxis& values, const ZRBaseDataSerial* series) {
  const auto* bars = dynamic_cast<const ZROHLCDataSerial*>(series);
  if (dates.visibleCount <= 0 || !bars) return;
  const bool history = plot.drawingLeftPass();
  const BarRange pass = passBarRange(dates, history);
  const int32_t edge = plot.valueAxisEdge();
  const int32_t length = bars->count();
  // The axis range may reach beyond the series, so it is clamped to indices that exist. With 100
  // bars, a pass of 90..120 becomes 90..99.
  const int32_t from = std::max(pass.from, 0), to = std::min(pass.to, length - 1);
  // A history pass over the axis's own bars depends only on the key and the four price columns.
  const bool keep = history && dates.series.refersTo(bars) && to >= from;
  // The key holds what places a candle apart from its prices. The time column can be left out of
  // the columns below because, when keep is true, every bar lies in the axis's range and barX goes
  // by index.
  BarPassCache::Key key;
  if (keep) key = BarPassCache::keyOf(bars, length, from, to, rect, dates, values, edge, halfWidth);
  // These are the columns the loop below reads for a cached pass. If the loop starts to depend on
  // another one, it has to be added here, or a replay could show outdated bars.
  const std::initializer_list<BarPassCache::Column> columns{bars->opens, bars->highs, bars->lows, bars->closes};
  int32_t drawnFirst = -1, drawnLast = -1;
  if (keep && historyCache.replay(ctx, key, columns)) {
    // A replay skips the loop, so the drawn range that the trace needs comes from the cache.
    drawnFirst = historyCache.drawnFirst;
    drawnLast = historyCache.drawnLast;
  } else {
    // begin and end bracket the loop; a return added between them would leave the recording open.
    if (keep) historyCache.begin(ctx);
    for (int32_t i = from; i <= to; ++i) {
      // A bar without a close leaves its slot empty and doesn't count towards the drawn range.
      if (std::isnan(bars->closes[i])) continue;
      drawCandleAt(ctx, rect, barX(dates, *bars, i, rect), values, edge, bars->opens[i], bars->highs[i], bars->lows[i],
                   bars->closes[i], halfWidth, kRiseColour, kFallColour);
      if (drawnFirst < 0) drawnFirst = i;
      drawnLast = i;
    }
    if (keep) {
      historyCache.drawnFirst = drawnFirst;
      historyCache.drawnLast = drawnLast;
      historyCache.end(ctx, key, columns);
    }
  }
  if (history) {
    const float xFirst = drawnFirst >= 0 ? dates.timeToPixel(bars->times[drawnFirst], rect) : -1;
    const float xLast = drawnLast >= 0 ? dates.timeToPixel(bars->times[drawnLast], rect) : -1;
    traceLayout(rect, dates, pass, length, drawnFirst, drawnLast, xFirst, xLast, halfWidth);
  }
}

void ZRCandlestickRenderer::drawAligned(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot,
                                        const ZRDateAxis& dates, const ZRValueAxis&, const ZRBaseDataSerial*,
                                        const ZRBaseDataSerial*) {
  if (!alignedBars || !alignedAxis) return;
  const int32_t c = alignedBars->count();
  const int32_t edge = plot.valueAxisEdge();
  // The history pass draws the whole copy, and the realtime pass starts at c - 1 and so draws just
  // its last bar. With an empty copy the loop ends at once in both cases.
  for (int32_t i = plot.drawingLeftPass() ? 0 : c - 1; i >= 0 && i < c; ++i)
    drawCandle(ctx, rect, dates, *alignedAxis, edge, alignedBars->times[i], alignedBars->opens[i],
               alignedBars->highs[i], alignedBars->lows[i], alignedBars->closes[i], halfWidth, 0x808080, 0x808080);
}

void ZRCandleVolumeRender::prepare(D3DWindowContext*, RectF, const RendererPlot&, const ZRBaseDataSerial*) {
  // runRenderer reads drawMode after prepare, so this forces the call into draw even if another
  // mode was set; the other two operations are empty here.
  drawMode = 0;
  lineWidth = 1;
}

void ZRCandleVolumeRender::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
                                const ZRValueAxis& values, const ZRBaseDataSerial*) {
  // The bars come from the plot's main series; the series handed in is ignored.
  const ZROHLCDataSerial* bars = plot.mainSeries();
  if (!bars || dates.visibleCount <= 0) return;
  const BarRange pass = passBarRange(dates, plot.drawingLeftPass());
  const int32_t edge = plot.valueAxisEdge();
  const int32_t half = barHalfWidth(dates, rect);
  const auto base = static_cast<float>(pix(rect.bottom));
  const int32_t from = std::max(pass.from, 0), to = std::min(pass.to, bars->count() - 1);
  const bool keep = plot.drawingLeftPass() && dates.series.refersTo(bars) && to >= from;
  BarPassCache::Key key;
  if (keep) key = BarPassCache::keyOf(bars, bars->count(), from, to, rect, dates, values, edge, half);
  // Opens and closes decide the colour and volumes the height, so a change in any of them matters
  // to the cached pass.
  const std::initializer_list<BarPassCache::Column> columns{bars->opens, bars->closes, bars->volumes};
  if (keep && historyCache.replay(ctx, key, columns)) return;
  if (keep) historyCache.begin(ctx);
  for (int32_t i = from; i <= to; ++i) {
    if (std::isnan(bars->closes[i])) continue;
    const float x = std::floor(barX(dates, *bars, i, rect));
    if (!std::isfinite(x)) continue;
    const auto y = static_cast<float>(pix(values.valueToPixel(bars->volumes[i], rect, edge)));
    const uint32_t colour = bars->closes[i] >= bars->opens[i] ? kRiseColour : kFallColour;
    // From half = 3 on there is room for a solid bar of 2 * half + 1 pixels, at least 7. Narrower
    // bars become a single line at the slot's x.
    if (half > 2)
      fillRect(ctx, static_cast<float>(pix(x - static_cast<float>(half))),
               y, static_cast<float>(pix(x + static_cast<float>(half) + 1)), base, colour, colour);
    else
      d2dDrawLine(ctx, {x, y}, {x, base}, colour, 1.0f, 1.0f, nullptr);
  }
  if (keep) historyCache.end(ctx, key, columns);
}

}  // namespace chart::engine
