/*
 * Draws the newest ticks of the depth queue in a column right of the data, with volume bubbles,
 * average lines, buttons and a control strip. The ticks are copied under the queue's shared lock,
 * and positions are then computed once into arrays that the later steps draw from. Those steps run
 * back to front inside a clip to the column; the hover read-out follows after the clip is removed
 * because it stands outside. Tick positions and button rectangles stay in the plot, and the same x
 * and time arrays are lent to the chart's overlays so that they can place shapes by time.
 */
#include "chart/engine/plot/dom_column_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "app/ui_scale.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/plot/batch_pause.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/plot/dom_tick_queue.h"
#include "chart/engine/plot/legend_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "contract/value_helpers.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

// The values have blue in the high byte: rise is red, fall is green, the EMA cyan and the KAMA
// golden yellow.
constexpr COLORREF kRise = 0x3232FF, kFall = 0x35AC35, kEma = 0xFFFF00, kKama = 0x00D7FF;

struct DrawnTick {
  // Shared ownership keeps the record alive after the lock is released, even if the ring has moved
  // on to newer ticks.
  std::shared_ptr<const DomTickRecord> tick;
  double ema, kama;
};

bool inside(const gfx::RectF& r, float x, float y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

gfx::SIZE measure(D3DWindowContext* ctx, const char* t) { return measureTextCached(ctx, contextTextFormat(ctx, 1), t); }

// The polyline from the first point whose y is a number to the last, when it has two points.
void averageLine(D3DWindowContext* ctx, const std::vector<gfx::PointF>& pts, COLORREF colour) {
  // The leading points without an average are skipped, as NaN coordinates cannot be drawn; a NaN
  // further on is not looked for.
  size_t from = 0;
  while (from < pts.size() && std::isnan(pts[from].y)) ++from;
  if (pts.size() - from < 2) return;
  d2dDrawPolyline(ctx, pts.data() + from, static_cast<int>(pts.size() - from), colour, 1.5f, 1, nullptr, 0, nullptr);
}

}  // namespace

gfx::RectF domColumnRect(const ZRXYPlot& p, const gfx::RectF& area) {
  return {p.dataRect.right, p.dataRect.top, p.dataRect.right + p.rightSpaceInner, area.bottom};
}

void drawDomColumn(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& col) {
  const PlotChartModel* m = p.chartModel;
  if (!ctx || !ctx->d2dPassActive || !m || !p.valueAxis) return;
  // The local copy of the pointer keeps the queue alive until the drawing ends, whatever happens
  // to the model's own reference.
  const std::shared_ptr<DomTickQueue> queue = m->domQueue;
  if (!queue) return;
  const float spacing = m->domSpacing;
  // At least 1, because the bubbles divide by it and, through the volume filter, by the tick's
  // volume.
  const int32_t minVolume = std::max(m->domMinVolume, 1);

  // The newest ticks that fit, copied under the shared lock.
  std::vector<DrawnTick> ticks;
  {
    std::shared_lock<std::shared_mutex> guard(queue->lock);
    // Runs under the lock, ahead of the copy, so the averages read below belong to the same ring
    // contents as the ticks.
    m->updateTickAverages();
    const int32_t count = queue->count, cap = queue->capacity();
    int32_t n = 0;
    if (spacing > 0) {
      // The last 20 pixels of the column stay free. A width of 220 with spacing 6 gives 200 / 6,
      // rounded up to 34 ticks, limited to the count; the partly visible oldest one is clipped.
      const double fit = std::ceil((col.right - col.left - 20) / spacing);
      n = static_cast<int32_t>(std::clamp(fit, 0.0, static_cast<double>(count)));
    }
    // Skips the oldest ticks that do not fit: head 3, count 8, capacity 10 and n 5 start at slot 6
    // and read 6, 7, 8, 9, 0.
    const int32_t start = n < count ? (queue->head + count - n) % cap : queue->head;
    ticks.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      const auto slot = static_cast<size_t>((start + i) % cap);
      const double nan = std::nan("");
      // The averages are indexed by ring slot, not by age, so they must be read with the same slot
      // as the tick; a slot beyond their size becomes NaN.
      ticks.push_back({queue->ring[slot], slot < m->tickEma.size() ? m->tickEma[slot] : nan,
                       slot < m->tickKama.size() ? m->tickKama[slot] : nan});
    }
  }

  // The matching pop comes before the hover read-out. A return added in between would leave the
  // clip on the context.
  ctx->d2dContext->PushAxisAlignedClip(col, gfx::AntialiasMode::PerPrimitive);
  const auto n = static_cast<int32_t>(ticks.size());
  const auto grow = static_cast<size_t>(n);
  // These arrays grow but never shrink here, so entries past domDrawnTicks may be left from an
  // earlier draw.
  if (p.domTickX.size() < grow) {
    p.domTickX.resize(grow), p.domTickTime.resize(grow), p.domTickPrice.resize(grow), p.domTickVolume.resize(grow);
  }
  p.domDrawnTicks = n;
  for (auto* v : {&queue->bidPoints, &queue->askPoints, &queue->lastPoints, &queue->volumePoints, &queue->deltaPoints,
                  &queue->emaPoints, &queue->kamaPoints})
    v->assign(grow, gfx::PointF{});
  queue->direction.assign(grow, 0);
  const auto y = [&](double v) { return p.valueAxis->valueToPixel(v, col, p.valueEdge); };
  float previousX = 0;
  for (int32_t i = 0; i < n; ++i) {
    // An empty slot is drawn as a default record. The conditional yields a temporary, whose life
    // the reference extends to the end of the iteration.
    const DomTickRecord& t = ticks[static_cast<size_t>(i)].tick ? *ticks[static_cast<size_t>(i)].tick : DomTickRecord{};
    const auto k = static_cast<size_t>(i);
    // The newest tick stays fixed at 20 pixels from the right edge and older ones step left: right
    // edge 500, spacing 6 and three ticks give 468, 474 and 480.
    const float x = (col.right - 20) - static_cast<float>(n - 1 - i) * spacing;
    p.domTickX[k] = x;
    p.domTickTime[k] = t.time;
    p.domTickPrice[k] = static_cast<double>(static_cast<float>(t.lastPrice));
    p.domTickVolume[k] = t.volume;
    queue->bidPoints[k] = {x, y(t.bestBid)};
    queue->askPoints[k] = {x, y(t.bestAsk)};
    queue->lastPoints[k] = {x, y(t.lastPrice)};
    queue->volumePoints[k] = {x, static_cast<float>(t.volume)};
    queue->deltaPoints[k] = {x, static_cast<float>(t.delta)};
    queue->emaPoints[k] = {x, y(ticks[k].ema)};
    queue->kamaPoints[k] = {x, y(ticks[k].kama)};
    // At or above the ask counts as 1, at or below the bid as -1, in between as 0; the ask is
    // tested first and wins if both hold.
    queue->direction[k] = static_cast<int8_t>(t.lastPrice >= t.bestAsk ? 1 : t.lastPrice <= t.bestBid ? -1 : 0);
    // A mouse between two ticks selects the right-hand one: at 470, between 468 and 474, it is the
    // tick at 474. The first tick is left out because previousX holds no position yet.
    if (i > 0 && static_cast<int32_t>(previousX) <= m->domMouseX && static_cast<float>(m->domMouseX) < x)
      p.hoverTick = t.marketData;
    previousX = x;
  }

  // Bubbles.
  for (int32_t i = 0; i < n; ++i) {
    const DomTickRecord* t = ticks[static_cast<size_t>(i)].tick.get();
    if (!t || t->volume < minVolume) continue;
    // The radius grows with the multiple of the minimum volume, from 2 pixels upward; volume 30
    // with minimum 10 gives 6.
    const auto r = static_cast<float>((t->volume / minVolume) * 2);
    const gfx::PointF c = queue->lastPoints[static_cast<size_t>(i)];
    d2dDrawEllipse(ctx, {c.x - r, c.y - r, c.x + r, c.y + r}, 0, true, 0.3f, 0, 0x808080, nullptr);
    // Half the angle of the slice, so the whole slice covers the share of delta in the volume: 10
    // of 40 gives 45 to each side, a quarter of the circle.
    const double u = std::fabs(static_cast<double>(t->delta)) / t->volume * 360 * 0.5;
    const COLORREF colour = t->delta > 0 ? kRise : kFall;
    if (u != 0) {
      const auto half = static_cast<float>(std::min(u, 180.0));
      const float mid = t->delta > 0 ? 270.0f : 90.0f;
      // A full share is drawn as 0 to 360, since mid - 180 and mid + 180 are the same direction.
      if (half >= 180) d2dDrawPieSlice(ctx, c, r, 0, 0, colour, true, 0.5f, 0, 360);
      else d2dDrawPieSlice(ctx, c, r, 0, 0, colour, true, 0.5f, mid - half, mid + half);
    }
    d2dDrawEllipse(ctx, {c.x - 1, c.y - 1, c.x + 1, c.y + 1}, 0, true, 1, 0, colour, nullptr);
  }

  const TextFormat* normal = contextTextFormat(ctx, 1);
  const float textHeight = static_cast<float>(chartTextHeight());
  // With fewer than three ticks the buttons are not drawn, and the emptied rectangles keep them
  // from being hit.
  p.domKamaButtonRect = {};
  p.domEmaButtonRect = {};
  const auto mx = static_cast<float>(m->domMouseX), my = static_cast<float>(m->domMouseY);
  if (n >= 3) {
    const BatchPause unbatched(ctx);
    // A period of 1 would just repeat the price, so the line and its value need more than 1, while
    // the button shows any period other than 0.
    if (m->emaPeriod > 1) averageLine(ctx, queue->emaPoints, kEma);
    if (m->kamaPeriod > 1) averageLine(ctx, queue->kamaPoints, kKama);
    char kama[32], ema[32];
    if (m->kamaPeriod) std::snprintf(kama, sizeof kama, "KAMA %d", m->kamaPeriod);
    else std::snprintf(kama, sizeof kama, "KAMA 关");
    if (m->emaPeriod) std::snprintf(ema, sizeof ema, "EMA %d", m->emaPeriod);
    else std::snprintf(ema, sizeof ema, "EMA 关");
    const float top = col.top + 2, bottom = top + textHeight + 6;
    // Each button is as wide as its text plus 10, and the EMA button follows the KAMA one: column
    // left 800 and text width 60 give 806 to 876, then 882.
    p.domKamaButtonRect = {col.left + 6, top, col.left + 6 + static_cast<float>(measure(ctx, kama).cx) + 10, bottom};
    const float emaLeft = p.domKamaButtonRect.right + 6;
    p.domEmaButtonRect = {emaLeft, top, emaLeft + static_cast<float>(measure(ctx, ema).cx) + 10, bottom};
    for (const auto& [rect, text, colour] : {std::tuple{p.domKamaButtonRect, kama, kKama},
                                             std::tuple{p.domEmaButtonRect, ema, kEma}}) {
      d2dDrawRect(ctx, rect, 1, true, 1, 0x808080, inside(rect, mx, my) ? 0x4D2923 : 0x000000);
      d2dDrawTextAt(ctx, text, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, colour, normal, 0, 0, 0);
    }
    char format[16], value[64];
    tillerbay::priceFormatForTick(p.valueAxis->tickSize, format);
    const float vy = bottom + 3;
    // Zero and NaN both count as no value yet and print nothing.
    if (m->kamaPeriod > 1 && m->latestKama != 0 && !std::isnan(m->latestKama)) {
      std::snprintf(value, sizeof value, format, m->latestKama);
      d2dDrawTextAt(ctx, value, {p.domKamaButtonRect.left + 4, vy}, kKama, normal, 1, 1, 0);
    }
    if (m->emaPeriod > 1 && m->latestEma != 0 && !std::isnan(m->latestEma)) {
      std::snprintf(value, sizeof value, format, m->latestEma);
      d2dDrawTextAt(ctx, value, {p.domEmaButtonRect.left + 4, vy}, kEma, normal, 1, 1, 0);
    }
  }
  // Drawn after the bubbles so that the ask and bid lines stay visible across them, and also when
  // there are too few ticks for the averages.
  d2dDrawPolyline(ctx, queue->askPoints.data(), n, kRise, 1, 1, nullptr, 0, nullptr);
  d2dDrawPolyline(ctx, queue->bidPoints.data(), n, kFall, 1, 1, nullptr, 0, nullptr);

  const float scale = currentUiScale();
  const auto s = static_cast<float>(static_cast<int32_t>(textHeight * 0.6f));
  const auto g = static_cast<float>(static_cast<int32_t>(6 * scale + 0.5f));
  p.domCloseButtonRect = drawCloseButton(p, ctx, {col.right - g - s, col.top + g}, s, 0);

  // The control strip.
  const gfx::SIZE label = measure(ctx, "间距:");
  const gfx::SIZE minLabel = measure(ctx, "最小量:");
  const gfx::SIZE digits = measure(ctx, "1000");
  const auto ty = static_cast<float>(static_cast<int32_t>(col.bottom - 5 - static_cast<float>(label.cy)));
  const float x0 = col.left + 10;
  d2dDrawTextAt(ctx, "间距:", {x0, ty}, 0xFFFFFF, normal, 1, 1, 0);
  const float c = col.bottom - static_cast<float>(label.cy) / 2 - 4;
  const float barLeft = x0 + static_cast<float>(label.cx) + 10;
  // The bar is a sample of the setting itself: its length in pixels equals the spacing between
  // ticks.
  d2dDrawRect(ctx, {barLeft, c - 2, barLeft + spacing, c + 2}, 0, true, 1, 0, 0x0000FF);
  d2dDrawTextAt(ctx, "最小量:", {x0 + static_cast<float>(label.cx) + 40, ty}, 0xFFFFFF, normal, 1, 1, 0);
  // The 30 repeats the distance from the bar to the second label, whose offset of 40 from the
  // first includes the 10 before the bar; the two must change together.
  const auto boxLeft = static_cast<float>(static_cast<int32_t>(barLeft + 30 + static_cast<float>(minLabel.cx) + 10));
  // Sized for four digits whatever the number is, so the box does not move while the value is
  // edited.
  p.domMinVolumeRect = {boxLeft, static_cast<float>(static_cast<int32_t>(c - static_cast<float>(digits.cy) / 2)),
                        static_cast<float>(static_cast<int32_t>(boxLeft + static_cast<float>(digits.cx))),
                        static_cast<float>(static_cast<int32_t>(c + static_cast<float>(digits.cy) / 2))};
  if (inside(p.domMinVolumeRect, mx, my)) d2dDrawRect(ctx, p.domMinVolumeRect, 0, true, 1, 0, 0x808080);
  char minText[16];
  // Shows the setting as stored, whereas the bubbles use at least 1.
  std::snprintf(minText, sizeof minText, "%d", m->domMinVolume);
  d2dDrawTextAt(ctx, minText, {(p.domMinVolumeRect.left + p.domMinVolumeRect.right) / 2, c}, 0xFFFFFF, normal, 0, 0, 0);

  // The chart's drawings over the ticks, placed by their times.
  if (m->overlays != nullptr && n > 0) {
    // The layout borrows the plot's arrays, so its pointers hold until those are resized by a
    // later draw; n limits them to the ticks of this one.
    const TickColumnLayout layout{{col.left, col.top, col.right, col.bottom}, p.domTickX.data(), p.domTickTime.data(), n};
    m->overlays->drawOverlaysTimeMapped(ctx, layout, &p);
  }

  // The tick under the mouse: its price tag and time stand outside the column.
  ctx->d2dContext->PopAxisAlignedClip();
  // An empty instrument id means that no tick has been hovered yet.
  if (inside(col, mx, my) && p.hoverTick.instrumentId[0] && p.crosshairVisible) {
    const gfx::SIZE sample = measure(ctx, "00:00:00");
    const auto w = static_cast<float>(sample.cx), h = static_cast<float>(sample.cy);
    char price[64], format[16];
    tillerbay::priceFormatForTick(p.valueAxis->tickSize, format);
    // The price is read from the mouse height, not from the hovered tick; the time and volume
    // below are the tick's.
    std::snprintf(price, sizeof price, format, p.valueAxis->pixelToValue(my, col, p.valueEdge));
    const BatchPause unbatched(ctx);
    d2dFillPointedTag(ctx, {p.innerRect.right, my - h / 2}, {p.innerRect.right + w + 15, my + h / 2}, 10, 0x00FFFF);
    d2dDrawTextAt(ctx, price, {p.innerRect.right + 10, my}, 0x0000FF, contextTextFormat(ctx, 0), 1, 0, 0);
    // The time stands right of the mouse if it fits, otherwise left. With the right edge at 1000
    // and w 60, a mouse at 900 gives 905 and one at 950 gives 885.
    const float tx = col.right > w + mx + 5 ? mx + 5 : mx - w - 5;
    d2dDrawRect(ctx, {tx + 5, col.bottom + 4, tx + w + 10, col.bottom + 4 + h}, 0, true, 1, 0, 0x000000);
    const int32_t hhmmss = p.hoverTick.updateTime;
    char time[16];
    // The time is packed as decimal digits, so 93015 prints 09:30:15.
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", hhmmss / 10000 % 100, hhmmss / 100 % 100, hhmmss % 100);
    d2dDrawTextAt(ctx, time, {tx + 5, col.bottom + 4}, 0xFFFFFF, normal, 1, 1, 0);
    p.domHoverTimeLeft = tx + 5;
    d2dDrawLine(ctx, {mx, col.top}, {mx, col.bottom}, 0x808080, 1, 1, ctx->strokeStyles[2].get());
    char volume[32];
    std::snprintf(volume, sizeof volume, "成交量: %d", p.hoverTick.volumeDelta);
    d2dDrawTextWithBackground(ctx, volume, {col.left + 5, col.bottom + 4}, 0xFFFFFF, 0x000000,
                              contextTextFormat(ctx, 0), 1, true);
  }
}

}  // namespace chart::engine
