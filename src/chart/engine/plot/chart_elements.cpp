/*
 * Defines what an XY plot is made of: a list of elements, each with a layer, a z-order, an enabled
 * rule and a drawing. Simple ones are table entries that wrap a free function; the series passes
 * and overlay shapes have classes of their own, and the interactive ones come from factories that
 * are handed a painter. The elements share state through the plot, above all titleBox and
 * legendBottom, which pass the free space below the texts from one element to the next. Those
 * hand-overs depend on the z-order, so changing a number can move or overlap texts.
 */
#include "chart/engine/plot/chart_elements.h"

#include <cmath>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/plot/autotrade_panel_painter.h"
#include "chart/engine/plot/chart_strategy_collector.h"
#include "chart/engine/plot/chart_strategy_lookups.h"
#include "chart/engine/plot/contract_info_painter.h"
#include "chart/engine/plot/contract_rows_painter.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/plot/dom_column_painter.h"
#include "chart/engine/plot/indicator_rows_painter.h"
#include "chart/engine/plot/interactive_elements.h"
#include "chart/engine/plot/legend_painter.h"
#include "chart/engine/plot/price_lines_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_window_context.h"

namespace chart::engine {

namespace {

using platform::gfx::RectF;

// An element of the table: its id, layer, z-order, enabled rule and drawing (its painter; an element
// without one draws nothing).
class TableElement : public IChartElement {
 public:
  using Enabled = bool (*)(const ZRXYPlot&);
  using Draw = void (*)(ZRXYPlot&, ChartElementDrawContext&);
  // The id is kept as a bare pointer and must outlive the element; createPlotElements passes
  // string literals.
  TableElement(ZRXYPlot* plot, const char* id, int32_t layer, int32_t z, Enabled enabled, Draw draw)
      : plot_(plot), id_(id), layer_(layer), z_(z), enabled_(enabled), draw_(draw) {}
  const char* id() const override { return id_; }
  int32_t layerKey() const override { return layer_; }
  int32_t zOrder() const override { return z_; }
  // A null rule means enabled.
  bool isEnabled() const override { return !enabled_ || enabled_(*plot_); }
  void draw(ChartElementDrawContext& dc) override {
    if (draw_) draw_(*plot_, dc);
  }

 private:
  // Not owned: the plot holds its elements, and each one points back to it.
  ZRXYPlot* plot_;
  const char* id_;
  int32_t layer_, z_;
  Enabled enabled_;
  Draw draw_;
};

// The same renderers are walked twice, once per instance: the left pass on layer 1 below the front
// overlay shapes, the right pass on layer 2.
class RenderSeriesElement : public IChartElement {
 public:
  RenderSeriesElement(ZRXYPlot* plot, bool left) : plot_(plot), left_(left) {}
  const char* id() const override { return left_ ? "render-series-left" : "render-series-right"; }
  int32_t layerKey() const override { return left_ ? 1 : 2; }
  int32_t zOrder() const override { return left_ ? 50 : 100; }
  void draw(ChartElementDrawContext& dc) override {
    // Tells the plot which pass is running and must be set before the first renderer; it keeps
    // this value after the loop.
    plot_->drawingLeftPassFlag = left_;
    // With three renderers and reverseSeriesOrder set, the passes run 2, 1, 0, so the first series
    // ends up on top.
    const size_t n = plot_->renderers.size();
    for (size_t k = 0; k < n; ++k)
      plot_->drawRendererPass(dc.context, dc.dataRect, plot_->reverseSeriesOrder ? n - 1 - k : k);
  }

 private:
  ZRXYPlot* plot_;
  bool left_;
};

bool pricePlot(const ZRXYPlot& p) { return p.isPricePlot; }

// The drawings of one pass over the inner rectangle; the hit test and drags of the front pass's element.
class OverlayShapeElement : public IChartElement {
 public:
  OverlayShapeElement(ZRXYPlot* plot, bool behind) : plot_(plot), behind_(behind) {}
  const char* id() const override { return behind_ ? "overlay-shape-behind" : "overlay-shape"; }
  int32_t layerKey() const override { return 1; }
  int32_t zOrder() const override { return behind_ ? 40 : 90; }
  bool isEnabled() const override { return plot_->isPricePlot; }
  void draw(ChartElementDrawContext& dc) override {
    // Both instances draw from the same list; behind_ tells it which pass is wanted.
    if (PlotOverlayList* list = overlaysOf()) list->renderOverlays(dc.context, dc.dataRect, plot_, behind_);
  }
  bool hitTest(float x, float y, ChartElementHit* hit) override {
    // The element behind passes no list and so reports a miss, as does a plot without overlays.
    PlotOverlayList* list = behind_ || !isEnabled() ? nullptr : overlaysOf();
    const int32_t index = list ? list->hitTestOverlays(x, y, plot_->plotRect) : -1;
    if (index < 0) return false;
    // hit may be null when the caller wants just yes or no. On a miss it is left untouched.
    if (hit != nullptr) {
      hit->index = index;
      hit->kind = 3;
    }
    return true;
  }
  bool drag(const ChartElementDrag& d) override {
    PlotOverlayList* list = behind_ ? nullptr : overlaysOf();
    return list != nullptr && list->dragOverlay(d, plot_);
  }

 private:
  // Looked up at each call rather than kept, so a model or list exchanged between frames is picked
  // up.
  PlotOverlayList* overlaysOf() const { return plot_->chartModel ? plot_->chartModel->overlays : nullptr; }
  ZRXYPlot* plot_;
  bool behind_;
};
// For painters that use chartModel without checking it, such as the dom entry below.
bool pricePlotWithModel(const ZRXYPlot& p) { return p.isPricePlot && p.chartModel; }

void drawRightBlankLines(ZRXYPlot& p, ChartElementDrawContext& dc) {
  const RectF a = dc.area;
  // Positions are cut to whole pixels. With a right edge of 1000, an outer space of 60 and an
  // inner one of 40, the lines stand at 940 and 900.
  const float outerX = static_cast<float>(static_cast<int>(a.right - p.rightSpaceOuter));
  const float innerX = static_cast<float>(static_cast<int>(a.right - p.rightSpaceOuter - p.rightSpaceInner));
  if (p.rightSpaceOuter != 0) d2dDrawLine(dc.context, {outerX, a.top}, {outerX, a.bottom}, 0x808080, 1, 1, nullptr);
  if (p.rightSpaceInner != 0) d2dDrawLine(dc.context, {innerX, a.top}, {innerX, a.bottom}, 0x808080, 1, 1, nullptr);
  // Carries the bottom edge on under the blank space, from the inner line to the right edge.
  d2dDrawLine(dc.context, {innerX, a.bottom}, {a.right, a.bottom}, 0x808080, 1, 1, nullptr);
}

void drawDateAxis(ZRXYPlot& p, ChartElementDrawContext& dc) {
  if (!p.dateAxis) return;
  // The labels must be built before the axis draws, for the same data rectangle, or they would
  // belong to another range.
  p.dateAxis->buildTickLabels(dc.context, dc.dataRect);
  p.dateAxis->draw(dc.context, p.plotRect, dc.dataRect);
}

void drawValueAxis(ZRXYPlot& p, ChartElementDrawContext& dc) {
  if (!p.valueAxis) return;
  // Same order as for the date axis; valueEdge has to be the same in both calls so that labels and
  // positions agree.
  p.valueAxis->buildTickLabels(dc.dataRect, p.valueEdge);
  p.valueAxis->draw(dc.context, p.plotRect, dc.dataRect, p.valueEdge);
}

void drawBorder(ZRXYPlot& p, ChartElementDrawContext& dc) {
  const RectF r = p.plotRect;
  d2dDrawRect(dc.context, RectF{r.left, r.top, r.right - 2, r.bottom - 2}, 1, false, 1, 0xD3D3D3, 0);
}

void drawTitle(ZRXYPlot& p, ChartElementDrawContext& dc) {
  // Set before the early return, because the legend reads the box even when no title is drawn and
  // then starts at the area's left edge.
  p.titleBox[0] = dc.area.left;
  p.titleBox[1] = dc.area.top;
  p.titleBox[2] = 0;
  p.titleBox[3] = dc.area.top;
  if (!p.showTitle || p.name.empty() || !dc.context) return;
  d2dDrawTextAt(dc.context, p.name.c_str(), {dc.area.left + 4, dc.area.top + 2}, 0xD3D3D3,
                dc.context->bodyFormat.get(), 1, 1, 0);
  // The legend goes on after the title.
  p.titleBox[0] = dc.area.left + 4 +
                  static_cast<float>(measureTextCached(dc.context, dc.context->bodyFormat.get(), p.name.c_str()).cx) + 5;
}

void drawGrid(ZRXYPlot& p, ChartElementDrawContext& dc) {
  if (!p.showGrid || !p.valueAxis) return;
  const RectF d = dc.dataRect;
  // The ticks of this frame's data area, as the value axis builds them before its labels: the ticks
  // kept from a layout are of the whole plot area and may have another step.
  p.valueAxis->buildTickLabels(d, p.valueEdge);
  // Ticks may map outside the data rectangle, and those are passed over instead of being clamped
  // to its edge.
  for (int32_t i = 0; i < p.valueAxis->tickCount; ++i) {
    const float y = p.valueAxis->valueToPixel(p.valueAxis->ticks[static_cast<size_t>(i)].value, d, p.valueEdge);
    if (y < d.top || y > d.bottom) continue;
    d2dDrawLine(dc.context, {d.left, y}, {d.right, y}, 0x313131, 1, 1, nullptr);
  }
}

void drawMagicPrice(ZRXYPlot& p, ChartElementDrawContext& dc) {
  if (!p.chartModel || !p.valueAxis) return;
  const double price = p.chartModel->magicPrice();
  // NaN is the model's way of saying there is no such price.
  if (std::isnan(price)) return;
  const RectF d = dc.dataRect;
  const float y = p.valueAxis->valueToPixel(price, d, p.valueEdge);
  // Starts a quarter of the way into the data and runs on through the blank space to the area's
  // right edge: for data from 0 to 800 it starts at 200. The colour is orange, red being the low
  // byte.
  d2dDrawLine(dc.context, {d.left + (d.right - d.left) / 4, y}, {dc.area.right, y}, 0x00A5FF, 1, 1, nullptr);
}

// The contract's strategies, each drawn while the strategy map holds it.
void drawContractStrategies(ZRXYPlot& p, ChartElementDrawContext& dc, bool costLines) {
  // Needs a chart model; the enabled rule of the cost-line element tests for it.
  const PlotChartModel& m = *p.chartModel;
  const StrategyPainter& paint = costLines ? m.strategyPositionLabel : m.strategyOverlay;
  // An unset painter ends the work before the strategy map is searched.
  if (!paint) return;
  const StrategyDrawArgs args{&p, &m, dc.context, dc.dataRect};
  // The list holds ids, not strategy pointers. Each id is looked up again for its drawing, so a
  // strategy removed after the collection is skipped and not read through a stale pointer.
  for (const ChartStrategyRef& s : collectChartStrategies(m)) {
    if (costLines) drawStrategyPositionLabelById(s.id, args, paint);
    else drawStrategyOverlayById(s.id, args, paint);
  }
}

}  // namespace

// Creation order matters where layer and z-order are equal: range-axis and overlay-shape-behind
// are both (1, 40), so the axis, added first, is drawn first.
std::vector<std::unique_ptr<IChartElement>> createPlotElements(ZRXYPlot* plot) {
  std::vector<std::unique_ptr<IChartElement>> out;
  // Takes plain function pointers, so the lambdas passed in cannot capture and must get everything
  // from the plot and the draw context.
  const auto add = [&](const char* id, int32_t layer, int32_t z, TableElement::Enabled enabled,
                       TableElement::Draw draw) {
    out.push_back(std::make_unique<TableElement>(plot, id, layer, z, enabled, draw));
  };
  add("right-blank-space-line", 1, 10, nullptr, drawRightBlankLines);
  add("domain-axis", 1, 30, [](const ZRXYPlot& p) { return p.showDateAxis; }, drawDateAxis);
  add("range-axis", 1, 40, [](const ZRXYPlot& p) { return p.showValueAxis; }, drawValueAxis);
  add("value-range", 1, 60, [](const ZRXYPlot& p) { return p.showValueRange; },
      [](ZRXYPlot& p, ChartElementDrawContext& dc) { p.drawValueRangeLabels(dc.context, dc.dataRect); });
  add("border", 1, 70, [](const ZRXYPlot& p) { return p.showBorder; }, drawBorder);
  // Has no painter: the element exists and takes its place in the order but draws nothing.
  add("range-axis-reversed", 1, 80, pricePlot, nullptr);
  add("title", 2, 10, nullptr, drawTitle);
  // Reads the titleBox that the title at z 10 has just filled, and sets legendBottom for the rows
  // at z 30.
  add("legend", 2, 20, nullptr, [](ZRXYPlot& p, ChartElementDrawContext& dc) {
    p.legendBottom = drawLegend(p, dc.context, dc.area, p.titleBox);
  });
  // Each call starts where the one before ended: the leg rows go below the legend and the
  // indicator rows below the legs. legendBottom is cut to whole pixels on the way.
  add("multileg-contract", 2, 30, pricePlot, [](ZRXYPlot& p, ChartElementDrawContext& dc) {
    p.legendBottom = drawContractLegRows(p, dc.context, dc.area, static_cast<int32_t>(p.legendBottom));
    p.legendBottom = drawIndicatorRows(p, dc.context, dc.area, static_cast<int32_t>(p.legendBottom));
  });
  add("current-ctp-account-info", 2, 40, pricePlot, nullptr);
  add("contract-info", 2, 50, pricePlot,
      [](ZRXYPlot& p, ChartElementDrawContext& dc) { drawContractInfoIcons(p, dc.context, dc.area); });
  add("end-date", 2, 60, pricePlot,
      [](ZRXYPlot& p, ChartElementDrawContext& dc) { drawEndMarker(p, dc.context, dc.area); });
  add("current-minute-end", 2, 70, [](const ZRXYPlot& p) { return p.isPricePlot && p.showSecondsToolbar; },
      [](ZRXYPlot& p, ChartElementDrawContext& dc) { drawSecondsToolbar(p, dc.context, dc.dataRect); });
  add("multileg-bidask-info", 2, 110, pricePlot,
      [](ZRXYPlot& p, ChartElementDrawContext& dc) { drawDepthBars(p, dc.context, dc.area); });
  add("multileg-property-button", 2, 120, pricePlot,
      [](ZRXYPlot& p, ChartElementDrawContext& dc) { drawIndicatorNotes(p, dc.context, dc.area); });
  add("second-plot-close-button", 2, 140, [](const ZRXYPlot& p) { return !p.isPricePlot; },
      [](ZRXYPlot& p, ChartElementDrawContext& dc) { drawSubplotButtons(p, dc.context); });
  add("crosshair", 2, 200, nullptr,
      [](ZRXYPlot& p, ChartElementDrawContext& dc) { drawCrosshair(p, dc.context, dc.area, dc.dataRect); });
  // Added late, but z 20 still puts the grid under the axes, the shapes and the series.
  add("gridline", 1, 20, nullptr, drawGrid);
  out.push_back(std::make_unique<OverlayShapeElement>(plot, true));
  // The rule tests chartModel because drawContractStrategies dereferences it. At z 46 the lines
  // lie over the shapes behind and under the left series.
  add("contract-strategy-cost-line", 1, 46,
      [](const ZRXYPlot& p) { return p.isPricePlot && p.chartModel && p.showStrategyCostLines; },
      [](ZRXYPlot& p, ChartElementDrawContext& dc) { drawContractStrategies(p, dc, true); });
  out.push_back(std::make_unique<RenderSeriesElement>(plot, true));
  out.push_back(std::make_unique<OverlayShapeElement>(plot, false));
  add("magic-price-line", 2, 80, pricePlot, drawMagicPrice);
  add("contract-last-close-price", 1, 44, pricePlot,
      [](ZRXYPlot& p, ChartElementDrawContext& dc) { drawLastClosePrice(p, dc.context, dc.area, dc.dataRect); });
  out.push_back(std::make_unique<RenderSeriesElement>(plot, false));
  // The enabled rule has already tested chartModel; domColumnOn is asked at draw time, so the
  // column can be switched without rebuilding the elements.
  add("dom", 2, 130, pricePlotWithModel, [](ZRXYPlot& p, ChartElementDrawContext& dc) {
    if (p.chartModel->domColumnOn) drawDomColumn(p, dc.context, domColumnRect(p, dc.area));
  });
  // This and the next three are built by factories, which receive just the drawing from here.
  out.push_back(makeSpreadTierLineElement(plot, [](ZRXYPlot& p, ChartElementDrawContext& dc) {
    drawSpreadTierLines(p, dc.context, dc.area);
  }));
  out.push_back(makeTriggerLineElement(plot, [](ZRXYPlot& p, ChartElementDrawContext& dc) {
    drawTriggerLines(p, dc.context, dc.area);
  }));
  out.push_back(makeContractAutotradeElement(plot, [](ZRXYPlot& p, ChartElementDrawContext& dc) {
    drawAutoTradePanel(p, dc.context, dc.area);
  }));
  out.push_back(makeContractStrategyElement(plot, [](ZRXYPlot& p, ChartElementDrawContext& dc) {
    drawContractStrategies(p, dc, false);
  }));
  return out;
}

// Replacing the list destroys the earlier elements, so pointers to them must not be kept across
// this call. Clearing sorted_ marks the new list, still in creation order, as unsorted.
void ZRXYPlot::createElements() {
  elements_ = createPlotElements(this);
  sorted_ = false;
}

}  // namespace chart::engine
