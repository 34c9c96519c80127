/*
 * Draws the parts of the plot that change with the mouse or the clock, and maps a time to an x
 * position for shapes over the depth column. drawCrosshair turns the mouse x into a time through
 * the date axis, finds a bar for it in the first series and draws at that bar's x, while the
 * horizontal line and price follow the mouse freely. The painters store the rectangles and label
 * positions they used in the plot. drawSecondsToolbar places its buttons from right to left, each
 * step starting from the left edge of the one before, and takes its time from chartNow, whose
 * source setChartClock can replace.
 */
#include "chart/engine/plot/crosshair_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/ui_scale.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/plot/batch_pause.h"
#include "chart/engine/plot/legend_painter.h"
#include "chart/engine/plot/plot_toggle_button.h"
#include "chart/engine/plot/study_buttons_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_window_context.h"
#include "contract/value_helpers.h"
#include "contract/zr_contract.h"
#include "chart/engine/series/zr_base_data_serial.h"
#include "core/china_time.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

constexpr COLORREF kGrey = 0x808080, kIdleText = 0xDCD0CA;
constexpr size_t kCrosshairStroke = 2;

// Null means the system clock. It is a plain pointer without a lock, in keeping with use from the
// UI thread alone.
int64_t (*g_clock)() = nullptr;

float textWidth(D3DWindowContext* ctx, const TextFormat* f, const char* t) {
  return static_cast<float>(measureTextCached(ctx, f, t).cx);
}
float textHeightOf(D3DWindowContext* ctx, const TextFormat* f, const char* t) {
  return static_cast<float>(measureTextCached(ctx, f, t).cy);
}

bool inside(const gfx::RectF& r, double x, double y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

void crosshairLine(D3DWindowContext* ctx, gfx::PointF a, gfx::PointF b) {
  const StrokeStyle* style = ctx ? ctx->strokeStyles[kCrosshairStroke].get() : nullptr;
  d2dDrawLine(ctx, a, b, kGrey, 1, 1, style);
}

}  // namespace

void setChartClock(int64_t (*now)()) { g_clock = now; }

int64_t chartNow() {
  if (g_clock) return g_clock();
  LocalTimeOfDay now{};
  getLocalTimeOfDay(&now);
  return now.seconds;
}

void drawPriceTag(D3DWindowContext* ctx, const gfx::RectF& area, float y, const char* utf8, COLORREF tag, COLORREF text,
                  float m, float extra) {
  const TextFormat* normal = contextTextFormat(ctx, 1);
  const gfx::SIZE size = measureTextCached(ctx, normal, utf8);
  // The width of the sample is a minimum, so the tag does not change size while short prices
  // change under the mouse.
  const float w = std::max(static_cast<float>(size.cx), textWidth(ctx, normal, "88888.88"));
  const float h = static_cast<float>(size.cy);
  d2dFillPointedTag(ctx, {area.right, y - h / 2}, {area.right + w + m, y + h / 2 + extra}, 10, tag);
  d2dDrawTextAt(ctx, utf8, {area.right + 10, y}, text, contextTextFormat(ctx, 0), 1, 0, 0);
}

void drawCrosshair(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area, const gfx::RectF& d) {
  if (!p.dateAxis || p.dateAxis->visibleCount <= 1 || !p.crosshairVisible) return;
  const double x = p.mouseX, y = p.mouseY;
  p.mouseInDataArea = inside(d, x, y);
  // A NaN mouse position has to leave here, because comparisons with NaN are false and would let
  // it through to the axis conversion.
  if (std::isnan(x) || x < d.left || x > area.right) return;
  const auto fy = static_cast<float>(y);
  const auto priceTag = [&] {
    // The comparisons are strict and also fail for a NaN y, so no tag is drawn then or on the
    // border.
    if (!p.showValueAxis || !p.valueAxis || !(area.top < y && y < area.bottom)) return;
    char format[16], text[64];
    tillerbay::priceFormatForTick(p.valueAxis->tickSize, format);
    std::snprintf(text, sizeof text, format, p.valueAxis->pixelToValue(fy, d, p.valueEdge));
    drawPriceTag(ctx, area, fy, text, 0x00FFFF, 0x0000FF, 15);
  };
  // To the right of the data there is no bar to snap to, so the horizontal line and the price tag
  // are drawn alone.
  if (x > d.right) {
    crosshairLine(ctx, {d.left, fy}, {area.right, fy});
    priceTag();
    return;
  }
  const ZRBaseDataSerial* s = p.series.empty() ? nullptr : p.series.front();
  const int32_t key = p.dateAxis->pixelToTime(x, d);
  int32_t i = -1;
  if (s && s->count() > 0) {
    // The exact time is tried first; a mouse between two bars gives a time the series lacks, and
    // the nearest bar is taken.
    i = s->indexOf(key);
    if (i < 0) i = nearestBarOf(*s, key);
  }
  // This also covers a missing or empty series, since i is then still -1; s may be used from here
  // on.
  if (i < 0) return;
  const float barX = p.dateAxis->timeToPixel(s->timeAt(i), d);
  // Outside the price plot the line runs 30 pixels further down, below the data.
  crosshairLine(ctx, {barX, d.top}, {barX, d.bottom + (p.isPricePlot ? 0.0f : 30.0f)});
  crosshairLine(ctx, {d.left, fy}, {area.right, fy});
  if (p.crosshairStyle == 1) d2dDrawEllipse(ctx, {barX - 3, fy - 3, barX + 3, fy + 3}, 0, true, 1, 0, 0xFFFFFF, nullptr);
  if (i >= p.dateAxis->first && i <= p.dateAxis->last && p.showDateAxis) {
    const int32_t period = s->period;
    char label[20];
    // Periods 16 to 20 show the date alone; the others show date and time.
    std::snprintf(label, sizeof label, "%s", period >= 16 && period <= 20 ? formatDate(s->timeAt(i)) : formatDateTime(s->timeAt(i)));
    const TextFormat* normal = contextTextFormat(ctx, 1);
    // The box is sized for the full date and time whatever the label says, so its width stays the
    // same while the mouse moves.
    const char* sample = "2014-01-01 00:00:00";
    const float w = textWidth(ctx, normal, sample), h = textHeightOf(ctx, normal, sample);
    float L = barX + 5;
    // The label flips to the left of the bar when it would not fit. With area.right 800, no right
    // spaces and w 120, a bar at 100 gives 105, while a bar at 700 would need 830 and gets 575.
    if (area.right - p.rightSpaceInner - p.rightSpaceOuter < L + w + 5) L = barX - 5 - w;
    // Applied after the flip, so the left border wins when neither side has room.
    if (L - 5 < d.left) L = d.left + 5;
    const BatchPause unbatched(ctx);  // the box under its text
    d2dDrawRect(ctx, {L - 5, area.bottom + 4, L + w + 5, area.bottom + 4 + h}, 0, true, 1, 0, 0x000000);
    d2dDrawTextAt(ctx, label, {L, area.bottom + 4}, 0xFFFFFF, normal, 1, 1, 0);
    p.crosshairLabelLeft = L;
  }
  priceTag();
}

void drawEndMarker(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area) {
  if (!p.chartModel || p.chartModel->rightScrollBars == 0 || p.subplotIndex != 0) return;
  // Text height 18 gives s 24; with the area's right at 1000 and bottom at 600 the rectangle is
  // 978, 576, 999, 600.
  const int32_t s = chartTextHeight() + 6;
  const auto R = static_cast<int32_t>(area.right - 1);
  const auto bottom = static_cast<int32_t>(area.bottom);
  p.endMarkerRect[0] = R - 21, p.endMarkerRect[1] = static_cast<int32_t>(area.bottom - static_cast<float>(s));
  p.endMarkerRect[2] = R, p.endMarkerRect[3] = bottom;
  const gfx::RectF box{static_cast<float>(p.endMarkerRect[0]), static_cast<float>(p.endMarkerRect[1]),
                       static_cast<float>(R), static_cast<float>(bottom)};
  // NaN must be excluded before the casts, because converting it to an integer is undefined.
  if (!std::isnan(p.mouseX) && !std::isnan(p.mouseY)) {
    const auto mx = static_cast<int32_t>(p.mouseX), my = static_cast<int32_t>(p.mouseY);
    if (mx >= p.endMarkerRect[0] && mx <= R && my >= p.endMarkerRect[1] && my <= bottom)
      d2dDrawRect(ctx, box, 1, true, 1, kGrey, kGrey);
  }
  const auto fR = static_cast<float>(R);
  d2dDrawRect(ctx, {fR - 3, area.bottom - static_cast<float>(s), fR, area.bottom}, 0, true, 1, 0, 0x00FFFF);
  const float m = area.bottom - static_cast<float>(s) + static_cast<float>(s / 2);
  // The tip lies at the bar on the right edge and the base 16 pixels to its left, so the arrow
  // points right.
  const gfx::PointF tri[3] = {{fR - 3, m}, {fR - 19, m - 8}, {fR - 19, m + 8}};
  d2dFillPolygon(ctx, tri, 3, 0x00FFFF, 0.5f);
}

void drawSecondsToolbar(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& r) {
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%d秒", static_cast<int>(chartNow() % 60));
  const float scale = currentUiScale();
  const auto b = static_cast<float>(static_cast<int32_t>(chartTextHeight() * 0.9));
  const auto g = static_cast<float>(static_cast<int32_t>(scale * 6 + 0.5f));
  const float t = static_cast<float>(static_cast<int32_t>(scale * 3 + 0.5f)) + r.top;
  const PlotChartModel* m = p.chartModel;
  p.domToggleRect = {r.right - g - b, t, r.right - g, t + b};
  const bool domOn = m && m->domColumnOn;
  drawPlotToggleButton(p, ctx, p.domToggleRect, domOn, nullptr);
  // The icon is drawn in eighteenths of the button size, so it scales with the text height; b 18
  // makes o one pixel.
  const float o = b / 18, x0 = p.domToggleRect.left, y0 = t;
  const COLORREF icon = domOn ? 0xFFFFFF : kIdleText;
  d2dDrawLine(ctx, {x0 + 3 * o, y0 + b - 4 * o}, {x0 + b - 3 * o, y0 + b - 4 * o}, icon, o, 1, nullptr);
  const gfx::PointF zig[4] = {{x0 + 3 * o, y0 + b - 6 * o}, {x0 + 7 * o, y0 + 6 * o}, {x0 + 10 * o, y0 + 10 * o},
                              {x0 + b - 3 * o, y0 + 5 * o}};
  d2dDrawPolyline(ctx, zig, 4, icon, 1.5f * o, 1, nullptr, 0, nullptr);
  // Both are emptied first, so a button that is not drawn for this contract has no area to click.
  p.underlyingButtonRect = {};
  p.ivButtonRect = {};
  float leftmost = p.domToggleRect.left;
  const tillerbay::ZRContract* c = m ? m->contract : nullptr;
  const bool option = c && (c->contractType == 1 || c->contractType == 3);
  if (c && (c->isMultiLeg || option)) {
    const float x1 = p.domToggleRect.left - g;
    p.underlyingButtonRect = {x1 - b, t, x1, t + b};
    drawPlotToggleButton(p, ctx, p.underlyingButtonRect, m->underlyingOn, "U");
    leftmost = p.underlyingButtonRect.left;
    // A multi-leg contract gets the U button but no IV button. With b 18, g 6 and the toggle's
    // left at 776, U spans 752 to 770 and IV, 8 pixels wider, spans 722 to 748.
    if (!c->isMultiLeg && option) {
      const float x2 = p.underlyingButtonRect.left - 4;
      p.ivButtonRect = {x2 - b - 8, t, x2, t + b};
      drawPlotToggleButton(p, ctx, p.ivButtonRect, m->ivOn, "IV");
      leftmost = p.ivButtonRect.left;
    }
    if (m->underlyingDownloading)
      d2dDrawTextAt(ctx, "标的数据下载中...", {p.domToggleRect.right, p.domToggleRect.bottom + 4}, 0x00FFFF,
                    contextTextFormat(ctx, 1), -1, 1, 0);
  }
  // The study buttons continue from the leftmost button drawn so far and return the new left edge,
  // which places the seconds text.
  leftmost = drawStudyButtons(p, ctx, leftmost, g, t, b);
  const auto x = static_cast<float>(static_cast<int32_t>(leftmost - g));
  const TextFormat* normal = contextTextFormat(ctx, 1);
  d2dDrawTextAt(ctx, seconds, {x, t + b / 2}, 0x3232FF, normal, -1, 0, 0);
  p.toolbarLeft = x - textWidth(ctx, normal, seconds);
}

float interpolateXForTime(const TickColumnLayout& l, double time) {
  const int32_t n = l.count;
  if (n < 1 || !l.xs || !l.times) return 0;
  if (n == 1) return l.xs[0];
  // Reads entry k + 1, so k may be at most n - 2; a single tick is therefore handled before. Ticks
  // with equal times give the x of the first one instead of a division by zero.
  const auto along = [&](int32_t k) {
    const double span = l.times[k + 1] - l.times[k];
    if (span <= 0) return static_cast<double>(l.xs[k]);
    return l.xs[k] + (time - l.times[k]) / span * (l.xs[k + 1] - l.xs[k]);
  };
  // Times before the first tick continue the slope of the first pair: with x 100 and 110 at times
  // 10 and 20, time 5 gives 95 and time 15 gives 105.
  if (time <= l.times[0]) return static_cast<float>(along(0));
  if (time >= l.times[n - 1]) {
    // With equal times at the end the helper would return the x of the second last tick, so the
    // last one is returned here. Otherwise the last slope is continued, and time 25 in the example
    // gives 115.
    if (l.times[n - 1] - l.times[n - 2] <= 0) return l.xs[n - 1];
    return static_cast<float>(along(n - 2));
  }
  for (int32_t k = 0; k + 1 < n; ++k)
    if (l.times[k] <= time && time <= l.times[k + 1]) return static_cast<float>(along(k));
  return l.xs[n - 1];
}

}  // namespace chart::engine
