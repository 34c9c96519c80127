/*
 * Hit-tests and drags four overlays of the price plot, while their drawing is handed to a painter
 * function given at creation. A shared base holds the plot, the id, the z order and the painter;
 * the derived classes add when they are enabled and what the mouse meets. Hit tests compare the
 * pointer with positions stored in the chart model and report an index and a kind, and the trigger
 * lines and the auto-trade panel also leave their result in the model. The panel's drag depends on
 * that result, so a hit test has to come before it.
 */
#include "chart/engine/plot/interactive_elements.h"

#include <cmath>
#include <memory>
#include <vector>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/plot/autotrade_panel_buttons.h"
#include "chart/engine/plot/plot_chart_model.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"

namespace chart::engine {

namespace {

using platform::gfx::PointF;
using platform::gfx::RectF;

// In pixels, and used as a half width: a horizontal line can be grabbed within a band 16 pixels
// high.
constexpr float kGrabDistance = 8.0f;

bool inside(const RectF& r, float x, float y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

// Keeps the plot and id pointers as given, so both must outlive the element; the ids passed below
// are string literals. A null painter is allowed and draws nothing.
class PainterElement : public IChartElement {
 public:
  PainterElement(ZRXYPlot* plot, const char* id, int32_t z, ElementPainter draw) : plot_(plot), id_(id), z_(z), draw_(draw) {}
  const char* id() const override { return id_; }
  int32_t layerKey() const override { return 2; }
  int32_t zOrder() const override { return z_; }
  void draw(ChartElementDrawContext& dc) override {
    if (draw_) draw_(*plot_, dc);
  }

 protected:
  const PlotChartModel* model() const { return plot_->chartModel; }
  ZRXYPlot* plot_;

 private:
  const char* id_;
  int32_t z_;
  ElementPainter draw_;
};

class SpreadTierLineElement : public PainterElement {
 public:
  using PainterElement::PainterElement;
  bool isEnabled() const override { return plot_->isPricePlot && model() != nullptr; }
  bool hitTest(float x, float y, ChartElementHit* hit) override {
    // The enabled state is checked again here, so a call on a disabled element is a miss.
    const PlotChartModel* m = isEnabled() ? model() : nullptr;
    if (m == nullptr || m->autoTradeType != kSpreadTierAutoTrade) return false;
    const RectF& r = plot_->dataRect;
    if (x < r.left || x > r.right) return false;
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(m->tiers.size()), kMaxDrawnTiers);
    for (int32_t i = 0; i < n; ++i) {
      const float row = m->tierHitY[i];
      // A row at or below 0 cannot be hit. The first tier in range wins, not the nearest: with
      // rows at 100 and 110, y 106 is within 8 of both and gives tier 0.
      if (row <= 0 || y < row - kGrabDistance || y > row + kGrabDistance) continue;
      if (hit != nullptr) {
        hit->index = i;
        hit->kind = 5;
      }
      return true;
    }
    return false;
  }
};

class TriggerLineElement : public PainterElement {
 public:
  using PainterElement::PainterElement;
  bool isEnabled() const override { return plot_->isPricePlot; }
  bool hitTest(float x, float y, ChartElementHit* hit) override {
    const PlotChartModel* m = isEnabled() ? model() : nullptr;
    if (m == nullptr || m->strategyId == 0) return false;
    // Stays −1, a miss, if the callback does not run. The index reported is a position in the
    // snapshot taken by walk(), not in the model's triggerLines.
    int32_t found = -1;
    // The hover and grab states are written while the strategy map holds the strategy.
    readClientStrategy(m->strategyId, [&](const FutureStrategy&, ClientStrategyAnnex&) { found = walk(*m, {x, y}); });
    if (found < 0) return false;
    if (hit != nullptr) {
      hit->index = found;
      hit->kind = 2;
    }
    return true;
  }

 private:
  static ChartTriggerLine* drawnOf(const PlotChartModel& m, const TriggerOrder& line) {
    for (ChartTriggerLine& d : m.triggerLines)
      if (d.line && (d.line.get() == &line || (line.id != 0 && d.line->id == line.id))) return &d;
    return nullptr;
  }
  // A square test with open edges: a point exactly 8 pixels off in x or y is not near.
  static bool near(PointF a, PointF p) { return std::fabs(p.x - a.x) < kGrabDistance && std::fabs(p.y - a.y) < kGrabDistance; }

  static int32_t walk(const PlotChartModel& m, PointF p) {
    // Copies taken under the registry's lock: pushes rewrite the registered lines on the proxy's thread.
    const std::vector<std::shared_ptr<TriggerOrder>> lines = snapshotOfClientTriggerLinesOfStrategy(m.strategyId);
    std::vector<ChartTriggerLine*> drawn(lines.size(), nullptr);
    // All matched lines lose their hover first, because the next loop returns at the first hit and
    // would leave an old hover on the lines behind it.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      drawn[i] = drawnOf(m, *lines[i]);
      if (drawn[i] != nullptr) drawn[i]->hoverState = 0;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ChartTriggerLine* d = drawn[i];
      const TriggerOrder& l = *lines[i];
      // Only statuses 0 and 6 can be grabbed, and a first point of exactly (0, 0) counts as having
      // no position.
      if (d == nullptr || (l.status != 0 && l.status != 6) || (d->first.x == 0 && d->first.y == 0)) continue;
      d->hoverState = 0;
      d->grabbedHandle = -1;
      // End points are tried before the body, and the first before the second where both are near.
      // For a line from (100, 50) to (300, 50) with no exit set, the pointer at (105, 53) gives
      // state 2 with handle 0, and at (200, 55) state 1.
      if (near(d->first, p) || near(d->second, p)) {
        const bool second = !near(d->first, p);
        d->hoverState = 2;
        d->grabbedHandle = second ? 1 : 0;
        // Keeps the end's position as it was when grabbed.
        d->grabbedAnchor = second ? d->second : d->first;
      } else {
        // With an exit point set, the body that can be grabbed runs from the first point to the
        // exit instead of to the second point.
        const bool exitSet = d->exit.x != 0 || d->exit.y != 0;
        if (pointNearSegment(p, d->first, exitSet ? d->exit : d->second, kGrabDistance)) d->hoverState = 1;
      }
      if (d->hoverState != 0) return static_cast<int32_t>(i);
    }
    return -1;
  }
};

class ContractAutotradeElement : public PainterElement {
 public:
  using PainterElement::PainterElement;
  bool isEnabled() const override { return plot_->isPricePlot && model() != nullptr; }
  bool hitTest(float x, float y, ChartElementHit* hit) override {
    const PlotChartModel* m = model();
    if (m == nullptr || !m->hasAutoTrade) return false;
    // Cleared before the rectangle test, so a miss also ends what drag() accepts.
    m->panelHitCode = kPanelNothing;
    m->panelHitItem = -1;
    if (!inside(m->panelRect, x, y)) return false;
    int32_t code = kPanelBody;
    bool onButton = false;
    // Buttons come before strategy rows and rows before the body, so the most specific area under
    // the pointer wins. The hit reports only the code; the row's number is in panelHitItem.
    for (const AutoTradePanelButton& b : autoTradePanelButtons())
      if (inside(b.rect(*m), x, y)) {
        code = b.id;
        onButton = true;
        break;
      }
    if (!onButton)
      for (std::size_t i = 0; i < m->strategyRowRects.size(); ++i)
        if (inside(m->strategyRowRects[i], x, y)) {
          code = kPanelStrategyRow;
          m->panelHitItem = static_cast<int32_t>(i);
          break;
        }
    m->panelHitCode = code;
    if (hit != nullptr) {
      hit->index = code;
      hit->kind = 4;
    }
    return true;
  }
  bool drag(const ChartElementDrag& d) override {
    const PlotChartModel* m = model();
    const RectF& r = plot_->dataRect;
    if ((d.buttons & 0x1) == 0 || m == nullptr || !m->hasAutoTrade || m->panelHitCode == kPanelNothing) return false;
    if (r.right - r.left == 0 && r.bottom - r.top == 0) return false;
    // The position is rebuilt from the press point on each call, so repeated drag calls do not add
    // up their offsets.
    const float x = d.pressX + d.pixelOffsetX, y = d.pressY + d.pixelOffsetY;
    // Time and price are set independently: without dates the old time stays, and a price that is
    // not finite leaves the old price.
    if (plot_->dateAxis && !plot_->dateAxis->visible.empty()) m->panelAnchorTime = plot_->dateAxis->pixelToTime(x, r);
    if (plot_->valueAxis) {
      const double price = plot_->valueAxis->pixelToValue(y, r, plot_->valueEdge);
      if (std::isfinite(price)) m->panelAnchorPrice = price;
    }
    return true;
  }
};

class ContractStrategyElement : public PainterElement {
 public:
  using PainterElement::PainterElement;
  bool isEnabled() const override { return plot_->isPricePlot && model() != nullptr && plot_->showStrategyCostLines; }
  bool hitTest(float x, float y, ChartElementHit* hit) override {
    const PlotChartModel* m = isEnabled() ? model() : nullptr;
    if (m == nullptr || m->strategyId == 0 || !m->hitTestStrategyOverlayAt(x, y)) return false;
    if (hit != nullptr) {
      hit->index = 0;
      hit->kind = 1;
    }
    return true;
  }
  bool drag(const ChartElementDrag& d) override {
    const PlotChartModel* m = model();
    // Either bit of 0x11 is enough here, while the panel's drag takes bit 0x1 only.
    if ((d.buttons & 0x11) == 0 || m == nullptr || m->strategyId == 0) return false;
    m->dragStrategyOverlayStep(d, *plot_);
    return true;
  }
};

}  // namespace

bool pointNearSegment(PointF p, PointF a, PointF b, float d) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double wx = static_cast<double>(p.x) - a.x, wy = static_cast<double>(p.y) - a.y;
  const double along = wx * dx + wy * dy, length2 = dx * dx + dy * dy;
  // The zero-length test also guards the division below. For a (0, 0) and b (10, 0), length2 is
  // 100; p (12, 0) gives along 120 and is beyond the end.
  if (length2 == 0 || !(along > 0 && along < length2)) return false;
  const double cross = wx * dy - wy * dx;
  // Comparing squares saves the square root: p (5, 3) on that segment gives cross −30, so 900 /
  // 100 = 9, against 64 for d 8.
  return cross * cross / length2 <= static_cast<double>(d) * d;
}

std::unique_ptr<IChartElement> makeSpreadTierLineElement(ZRXYPlot* plot, ElementPainter draw) {
  // All four elements share layer key 2, so the z values 148, 150, 160 and 170 are what sets them
  // apart there.
  return std::make_unique<SpreadTierLineElement>(plot, "spread-tier-line", 148, draw);
}
std::unique_ptr<IChartElement> makeTriggerLineElement(ZRXYPlot* plot, ElementPainter draw) {
  return std::make_unique<TriggerLineElement>(plot, "trigger-line", 150, draw);
}
std::unique_ptr<IChartElement> makeContractAutotradeElement(ZRXYPlot* plot, ElementPainter draw) {
  return std::make_unique<ContractAutotradeElement>(plot, "contract-autotrade", 160, draw);
}
std::unique_ptr<IChartElement> makeContractStrategyElement(ZRXYPlot* plot, ElementPainter draw) {
  return std::make_unique<ContractStrategyElement>(plot, "contract-strategy", 170, draw);
}

}  // namespace chart::engine
