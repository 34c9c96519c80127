/*
 * Stacks the sub-plots by turning their weights into areas, then draws each one into its area. The
 * two lists pair by index, but only calculateSubplotAreas fills the areas, so it has to run after
 * a sub-plot is added and before drawAll. Dragging a divider and removing a sub-plot change
 * weights and areas together, which keeps a layout usable until the next calculation.
 */
#include "chart/engine/plot/zr_combined_plot.h"

#include <algorithm>
#include <cmath>

#include "chart/engine/draw/d2d_primitives.h"

namespace chart::engine {

namespace gfx = platform::gfx;

ZRCombinedDomainXYPlot::ZRCombinedDomainXYPlot() = default;
ZRCombinedDomainXYPlot::~ZRCombinedDomainXYPlot() { subplots.clear(); }

void ZRCombinedDomainXYPlot::setMousePosition(int32_t x, int32_t y) {
  for (auto& p : subplots) p->setMousePosition(x, y);
}
void ZRCombinedDomainXYPlot::setMouse(bool inside, double x, double y) {
  for (auto& p : subplots) p->setMouse(inside, x, y);
}
void ZRCombinedDomainXYPlot::setCrosshairPoint(gfx::PointF first, gfx::PointF second) {
  for (auto& p : subplots) p->setCrosshairPoint(first, second);
}
void ZRCombinedDomainXYPlot::setCrosshairVisible(bool visible) {
  for (auto& p : subplots) p->setCrosshairVisible(visible);
}
void ZRCombinedDomainXYPlot::setRenderersNeedPrepare(bool needs) {
  for (auto& p : subplots) p->setRenderersNeedPrepare(needs);
}
void ZRCombinedDomainXYPlot::setRightSpaces(int32_t outer, int32_t inner) {
  for (auto& p : subplots) p->setRightSpaces(outer, inner);
}

// No area is added here. Until calculateSubplotAreas runs again the lists differ in length, so
// moveSubplotDivider refuses to move and drawAll leaves the new sub-plot out.
void ZRCombinedDomainXYPlot::addSubplot(std::unique_ptr<ZRXYPlot> plot, double w) {
  if (!plot) return;
  plot->parentPlot = this;
  plot->weight = w;
  plot->subplotIndex = static_cast<int32_t>(subplots.size());
  subplots.push_back(std::move(plot));
}

std::unique_ptr<ZRXYPlot> ZRCombinedDomainXYPlot::removeSubplot(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(subplots.size())) return nullptr;
  const auto i = static_cast<size_t>(index);
  // The weight passes to the first sub-plot so the sum stays the same: 60, 20, 20 without the
  // second becomes 80, 20. Removing the first hands nothing on.
  if (index != 0) {
    subplots[0]->weight += subplots[i]->weight;
    if (i < subplotAreas.size() && !subplotAreas.empty())
      subplotAreas[0].bottom += subplotAreas[i].bottom - subplotAreas[i].top;
  }
  std::unique_ptr<ZRXYPlot> out = std::move(subplots[i]);
  subplots.erase(subplots.begin() + index);
  if (i < subplotAreas.size()) subplotAreas.erase(subplotAreas.begin() + index);
  if (subplots.size() == 1) subplots[0]->weight = 100;
  out->parentPlot = nullptr;
  return out;
}

// Edges count as inside and the first match wins, so a point on an edge shared by two sub-plots
// goes to the upper one.
int32_t ZRCombinedDomainXYPlot::subplotIndexAt(gfx::PointF pt) const {
  for (size_t i = 0; i < subplots.size(); ++i) {
    const gfx::RectF& r = subplots[i]->plotRect;
    if (pt.x >= r.left && pt.x <= r.right && pt.y >= r.top && pt.y <= r.bottom) return static_cast<int32_t>(i);
  }
  return -1;
}

ZRXYPlot* ZRCombinedDomainXYPlot::findSubplotAt(gfx::PointF pt) const {
  const int32_t i = subplotIndexAt(pt);
  return i < 0 ? nullptr : subplots[static_cast<size_t>(i)].get();
}

void ZRCombinedDomainXYPlot::moveSubplotDivider(int32_t index, double dy) {
  const auto n = static_cast<int32_t>(subplots.size());
  if (n <= 1 || subplotAreas.size() != subplots.size()) return;
  double S = 0, T = 0;
  for (auto& p : subplots) S += p->weight;
  for (auto& a : subplotAreas) T += a.bottom - a.top;
  if (T == 0 || index < 0 || index + 1 >= n) return;
  // Pixels become weight at the current scale: with weights summing to 100 over 500 pixels, a drag
  // of 10 is worth 2, and 60 and 40 become 62 and 38.
  const double d = S * dy / T;
  ZRXYPlot& upper = *subplots[static_cast<size_t>(index)];
  ZRXYPlot& lower = *subplots[static_cast<size_t>(index + 1)];
  // A drag that would go too far is refused whole, not shortened, and before anything is written,
  // so weights and areas stay in step.
  if (upper.weight + d <= 0.05 || lower.weight - d <= 0.05) return;
  upper.weight += d;
  lower.weight -= d;
  subplotAreas[static_cast<size_t>(index)].bottom += static_cast<float>(dy);
  subplotAreas[static_cast<size_t>(index + 1)].top += static_cast<float>(dy);
}

AxisSpace ZRCombinedDomainXYPlot::calculateSubplotAreas(D3DWindowContext* ctx, const gfx::RectF& rect) {
  AxisSpace c{dateAxisSpace.top, dateAxisSpace.bottom, 0, 0};
  double y = rect.top + c.top;
  const double bottom = rect.bottom - c.bottom;
  const double H = std::max(0.0, bottom - y);
  float W = 0;
  for (auto& p : subplots) W += static_cast<float>(p->weight);
  float M = 0;
  std::vector<AxisSpace> spaces;
  for (auto& p : subplots) {
    // All sub-plots are measured before any is placed, because the widest right-hand space is
    // needed from the first one on.
    spaces.push_back(p->calculateAxisSpace(ctx));
    M = std::max(M, spaces.back().right);
  }
  subplotAreas.clear();
  for (size_t i = 0; i < subplots.size(); ++i) {
    // Each height is rounded on its own; the last takes what is left, so the areas cover H exactly.
    double h = W > 0 ? std::round(H * subplots[i]->weight / static_cast<double>(W)) : 0;
    // With three equal weights over 100 pixels the first two get 33 and the last 34. If the
    // weights sum to zero, the last takes the whole height.
    if (i + 1 == subplots.size()) h = std::max(0.0, bottom - y);
    const gfx::RectF area{rect.left, static_cast<float>(y), rect.right, static_cast<float>(y + h)};
    subplotAreas.push_back(area);
    y += h;
    const AxisSpace& s = spaces[i];
    c.top = std::max(c.top, s.top);
    c.bottom = std::max(c.bottom, s.bottom);
    c.left = std::max(c.left, s.left);
    c.right = std::max(c.right, s.right);
    // Truncating does not shift the shared edge when the area ends on a whole pixel: for 52.6 and
    // a right edge of 800, both 800 - 52 and 800 - 52.6 round up to 748.
    if (M > c.right) c.right = std::trunc(M);
    subplots[i]->plotRect = {std::ceil(area.left + c.left), std::ceil(area.top + c.top), std::ceil(area.right - c.right),
                             std::ceil(area.bottom - c.bottom)};
  }
  return c;
}

// The rectangle argument is ignored; the areas come from the last calculateSubplotAreas. The
// smaller of the two counts keeps the loop inside both lists.
void ZRCombinedDomainXYPlot::drawAll(D3DWindowContext* ctx, const gfx::RectF&, int32_t layerKey) {
  const size_t n = std::min(subplots.size(), subplotAreas.size());
  for (size_t i = 0; i < n; ++i) {
    const gfx::RectF area = subplotAreas[i];
    subplots[i]->draw(ctx, area, layerKey);
    if (subplots.size() >= 2)
      d2dDrawLine(ctx, {area.left, area.bottom}, {area.right, area.bottom}, 0x808080, 1, 1, nullptr);
  }
}

}  // namespace chart::engine
