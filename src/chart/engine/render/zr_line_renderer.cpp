/*
 * Converts a series into pixel points once in prepare and strokes the stored result on every draw.
 * prepare walks the visible bars, addPoint extends the open segment and closeSegment records it at
 * a gap; points of all segments lie one after another in one array, with start and end indices
 * beside it. Since draw and drawAligned ignore the axes and series passed to them, a change of
 * view or data shows only after prepare has run again.
 */
#include "chart/engine/render/zr_line_renderer.h"

#include <algorithm>
#include <cmath>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "core/trace_print.h"

namespace chart::engine {

namespace {

using tillerbay::ZROHLCDataSerial;
using tillerbay::ZRXYDataSeries;

// Counts for all line renderers together, so one bad series can use up the whole allowance.
int gDiagnostics = 0;
constexpr int kMaxDiagnostics = 20;

// Doubles as a test for a usable time base: a null series and a series of any other type both give
// null.
const int32_t* timeArrayOf(const ZRBaseDataSerial* s) {
  if (const auto* bars = dynamic_cast<const ZROHLCDataSerial*>(s)) return bars->times;
  if (const auto* xy = dynamic_cast<const ZRXYDataSeries*>(s)) return xy->times;
  return nullptr;
}

// Series are named in the line, never by address.
void reportBadState(const ZRRender& r, const ZRBaseDataSerial* s, const ZRBaseDataSerial* base,
                    const ZRDateAxis& dates) {
  if (gDiagnostics >= kMaxDiagnostics) return;
  ++gDiagnostics;
  TracePrint("[LINE-AV] %s ds=%.64s base=%.64s same=%d dsLen=%d dsSize=%d baseLen=%d baseDateArr=%d disp=[%d,%d] "
             "yPos=%d render=%.32s/%s -- please send this line\n",
             "bad-state", s ? s->name : "-", base ? base->name : "-", s == base ? 1 : 0, s ? s->count() : 0,
             s ? s->capacity : 0, base ? base->count() : 0, timeArrayOf(base) ? 1 : 0, dates.first, dates.last,
             r.drawMode, r.name, r.title.c_str());
}

}  // namespace

int lineRendererDiagnosticsWritten() { return gDiagnostics; }

ZRXYLineRenderer::ZRXYLineRenderer() = default;
ZRXYLineRenderer::~ZRXYLineRenderer() = default;

// Makes index valid in all three arrays, which share one capacity. It doubles from at least 1,
// since doubling 0 would never end: capacity 128 with index 128 gives 256. resize keeps the points
// already collected.
void ZRXYLineRenderer::growBuffers(int32_t index) {
  int32_t capacity = std::max(pointCapacity, 1);
  while (capacity <= index) capacity *= 2;
  pointCapacity = capacity;
  points.resize(static_cast<size_t>(capacity));
  segmentStart.resize(static_cast<size_t>(capacity));
  segmentEnd.resize(static_cast<size_t>(capacity));
}

// Points at x = 50.2 and 50.9 both fall in column 50, so y values of 10 and then 14 leave the one
// point (50, 14).
void ZRXYLineRenderer::addPoint(float x, float y) {
  const auto ix = static_cast<float>(static_cast<int32_t>(x));
  const auto iy = static_cast<float>(static_cast<int32_t>(y));
  // Only a point of the open segment may be overwritten. After a gap, a new segment starts with
  // its own point even in the same column, so the end of the previous segment stays intact.
  if (openStart_ >= 0 && pointCount_ > openStart_ && points[static_cast<size_t>(pointCount_ - 1)].x == ix) {
    points[static_cast<size_t>(pointCount_ - 1)].y = iy;
    return;
  }
  if (pointCount_ >= pointCapacity) growBuffers(pointCount_);
  if (openStart_ < 0) openStart_ = pointCount_;
  points[static_cast<size_t>(pointCount_++)] = platform::gfx::PointF{ix, iy};
}

// Start and end are inclusive: five points, a gap and five more give the segments 0..4 and 5..9.
// With no segment open it does nothing, so a run of missing values adds no empty segments.
void ZRXYLineRenderer::closeSegment() {
  if (openStart_ >= 0 && pointCount_ > openStart_) {
    if (segmentCount >= pointCapacity) growBuffers(segmentCount);
    segmentStart[static_cast<size_t>(segmentCount)] = openStart_;
    segmentEnd[static_cast<size_t>(segmentCount)] = pointCount_ - 1;
    ++segmentCount;
  }
  openStart_ = -1;
}

void ZRXYLineRenderer::prepare(D3DWindowContext*, platform::gfx::RectF rect, const RendererPlot& plot,
                               const ZRBaseDataSerial* series) {
  // Cleared before any check, so an early return leaves nothing to stroke, not the line of an
  // earlier view.
  segmentCount = 0;
  pointCount_ = 0;
  openStart_ = -1;
  windowEmpty_ = true;
  const ZRDateAxis* dates = plot.plotDateAxis();
  const ZRValueAxis* values = plot.plotValueAxis();
  if (!dates || !values || !series) return;
  const ZRBaseDataSerial* base = plot.mainSeries();
  const int32_t baseLen = base ? base->count() : 0;
  const bool badBase = base && baseLen > 0 && !timeArrayOf(base);
  // Aligned drawing reads the base series' times at the visible indices, so both ends must exist
  // there. With 100 base bars, a visible last of 100 is refused.
  const bool badAligned = drawMode == 1 && (!base || !timeArrayOf(base) || dates->first < 0 ||
                                            dates->first > baseLen - 1 || dates->last < 0 || dates->last > baseLen - 1);
  if (badBase || badAligned) {
    reportBadState(*this, series, base, *dates);
    return;
  }
  // In drawMode 0 the axis's indices are applied directly to the series, so it has to run parallel
  // to the axis's bars.
  const int32_t first = std::max(dates->first, 0);
  const int32_t last = std::min(series->count() - 1, dates->last);
  if (last < first) return;
  windowEmpty_ = false;
  const int32_t needed = std::max(static_cast<int32_t>(rect.right - rect.left), 128);
  if (pointCapacity < needed) {
    pointCapacity = needed;
    points.assign(static_cast<size_t>(needed), platform::gfx::PointF{});
    segmentStart.assign(static_cast<size_t>(needed), 0);
    segmentEnd.assign(static_cast<size_t>(needed), 0);
  }
  const int32_t edge = plot.valueAxisEdge();
  const auto px = [&](double t) { return dates->timeToPixel(t, rect); };
  if (drawMode == 0) {
    const double firstKey = series->timeAt(first);
    if (const auto* bars = dynamic_cast<const ZROHLCDataSerial*>(series)) {
      for (int32_t k = first; k <= last; ++k) {
        const double v = bars->closes[k];
        // A bar whose time lies before the first visible one is out of order and breaks the line,
        // whereas the branch below skips such a point without a break.
        if (std::isnan(v) || bars->times[k] < firstKey) {
          closeSegment();
          continue;
        }
        addPoint(px(bars->times[k]), values->valueToPixel(v, rect, edge));
      }
    } else if (const auto* xy = dynamic_cast<const ZRXYDataSeries*>(series)) {
      for (int32_t k = first; k <= last; ++k) {
        if (xy->times[k] < firstKey) continue;
        const double v = xy->values[k];
        if (std::isnan(v)) {
          closeSegment();
          continue;
        }
        const float y = values->valueToPixel(v, rect, edge);
        // After a gap the line starts at the previous bar's time, level with the new value. For 5,
        // NaN, 7 the second segment runs flat at 7 from the second bar to the third, so even a
        // lone value has something to stroke.
        if (k > first && std::isnan(xy->values[k - 1])) addPoint(px(xy->times[k - 1]), y);
        addPoint(px(xy->times[k]), y);
      }
    }
    // The last run has no gap after it to close it, and an unclosed segment is not drawn.
    closeSegment();
  } else if (drawMode == 1) {
    alignedSeries.reset();
    alignedAxis.reset();
    // The base series' visible times are looked up in this series, giving the range m..e to copy.
    int32_t m = nearestBarOf(*series, base->timeAt(first));
    if (m < 0) return;
    int32_t e = nearestBarOf(*series, base->timeAt(std::min(dates->last, baseLen - 1)));
    // With no bar found for the end time, the copy runs to the last bar.
    if (e < 0) e = series->count() - 1;
    if (e < m) return;
    std::vector<int32_t> times;
    std::vector<double> vals;
    for (int32_t k = m; k <= e; ++k) {
      times.push_back(series->timeAt(k));
      vals.push_back(series->valueAt(k));
    }
    alignedSeries = std::make_unique<ZRXYDataSeries>("", series->period, e - m + 1, times.data(), vals.data());
    alignedSeries->updateRange();
    alignedAxis = std::make_unique<ZRValueAxis>();
    alignedAxis->includeZero = values->includeZero;
    alignedAxis->upperMargin = values->upperMargin;
    alignedAxis->zoom = values->zoom;
    alignedAxis->shift = values->shift;
    alignedAxis->inverted = values->inverted;
    // The copy is scaled to its own minimum and maximum, so its shape fills the plot whatever the
    // price level of the base series.
    alignedAxis->setRangeWithMargins(alignedSeries->minValue, alignedSeries->maxValue);
    for (int32_t k = 0; k < alignedSeries->count(); ++k) {
      const double v = alignedSeries->values[k];
      if (std::isnan(v)) {
        closeSegment();
        continue;
      }
      addPoint(px(alignedSeries->times[k]), alignedAxis->valueToPixel(v, rect, edge));
    }
    closeSegment();
  }
}

void ZRXYLineRenderer::stroke(D3DWindowContext* ctx) const {
  if (windowEmpty_) return;
  for (int32_t s = 0; s < segmentCount; ++s) {
    const int32_t a = segmentStart[static_cast<size_t>(s)];
    const int32_t b = segmentEnd[static_cast<size_t>(s)];
    // A segment of one point has no length and is left out.
    if (b <= a) continue;
    d2dDrawPolyline(ctx, &points[static_cast<size_t>(a)], b - a + 1, color, static_cast<float>(lineWidth), 1.0f,
                    nullptr, 0, strokeStyle.get());
  }
}

void ZRXYLineRenderer::draw(D3DWindowContext* ctx, platform::gfx::RectF, const RendererPlot&, const ZRDateAxis&,
                            const ZRValueAxis&, const ZRBaseDataSerial*) {
  stroke(ctx);
}

void ZRXYLineRenderer::drawAligned(D3DWindowContext* ctx, platform::gfx::RectF, const RendererPlot&, const ZRDateAxis&,
                                   const ZRValueAxis&, const ZRBaseDataSerial*, const ZRBaseDataSerial*) {
  stroke(ctx);
}

}  // namespace chart::engine
