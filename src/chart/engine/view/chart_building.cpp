// The chart view's building: the plot tree made afresh from the chart model (price plot with its
// axes, formula lines and built-in studies, one sub-plot per secondary formula; a Renko chart's bricks
// as its main renderer), the common value-axis width and right spaces, and the visible bar window
// applied to every sub-plot.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_settings.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/layer_compositor.h"
#include "chart/engine/render/renderer_factories.h"
#include "chart/engine/render/renko_renderer.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/render/zr_line_renderer.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/period_name.h"
#include "core/trace_print.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

// Adds a half and truncates, so 12.4 gives 12 and 12.5 gives 13. Truncation goes toward zero, so
// this is nearest rounding only for values of zero and up.
int32_t roundPx(double v) { return static_cast<int32_t>(v + 0.5); }

// The date axis of a plot under the price plot: its labels take the room the price plot's would, so
// the time axis keeps its labels whichever plot is the lowest.
std::unique_ptr<ZRDateAxis> subplotDateAxis(const tillerbay::ZRBaseDataSerial* series, int32_t first, int32_t last) {
  auto axis = createDateAxis(series, first, last);
  axis->labelHeightMetric = UiMetric{AltTextHeight, 0};
  return axis;
}

// The configured bar count above which a candle chart is drawn as a line; 500 when negative.
int32_t lineConversionLength() {
  // Zero is kept as set, and any visible window then exceeds the limit; just a negative setting
  // falls back to 500.
  const int32_t v = appSettings().klineLengthToConvertToLine;
  return v < 0 ? 500 : v;
}

// The price tick of the chart: for a multi-leg contract the smallest tick of its legs, never above
// the contract's own.
double chartTickSize(const tillerbay::ZRContract& c) {
  // With a contract tick of 1 and legs of 0.5 and 0.2 the result is 0.2. Null legs and legs
  // without a positive tick are passed over, and a contract tick of zero or less gives way to the
  // first usable leg tick.
  double tick = c.minTick;
  if (c.isMultiLeg)
    for (const auto& leg : c.legList)
      if (leg && leg->minTick > 0 && (tick <= 0 || leg->minTick < tick)) tick = leg->minTick;
  return tick;
}

// Code 0 yields an empty suffix, so callers can append the result unconditionally. The label comes
// in the system code page and is converted, since plot titles are UTF-8.
std::string periodSuffixOf(int32_t code) {
  if (code == 0) return {};
  return std::string("(") + acpToUtf8(periodLabel(code)) + ")";
}

// Kinds 1 and 3 have a renderer and any other kind gives null, so callers must test the result
// before they use it or add its series.
std::unique_ptr<ZRRender> lineRenderer(const ChartFormulaLine& line, int32_t index) {
  if (line.kind == 1) return createStyleRenderer(line.output, index);
  if (line.kind == 3) return createDrawFunctionRenderer(line.output);
  return nullptr;
}

// What a sub-plot takes over of the chart model's mouse and crosshair.
void takeMouseState(ZRXYPlot& p, const ChartViewModel& m) {
  // The position is handed over only when the model has one; the crosshair settings are copied
  // either way.
  if (m.hasMousePosition) p.setMousePosition(m.mouseX, m.mouseY);
  p.crosshairVisible = m.crosshairVisible;
  p.crosshairStyle = m.crosshairStyle;
}

}  // namespace

// The reason must be UTF-8: it is joined to a UTF-8 prefix, cut to the buffer if too long, and
// converted to the system code page for the trace. Without a plot it returns before tracing, so
// repeated calls on an empty view leave one message per plot removed.
void D2DXYChartView::takeDownPlot(const char* reason) {
  if (!plot) return;
  char line[256];
  std::snprintf(line, sizeof line, "[CHART] 数据不足, 摘掉旧图表防悬垂: %s\n", reason);
  TracePrint("%s", utf8ToAcp(line));
  // The plot tree refers to series it does not own, such as the model's bars, so it is dropped
  // when those bars are gone or too few to draw.
  plot.reset();
  if (pane) pane->layerCompositor().markAllDirty();
}

// Kind 1 gives a line and kind 2 Renko bricks; any other value gives candles, so an unknown kind
// still yields a renderer.
std::unique_ptr<ZRRender> D2DXYChartView::createMainRenderer(int32_t kind) const {
  if (kind == 1) {
    auto line = std::make_unique<ZRXYLineRenderer>();
    line->lineWidth = 1;
    line->color = 0xFF9B4F;
    line->drawMode = 0;
    return line;
  }
  if (kind == 2) {
    auto renko = std::make_unique<ZRRenkoRender>();
    if (chartModel) {
      // The Renko renderer is tied to the model's study and bars as they are at this moment.
      // Without a model it keeps its defaults.
      renko->study = chartModel->renkoState;
      renko->showBars = chartModel->isShowRenkoOriginKLine;
      renko->baseBars = chartModel->bars;
    }
    return renko;
  }
  auto candles = std::make_unique<ZRCandlestickRenderer>();
  candles->color = 0xFFFFFF;
  candles->drawMode = 0;
  return candles;
}

// Builds in a fixed order: checks, window, price plot, formula lines, sub-plots, studies, then the
// common layout. The earlier steps must come first because the later ones work on the plot tree
// and its front sub-plot.
void D2DXYChartView::buildChart() {
  const tillerbay::ZROHLCDataSerial* bars = chartModel ? chartModel->bars : nullptr;
  if (!bars || bars->count() < 2) return takeDownPlot("dataSerial 为空或不足 2 根");
  if (!chartModel->contract) return takeDownPlot("m_pContract 为空(账户注销/Restart 清理窗口)");
  // Stops a nested build while one is running. Every exit after the flag is set has to clear it,
  // or all later builds would return here.
  if (building) return;
  if (bars->count() == 0) return takeDownPlot("dataSerial size 为 0");
  building = true;
  ChartViewModel& m = *chartModel;
  // Clamping comes before the window's ends are read below; the indices derived from them rely on
  // it.
  m.clampVisibleWindow();
  const int32_t n = bars->count(), B = m.dataSerialBegin, E = m.dataSerialEnd;
  // The model counts its window back from the last bar, while the axis wants indices from the
  // front. With 500 bars, begin 99 and end 0 give first 400 and last 499.
  int32_t first = n - 1 - B, last = n - 1 - E;
  // Bricks have their own count, so a chart showing only bricks takes the Renko window's indices
  // in place of the bar indices.
  if (m.chartRenderType == 2 && !m.isShowRenkoOriginKLine) first = m.renkoFirst, last = m.renkoLast;
  // At least two items must be visible: first 400 and last 400 give a difference of 0, and the
  // plot is taken down.
  if (last - first < 1) {
    building = false;
    return takeDownPlot("可显示根数不足 2");
  }
  D3DWindowContext* ctx = pane ? pane->windowContext() : nullptr;
  // A Renko chart without its bars shows the bricks themselves, over the Renko window.
  const tillerbay::ZROHLCDataSerial* shown = bars;
  if (m.chartRenderType == 2 && !m.isShowRenkoOriginKLine && m.renkoState && m.renkoState->bricks)
    shown = m.renkoState->bricks.get();

  auto valueAxis = createValueAxis(false);
  valueAxis->paddingTop = 20, valueAxis->paddingLeft = 5, valueAxis->paddingBottom = 20, valueAxis->paddingRight = 10;
  valueAxis->axisColor = 0x808080;
  // Zoom comes from the model, so it survives a rebuild; the shift starts again at zero.
  valueAxis->zoom = m.verticalZoom;
  valueAxis->shift = 0;
  valueAxis->tickSize = chartTickSize(*m.contract);
  valueAxis->inverted = chartReversedView();
  valueAxis->insetTop = static_cast<float>(getScaledMetric(UiMetric{DigitWidth, 0}));
  valueAxis->insetLeft = valueAxis->insetBottom = valueAxis->insetRight = 0;
  valueAxis->charWidthMetric = UiMetric{DigitWidth, 0};
  valueAxis->labelHeightMetric = UiMetric{AltTextHeight, 0};
  valueAxis->labelTextFormat = 0;
  valueAxis->borderTop = valueAxis->borderRight = false;

  auto dateAxis = createDateAxis(shown, first, last);
  dateAxis->leftBlank = dateAxis->rightBlank = 1.0;
  // The axis may run over bricks, but its alignment series stays the chart's bars.
  dateAxis->alignSeries = bars;
  dateAxis->axisColor = 0x808080;
  dateAxis->labelHeightMetric = UiMetric{AltTextHeight, 0};

  int32_t kind = m.chartRenderType;
  // A candle window of begin 600 and end 0 has 601 bars and, with a limit of 500, is drawn as a
  // line. Only the local kind changes: the model keeps its chart type, so a later build with fewer
  // visible bars returns to candles.
  if (kind == 0 && m.periodType < 11 && B - E + 1 > lineConversionLength()) kind = 1;

  auto price = std::make_unique<ZRXYPlot>("", shown, std::move(valueAxis), std::move(dateAxis), createMainRenderer(kind));
  // Kept apart from the plotted series, because that one may be the bricks.
  price->mainBars = bars;
  price->showTitle = price->showGrid = true;
  // With secondary formulas present the last of them is asked to carry the date axis instead.
  price->showDateAxis = m.secondaryFormulas.empty();
  price->isPricePlot = true;
  price->showBorder = false;
  price->showSecondsToolbar = true;
  price->showValueRange = true;
  price->fontSlot = Normal;
  price->chartModel = chartModel;
  // A line chart gets candles as its alternate and a candle chart gets a line; a Renko chart has
  // none.
  if (kind != 2) price->alternateRenderer = createMainRenderer(kind == 1 ? 0 : 1);
  // Entry 0 of the weights belongs to the price plot, so it has to exist before the first weight
  // is read below.
  if (m.weights.empty()) m.weights.push_back(100);
  takeMouseState(*price, m);

  // The old tree is destroyed before the new combined plot is constructed. Pointers into the old
  // sub-plots, axes or renderers end here.
  plot.reset();
  plot = std::make_unique<ZRCombinedDomainXYPlot>();
  ++plotBuilds;
  // The model's first weight, so that a dragged divider survives the next build.
  plot->addSubplot(std::move(price), m.weights.front());

  // These lines go onto the front sub-plot, so the price plot must already have been added to the
  // tree.
  for (const ChartFormula& f : m.primaryFormulas) addFormulaLines(ctx, f);
  plot->subplots.front()->valueAxis->autoRange();
  for (size_t i = 0; i < m.secondaryFormulas.size(); ++i) {
    // Entry i + 1 belongs to secondary formula i. Weights of {100} with two formulas grow to {100,
    // 20, 20}; entries already there are kept, which preserves a user's proportions.
    if (m.weights.size() < i + 2) m.weights.push_back(20);
    addFormulaSubplot(ctx, plot.get(), i + 1 == m.secondaryFormulas.size(), m.secondaryFormulas[i], bars,
                      m.weights[i + 1]);
  }
  // Each call passes the model's own switch back in, so a rebuild restores what was turned on. The
  // volatility plot comes after the formula sub-plots and so lands below them.
  addUnderlyingLine(m.showUnderlyingLine);
  addImpliedVolatilityPlot(m.showImpliedVolatility);
  addWeightBoolRenderer(m.showWeightBool);
  addSupertrendRenderers(m.showSupertrend);
  addKamaRenderer(m.showKama);
  addLineBreakRenderer(m.showLineBreak);
  addTrendChannelRenderer(m.showTrendChannel);
  addPatternChannelRenderer(m.showPatternChannel);
  addEmaRenderer(m.showEma);
  addFenxinRenderer(m.showFenxin);
  addLorentzianRenderer(m.showLorentzian);
  addXTrendRenderer(m.showXTrend);
  addPhiSmootherRenderer(m.showPhiSmoother);
  addChanlunRenderer(m.showChanlun);
  // Runs once all sub-plots exist, because the axis space it works out is shared by all of them.
  updateAxisLayout();
  building = false;
  if (pane) pane->layerCompositor().markAllDirty();
}

// The switch is stored before the plot is checked, so a choice made while there is no plot is
// applied by the next build.
void D2DXYChartView::addUnderlyingLine(bool on) {
  if (!chartModel) return;
  chartModel->showUnderlyingLine = on;
  if (!plot || plot->subplots.empty()) return;
  ZRXYPlot& price = *plot->subplots.front();
  // Removing first keeps repeated calls from stacking lines. It also means that each early exit
  // below leaves the plot without the line.
  price.removeRenderer("internal_underlying");
  const tillerbay::ZRContract* c = chartModel->contract;
  const bool eligible = c && (c->isMultiLeg || c->contractType == 1 || c->contractType == 3);
  if (!on || !eligible || !chartModel->underlyingBars || chartModel->periodType == 1) return;
  const int32_t visible = chartModel->dataSerialBegin - chartModel->dataSerialEnd + 1;
  std::unique_ptr<ZRRender> r;
  // Uses the same limit as the main renderer, so bars and underlying change from candles to a line
  // at the same window length.
  if (chartModel->periodType < 11 && visible > lineConversionLength()) {
    r = std::make_unique<ZRXYLineRenderer>();
    r->lineWidth = 2;
    r->color = 0xFFFF00;
  } else {
    r = std::make_unique<ZRCandlestickRenderer>();
    r->color = 0x808080;
  }
  r->drawMode = 1;
  // The underlying may trade at quite other prices than the contract, so it is marked to take part
  // in the value range.
  r->affectsRange = true;
  r->setName("internal_underlying");
  price.addRenderer(chartModel->underlyingBars, std::move(r));
  price.reverseSeriesOrder = true;
}

// Adds or removes the implied-volatility sub-plot without rebuilding the others. The switch is
// stored first, even when the contract is not eligible or no plot exists.
void D2DXYChartView::addImpliedVolatilityPlot(bool on) {
  if (!chartModel) return;
  chartModel->showImpliedVolatility = on;
  const tillerbay::ZRContract* c = chartModel->contract;
  const tillerbay::ZROHLCDataSerial* bars = chartModel->bars;
  const bool eligible = c && (c->contractType == 3 || (c->contractType == 1 && !c->isMultiLeg));
  if (!eligible || !chartModel->underlyingBars || !plot || plot->subplots.empty() || !bars) return;
  // The search starts at 1 because sub-plot 0 is the price plot; -1 means that the volatility plot
  // is not there.
  int32_t at = -1;
  for (size_t i = 1; i < plot->subplots.size(); ++i)
    if (plot->subplots[i]->name == "隐波") at = static_cast<int32_t>(i);
  if (!on) {
    if (at < 0) return;
    plot->removeSubplot(at);
    // The lowest remaining sub-plot takes the date axis over. With only the price plot left
    // nothing needs restoring, since adding the volatility plot does not touch the price plot's
    // flag.
    if (plot->subplots.size() > 1) plot->subplots.back()->showDateAxis = true;
    updateAxisLayout();
    return;
  }
  // An existing volatility plot is kept as it is, so switching on twice does not add a second one.
  if (at >= 0 || chartModel->periodType < 2) return;
  const tillerbay::ZRXYDataSeries* iv = chartModel->buildImpliedVolSeries();
  const int32_t n = bars->count();
  if (!iv || n <= 0) return;
  auto r = std::make_unique<ZRXYLineRenderer>();
  r->lineWidth = 2;
  r->color = 0x00FFFF;
  r->lineIndex = 0;
  r->valueTickSize = 0.0001;
  r->affectsRange = true;
  r->setName("internal_IV");
  auto valueAxis = createValueAxis(false);
  valueAxis->tickSize = 0.0001;
  const int32_t B = chartModel->dataSerialBegin, E = chartModel->dataSerialEnd;
  // Both ends are held inside the bars, and first never passes last. With 100 bars, begin 149 and
  // end 0, last is 99 and first, -50 before clamping, becomes 0.
  const int32_t last = std::max(std::min(n - 1, n - 1 - E), 0);
  const int32_t first = std::max(std::min(last, n - 1 - B), 0);
  auto sub = std::make_unique<ZRXYPlot>("隐波", iv, std::move(valueAxis), subplotDateAxis(iv, first, last), std::move(r));
  sub->mainBars = bars;
  sub->showTitle = sub->showValueAxis = true;
  sub->showBorder = false;
  sub->fontSlot = Normal;
  takeMouseState(*sub, *chartModel);
  // Among the sub-plots under the price plot only the new lowest one keeps its date axis.
  for (size_t i = 1; i < plot->subplots.size(); ++i) plot->subplots[i]->showDateAxis = false;
  sub->showDateAxis = true;
  // Taken before the move below, which leaves the local owner empty; the axis itself lives on in
  // the plot tree.
  ZRValueAxis* axis = sub->valueAxis.get();
  plot->addSubplot(std::move(sub), 20.0);
  // The visible range is recomputed before the axis is ranged, and the shared layout follows last
  // because the new axis may need more room.
  chartModel->recomputeVisibleRange();
  axis->autoRange();
  updateAxisLayout();
}

void D2DXYChartView::addFormulaLines(D3DWindowContext* ctx, const ChartFormula& formula) {
  if (!plot || plot->subplots.empty()) return;
  ZRXYPlot& target = *plot->subplots.front();
  // Tells apart the same formula used at several periods; zero leaves the renderers' own colours
  // alone.
  const int32_t o = chartModel ? chartModel->formulaPeriodOffset(formula.name, formula.periodCode) : 0;
  const auto count = static_cast<int32_t>(formula.lines.size());
  // A first pass finds the last named line of kind 1, since the loop below cannot know while
  // adding a line whether another named one follows.
  int32_t lastNamed = -1;
  for (int32_t i = 0; i < count; ++i) {
    const ChartFormulaLine& line = formula.lines[static_cast<size_t>(i)];
    if (line.kind == 1 && !line.name.empty()) lastNamed = i;
  }
  for (int32_t i = 0; i < count; ++i) {
    const ChartFormulaLine& line = formula.lines[static_cast<size_t>(i)];
    auto r = lineRenderer(line, i);
    if (!r || !line.series) continue;  // the plot's series and renderers stay parallel
    // The index is the position in the formula, not among the added renderers, so skipped lines do
    // not shift the style keys or colours of later ones.
    r->lineIndex = i;
    r->title = formula.name;
    r->periodSuffix = periodSuffixOf(formula.periodCode);
    // Lines laid over the price plot are marked not to stretch its value range; in a sub-plot the
    // formula's first line is marked to set it.
    r->affectsRange = false;
    r->showInLegend = line.kind == 1 && !line.name.empty();
    r->periodCode = formula.periodCode;
    r->hidden = chartModel && chartModel->hiddenFormulas.count(formula.name) != 0;
    // Each further period takes the next run of palette colours. With three lines, offset 1 gives
    // entries 3, 4 and 5, while offset 5 gives 15, 16 and 17, which wrap to 1, 2 and 3.
    if (o > 0 && line.kind == 1) r->color = kLinePalette[(i + o * count) % 14];
    if (chartModel && line.kind == 1) {
      char key[160];
      // Style keys join line and period: an unnamed third line at period 6 is "#2@6", a named one
      // its name and "@6". Code that stores overrides must form the same keys.
      if (line.name.empty()) std::snprintf(key, sizeof key, "#%d@%d", i, formula.periodCode);
      else std::snprintf(key, sizeof key, "%s@%d", line.name.c_str(), formula.periodCode);
      const auto byFormula = chartModel->styleOverrides.find(formula.name);
      if (byFormula != chartModel->styleOverrides.end()) {
        const auto style = byFormula->second.find(key);
        if (style != byFormula->second.end()) {
          const LineStyleOverride& s = style->second;
          // Overrides come after the palette and so win over it. A value of -1 leaves colour or
          // width as it was.
          if (s.colour != -1) r->color = static_cast<uint32_t>(s.colour);
          if (s.width != -1) r->lineWidth = s.width;
          // Dash 0 clears the stroke, 1 and 2 select stroke entries 1 and 4, and any other value
          // changes nothing. Without a window context the dash number is still recorded but the
          // stroke object stays null.
          if (s.dash == 0) {
            r->dashStyle = 0;
            r->strokeStyle.reset();
          } else if (s.dash == 1 || s.dash == 2) {
            r->dashStyle = s.dash == 1 ? 1 : 4;
            r->strokeStyle = ctx ? ctx->strokeStyles[static_cast<size_t>(r->dashStyle)] : nullptr;
          }
        }
      }
    }
    r->isLastLine = i == lastNamed;
    // The series stays owned by the formula line and goes over as a plain pointer, while the
    // renderer is handed over for good; all its settings must be made before this.
    target.addRenderer(line.series.get(), std::move(r));
  }
}

void D2DXYChartView::addFormulaSubplot(D3DWindowContext* ctx, ZRCombinedDomainXYPlot* target, bool isLast,
                                       const ChartFormula& formula, const tillerbay::ZROHLCDataSerial* barSeries,
                                       double weight) {
  (void)ctx;
  if (!target || formula.lines.empty() || !barSeries) return;
  // The first line supplies the sub-plot's main series and renderer. If it has neither, the whole
  // formula is skipped, even when later lines could be drawn.
  const ChartFormulaLine& head = formula.lines.front();
  auto r = lineRenderer(head, 0);
  if (!r || !head.series) return;
  r->affectsRange = true;
  const int32_t n = barSeries->count();
  // Without a model both ends are 0, which shows only the last bar.
  const int32_t B = chartModel ? chartModel->dataSerialBegin : 0, E = chartModel ? chartModel->dataSerialEnd : 0;
  auto dateAxis = subplotDateAxis(head.series.get(), n - 1 - B, n - 1 - E);
  // Only the formula named VOL gets the other form of value axis.
  auto valueAxis = createValueAxis(formula.name == "VOL");
  const std::string title = std::string(acpToUtf8(formula.name.c_str())) + periodSuffixOf(formula.periodCode);
  auto sub = std::make_unique<ZRXYPlot>(title.c_str(), head.series.get(), std::move(valueAxis), std::move(dateAxis),
                                        std::move(r));
  sub->mainBars = barSeries;
  sub->showTitle = sub->showValueAxis = true;
  sub->showDateAxis = isLast;
  sub->showBorder = false;
  sub->fontSlot = Normal;
  if (chartModel) takeMouseState(*sub, *chartModel);
  for (size_t j = 1; j < formula.lines.size(); ++j) {
    const ChartFormulaLine& line = formula.lines[j];
    auto more = lineRenderer(line, static_cast<int32_t>(j));
    if (!more || !line.series) continue;
    // Unnamed lines are still drawn but are marked to stay out of both the range and the legend.
    more->affectsRange = more->showInLegend = !line.name.empty();
    sub->addRenderer(line.series.get(), std::move(more));
  }
  // Ranging waits until every line has been added, and comes before the move that gives the
  // sub-plot away.
  sub->valueAxis->autoRange();
  target->addSubplot(std::move(sub), weight);
}

// Builds the tick labels, measures the room they need, and gives every sub-plot the same axis
// space so that their bars line up. Without a window size the measuring is skipped and only the
// right spaces are set.
void D2DXYChartView::updateAxisLayout() {
  if (!plot || !chartModel || !chartModel->bars) return;
  D3DWindowContext* ctx = pane ? pane->windowContext() : nullptr;
  const float scale = currentUiScale();
  int32_t width = 0, height = 0;
  const bool hasWindow = pane && pane->clientSize(&width, &height);
  if (hasWindow) {
    const gfx::RectF client{0, 0, static_cast<float>(width), static_cast<float>(height)};
    for (auto& p : plot->subplots) {
      if (p->showValueAxis && p->valueAxis) {
        if (p->valueEdge == 1 || p->valueEdge == 2) p->valueAxis->buildVolumeTickLabels(client, p->valueEdge);
        else if (p->valueEdge == 3 || p->valueEdge == 4) p->valueAxis->buildTickLabels(client, p->valueEdge);
      }
      if (p->dateAxis && (p->dateAxisEdge == 3 || p->dateAxisEdge == 4)) p->dateAxis->buildTickLabels(ctx, client);
    }
    // Spaces from an earlier layout are cleared before the areas are measured afresh.
    for (auto& p : plot->subplots) p->valueAxisSpace = AxisSpace{};
    const AxisSpace c = plot->calculateSubplotAreas(ctx, client);
    const bool none = c.top == 0 && c.bottom == 0 && c.left == 0 && c.right == 0;
    for (auto& p : plot->subplots) {
      p->valueAxisSpace = c;
      // A plot without a date axis has no labels beneath it, so it gives up the common bottom
      // space.
      if (!none && !p->showDateAxis) p->valueAxisSpace.bottom = 0;
    }
  }
  chartModel->recomputeVisibleRange();
  int32_t outer = roundPx(scale * chartModel->m_right_space1);
  const int32_t inner = chartModel->rightSpace2Enabled ? roundPx(scale * chartModel->m_right_space2) : 0;
  // With no outer space set, room for a sample price is used. At scale 1 a text 70 pixels wide
  // gives 72, the cap is 200, and a client narrower than 400 gets 20. A missing window leaves the
  // width at 0 and so takes the narrow case.
  if (outer == 0) {
    std::snprintf(textBuffer, sizeof textBuffer, "000000.0000");
    const int32_t w = measureTextCached(ctx, contextTextFormat(ctx, 1), textBuffer).cx;
    outer = std::min(roundPx(200 * scale), w + 2);
    if (width < roundPx(400 * scale)) outer = roundPx(20 * scale);
  }
  plot->setRightSpaces(outer, inner);
  // The rectangle is unchanged; the call lays the view out again with the new spaces.
  resize(viewRect);
}

// Moves the existing axes to the model's window without rebuilding the plot tree, so renderers and
// their settings stay in place.
void D2DXYChartView::applyVisibleWindow() {
  if (!plot || !chartModel || !chartModel->bars) return;
  const int32_t n = chartModel->bars->count(), B = chartModel->dataSerialBegin, E = chartModel->dataSerialEnd;
  int32_t first = n - 1 - B;
  // A window reaching back before the first bar is laid from the start by its length. With 100
  // bars, begin 129 and end 80, first is -30 and last becomes 50, so 0 to 50 is shown.
  int32_t last = first >= 0 ? n - 1 - E : B - E + 1;
  first = std::max(first, 0);
  if (n - 1 < 0) return;
  last = std::min(last, n - 1);
  first = std::max(std::min(first, last), 0);
  D3DWindowContext* ctx = pane ? pane->windowContext() : nullptr;
  for (auto& p : plot->subplots) {
    if (p->dateAxis) {
      p->dateAxis->first = first;
      p->dateAxis->last = last;
      // Bound again to its own series after the ends have changed, and before its labels are
      // built.
      p->dateAxis->bindSeries(p->dateAxis->series);
      if (p->dateAxisEdge == 3 || p->dateAxisEdge == 4) p->dateAxis->buildTickLabels(ctx, p->innerRect);
    }
    chartModel->recomputeVisibleRange();
    refreshValueAxis(p.get());
    // The renderers were prepared for the old window, so they are flagged to prepare again.
    p->setRenderersNeedPrepare(true);
  }
}

void D2DXYChartView::refreshValueAxis(ZRXYPlot* target) {
  if (!target || !target->valueAxis) return;
  // The range is settled first, because the tick labels below are built from it.
  target->valueAxis->autoRange();
  const int32_t edge = target->valueEdge;
  if (edge == 1 || edge == 2) target->valueAxis->buildVolumeTickLabels(plotArea, edge);
  else if (edge == 3 || edge == 4) target->valueAxis->buildTickLabels(plotArea, edge);
}

}  // namespace chart::engine
