/*
 * Turns study series into pixel polylines. Most renderers here work in two steps: prepare maps the
 * visible bars to points and stores them in the object, and draw strokes the stored points, so
 * draw shows the geometry of the last prepare. ZRXTrendCoreRender does both in draw. Colour
 * follows either the change from bar to bar, the direction of a recorded segment or the slope on
 * screen. Positions that are not finite are dropped just before stroking, which joins the points
 * on both sides of a gap.
 */
#include "chart/engine/render/indicator_line_renderers.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/series/zr_xy_data_series.h"

namespace chart::engine {

namespace {

using platform::gfx::PointF;
using platform::gfx::RectF;
using tillerbay::ZRXYDataSeries;

// Both ends are included, so the default 0 .. -1 is the empty range with size 0.
struct CoreRange {
  int32_t from = 0, to = -1;
  int32_t size() const { return to - from + 1; }
};

// Bars of a study series nearest to the first and last visible bars of the plot's series.
CoreRange visibleCoreRange(const ZRXYDataSeries& core, const ZRDateAxis& dates, const ZRBaseDataSerial* plotSeries) {
  const int32_t n = core.count();
  if (n <= 0) return {};
  // Without a plot series there is no visible span to match, so the whole study is taken.
  const int32_t m = plotSeries ? plotSeries->count() : 0;
  if (m <= 0) return CoreRange{0, n - 1};
  // Bars are matched by time, not by index, because the study may hold other bars than the plot.
  // The axis may point past the data, hence the clamp: with 100 bars, last = 120 reads bar 99.
  const int32_t from = nearestBarOf(core, plotSeries->timeAt(std::clamp(dates.first, 0, m - 1)));
  const int32_t to = nearestBarOf(core, plotSeries->timeAt(std::clamp(dates.last, 0, m - 1)));
  // A negative index from nearestBarOf widens the range to that end of the study.
  return CoreRange{std::max(from, 0), to < 0 ? n - 1 : to};
}

PointF pointOf(const ZRXYDataSeries& s, int32_t i, const RectF& rect, const ZRDateAxis& dates,
               const ZRValueAxis& values, int32_t edge) {
  return PointF{dates.timeToPixel(s.times[i], rect), values.valueToPixel(s.values[i], rect, edge)};
}

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
// Stands for a bar without a position; finite rejects it, so it keeps its slot in a buffer but is
// never stroked.
constexpr PointF kNoPoint{kNaNf, kNaNf};

bool finite(const PointF& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Fills `buffer` with the points of bars range.from .. range.to of s (a short series fills what it has)
// and, with rise and fall colours given, colours each point by its value against the previous bar's.
void fillLine(StudyLineBuffer& buffer, const ZRXYDataSeries* s, CoreRange range, const RectF& rect,
              const ZRDateAxis& dates, const ZRValueAxis& values, int32_t edge, uint32_t rise, uint32_t fall) {
  // The range must not be empty, since a negative size would turn into a huge count here; both
  // prepare methods that call this return before that. The vectors are kept while the number of
  // bars stays the same, and every point is written again below.
  const auto n = static_cast<size_t>(range.size());
  if (buffer.points.size() != n) {
    buffer.points.assign(n, PointF{});
    buffer.colours.assign(n, rise);
  }
  const int32_t have = s != nullptr ? s->count() : 0;
  for (int32_t i = range.from; i <= range.to; ++i) {
    const auto k = static_cast<size_t>(i - range.from);
    if (i >= have) {
      buffer.points[k] = kNoPoint;
      continue;
    }
    buffer.points[k] = pointOf(*s, i, rect, dates, values, edge);
    // The first bar has no predecessor within the range and counts as a rise, which also avoids
    // reading index -1. An equal value counts as a fall: 10, 11, 11, 9 gives rise, rise, fall,
    // fall.
    buffer.colours[k] = (k == 0 || s->values[i] > s->values[i - 1]) ? rise : fall;
  }
}

// The first `count` points of a buffer that are positions (a value that is not a number has none), each
// segment in the colour of its first point.
void strokeColoured(D3DWindowContext* ctx, const StudyLineBuffer& b, int32_t count, int width) {
  // Limits count to what the buffer holds, and a negative count to 0.
  const auto n = std::min(static_cast<size_t>(std::max(count, 0)), b.points.size());
  std::vector<PointF> points;
  std::vector<uint32_t> colours;
  points.reserve(n);
  colours.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // Point and colour are dropped together, so the two arrays stay in step.
    if (!finite(b.points[i])) continue;
    points.push_back(b.points[i]);
    colours.push_back(b.colours[i]);
  }
  if (points.size() >= 2)
    d2dDrawMultiColorPolyline(ctx, points.data(), colours.data(), static_cast<int>(points.size()), width, 1.0f);
}

void stroke(D3DWindowContext* ctx, const std::vector<PointF>& all, uint32_t colour, float width, float opacity,
            const float* dashes = nullptr, int dashCount = 0) {
  std::vector<PointF> points;
  points.reserve(all.size());
  std::copy_if(all.begin(), all.end(), std::back_inserter(points), finite);
  if (points.size() >= 2)
    d2dDrawPolyline(ctx, points.data(), static_cast<int>(points.size()), colour, width, opacity, dashes, dashCount,
                    nullptr);
}

constexpr uint32_t kKama2Rise = 0x00FFFF, kKama2Fall = 0xFF0000;

}  // namespace

void WeightBoolRender::prepare(D3DWindowContext*, RectF rect, const RendererPlot& plot, const ZRBaseDataSerial* series) {
  const auto c = core.lock();
  const ZRDateAxis* dates = plot.plotDateAxis();
  const ZRValueAxis* values = plot.plotValueAxis();
  const bool complete = c && c->centre && c->upper2 && c->upper3 && c->down2 && c->down3;
  // The centre line alone sets the range; the other four are read at the same bar indices.
  const CoreRange range = complete && dates ? visibleCoreRange(*c->centre, *dates, series) : CoreRange{};
  if (!complete || !dates || !values || !series || series->count() <= 0 || range.size() <= 0) {
    // Empties the buffers as well as the count, so no points of an earlier prepare remain.
    for (StudyLineBuffer& b : buffers) b = StudyLineBuffer{};
    pointCount = 0;
    return;
  }
  const int32_t edge = plot.valueAxisEdge();
  // draw depends on this order: 0 is the centre, 1 and 2 the upper lines, 3 and 4 the lower ones.
  const StudySeries lines[5] = {c->centre, c->upper2, c->upper3, c->down2, c->down3};
  for (int k = 0; k < 5; ++k)
    fillLine(buffers[k], lines[k].get(), range, rect, *dates, *values, edge, kRiseColour, kFallColour);
  pointCount = range.size();
}

void WeightBoolRender::draw(D3DWindowContext* ctx, RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
                            const ZRBaseDataSerial*) {
  // The study is locked again because it may have gone since prepare. Only its number of results
  // is read here; the positions come from the buffers.
  const auto c = core.lock();
  if (!c || c->results.size() < kStudyWarmResults || pointCount <= 0) return;
  strokeColoured(ctx, buffers[0], pointCount, 2);
  static const float kDashes[2] = {6, 6};
  for (int k = 1; k < 5; ++k)
    stroke(ctx, buffers[k].points, k <= 2 ? 0x0000FFu : 0x00FF00u, 1.0f, 1.0f, kDashes, 2);
}

void KamaRender::prepare(D3DWindowContext*, RectF rect, const RendererPlot& plot, const ZRBaseDataSerial* series) {
  const auto c = core.lock();
  const ZRDateAxis* dates = plot.plotDateAxis();
  const ZRValueAxis* values = plot.plotValueAxis();
  if (!c || !c->kama1 || !dates || !values) {
    pointCount = 0;
    return;
  }
  // kama1 sets the range for both lines. kama2 may be null or shorter, in which case fillLine
  // marks the bars it lacks as having no position.
  const CoreRange range = visibleCoreRange(*c->kama1, *dates, series);
  if (range.size() <= 0) {
    pointCount = 0;
    return;
  }
  const int32_t edge = plot.valueAxisEdge();
  fillLine(buffers[0], c->kama1.get(), range, rect, *dates, *values, edge, kRiseColour, kFallColour);
  fillLine(buffers[1], c->kama2.get(), range, rect, *dates, *values, edge, kKama2Rise, kKama2Fall);
  pointCount = range.size();
}

void KamaRender::draw(D3DWindowContext* ctx, RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
                      const ZRBaseDataSerial*) {
  const auto c = core.lock();
  if (!c || c->results.size() < kStudyWarmResults || pointCount <= 0) return;
  strokeColoured(ctx, buffers[0], pointCount, 1);
  if (c->kama2) strokeColoured(ctx, buffers[1], std::min(pointCount, c->kama2->count()), 2);
}

namespace {

// The segments of one line from its second record on, over bars at or after the time key k0.
void buildSegments(TrendSegmentSet& set, const TrendLine& line, double k0, const RectF& rect, const ZRDateAxis& dates,
                   const ZRValueAxis& values, int32_t edge) {
  set.points.clear();
  set.segments.clear();
  const ZRXYDataSeries* s = line.series.get();
  if (s == nullptr) return;
  // Each bar adds at most one point, so this is normally room enough for the whole line.
  set.points.reserve(static_cast<size_t>(std::max(s->count(), 0)));
  set.segments.reserve(line.segments.size());
  for (size_t r = 1; r < line.segments.size(); ++r) {
    const TrendSegment& seg = line.segments[r];
    // The record ends before the left edge of the plot, so none of it shows.
    if (seg.lastTimeKey < k0) continue;
    const auto start = static_cast<int32_t>(set.points.size());
    const int32_t last = std::min(seg.lastBar, s->count() - 1);
    for (int32_t i = std::max(seg.firstBar, 0); i <= last; ++i) {
      if (s->times[i] < k0 || std::isnan(s->values[i])) continue;
      // Whole pixels make bars that share a column comparable in the test below.
      const float x = std::trunc(dates.timeToPixel(s->times[i], rect));
      const float y = std::trunc(values.valueToPixel(s->values[i], rect, edge));
      if (!(x >= 0) || !std::isfinite(y)) continue;
      // Several bars in one pixel column become one point with the last bar's y: x values 100.2,
      // 100.7 and 101.1 leave two points, at 100 with the second bar's y and at 101. The check
      // against start keeps a segment from overwriting the last point of the one before it.
      if (static_cast<int32_t>(set.points.size()) > start && set.points.back().x == x) {
        set.points.back().y = y;
        continue;
      }
      set.points.push_back({x, y});
    }
    const auto end = static_cast<int32_t>(set.points.size());
    // Spans are indices into the shared points, both ends included: start 5 and end 8 give 5 .. 7.
    // A segment with fewer than two points has no line to draw, so its point is taken out again.
    if (end - start >= 2) set.segments.push_back({start, end - 1, seg.direction});
    else set.points.resize(static_cast<size_t>(start));
  }
}

}  // namespace

void ZREMARender::prepare(D3DWindowContext*, RectF rect, const RendererPlot& plot, const ZRBaseDataSerial*) {
  // Cleared before the checks, so an early return leaves nothing for draw, which looks at sets
  // alone.
  for (TrendSegmentSet& s : sets) {
    s.points.clear();
    s.segments.clear();
  }
  const auto c = core.lock();
  const ZRDateAxis* dates = plot.plotDateAxis();
  const ZRValueAxis* values = plot.plotValueAxis();
  if (!c || !dates || !values || dates->visibleCount <= 0) return;
  // The time at the left edge of the plot; buildSegments leaves out bars before it.
  const double k0 = dates->pixelToTime(rect.left, rect);
  for (int k = 0; k < 2; ++k) buildSegments(sets[k], c->lines[k], k0, rect, *dates, *values, plot.valueAxisEdge());
}

void ZREMARender::draw(D3DWindowContext* ctx, RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
                       const ZRBaseDataSerial*) {
  static const uint32_t kColours[2][2] = {{0x0000FF, 0x00FF00}, {0x00A5FF, 0xFFFF00}};
  for (int k = 0; k < 2; ++k) {
    for (const TrendSegmentSet::Span& span : sets[k].segments) {
      // span.last is included, hence the + 1 for the end iterator.
      const std::vector<PointF> points(sets[k].points.begin() + span.first, sets[k].points.begin() + span.last + 1);
      stroke(ctx, points, kColours[k][span.direction == 1 ? 0 : 1], static_cast<float>(lineWidth), 1.0f);
    }
  }
}

void ZRXTrendCoreRender::draw(D3DWindowContext* ctx, RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
                              const ZRValueAxis& values, const ZRBaseDataSerial*) {
  const auto c = core.lock();
  if (!c || !c->line.series || dates.visibleCount <= 0) return;
  const ZRXYDataSeries& s = *c->line.series;
  const double k0 = dates.pixelToTime(rect.left, rect);
  const int32_t edge = plot.valueAxisEdge();
  const auto& records = c->line.segments;
  std::vector<PointF> points;
  for (size_t r = 1; r < records.size(); ++r) {
    if (records[r].lastTimeKey <= k0) continue;
    points.clear();
    const int32_t last = std::min(records[r].lastBar, s.count() - 1);
    // Starts at the last bar of the previous record, so neighbouring runs share a point and the
    // line has no gap where the colour changes. If one record ends at bar 40 and the next at 55,
    // the second run covers 40 to 55. This is also why the loop starts at record 1.
    for (int32_t i = std::max(records[r - 1].lastBar, 0); i <= last; ++i)
      if (!std::isnan(s.values[i])) points.push_back(pointOf(s, i, rect, dates, values, edge));
    stroke(ctx, points, records[r].direction == 1 ? 0x00FF00u : 0x0000FFu, static_cast<float>(lineWidth), 1.0f);
  }
}

void ZRPhiSmootherCoreRender::prepare(D3DWindowContext*, RectF rect, const RendererPlot& plot,
                                      const ZRBaseDataSerial* series) {
  const auto c = core.lock();
  const ZRDateAxis* dates = plot.plotDateAxis();
  const ZRValueAxis* values = plot.plotValueAxis();
  // Empties the lines but keeps their storage for the next frame. With pointCount at 0, an early
  // return below makes draw do nothing.
  for (auto& line : lines) line.clear();
  pointCount = 0;
  if (!c || !dates || !values || !series) return;
  const int32_t b = std::max(dates->first, 0), e = std::min(series->count() - 1, dates->last);
  if (e - b < 1) return;
  // The bars run from b up to but not including e: b = 10 and e = 50 give 40 points, for bars 10
  // to 49.
  pointCount = e - b;
  lines.resize(c->lines.size());
  for (size_t k = 0; k < c->lines.size(); ++k) {
    const ZRXYDataSeries* s = c->lines[k].get();
    // A missing series leaves its line empty instead of removing it, so line k still matches
    // colour k in draw.
    if (s == nullptr) continue;
    lines[k].reserve(static_cast<size_t>(pointCount));
    for (int32_t i = b; i < std::min(s->count(), e); ++i)
      lines[k].push_back(pointOf(*s, i, rect, *dates, *values, plot.valueAxisEdge()));
  }
}

void ZRPhiSmootherCoreRender::draw(D3DWindowContext* ctx, RectF, const RendererPlot&, const ZRDateAxis&,
                                   const ZRValueAxis&, const ZRBaseDataSerial* series) {
  const auto c = core.lock();
  if (!c || !series || pointCount <= 0 || lines.empty()) return;
  // Line 0 in runs of one slope direction (a step up the screen rises; an equal step keeps the run).
  const std::vector<PointF>& first = lines[0];
  size_t runStart = 0;
  int direction = 0;  // 1 rising, -1 falling, 0 not known yet
  // Takes the index of the run's last point, included, and reads direction, so it has to be called
  // before direction changes.
  auto strokeRun = [&](size_t end) {
    const std::vector<PointF> run(first.begin() + static_cast<std::ptrdiff_t>(runStart),
                                  first.begin() + static_cast<std::ptrdiff_t>(end) + 1);
    stroke(ctx, run, direction == -1 ? 0xFFFF00u : 0x00A5FFu, 3.0f, 1.0f);
  };
  for (size_t i = 1; i < first.size(); ++i) {
    // Pixel y grows downwards, so a smaller y is a rise. A NaN fails both comparisons and counts
    // as no step.
    const int step = first[i].y < first[i - 1].y ? 1 : first[i].y > first[i - 1].y ? -1 : 0;
    if (step == 0 || step == direction) continue;
    if (direction != 0) {
      // The turning point ends one run and starts the next, so the line stays connected. For y =
      // 50, 48, 48, 51 the fall shows at i = 3: points 0 to 2 are stroked as rising, and the new
      // run starts at point 2.
      strokeRun(i - 1);
      runStart = i - 1;
    }
    direction = step;
  }
  // The last run has no turn after it to trigger its stroke. A line that is flat throughout still
  // has direction 0 and gets the rising colour.
  if (first.size() >= 2) strokeRun(first.size() - 1);
  const size_t count = lines.size();
  for (size_t k = 1; k < count; ++k) {
    const uint32_t colour = k < c->colours.size() ? c->colours[k] : color;
    if (k + 1 < count) stroke(ctx, lines[k], colour, 0.5f, 0.25f);
    else stroke(ctx, lines[k], colour, 2.0f, 1.0f);
  }
}

}  // namespace chart::engine
