/*
 * Builds and draws the volume profile drawings, shape types 9, 39 and 40. onPointChanged picks the
 * statistics bars between the anchors and has the core build the levels; refreshData then turns
 * level prices into pixels, which render reads, so it has to run after a build and before the
 * drawing. render leaves the box in profileBox, and hitTest and pickHandle work from that box.
 * drawTimeMapped computes its own positions from prices and changes none of this state.
 */
#include "chart/model/overlays/volume_profile_tool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/model/overlays/overlay_chart_model.h"
#include "chart/model/overlays/overlay_geometry.h"
#include "core/trace_print.h"

namespace tillerbay {

namespace {

constexpr platform::gfx::COLORREF kBoxColour = 0xFFA03C;
constexpr platform::gfx::COLORREF kBarColour = 0xD47800;
constexpr float kCorner = 10;
constexpr int kRenderTraceLimit = 30;

std::atomic<int> g_renderTraces{0};

// The counter is shared by all profile drawings and advances only while diagnostics are on,
// because the && stops before it otherwise.
bool traceRender() {
  return volumeProfileDiagnostics() && g_renderTraces.fetch_add(1, std::memory_order_relaxed) < kRenderTraceLimit;
}

RectF boxRect(const int32_t (&b)[4]) {
  return {static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2]), static_cast<float>(b[3])};
}

}  // namespace

// The other methods use the core without a null check and rely on it being created here.
ZROverlayShapeVolumeProfile::ZROverlayShapeVolumeProfile(int32_t code) : core(std::make_unique<VolumeProfileCore>()) {
  shapeType = code;
}

ZROverlayShapeVolumeProfile::~ZROverlayShapeVolumeProfile() = default;

// Rebuilds the profile after a change of the anchors or the bars. Anchor times are first looked up
// in the displayed series, then translated to the statistics series, whose period depends on the
// chart's: chart period 5 reads series 2, chart period 6 reads series 6. A missing model,
// statistics series, anchor or displayed bar returns early and leaves the previous levels in
// place.
void ZROverlayShapeVolumeProfile::onPointChanged(const OverlayChartModel* model) {
  if (model == nullptr) return;
  const bool trace = volumeProfileDiagnostics() && shapeType != 9;
  const int32_t statPeriod = model->chartPeriod() < 6 ? 2 : 6;
  const ZROHLCDataSerial* stat = model->periodSeries(statPeriod);
  // Without its statistics bars (not loaded yet, or none so far) the profile is built when they come.
  awaitsStatistics = stat == nullptr || stat->count() == 0;
  if (stat == nullptr) {
    if (trace) TracePrint("[DIAG-VP] onPointChanged type=%d EARLY: statDs NULL period=%d\n", shapeType, statPeriod);
    return;
  }
  if (pointsList.empty()) {
    if (trace) TracePrint("[DIAG-VP] onPointChanged type=%d EARLY: pointsList empty\n", shapeType);
    return;
  }
  const ZROHLCDataSerial* bars = model->displaySeries();
  if (bars == nullptr || bars->count() == 0) return;
  const int32_t count = bars->count();
  // Anchor 0 after the last bar (or a start after the last counted bar) has no range: no levels.
  const auto clear = [&] {
    core->levels.reset();
    core->m_size = 0;
    core->maxLevelVolume = 0;
    needsRefresh = true;
  };
  const int32_t startBar = bars->lowerBound(pointsList[0].x);
  if (startBar < 0) return clear();
  // The range starts at the time of the displayed bar before the anchor's bar; the first bar has
  // none before it and uses its own time.
  const int32_t startTime = bars->timeAt(std::max(startBar - 1, 0));
  int32_t endBar = count - 1;
  double endTime = bars->timeAt(endBar);
  // Type 40 has no end anchor and runs to the last displayed bar.
  if (shapeType != 40) {
    if (pointsList.size() < 2) return;
    endBar = bars->lowerBound(pointsList[1].x);
    if (endBar < 0) {
      endBar = count - 1;
      // An end anchor past the last bar is itself moved back onto that bar, so the drawing then
      // counts as ending there and follows new bars.
      pointsList[1].x = bars->timeAt(endBar);
    }
    endTime = pointsList[1].x;
  }
  const int32_t first = stat->lowerBound(startTime);
  int32_t last = stat->lowerBound(endTime);
  if (first < 0) return clear();
  // The statistics may end before the displayed end time; the range then takes all that is left of
  // them.
  if (last < 0) last = stat->count() - 1;
  double upper = 0, lower = 0;
  // Type 9 takes its price range from the two anchors, whose presence was checked above. The other
  // types use the highest high and lowest low of the counted bars.
  if (shapeType == 9) {
    lower = std::min(pointsList[0].y, pointsList[1].y);
    upper = std::max(pointsList[0].y, pointsList[1].y);
  } else {
    // An empty range leaves the scan's starts, which build no levels.
    upper = -std::numeric_limits<double>::infinity();
    lower = std::numeric_limits<double>::infinity();
    std::lock_guard<SeriesMutex> lock(stat->mutex);
    for (int32_t i = first; i <= last; ++i) {
      upper = std::max(upper, stat->highs[i]);
      lower = std::min(lower, stat->lows[i]);
    }
  }
  if (trace)
    TracePrint("[DIAG-VP] onPointChanged type=%d begin=%d end=%d upper=%f low=%f minTick=%f pts=%d\n", shapeType, first,
               last, upper, lower, model->priceTick(), static_cast<int>(pointsList.size()));
  core->buildProfile(*stat, first, last, model->priceTick(), upper, lower);
  needsRefresh = true;
  followsLastBar = shapeType == 40 || endBar == count - 1;
  if (!followsLastBar || shapeType == 40) return;
  anchorSeries = bars;
  // Stores the width in bars so that render can slide the box. With 100 bars and the start at bar
  // 80 this is 19; once there are 101 bars, render draws from bar 81 to bar 100.
  barsBeforeLast = std::max(count - 1 - startBar, 0);
  // render compares this period with the series' current one, and falls back to the anchors when
  // they differ.
  anchorSeriesPeriod = bars->period;
}

// Has to run again whenever the value axis or the area changes, since render reuses the stored
// pixels without converting prices itself.
void ZROverlayShapeVolumeProfile::refreshData(D3DWindowContext*, const RectF& area, ZRXYPlot* onPlot,
                                              const ZRBaseDataSerial*) {
  if (onPlot == nullptr || !onPlot->valueAxis) return;
  const chart::engine::ZRValueAxis& axis = *onPlot->valueAxis;
  for (int32_t i = 0; i < core->m_size; ++i) {
    VolumeProfileLevel& level = core->levels[static_cast<size_t>(i)];
    level.pixelY = axis.valueToPixel(level.price, area, onPlot->valueEdge);
  }
  // Half the pixel distance between price 0 and one level height; the larger price has the smaller
  // y, hence the order of the subtraction. One value serves all levels.
  core->levelHalfPixels =
      (axis.valueToPixel(0, area, onPlot->valueEdge) - axis.valueToPixel(core->levelHeight, area, onPlot->valueEdge)) / 2;
}

// `levelY` must hold m_size entries. Positions are passed in so that the bar chart and the tick
// column share this code with their own pixels.
void ZROverlayShapeVolumeProfile::drawProfile(D3DWindowContext* ctx, const RectF& box, const float* levelY,
                                              double halfPixels) const {
  chart::engine::d2dDrawRect(ctx, box, 1, false, 1, kBoxColour, 0);
  // Avoids a division by zero below; the frame is already drawn by then.
  if (core->maxLevelVolume <= 0) return;
  const double w = static_cast<double>(box.right) - box.left;
  for (int32_t i = 0; i < core->m_size; ++i) {
    const double y = levelY[i];
    // Bars that touch or cross the top or bottom of the box are left out, not clipped.
    if (!(y - halfPixels > box.top && y + halfPixels < box.bottom)) continue;
    // The largest level sets the scale. In a box 200 wide, a level with half the maximum gets
    // length 100 and is drawn from left + 1 to left + 96.
    const double length = static_cast<double>(core->levels[static_cast<size_t>(i)].volume) /
                          static_cast<double>(core->maxLevelVolume) * w;
    chart::engine::d2dDrawRect(ctx,
                               RectF{box.left + 1, static_cast<float>(y - halfPixels),
                                     static_cast<float>(box.left + 1 + length - 5), static_cast<float>(y + halfPixels)},
                               0, true, 0.75f, 0, kBarColour);
  }
}

void ZROverlayShapeVolumeProfile::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  if (ctx == nullptr || !ctx->d2dContext || plot == nullptr || !plot->dateAxis || !plot->valueAxis) return;
  if (pointsList.empty()) {
    if (shapeType != 9 && traceRender()) TracePrint("[DIAG-VP] render type=%d EARLY: pointsList empty\n", shapeType);
    return;
  }
  const PointF p0 = anchorToPixel(0, area);
  const chart::engine::ZRDateAxis& dates = *plot->dateAxis;
  const tillerbay::ZRBaseDataSerial* const anchor = followsLastBar ? anchorSeries.get() : nullptr;
  // The bar count from the right is used only while the plot still shows the same series, at the
  // same period, as when the profile was built. Otherwise the box stays at its anchors.
  const bool onAnchorSeries = anchor != nullptr && dates.series.refersTo(anchor) &&
                              anchor->period == anchorSeriesPeriod && anchor->count() >= 1;
  const auto barX = [&](int32_t i) { return dates.indexToPixelDirect(i, area); };
  if (shapeType == 9) {
    if (pointsList.size() < 2) return;
    const PointF p1 = anchorToPixel(1, area);
    float left = p0.x, right = p1.x;
    if (onAnchorSeries) {
      const int32_t n = anchor->count();
      left = barX(std::max(n - barsBeforeLast - 1, 0));
      right = barX(n - 1);
    }
    // The corners keep the order of the anchors: entries 0 and 1 come from anchor 0, entries 2 and
    // 3 from anchor 1.
    profileBox[0] = wholePixel(left);
    profileBox[1] = wholePixel(p0.y);
    profileBox[2] = wholePixel(right);
    profileBox[3] = wholePixel(p1.y);
  } else {
    if (core->m_size == 0) {
      if (traceRender()) TracePrint("[DIAG-VP] render type=%d EARLY: core m_size=%d\n", shapeType, core->m_size);
      return;
    }
    // For types 39 and 40 the height comes from the core's price range; the anchors' own prices
    // play no part.
    const float yU = plot->valueAxis->valueToPixel(core->upperPrice, area, plot->valueEdge);
    const float yL = plot->valueAxis->valueToPixel(core->lowerPrice, area, plot->valueEdge);
    // Type 40 keeps these defaults and reaches to the right edge of the plot. Type 39 ends at
    // anchor 1, or has no width while only one anchor is placed.
    float x1 = p0.x, x2 = area.right;
    if (shapeType == 39) {
      x2 = pointsList.size() > 1 ? anchorToPixel(1, area).x : p0.x;
      if (onAnchorSeries) {
        const int32_t n = anchor->count();
        x1 = barX(std::max(n - 1 - barsBeforeLast, 0));
        x2 = barX(n - 1);
      }
    }
    profileBox[0] = wholePixel(std::min(x1, x2));
    profileBox[1] = wholePixel(std::min(yU, yL));
    profileBox[2] = wholePixel(std::max(x1, x2));
    profileBox[3] = wholePixel(std::max(yU, yL));
    if (traceRender())
      TracePrint("[DIAG-VP] render type=%d size=%d maxVol=%f p1=(%f,%f) x2=%f yU=%f yL=%f rect=(%d,%d,%d,%d) "
                 "plotArea=(%f,%f,%f,%f)\n",
                 shapeType, core->m_size, static_cast<double>(core->maxLevelVolume), static_cast<double>(p0.x),
                 static_cast<double>(p0.y), static_cast<double>(x2), static_cast<double>(yU), static_cast<double>(yL),
                 profileBox[0], profileBox[1], profileBox[2], profileBox[3], static_cast<double>(area.left),
                 static_cast<double>(area.top), static_cast<double>(area.right), static_cast<double>(area.bottom));
  }
  const RectF box = boxRect(profileBox);
  std::vector<float> levelY(static_cast<size_t>(std::max(core->m_size, 0)));
  for (int32_t i = 0; i < core->m_size; ++i) levelY[static_cast<size_t>(i)] = core->levels[static_cast<size_t>(i)].pixelY;
  drawProfile(ctx, box, levelY.data(), core->levelHalfPixels);
  // The corner squares are shown only while the mouse is over the box.
  const double mx = plot->mouseX, my = plot->mouseY;
  if (mx >= box.left && mx <= box.right && my >= box.top && my <= box.bottom) {
    for (RectF c : {RectF{box.left, box.top, box.left + kCorner, box.top + kCorner},
                    RectF{box.right - kCorner, box.top, box.right, box.top + kCorner},
                    RectF{box.left, box.bottom - kCorner, box.left + kCorner, box.bottom},
                    RectF{box.right - kCorner, box.bottom - kCorner, box.right, box.bottom}})
      chart::engine::d2dDrawRect(ctx, c, 0, true, 1, 0, kBoxColour);
  }
}

// Returns 0 to 3 for top-left, top-right, bottom-left and bottom-right, or -1. In a box smaller
// than two squares they overlap and the lowest number wins.
int ZROverlayShapeVolumeProfile::cornerAt(PointF p) const {
  const float l = static_cast<float>(profileBox[0]), t = static_cast<float>(profileBox[1]);
  const float r = static_cast<float>(profileBox[2]), b = static_cast<float>(profileBox[3]);
  const RectF squares[4] = {{l, t, l + kCorner, t + kCorner},
                            {r - kCorner, t, r, t + kCorner},
                            {l, b - kCorner, l + kCorner, b},
                            {r - kCorner, b - kCorner, r, b}};
  for (int k = 0; k < 4; ++k) {
    const RectF& s = squares[k];
    if (p.x >= s.left && p.x < s.right && p.y >= s.top && p.y < s.bottom) return k;
  }
  return -1;
}

// Only the corner squares and a band of two pixels inside the border react, so a press in the
// middle of the profile does not select it.
bool ZROverlayShapeVolumeProfile::hitTest(PointF p) {
  if (cornerAt(p) >= 0) return true;
  const RectF b = boxRect(profileBox);
  if (!(p.x >= b.left && p.x <= b.right && p.y >= b.top && p.y <= b.bottom)) return false;
  const PointF tl{b.left, b.top}, tr{b.right, b.top}, br{b.right, b.bottom}, bl{b.left, b.bottom};
  return isNearSegment(p, tl, tr, 2) || isNearSegment(p, tr, br, 2) || isNearSegment(p, br, bl, 2) ||
         isNearSegment(p, bl, tl, 2);
}

void ZROverlayShapeVolumeProfile::pickHandle(PointF p) {
  // The corner squares move the box's corners: top-left anchor 0, bottom-right anchor 1, the mixed ones 2, 3.
  static constexpr int32_t kHandleOfCorner[4] = {0, 2, 3, 1};
  // Type 40 has no corner handles, so a press on it always gives editState 1, like a press on the
  // border.
  const int corner = shapeType == 40 ? -1 : cornerAt(p);
  if (corner < 0) {
    editState = 1;
    return;
  }
  editState = 2;
  activeHandle = kHandleOfCorner[corner];
}

void ZROverlayShapeVolumeProfile::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || pointsList.empty() || onPlot == nullptr || !onPlot->valueAxis || core->m_size == 0 ||
      core->maxLevelVolume == 0 || map.count < 1)
    return;
  const RectF area = timeMapArea(map);
  const chart::engine::ZRValueAxis& axis = *onPlot->valueAxis;
  const auto yOf = [&](double price) { return axis.valueToPixel(price, area, onPlot->valueEdge); };
  const float x0 = chart::engine::interpolateXForTime(map, pointsList[0].x);
  // The index is valid because an empty map returned above.
  const float lastX = map.xs[map.count - 1];
  float x1 = area.right, yA = yOf(core->upperPrice), yB = yOf(core->lowerPrice);
  if (shapeType == 9 && pointsList.size() > 1) {
    // A profile that follows the last bar ends at the last mapped column, whatever time its end
    // anchor holds.
    x1 = followsLastBar ? lastX : chart::engine::interpolateXForTime(map, pointsList[1].x);
    yA = yOf(pointsList[0].y);
    yB = yOf(pointsList[1].y);
  } else if (shapeType == 39 && pointsList.size() > 1) {
    x1 = followsLastBar ? lastX : chart::engine::interpolateXForTime(map, pointsList[1].x);
  }
  const RectF box{std::max(area.left, std::min(x0, x1)), std::min(yA, yB), std::min(area.right, std::max(x0, x1)),
                  std::max(yA, yB)};
  // A box wholly to one side of the area has its edges crossed by the clamping and is not drawn.
  if (!(box.left < box.right)) return;
  std::vector<float> levelY(static_cast<size_t>(core->m_size));
  // Uses a local array because each level's pixelY belongs to the bar chart, whose render still
  // needs it.
  for (int32_t i = 0; i < core->m_size; ++i) levelY[static_cast<size_t>(i)] = yOf(core->levels[static_cast<size_t>(i)].price);
  drawProfile(ctx, box, levelY.data(), (yOf(0) - yOf(core->levelHeight)) / 2);
}

}  // namespace tillerbay
