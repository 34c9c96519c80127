// Building the plot tree from the chart model: the refusals with their trace lines (the old plot taken
// down), the formula sub-plots and weights, primary formula lines, long candle charts drawn as lines,
// the right spaces of the axis layout, and the grid at the value labels after a layout.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "chart/engine/render/renderer_factories.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/render/zr_line_renderer.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "contract/zr_contract.h"
#include "core/period_name.h"
#include "platform/os/debug_output.h"
#include "view_fixture.h"

namespace {

using namespace chart_view_test;
using chart::engine::ChartFormula;
using chart::engine::ChartFormulaLine;
using chart::engine::ChartViewModel;
using chart::engine::ZRCandlestickRenderer;
using chart::engine::ZRXYLineRenderer;
using chart::engine::ZRXYPlot;

// A value series on the bars' times, values base + i.
std::shared_ptr<tillerbay::ZRXYDataSeries> valuesOver(const tillerbay::ZROHLCDataSerial& bars, double base) {
  auto s = std::make_shared<tillerbay::ZRXYDataSeries>("v", 6, bars.count(), bars.times);
  for (int32_t i = 0; i < bars.count(); ++i) s->values[i] = base + i;
  s->updateRange();
  return s;
}

ChartFormula formula(const std::string& name, int32_t period, std::vector<std::string> lineNames,
                     const tillerbay::ZROHLCDataSerial& bars) {
  ChartFormula f;
  f.name = name;
  f.periodCode = period;
  double base = 100;
  for (auto& n : lineNames) {
    ChartFormulaLine line;
    line.name = n;
    line.series = valuesOver(bars, base);
    base += 50;
    f.lines.push_back(std::move(line));
  }
  return f;
}

std::string chartLine(const char* reason) {
  return std::string(utf8ToAcp("[CHART] 数据不足, 摘掉旧图表防悬垂: ")) + utf8ToAcp(reason) + "\n";
}

TEST_F(ChartViewTest, ChartViewBuildRefusalsTakeTheOldPlotDown) {
  auto one = walkBars(1);
  struct Case {
    const char* what;
    std::function<void(ChartViewModel&)> spoil;
    const char* reason;  // null: the build goes through
  };
  const std::vector<Case> cases = {
      {"one bar", [&](ChartViewModel& m) { m.bars = one.get(); }, "dataSerial 为空或不足 2 根"},
      {"no bars", [](ChartViewModel& m) { m.bars = nullptr; }, "dataSerial 为空或不足 2 根"},
      {"no contract", [](ChartViewModel& m) { m.contract = nullptr; }, "m_pContract 为空(账户注销/Restart 清理窗口)"},
      {"a window of one bar", [](ChartViewModel& m) { m.dataSerialBegin = m.dataSerialEnd = 7; }, "可显示根数不足 2"},
      {"a window of two bars", [](ChartViewModel& m) { m.dataSerialBegin = 1, m.dataSerialEnd = 0; }, nullptr},
  };
  TestPane pane(&global, 400, 300, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartViewModel m = model;
    auto view = open(pane, &m);
    ASSERT_TRUE(view->plot);
    pane.frame();
    c.spoil(m);
    platform::os::DebugCapture capture;
    view->buildChart();
    if (!c.reason) {
      ASSERT_TRUE(view->plot);
      EXPECT_EQ(view->plot->subplots.front()->dateAxis->first, 118);
      EXPECT_EQ(view->plot->subplots.front()->dateAxis->last, 119);
      continue;
    }
    EXPECT_FALSE(view->plot);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{chartLine(c.reason)});
    EXPECT_FALSE(view->building);
    EXPECT_TRUE(pane.layerCompositor().isDirty("backgound_k"));
    pane.frame();  // toolbar and tool column only
    capture.clear();
    view->buildChart();
    EXPECT_TRUE(capture.texts().empty()) << "without an old plot a refusal is silent";
  }
  // A build begun while one runs returns at once and keeps the plot.
  auto view = open(pane, &model);
  chart::engine::ZRCombinedDomainXYPlot* kept = view->plot.get();
  view->building = true;
  view->buildChart();
  EXPECT_EQ(view->plot.get(), kept);
}

TEST_F(ChartViewTest, ChartViewBuildFormulaSubplotsAndWeights) {
  model.weights = {70, 30};
  for (const char* name : {"VOL", "vol", "VOLX"}) model.secondaryFormulas.push_back(formula(name, 0, {"V"}, *bars));
  model.secondaryFormulas.back().periodCode = 8;
  model.secondaryFormulas[1].lines.push_back(formula("x", 0, {""}, *bars).lines.front());
  TestPane pane(&global, 640, 480, 1.0f);
  auto view = open(pane, &model);
  ASSERT_TRUE(view->plot);
  const auto& subs = view->plot->subplots;
  ASSERT_EQ(subs.size(), 4u);
  EXPECT_EQ(model.weights, (std::vector<double>{70, 30, 20, 20})) << "missing weights are appended as 20";
  EXPECT_DOUBLE_EQ(subs[0]->weight, 70) << "the price plot keeps the model's first weight";
  EXPECT_DOUBLE_EQ(subs[1]->weight, 30);
  EXPECT_DOUBLE_EQ(subs[3]->weight, 20);
  EXPECT_TRUE(subs[1]->valueAxis->includeZero) << "a volume formula's range includes 0";
  EXPECT_LE(subs[1]->valueAxis->lower, 0);
  EXPECT_FALSE(subs[2]->valueAxis->includeZero) << "the comparison is exact";
  EXPECT_FALSE(subs[3]->valueAxis->includeZero);
  EXPECT_GT(subs[3]->valueAxis->lower, 0);
  EXPECT_EQ(subs[3]->name, std::string("VOLX(") + acpToUtf8(periodLabel(8)) + ")");
  EXPECT_EQ(subs[1]->name, "VOL");
  for (size_t i = 0; i < subs.size(); ++i) EXPECT_EQ(subs[i]->showDateAxis, i == 3) << i;
  EXPECT_EQ(subs[0]->chartModel, &model);
  EXPECT_EQ(subs[1]->chartModel, nullptr);
  ASSERT_EQ(subs[2]->renderers.size(), 2u);
  EXPECT_FALSE(subs[2]->renderers[1]->affectsRange) << "an unnamed further line";
  EXPECT_FALSE(subs[2]->renderers[1]->showInLegend);
  // Every value axis has one width, and only the last plot keeps room for the date axis.
  for (const auto& p : subs) EXPECT_FLOAT_EQ(p->valueAxisSpace.right, subs[0]->valueAxisSpace.right);
  EXPECT_FLOAT_EQ(subs[0]->valueAxisSpace.bottom, 0);

  // A rebuild: a new tree, the weights as the model now holds them.
  model.weights[0] = 55;
  model.secondaryFormulas.pop_back();
  view->buildChart();
  EXPECT_DOUBLE_EQ(view->plot->subplots[0]->weight, 55);
  EXPECT_TRUE(view->plot->subplots.back()->showDateAxis);
}

TEST_F(ChartViewTest, ChartViewBuildPrimaryFormulaLines) {
  model.formulaPeriods["MA"] = {0, 8};
  model.primaryFormulas.push_back(formula("MA", 0, {"MA5", "MA10", ""}, *bars));
  model.primaryFormulas.push_back(formula("MA", 8, {"MA5", "MA10"}, *bars));
  model.styleOverrides["MA"]["MA10@0"] = chart::engine::LineStyleOverride{0x00FF00, 3, 1};
  model.hiddenFormulas.insert("MA");
  TestPane pane(&global, 640, 360, 1.0f);
  auto view = open(pane, &model);
  const auto& r = view->plot->subplots.front()->renderers;
  ASSERT_EQ(r.size(), 6u);
  using chart::engine::kLinePalette;
  EXPECT_EQ(r[1]->color, kLinePalette[0]);
  EXPECT_EQ(r[2]->color, 0x00FF00u) << "the override of MA10 at the chart's period";
  EXPECT_EQ(r[2]->lineWidth, 3);
  EXPECT_EQ(r[2]->dashStyle, 1);
  EXPECT_TRUE(r[2]->isLastLine) << "the last named line carries the legend's buttons";
  EXPECT_FALSE(r[3]->isLastLine);
  EXPECT_FALSE(r[3]->showInLegend);
  // The second instance: colours shifted by its period's place, the period in the title.
  EXPECT_EQ(r[4]->color, kLinePalette[(0 + 1 * 2) % 14]);
  EXPECT_EQ(r[5]->color, kLinePalette[(1 + 1 * 2) % 14]);
  EXPECT_EQ(r[4]->periodSuffix, std::string("(") + acpToUtf8(periodLabel(8)) + ")");
  EXPECT_EQ(r[4]->lineIndex, 0);
  EXPECT_EQ(r[5]->title, "MA");
  for (size_t i = 1; i < r.size(); ++i) {
    EXPECT_FALSE(r[i]->affectsRange);
    EXPECT_TRUE(r[i]->hidden);
  }
}

TEST_F(ChartViewTest, ChartViewBuildLongCandleChartsAsLines) {
  auto many = walkBars(600);
  struct Case {
    int32_t begin, period, setting;
    bool line;
  };
  const Case cases[] = {
      {599, 6, 500, true}, {499, 6, 500, false}, {500, 6, -1, true},
      {599, 11, 500, false}, {599, 6, 1000, false},
  };
  AppSettings& settings = appSettings();
  const int32_t saved = settings.klineLengthToConvertToLine;
  TestPane pane(&global, 960, 360, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.begin * 100 + c.period);
    settings.klineLengthToConvertToLine = c.setting;
    model.bars = many.get();
    model.periodType = c.period;
    model.dataSerialBegin = c.begin;
    auto view = open(pane, &model);
    ASSERT_TRUE(view->plot);
    const auto& price = *view->plot->subplots.front();
    EXPECT_EQ(dynamic_cast<ZRXYLineRenderer*>(price.renderers.front().get()) != nullptr, c.line);
    EXPECT_EQ(dynamic_cast<ZRCandlestickRenderer*>(price.alternateRenderer.get()) != nullptr, c.line);
    if (c.begin == 599 && c.line) expectMatchesReference(pane.frame(), "chart_view_600_candles_as_line", 24, 80);
  }
  settings.klineLengthToConvertToLine = saved;
}

TEST_F(ChartViewTest, ChartViewAxisLayoutRightSpaces) {
  struct Case {
    int width;
    int32_t space1, space2;
    bool space2On;
    float outer, inner;
  };
  const Case cases[] = {
      {399, 0, 0, false, 20, 0},
      {640, 50, 40, true, 50, 40},
      {640, 50, 40, false, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TestPane pane(&global, c.width, 300, 1.0f);
    model.m_right_space1 = c.space1;
    model.m_right_space2 = c.space2;
    model.rightSpace2Enabled = c.space2On;
    auto view = open(pane, &model);
    ASSERT_TRUE(view->plot);
    EXPECT_FLOAT_EQ(view->plot->subplots.front()->rightSpaceOuter, c.outer);
    EXPECT_FLOAT_EQ(view->plot->subplots.front()->rightSpaceInner, c.inner);
  }
  // Unset on a wide pane: the width of a long price, at most 200 pixels.
  model.m_right_space1 = 0;
  TestPane wide(&global, 800, 300, 1.0f);
  auto view = open(wide, &model);
  const float outer = view->plot->subplots.front()->rightSpaceOuter;
  EXPECT_GT(outer, 20);
  EXPECT_LE(outer, 200);
}

// The lines of every plot follow its data area when the depth column opens or closes beside it or the
// pane changes size: none is left drawn where the area was before.
TEST_F(ChartViewTest, ChartViewLinesOfEveryPlotStayInsideTheirDataAreaAsItChanges) {
  model.primaryFormulas.push_back(formula("MA", 0, {"MA5"}, *bars));
  model.secondaryFormulas.push_back(formula("MACD", 0, {"DIF", "DEA"}, *bars));
  model.secondaryFormulas.push_back(formula("VOL", 0, {"V", "MAVOL1"}, *bars));
  TestPane pane(&global, 900, 480, 1.0f);
  auto view = open(pane, &model);
  ASSERT_TRUE(view->plot);
  ASSERT_EQ(view->plot->subplots.size(), 3u);
  pane.frame();
  const float outer = view->plot->subplots.front()->rightSpaceOuter;
  struct Step {
    const char* label;
    int32_t inner;  // the depth column's width, 0 closed
    float width;
  } steps[] = {{"column opened", 200, 900}, {"pane narrowed", 200, 700}, {"column closed", 0, 700},
               {"pane widened", 0, 900}};
  float width = 900;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    // As the column's button does: the spaces set, the layers drawn again.
    view->plot->setRightSpaces(static_cast<int32_t>(outer), step.inner);
    pane.layerCompositor().markAllDirty();
    if (step.width != width) view->resize(gfx::RectF{0, 0, width = step.width, 480});
    pane.frame();
    int32_t lines = 0;
    for (const auto& sub : view->plot->subplots) {
      EXPECT_FLOAT_EQ(sub->rightSpaceInner, static_cast<float>(step.inner));
      for (const auto& r : sub->renderers) {
        const auto* line = dynamic_cast<const ZRXYLineRenderer*>(r.get());
        if (line == nullptr || line->segmentCount == 0) continue;
        ++lines;
        const int32_t last = line->segmentEnd[static_cast<size_t>(line->segmentCount - 1)];
        float right = 0;
        for (int32_t k = 0; k <= last; ++k) right = std::max(right, line->points[static_cast<size_t>(k)].x);
        EXPECT_LE(right, sub->dataRect.right + 1) << sub->name;
        EXPECT_GT(right, sub->dataRect.right - 40) << sub->name << ": the last bar is near the area's right edge";
      }
    }
    EXPECT_EQ(lines, 5);
  }
}

// The time axis' labels take the same room under an indicator plot as under the price plot alone:
// adding the plot does not squeeze them out of sight.
TEST_F(ChartViewTest, TraderReadsTheTimeAxisUnderAnIndicatorPlot) {
  TestPane pane(&global, 640, 400, 1.0f);
  auto view = open(pane, &model);
  ASSERT_TRUE(view->plot);
  const float alone = view->plot->subplots.front()->valueAxisSpace.bottom;
  ASSERT_GT(alone, 10.0f) << "room for a line of labels";
  for (const char* name : {"MACD", "VOL"}) {
    SCOPED_TRACE(name);
    model.secondaryFormulas.push_back(formula(name, 0, {"A", "B"}, *bars));
    view->buildChart();
    const auto& subs = view->plot->subplots;
    ASSERT_EQ(subs.size(), model.secondaryFormulas.size() + 1);
    EXPECT_FLOAT_EQ(subs.back()->valueAxisSpace.bottom, alone) << "the lowest plot keeps the labels' room";
    for (size_t i = 0; i + 1 < subs.size(); ++i) EXPECT_FLOAT_EQ(subs[i]->valueAxisSpace.bottom, 0) << i;
  }
}

TEST_F(ChartViewTest, ChartViewVisibleWindowMovesEveryDateAxis) {
  model.secondaryFormulas.push_back(formula("VOL", 0, {"V"}, *bars));
  TestPane pane(&global, 640, 400, 1.0f);
  auto view = open(pane, &model);
  struct Case {
    int32_t begin, end, first, last;
  };
  // 120 bars; a window reaching before bar 0 keeps its width from bar 0.
  for (const Case& c : {Case{29, 10, 90, 109}, Case{150, 140, 0, 11}, Case{5, 0, 114, 119}}) {
    model.dataSerialBegin = c.begin;
    model.dataSerialEnd = c.end;
    view->applyVisibleWindow();
    for (const auto& p : view->plot->subplots) {
      EXPECT_EQ(p->dateAxis->first, c.first) << c.begin;
      EXPECT_EQ(p->dateAxis->last, c.last) << c.begin;
    }
  }
}

// A drawing list whose drawing is anchored at a bar time, mapped through the plot's date axis as the
// background layer paints; the x of the last paint.
struct AnchoredDrawing : chart::engine::PlotOverlayList {
  void renderOverlays(tillerbay::D3DWindowContext*, const gfx::RectF& area, ZRXYPlot* plot, bool) override {
    x = plot->dateAxis->timeToPixel(time, area);
    ++paints;
  }
  int32_t hitTestOverlays(float, float, const gfx::RectF&) override { return -1; }
  bool dragOverlay(const chart::engine::ChartElementDrag&, ZRXYPlot*) override { return false; }
  void drawOverlaysTimeMapped(tillerbay::D3DWindowContext*, const chart::engine::TickColumnLayout&, ZRXYPlot*) override {}
  int32_t time = 0;
  float x = 0;
  int paints = 0;
};

// The model replaces its bars and a formula's line (a reload, a restart, another period) and a paint
// comes before the plots are built again: every plot's date axis and renderer reads the replaced
// series as none (the sanitiser sees any read of the freed ones), a scroll in between binds nothing,
// and the rebuild draws the new bars as a view built on them does.
TEST_F(ChartViewTest, ChartViewPaintBetweenTheModelsReplacedSeriesAndTheRebuildReadsNoneOfTheOldOnes) {
  model.secondaryFormulas.push_back(formula("VOL", 0, {"V"}, *bars));
  AnchoredDrawing drawing;
  drawing.time = bars->times[60];
  model.overlays = &drawing;
  TestPane pane(&global, 640, 400, 1.0f);
  auto view = open(pane, &model);
  ASSERT_TRUE(view->plot);
  ASSERT_EQ(view->plot->subplots.size(), 2u);
  pane.frame();
  ASSERT_GT(drawing.paints, 0);
  EXPECT_TRUE(std::isfinite(drawing.x));

  bars = walkBars(130);
  model.bars = bars.get();
  model.secondaryFormulas.front().lines.front().series = valuesOver(*bars, 300);
  pane.layerCompositor().markAllDirty();
  const int paints = drawing.paints;
  pane.frame();
  EXPECT_GT(drawing.paints, paints);
  EXPECT_TRUE(std::isnan(drawing.x)) << "the drawing has no place until the plots are built again";
  for (const auto& p : view->plot->subplots) {
    EXPECT_TRUE(std::isnan(p->dateAxis->timeToPixel(bars->times[60], p->dataRect))) << "the axis maps nothing";
    EXPECT_EQ(p->dateAxis->pixelToTime(p->dataRect.left + 50, p->dataRect), -1);
  }
  view->applyVisibleWindow();
  for (const auto& p : view->plot->subplots) EXPECT_EQ(p->dateAxis->visibleCount, 0);
  pane.layerCompositor().markAllDirty();
  pane.frame();

  view->buildChart();
  ASSERT_TRUE(view->plot);
  EXPECT_EQ(view->plot->subplots.front()->dateAxis->last, 129);
  const gfx::Image rebuilt = pane.frame();
  EXPECT_TRUE(std::isfinite(drawing.x));
  // A view built on the new bars, at its second frame (the first draws its texts before they are cached).
  TestPane fresh(&global, 640, 400, 1.0f);
  auto built = open(fresh, &model);
  fresh.frame();
  fresh.layerCompositor().markAllDirty();
  EXPECT_EQ(comparePixels(rebuilt, fresh.frame(), 0).differing, 0);
}

}  // namespace

namespace {

struct OptionModel : ChartViewModel {
  std::shared_ptr<tillerbay::ZRXYDataSeries> iv;
  int built = 0;
  const tillerbay::ZRXYDataSeries* buildImpliedVolSeries() override {
    ++built;
    return iv.get();
  }
};

TEST_F(ChartViewTest, ChartViewBuildUnderlyingLineAndImpliedVolatilityPlot) {
  auto underlying = walkBars(120);
  OptionModel m;
  static_cast<ChartViewModel&>(m) = model;
  m.iv = valuesOver(*bars, 0.2);
  m.underlyingBars = underlying.get();
  m.showUnderlyingLine = true;
  contract->contractType = tillerbay::kContractFutureOption;
  TestPane pane(&global, 640, 480, 1.0f);
  auto view = open(pane, &m);
  const auto& price = *view->plot->subplots.front();
  ASSERT_EQ(price.renderers.size(), 2u);
  EXPECT_STREQ(price.renderers[1]->name, "internal_underlying");
  EXPECT_NE(dynamic_cast<ZRCandlestickRenderer*>(price.renderers[1].get()), nullptr) << "100 bars: candles";
  EXPECT_EQ(price.series[1], underlying.get());
  EXPECT_TRUE(price.reverseSeriesOrder);

  view->addImpliedVolatilityPlot(true);
  ASSERT_EQ(view->plot->subplots.size(), 2u);
  const auto& iv = *view->plot->subplots[1];
  EXPECT_EQ(iv.name, "隐波");
  EXPECT_DOUBLE_EQ(iv.weight, 20);
  EXPECT_TRUE(iv.showDateAxis);
  EXPECT_DOUBLE_EQ(iv.valueAxis->tickSize, 0.0001);
  EXPECT_TRUE(m.showImpliedVolatility);
  expectMatchesReference(pane.frame(), "chart_view_implied_volatility", 24, 80);
  EXPECT_GT(iv.titleBox[0], iv.innerRect.left + 20) << "the legend starts after the title, not over it";
  view->addImpliedVolatilityPlot(true);
  EXPECT_EQ(view->plot->subplots.size(), 2u) << "already there";
  EXPECT_EQ(m.built, 1);
  view->addImpliedVolatilityPlot(false);
  EXPECT_EQ(view->plot->subplots.size(), 1u);
  EXPECT_FALSE(m.showImpliedVolatility);
  view->addUnderlyingLine(false);
  EXPECT_EQ(view->plot->subplots.front()->renderers.size(), 1u);
  EXPECT_FALSE(m.showUnderlyingLine);

  // A futures chart has neither; a tick chart (period 1) no underlying line.
  struct Case {
    uint32_t kind;
    int32_t period;
    size_t renderers, plots;
  };
  for (const Case c : {Case{tillerbay::kContractFuture, 6, 1, 1}, Case{tillerbay::kContractFutureOption, 1, 1, 1}}) {
    contract->contractType = c.kind;
    m.periodType = c.period;
    m.showUnderlyingLine = m.showImpliedVolatility = true;
    view->buildChart();
    EXPECT_EQ(view->plot->subplots.front()->renderers.size(), c.renderers) << c.kind << " " << c.period;
    EXPECT_EQ(view->plot->subplots.size(), c.plots) << c.kind << " " << c.period;
  }
}

}  // namespace

// The grid lies at the value axis's labels in every frame, the first after a layout too: a layout
// builds the ticks for the whole plot area, whose step can differ from the data area's the labels use.
TEST_F(ChartViewTest, ChartViewGridLinesLieAtTheValueLabelsInTheFrameAfterEveryLayout) {
  constexpr uint32_t kGrid = 0x313131;
  for (int height = 160; height <= 720; height += 40) {
    SCOPED_TRACE(height);
    TestPane pane(&global, 900, height, 1.0f);
    auto view = open(pane, &model);
    ASSERT_TRUE(view->plot);
    const gfx::Image shown = pane.frame();
    const auto& price = *view->plot->subplots.front();
    const gfx::RectF d = price.dataRect;
    // Rows of the data area drawn in the grid's colour across most of its width (bars cross some).
    std::vector<int> gridRows;
    for (int y = static_cast<int>(d.top) + 1; y < static_cast<int>(d.bottom); ++y) {
      int grid = 0, width = 0;
      for (int x = static_cast<int>(d.left) + 1; x < static_cast<int>(d.right); x += 3, ++width)
        grid += (shown.pixel(x, y) & 0xFFFFFF) == kGrid ? 1 : 0;
      if (grid * 10 > width * 6) gridRows.push_back(y);
    }
    std::vector<int> labelRows;
    for (int32_t i = 0; i < price.valueAxis->tickCount; ++i) {
      const float y = price.valueAxis->valueToPixel(price.valueAxis->ticks[static_cast<size_t>(i)].value, d, price.valueEdge);
      if (y >= d.top + 1 && y < d.bottom) labelRows.push_back(static_cast<int>(y));
    }
    ASSERT_FALSE(labelRows.empty());
    EXPECT_EQ(gridRows.size(), labelRows.size());
    for (int y : labelRows)
      EXPECT_TRUE(std::any_of(gridRows.begin(), gridRows.end(), [y](int g) { return std::abs(g - y) <= 1; })) << y;
  }
}
