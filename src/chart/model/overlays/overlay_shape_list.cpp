#include "chart/model/overlays/overlay_shape_list.h"

#include <algorithm>
#include <cmath>

#include "chart/engine/plot/zr_xy_plot.h"

namespace tillerbay {

namespace {

// Moves one anchor by whole bars of the axis' bar table and by price: only an anchor on a bar of the
// table whose shifted bar is on the table too. Which of the two coordinates change is the caller's.
struct BarShift {
  const chart::engine::ZRDateAxis& axis;
  int32_t bars;

  // The index of the bar at exactly time t, or -1.
  int32_t barAt(double t) const {
    const auto& rows = axis.dateRows;
    const auto end = rows.begin() + std::min<ptrdiff_t>(axis.rowCount, static_cast<ptrdiff_t>(rows.size()));
    const auto it = std::lower_bound(rows.begin(), end, t, [](const chart::engine::DateRow& r, double v) { return r.time < v; });
    return it != end && it->time == t ? static_cast<int32_t>(it - rows.begin()) : -1;
  }
  // The shifted bar's time; false when either bar is not on the table.
  bool shifted(double t, double* out) const {
    const int32_t from = barAt(t);
    if (from < 0) return false;
    const int64_t to = static_cast<int64_t>(from) + bars;
    if (to < 0 || to >= std::min<int64_t>(axis.rowCount, static_cast<int64_t>(axis.dateRows.size()))) return false;
    *out = axis.dateRows[static_cast<size_t>(to)].time;
    return true;
  }
};

}  // namespace

void OverlayShapeList::renderOverlays(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot, bool behind) {
  if (hideAll || shapes.empty()) return;
  const ZRBaseDataSerial* first = onPlot && !onPlot->series.empty() ? onPlot->series.front() : nullptr;
  for (const std::unique_ptr<ZROverlayShape>& s : shapes) {
    if (!s || s->isHidden || s->isBehindChart != behind) continue;
    s->plot = onPlot;
    if (s->needsRefresh) {
      s->refreshData(ctx, area, onPlot, first);
      s->needsRefresh = false;
    }
    s->render(ctx, area, onPlot);
  }
}

int32_t OverlayShapeList::hitTestOverlays(float x, float y, const RectF& plotRect) {
  if (hideAll || unselectable) return -1;
  const bool inside = x >= plotRect.left && x <= plotRect.right && y >= plotRect.top && y <= plotRect.bottom;
  // One pass: every drawing is reset before it is tested, and those after the hit are reset too.
  int32_t hit = -1;
  for (size_t i = 0; i < shapes.size(); ++i) {
    ZROverlayShape* s = shapes[i].get();
    if (s == nullptr) continue;
    // Written only when set: a drawing that was not picked keeps its cache lines clean.
    if (s->editState != 0) s->editState = 0;
    if (s->activeHandle != -1) s->activeHandle = -1;
    if (hit >= 0 || !inside || s->isHidden) continue;
    const RectF& box = s->hitBounds;
    if (s->hasHitBounds && !(x >= box.left && x <= box.right && y >= box.top && y <= box.bottom)) continue;
    if (!s->hitTest({x, y})) continue;
    s->pickHandle({x, y});
    hit = static_cast<int32_t>(i);
  }
  return hit;
}

bool OverlayShapeList::dragOverlay(const chart::engine::ChartElementDrag& d, ZRXYPlot* onPlot) {
  if ((d.buttons & 0x11) == 0 || d.hitItem < 0 || d.hitItem > kMaxDragItem ||
      d.hitItem >= static_cast<int32_t>(shapes.size()))
    return false;
  ZROverlayShape* s = shapes[static_cast<size_t>(d.hitItem)].get();
  if (s == nullptr) return false;
  if (s->isLocked) return true;
  if (onPlot == nullptr || !onPlot->dateAxis) return true;
  const float bars = std::isfinite(d.barOffset) ? std::clamp(std::trunc(d.barOffset), -1.0e9f, 1.0e9f) : 0.0f;
  const BarShift shift{*onPlot->dateAxis, static_cast<int32_t>(bars)};
  const auto movePoint = [&](size_t i) {
    if (i >= s->pointsList.size()) return;
    OverlayPoint& p = s->pointsList[i];
    double x = 0;
    if (!shift.shifted(p.x, &x)) return;
    p.x = x;
    p.y += d.priceOffset;
  };
  const bool handleMode = s->editState == 2;
  if (s->hasCornerHandles() && handleMode && s->activeHandle >= 2 && s->pointsList.size() >= 2) {
    // The mixed corners of the box of anchors 0 and 1: handle 2 is (anchor 1's time, anchor 0's price),
    // handle 3 (anchor 0's time, anchor 1's price).
    OverlayPoint& timeOwner = s->pointsList[s->activeHandle == 2 ? 1 : 0];
    OverlayPoint& priceOwner = s->pointsList[s->activeHandle == 2 ? 0 : 1];
    double x = 0;
    if (shift.shifted(timeOwner.x, &x)) {
      timeOwner.x = x;
      priceOwner.y += d.priceOffset;
    }
  } else if (handleMode && s->activeHandle >= 0) {
    movePoint(static_cast<size_t>(s->activeHandle));
  } else {
    for (size_t i = 0; i < s->pointsList.size(); ++i) movePoint(i);
  }
  s->onPointChanged(model);
  s->needsRefresh = true;
  return true;
}

void OverlayShapeList::drawOverlaysTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  for (const std::unique_ptr<ZROverlayShape>& s : shapes)
    if (s && !s->isHidden) s->drawTimeMapped(ctx, map, onPlot);
}

}  // namespace tillerbay
