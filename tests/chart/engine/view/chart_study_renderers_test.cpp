// The built-in study renderers that chart building lays over the price plot, in their order and bound
// to the chart model's records, and the Renko chart drawn as bricks.

#include <memory>
#include <string>
#include <vector>

#include "chart/engine/render/indicator_band_renderers.h"
#include "chart/engine/render/indicator_renderer_factory.h"
#include "chart/engine/render/renko_renderer.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "view_fixture.h"

namespace {

using namespace chart_view_test;
using namespace chart::engine;

// Checks which renderers a chart view puts on its price plot, what they are bound to and what they
// draw. Toggles, masks and records are set on the model before the view is opened, since building
// the plot reads them. Renderer 0 is the main one, candles or bricks, and the studies follow it,
// so the name list starts at index 1. Renderers refer weakly to the model's records, which is why
// releasing a record empties its drawing while the renderer stays in place.
std::vector<std::string> rendererNames(const ZRXYPlot& p) {
  std::vector<std::string> names;
  for (size_t i = 1; i < p.renderers.size(); ++i) names.emplace_back(p.renderers[i]->name);
  return names;
}

// Finds the first renderer whose name has the same text, then casts it. The result is null both
// when no renderer has the name and when the one found is of another type.
template <class R>
R* rendererNamed(const ZRXYPlot& p, const char* name) {
  for (const auto& r : p.renderers)
    if (std::string(r->name) == name) return dynamic_cast<R*>(r.get());
  return nullptr;
}

TEST_F(ChartViewTest, ChartViewBuildBuiltInStudiesInOrder) {
  model.showWeightBool = model.showSupertrend = model.showKama = model.showLineBreak = true;
  model.showTrendChannel = model.showPatternChannel = model.showEma = model.showFenxin = true;
  model.showLorentzian = model.showXTrend = model.showPhiSmoother = model.showChanlun = true;
  // 22 is 2 + 4 + 16, so bits 1, 2 and 4 are set, counting from 0. They give the renderers
  // numbered 1, 2 and 4, and number 3 is absent because the bit worth 8 is clear.
  model.supertrendMask = 22;
  model.weightBoolState = std::make_shared<WtBollCore>();
  model.kamaState = std::make_shared<KamaCore>();
  model.emaState = std::make_shared<EMACore>();
  model.xtrendState = std::make_shared<XTrendCore>();
  model.phiSmootherState = std::make_shared<PhiSmootherCore>();
  model.trendChannelState = std::make_shared<TrendChannelCore>();
  // Records are keyed by period, not by bit: renderers 1, 2 and 4 look up periods 6, 8 and 11.
  for (int32_t period : {6, 8, 11}) model.supertrendStates[period] = std::make_shared<ClusterAiCore>();
  TestPane pane(&global, 640, 360, 1.0f);
  auto view = open(pane, &model);
  ASSERT_TRUE(view->plot);
  const ZRXYPlot& price = *view->plot->subplots.front();
  // The order is the one in which building adds the studies and differs from the order of the
  // toggles above: the SuperTrends come second, for instance, and the EMA after both channels.
  const std::vector<std::string> expected = {
      "render_weightbool",        "ClusterSupertrendRender1",    "ClusterSupertrendRender2",
      "ClusterSupertrendRender4", "internal_kamacore",           "internal_linebreakcore",
      "internal_trendchannelcore", "internal_PatternChannelCore", "internal_EMACor",
      "internal_FenxinCore",      "internal_LorentzianDistanceCore", "internal_XTrendCore",
      "internal_PhiSmootherCore", "internal_Chanlun"};
  EXPECT_EQ(rendererNames(price), expected);
  // Series and renderers run in parallel, so each study adds one more entry pointing at the same
  // bars.
  for (size_t i = 1; i < price.series.size(); ++i) EXPECT_EQ(price.series[i], bars.get()) << "over the first series";

  // Bound to their records; the first SuperTrend alone (period 6) widens the range, as does KAMA.
  EXPECT_EQ(rendererNamed<WeightBoolRender>(price, "render_weightbool")->core.lock(), model.weightBoolState);
  EXPECT_EQ(rendererNamed<KamaRender>(price, "internal_kamacore")->core.lock(), model.kamaState);
  EXPECT_EQ(rendererNamed<ZREMARender>(price, "internal_EMACor")->core.lock(), model.emaState);
  EXPECT_EQ(rendererNamed<ZRXTrendCoreRender>(price, "internal_XTrendCore")->core.lock(), model.xtrendState);
  EXPECT_EQ(rendererNamed<ZRPhiSmootherCoreRender>(price, "internal_PhiSmootherCore")->core.lock(),
            model.phiSmootherState);
  EXPECT_EQ(rendererNamed<ZRTrendChannelRender>(price, "internal_trendchannelcore")->mainStudy.lock(),
            model.trendChannelState);
  // One row for each SuperTrend. The scheme is the renderer's number plus one, so the colours stay
  // with the bit however many others are switched on.
  struct Trend {
    const char* name;
    int32_t period, scheme;
    bool widens;
  };
  for (const Trend t : {Trend{"ClusterSupertrendRender1", 6, 2, true}, Trend{"ClusterSupertrendRender2", 8, 3, false},
                        Trend{"ClusterSupertrendRender4", 11, 5, false}}) {
    auto* r = rendererNamed<ClusterSupertrendRender>(price, t.name);
    ASSERT_NE(r, nullptr) << t.name;
    EXPECT_EQ(r->core.lock(), model.supertrendStates[t.period]) << t.name;
    EXPECT_EQ(r->colorScheme, t.scheme) << t.name;
    EXPECT_EQ(r->affectsRange, t.widens) << t.name;
  }
  EXPECT_TRUE(rendererNamed<KamaRender>(price, "internal_kamacore")->affectsRange);
  EXPECT_FALSE(rendererNamed<ZREMARender>(price, "internal_EMACor")->affectsRange);

  // Bit 1 is the chart's own period, sorted in among the others.
  model.supertrendMask = 1 | 4;
  // The mask is now 5: the bit worth 1 gives renderer 0 the chart's period 10, and the bit worth 4
  // gives renderer 2 its period 8. Sorted by period, 8 comes before 10, so renderer 2 precedes
  // renderer 0. No record is stored for period 10, yet its renderer is added.
  model.periodType = 10;
  // Switching off first removes the three from the old mask. Switching on then appends the new
  // ones behind the remaining studies, which is why the check looks at the last two names.
  view->addSupertrendRenderers(false);
  view->addSupertrendRenderers(true);
  const std::vector<std::string> names = rendererNames(price);
  ASSERT_GE(names.size(), 2u);
  const std::vector<std::string> tail(names.end() - 2, names.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"ClusterSupertrendRender2", "ClusterSupertrendRender0"}));

  // Every toggle off leaves the candles alone; a toggle without a plot does nothing.
  view->addWeightBoolRenderer(false), view->addSupertrendRenderers(false), view->addKamaRenderer(false);
  view->addLineBreakRenderer(false), view->addTrendChannelRenderer(false), view->addPatternChannelRenderer(false);
  view->addEmaRenderer(false), view->addFenxinRenderer(false), view->addLorentzianRenderer(false);
  view->addXTrendRenderer(false), view->addPhiSmootherRenderer(false), view->addChanlunRenderer(false);
  EXPECT_TRUE(rendererNames(price).empty());
  // Removing a study must take its series entry along, or the two lists would no longer match by
  // index.
  EXPECT_EQ(price.series.size(), 1u);
  // This view was never opened, so it has no plot to add a renderer to.
  D2DXYChartView bare(&pane, contract.get());
  bare.addEmaRenderer(true);
  bare.addSupertrendRenderers(true);
  EXPECT_FALSE(bare.plot);
}

// A line over the bars' times, `offset` above a 5-bar average of the closes, turning at bar `turn`.
TrendLine trendOver(const tillerbay::ZROHLCDataSerial& bars, double offset, int32_t turn) {
  const int32_t n = bars.count();
  auto s = std::make_shared<tillerbay::ZRXYDataSeries>("line", 6, n, bars.times);
  for (int32_t i = 0; i < n; ++i) {
    double sum = 0;
    // The window is shorter at the start: bar 2 averages bars 0 to 2 and divides by 3, and from
    // bar 4 on it is a full five.
    const int32_t from = std::max(0, i - 4);
    for (int32_t k = from; k <= i; ++k) sum += bars.closes[k];
    s->values[i] = sum / (i - from + 1) + offset;
  }
  s->updateRange();
  TrendLine line;
  line.series = s;
  TrendSegment up, down;
  // Both segments include bar `turn`, so the falling part starts where the rising one ends and
  // leaves no gap. `turn` must be a valid bar index, since its time is read here.
  up.direction = 1, up.firstBar = 0, up.lastBar = turn, up.lastTimeKey = bars.times[turn];
  down.direction = -1, down.firstBar = turn, down.lastBar = n - 1, down.lastTimeKey = bars.times[n - 1];
  line.segments = {up, down};
  return line;
}

TEST_F(ChartViewTest, ChartViewDrawsTheBuiltInStudiesOverTheCandles) {
  auto ema = std::make_shared<EMACore>();
  ema->lines[0] = trendOver(*bars, 4, 70);
  ema->lines[1] = trendOver(*bars, -4, 90);
  auto xtrend = std::make_shared<XTrendCore>();
  xtrend->line = trendOver(*bars, 12, 60);
  model.emaState = ema;
  model.xtrendState = xtrend;
  model.showEma = model.showXTrend = true;
  TestPane pane(&global, 640, 360, 1.0f);
  auto view = open(pane, &model);
  const gfx::Image drawn = pane.frame();
  expectMatchesReference(drawn, "chart_view_built_in_studies", 24, 80);
  // Records released by the chart model draw nothing: the picture is the bare chart's.
  ema.reset(), xtrend.reset();
  // The test's own pointers and the model's share ownership, so both have to be reset before the
  // renderers' weak references expire.
  model.emaState.reset(), model.xtrendState.reset();
  pane.layerCompositor().markAllDirty();
  const gfx::Image released = pane.frame();
  // The toggles take effect when the plot is built, so the bare chart needs a new view. The
  // released picture came from a view that still had both renderers.
  view.reset();
  model.showEma = model.showXTrend = false;
  view = open(pane, &model);
  const gfx::Image bare = pane.frame();
  // Counts pixels that differ at all, without tolerance. It walks the bare image's size, which
  // fits because all three images come from the same pane.
  const auto differing = [&bare](const gfx::Image& other) {
    int n = 0;
    for (int y = 0; y < bare.height(); ++y)
      for (int x = 0; x < bare.width(); ++x) n += bare.pixel(x, y) != other.pixel(x, y);
    return n;
  };
  EXPECT_EQ(differing(released), 0);
  EXPECT_GT(differing(drawn), 500) << "the studies were drawn";
}

// Bricks of 10 over the walk's closes, each at the time of the bar that made it.
std::shared_ptr<RenkoStudy> bricksOf(const tillerbay::ZROHLCDataSerial& bars) {
  std::vector<double> opens, closes;
  std::vector<int32_t> times;
  // The first close is the starting level and is not rounded to a multiple of 10.
  double last = bars.closes[0];
  for (int32_t i = 1; i < bars.count(); ++i)
    while (std::abs(bars.closes[i] - last) >= 10) {
      // One bar can make several bricks. From 3500, a close of 3527 gives 3500 to 3510 and 3510 to
      // 3520, and the remaining 7 wait for a later bar. A following close of 3509 is 11 below 3520
      // and gives one falling brick back to 3510.
      const double next = last + (bars.closes[i] > last ? 10 : -10);
      // Bricks made by the same bar share its time, so times can repeat.
      opens.push_back(last), closes.push_back(next), times.push_back(bars.times[i]);
      last = next;
    }
  auto study = std::make_shared<RenkoStudy>();
  const auto n = static_cast<int32_t>(closes.size());
  auto bricks = std::make_shared<tillerbay::ZROHLCDataSerial>("renko", 6, n);
  for (int32_t j = 0; j < n; ++j) {
    const auto k = static_cast<size_t>(j);
    // A falling brick opens above its close, so high and low are taken from the larger and smaller
    // of the two.
    bricks->setBar(j, times[k], opens[k], std::max(opens[k], closes[k]), std::min(opens[k], closes[k]), closes[k], 0);
    study->directions.push_back(closes[k] > opens[k] ? 1 : -1);
  }
  bricks->updateRange(0, n - 1);
  study->bricks = bricks;
  study->lastBrick = n - 1;
  return study;
}

TEST_F(ChartViewTest, ChartViewRenkoChartDrawsBricks) {
  model.chartRenderType = 2;
  model.renkoState = bricksOf(*bars);
  const int32_t n = model.renkoState->bricks->count();
  // Guards the indexes below as well: with no bricks the last index would be -1.
  ASSERT_GE(n, 6);
  model.renkoFirst = 0;
  model.renkoLast = n - 1;
  TestPane pane(&global, 640, 360, 1.0f);
  for (const bool withBars : {false, true}) {
    SCOPED_TRACE(withBars);
    // Set before the view is opened, because it decides which series the plot is built on. The
    // view of the first pass is gone by then, as it lives inside the loop body.
    model.isShowRenkoOriginKLine = withBars;
    auto view = open(pane, &model);
    ASSERT_TRUE(view->plot);
    const ZRXYPlot& price = *view->plot->subplots.front();
    // The brick renderer takes the main place at index 0, where the candles would otherwise be.
    auto* renko = dynamic_cast<ZRRenkoRender*>(price.renderers.front().get());
    ASSERT_NE(renko, nullptr);
    EXPECT_EQ(renko->showBars, withBars);
    EXPECT_EQ(renko->study.lock(), model.renkoState);
    // The bars are bound in both passes, even when only the bricks are shown.
    EXPECT_EQ(renko->baseBars.get(), bars.get());
    EXPECT_FALSE(price.alternateRenderer) << "no candle alternative for bricks";
    EXPECT_EQ(price.series.front(), withBars ? static_cast<const ZRBaseDataSerial*>(bars.get())
                                             : model.renkoState->bricks.get());
    // The date axis counts in items of the leading series, so its last index follows the bars in
    // one pass and the bricks in the other.
    EXPECT_EQ(price.dateAxis->last, withBars ? bars->count() - 1 : n - 1);
    expectMatchesReference(pane.frame(), withBars ? "chart_view_renko_over_bars" : "chart_view_renko_bricks", 24, 80);
  }
}

}  // namespace
