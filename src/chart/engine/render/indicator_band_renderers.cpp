/*
 * Draws two kinds of trend study straight from their shared results, with no prepare step in
 * between. Each draw first locks a weak pointer, so a study that has gone simply draws nothing,
 * and then maps times and prices to pixels through the two axes. Channels are drawn as filled
 * four-sided bands with a pivot marker, while the SuperTrend goes through walkBand, which cuts a
 * series into runs of one trend and strokes each run in a single colour.
 */
#include "chart/engine/render/indicator_band_renderers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/draw_function_renderers.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "core/code_page.h"

namespace chart::engine {

namespace {

using platform::gfx::PointF;
using platform::gfx::RectF;
using tillerbay::ZRXYDataSeries;

constexpr uint32_t kBandA = 0x4F7C33, kBandB = 0x2D2DA5, kMiddle = 0x808080;

void drawChannel(D3DWindowContext* ctx, const TrendChannelRecord& c, const ChannelPivot& pivot, float w, float a,
                 const RectF& rect, const ZRDateAxis& dates, const ZRValueAxis& values, int32_t edge) {
  auto y = [&](double price) { return values.valueToPixel(price, rect, edge); };
  // Channel and pivot are checked separately, so either can appear without the other.
  if (c.valid) {
    const float xs = dates.timeToPixel(c.startTime, rect), xe = dates.timeToPixel(c.endTime, rect);
    // The corners go round the band, outer edge forwards and inner edge back; another order would
    // make the polygon cross itself. Points 0 and 1 are therefore the outer edge, which is stroked
    // again below at full opacity, as a applies to the fills only.
    const PointF bandA[4] = {{xs, y(c.bandAOuterStart)}, {xe, y(c.bandAOuterEnd)}, {xe, y(c.bandAInnerEnd)},
                             {xs, y(c.bandAInnerStart)}};
    const PointF bandB[4] = {{xs, y(c.bandBOuterStart)}, {xe, y(c.bandBOuterEnd)}, {xe, y(c.bandBInnerEnd)},
                             {xs, y(c.bandBInnerStart)}};
    d2dFillPolygon(ctx, bandA, 4, kBandA, a);
    d2dFillPolygon(ctx, bandB, 4, kBandB, a);
    d2dDrawLine(ctx, bandA[0], bandA[1], kBandA, w, 1.0f, nullptr);
    d2dDrawLine(ctx, bandB[0], bandB[1], kBandB, w, 1.0f, nullptr);
    d2dDrawLine(ctx, {xs, y(c.middleStart)}, {xe, y(c.middleEnd)}, kMiddle, w / 2, 1.0f, nullptr);
  }
  if (pivot.valid) {
    const uint32_t k = pivot.kind != 0 ? kBandB : kBandA;
    const PointF p{dates.timeToPixel(pivot.timeKey, rect), y(pivot.price)};
    d2dDrawEllipse(ctx, RectF{p.x - 4, p.y - 4, p.x + 4, p.y + 4}, 0, true, 1.0f, k, k, nullptr);
    if (!pivot.text.empty()) {
      // Position 1 puts the label 6 pixels below the pivot, any other value 16 above: for a pivot
      // at y = 200 that is 206 or 184.
      const PointF at{p.x, pivot.position == 1 ? p.y + 6 : p.y - 16};
      d2dDrawTextWithBackground(ctx, acpToUtf8(pivot.text.c_str()), at, 0xFFFFFF, k, ctx ? ctx->bodyFormat.get() : nullptr,
                                1, false);
    }
  }
}

void drawStudy(D3DWindowContext* ctx, const TrendChannelCore& study, float w, float a, const RectF& rect,
               const ZRDateAxis& dates, const ZRValueAxis& values, int32_t edge) {
  for (int k = 0; k < 2; ++k) drawChannel(ctx, study.channels[k], study.pivots[k], w, a, rect, dates, values, edge);
}

// A missing series, one that is too short and a NaN all count as no value. The index must not be
// negative.
bool number(const ZRXYDataSeries* s, int32_t i) { return s != nullptr && i < s->count() && !std::isnan(s->values[i]); }

// One band line over the bars of a trend series, in runs of one trend.
struct BandWalk {
  const ZRXYDataSeries* trend;
  const ZRXYDataSeries* upBand;    // read where the trend is 1
  const ZRXYDataSeries* downBand;  // read elsewhere
  float width;
  bool flags;                      // a numbered flag at each change of trend
  const ZRXYDataSeries* score;     // the flags' numbers, 0 without
};

void walkBand(D3DWindowContext* ctx, const BandWalk& walk, int32_t from, double spanFirst, double spanLast,
              SupertrendColours colours, const RectF& rect, const ZRDateAxis& dates, const ZRValueAxis& values,
              int32_t edge) {
  std::vector<PointF> run;
  int32_t runTrend = 0;
  bool started = false, flagDue = false;
  // Reads runTrend for the colour, so it has to run before runTrend takes the new trend. A run of
  // one point is dropped without being drawn.
  auto strokeRun = [&] {
    if (run.size() >= 2)
      d2dDrawPolyline(ctx, run.data(), static_cast<int>(run.size()), runTrend == 1 ? colours.up : colours.down,
                      walk.width, 1.0f, nullptr, 0, nullptr);
    run.clear();
  };
  const ZRXYDataSeries& trend = *walk.trend;
  for (int32_t i = std::max(from, 0); i < trend.count(); ++i) {
    // A skipped bar does not end the run: the line joins the points on either side of it.
    if (trend.times[i] < spanFirst || trend.times[i] > spanLast || std::isnan(trend.values[i])) continue;
    // Clamped first because converting a double outside the range of int32_t is undefined.
    const auto t = static_cast<int32_t>(std::clamp(trend.values[i], -1e9, 1e9));
    if (started && t != runTrend) {
      strokeRun();
      // Stays set until a band point falls inside the plot, so a change of trend on a bar without
      // a band value gets its flag on a later bar. With trends 1, 1, -1 the first two points form
      // one run and the third starts the next with a flag.
      flagDue = true;
    }
    runTrend = t;
    started = true;
    const ZRXYDataSeries* band = t == 1 ? walk.upBand : walk.downBand;
    if (!number(band, i)) continue;
    const PointF p{dates.timeToPixel(trend.times[i], rect), values.valueToPixel(band->values[i], rect, edge)};
    // Written as a negated range test so that a NaN x is rejected as well. Ending the run here
    // keeps the line from being drawn across the part outside the plot.
    if (!(p.x >= rect.left && p.x <= rect.right) || !std::isfinite(p.y)) {
      strokeRun();
      continue;
    }
    if (flagDue && walk.flags) {
      // The flag shows the score times ten, cut to a whole number: 0.73 shows 7, and a negative or
      // missing score shows 0.
      const double s = number(walk.score, i) ? walk.score->values[i] * 10 : 0;
      const auto n = static_cast<int32_t>(std::clamp(s, 0.0, 1e9));
      drawNumberFlag(ctx, p.x, p.y, n, t == 1 ? 1 : -1, t == 1 ? colours.up : colours.down, 0xFFFFFF, 0.55f);
    }
    flagDue = false;
    run.push_back(p);
  }
  strokeRun();
}

}  // namespace

void ZRTrendChannelRender::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
                                const ZRValueAxis& values, const ZRBaseDataSerial*) {
  const auto main = mainStudy.lock();
  if (!main) return;
  const int32_t edge = plot.valueAxisEdge();
  // The second study is wider and fainter and is drawn first, so the main one lies on top. Without
  // a main study neither is drawn.
  if (const auto second = secondStudy.lock()) drawStudy(ctx, *second, 3.0f, 0.07f, rect, dates, values, edge);
  drawStudy(ctx, *main, 2.0f, 0.18f, rect, dates, values, edge);
}

SupertrendColours supertrendColours(int32_t scheme) {
  switch (scheme) {
    case 2: return {0x00A5FF, 0xFFFF00};
    case 3: return {0x00FFFF, 0x808080};
    case 4: return {0xFFFFFF, 0xFF0000};
    case 5: return {0xD355BA, 0xFF9966};
    default: return {0x0000FF, 0x00FF00};
  }
}

void ClusterSupertrendRender::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot,
                                   const ZRDateAxis& dates, const ZRValueAxis& values,
                                   const ZRBaseDataSerial* series) {
  const auto c = core.lock();
  if (!c || !c->trend || !c->upper || !c->lower || !series || series->count() <= 0) return;
  const int32_t from = c->trend->firstValidIndex();
  if (from < 0 || from >= c->trend->count()) return;
  // Limits the walk to the time span of the plot's own series, since the study's series may hold
  // bars outside it.
  const double spanFirst = series->timeAt(0), spanLast = series->timeAt(series->count() - 1);
  const SupertrendColours colours = supertrendColours(colorScheme);
  const int32_t edge = plot.valueAxisEdge();
  float mainWidth = 1.5f;
  if (c->mode == 1) {
    mainWidth = 2.5f;
    // Leaves out the last cluster: with four, 0 to 2 are drawn. Writing k + 1 < size() also keeps
    // an empty list from wrapping round, as size() - 1 would.
    for (size_t k = 0; k + 1 < c->clusters.size(); ++k) {
      const SupertrendCluster& cl = c->clusters[k];
      if (!cl.trend || !cl.band1 || !cl.band2) continue;
      walkBand(ctx, BandWalk{cl.trend.get(), cl.band2.get(), cl.band1.get(), 1.0f, false, nullptr}, from, spanFirst, spanLast,
               colours, rect, dates, values, edge);
    }
  }
  // Drawn after the clusters so that it covers them. The lower band is followed while the trend is
  // 1 and the upper one otherwise; only this line carries flags.
  walkBand(ctx, BandWalk{c->trend.get(), c->lower.get(), c->upper.get(), mainWidth, true, c->score.get()},
           from, spanFirst, spanLast, colours, rect, dates, values, edge);
}

}  // namespace chart::engine
