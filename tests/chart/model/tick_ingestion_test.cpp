// Live ticks into the chart's bars: which ticks are taken, which series receive them, the deferred
// work they leave, the thinned drop log, and the deferred work run (or kept) on the UI thread.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <thread>
#include <tuple>

#include "broker/tick_map.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_pane_surface.h"
#include "chart/engine/render/layer_compositor.h"
#include "chart/engine/series/bar_periods.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/overlays/overlay_shape_factory.h"
#include "chart/model/overlays/vwap_tool.h"
#include "chart_model_fixture.h"
#include "db/favorite_indicator_data.h"
#include "platform/gfx/gui_instance.h"
#include "platform/os/debug_output.h"
#include "shared/records/qk_tick.h"

namespace chart_model_test {
namespace {

using chart::model::kPendingNotifyDom;
using chart::model::kPendingRecalculate;
using chart::model::kPendingRedraw;
using chart::model::kPendingRefresh;

QKTick tickOf(const char* code, double last, int32_t time, int32_t volume = 1) {
  QKTick tick;
  std::memset(&tick, 0, sizeof tick);
  std::snprintf(tick.instrumentId, sizeof tick.instrumentId, "%s", code);
  tick.lastPrice = last;
  tick.bidPrice1 = last - 1;
  tick.askPrice1 = last + 1;
  tick.bidVolume1 = 3;
  tick.askVolume1 = 4;
  tick.volumeDelta = volume;
  tick.receiveTimeSec = time;
  tick.exchangeType = 1;
  return tick;
}

// The tick maps keep their entries for the process: each test uses codes of its own.
void publish(QKTick tick) {
  ASSERT_NE(register_contract(frontendTickMaps[1], tick.instrumentId), nullptr);
  frontendTickMaps[1].publish(tick);
}

class TickIngestionTest : public ChartModelTest {
 protected:
  void show(const char* code) {
    contract = future(code);
    writeBars(*contract, 6, *minuteBars(std::vector<double>(40, 3500.0)));  // 09:01 .. 09:40
    model = modelShowing(*contract, 6);
    view = std::make_unique<chart::engine::D2DXYChartView>(nullptr, nullptr);
    view->plot = std::make_unique<chart::engine::ZRCombinedDomainXYPlot>();
    model->chartView = view.get();
  }
  // Publishes the tick in the quotes and hands it to the model; the bits it left.
  uint32_t feed(const QKTick& tick) {
    publish(tick);
    model->ingestTick(tick);
    return model->pendingFlags.exchange(0);
  }
  // The period series as their readers see them: with the ticks held back for them.
  void catchUp() {
    std::lock_guard lock(model->seriesMutex);
    model->catchUpPeriodSeries();
  }

  // What the chart shows now is what a full calculation over the same bars gives.
  void expectAFullRunsResults() {
    const std::vector<std::string> primary = describeResults(model->primaryResults);
    const std::vector<std::string> secondary = describeResults(model->secondaryResults);
    {
      std::lock_guard lock(model->seriesMutex);
      model->primaryResults.clear();
      model->secondaryResults.clear();
      model->calculateAll(false);
    }
    ASSERT_EQ(describeResults(model->primaryResults), primary);
    ASSERT_EQ(describeResults(model->secondaryResults), secondary);
  }

  std::unique_ptr<ZRContract> contract;
  std::unique_ptr<ZRContractStatistics> model;
  std::unique_ptr<chart::engine::D2DXYChartView> view;
};

TEST_F(TickIngestionTest, NewBarReachesEveryPeriodSeriesAndAsksForRecalculationAndTheLadders) {
  show("ti2401");
  const int32_t bars = model->baseSeries->count();
  const int32_t fives = model->series5m->count();
  EXPECT_EQ(feed(tickOf("ti2401", 3510, cst(9, 40) + 30)), kPendingRefresh | kPendingRecalculate | kPendingNotifyDom);
  EXPECT_EQ(model->baseSeries->count(), bars + 1);
  EXPECT_EQ(model->displaySeries->count(), bars + 1);
  EXPECT_EQ(model->series1m->count(), bars + 1);
  EXPECT_EQ(model->series5m->count(), fives + 1);
  // A tick inside the bar reaches every period series too, not only the base and display bars.
  feed(tickOf("ti2401", 3520, cst(9, 40) + 40));
  catchUp();
  EXPECT_EQ(model->series1m->closes[bars], 3520);
  EXPECT_EQ(model->series5m->closes[fives], 3520);
  EXPECT_EQ(model->seriesDay->closes[model->seriesDay->count() - 1], 3520);
  EXPECT_EQ(model->displaySeries->volumes[bars], 2);  // each tick's volume once
  EXPECT_DOUBLE_EQ(model->askQuote, 3521);
  EXPECT_DOUBLE_EQ(model->bidQuote, 3519);
  EXPECT_EQ(model->askVolume1, 0);  // best volumes are a combination's

  // An anchored VWAP that ends on the last bar moves its end to the new bar.
  auto vwap = tillerbay::createOverlayShape(11);
  vwap->pointsList = {{static_cast<double>(model->displaySeries->timeAt(30)), 3500},
                      {static_cast<double>(model->displaySeries->timeAt(bars)), 3500}};
  vwap->onPointChanged(nullptr);
  auto* tool = dynamic_cast<tillerbay::ZROverlayShapeVWAP*>(vwap.get());
  ASSERT_NE(tool, nullptr);
  tool->extendsToLastBar = true;
  model->overlayList.shapes.push_back(std::move(vwap));
  feed(tickOf("ti2401", 3530, cst(9, 41) + 30));
  EXPECT_EQ(model->overlayList.shapes[0]->pointsList[1].x, model->displaySeries->timeAt(bars + 1));
}

// A chart whose load found no bars at all (a seconds period before its first tick): the ticks make
// its bars, each new one asking for the recalculation that builds the chart.
TEST_F(TickIngestionTest, AChartWhoseLoadFoundNoBarsTakesTheBarsItsTicksMake) {
  contract = future("ti2498");
  for (int32_t period : {4, 6}) {
    SCOPED_TRACE(period);
    model = modelShowing(*contract, period);
    view = std::make_unique<chart::engine::D2DXYChartView>(nullptr, nullptr);
    model->chartView = view.get();
    const int32_t step = period == 4 ? 15 : 60;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NE(feed(tickOf("ti2498", 3500 + i, cst(10, 1) + step * i)) & kPendingRecalculate, 0u) << "tick " << i;
      std::lock_guard lock(model->seriesMutex);
      model->calculateAll(true);
    }
    ASSERT_NE(model->baseSeries, nullptr);
    EXPECT_EQ(model->baseSeries->count(), 3);
    EXPECT_EQ(model->baseSeries->period, period);
    ASSERT_NE(model->displaySeries, nullptr);
    EXPECT_EQ(model->displaySeries->count(), 3);
    EXPECT_EQ(model->displaySeries->closes[2], 3502);
  }
}

// Every period series keys a tick as its own bar rule does: the session's rule, or China time
// without session rules where the session never filters; a closing minute's ticks and a second 0
// stay in the bars that rule gives them.
TEST_F(TickIngestionTest, EachPeriodSeriesKeysATickByItsOwnBarRule) {
  for (const bool sim : {false, true}) {
    const char* code = sim ? "ti2411" : "ti2410";
    show(code);
    model->session.isOpenctpSim = sim;
    model->series5s = minuteBars({3500}, 2);
    const chart::model::SessionDescriptor& rules = model->session;
    for (const int32_t t : {cst(9, 40) + 40, cst(9, 41), cst(10, 14) + 59, cst(10, 15), cst(10, 15) + 5,
                            cst(11, 29) + 30, cst(11, 30), cst(13, 30) + 1, cst(14, 59) + 59, cst(15, 0)}) {
      feed(tickOf(code, 3500, t));
      catchUp();
      for (const auto* series : {model->baseSeries.get(), model->displaySeries.get(), model->series5s.get(),
                                 model->series1m.get(), model->series5m.get(), model->series15m.get(),
                                 model->series30m.get(), model->seriesDay.get()}) {
        if (series == nullptr || series->count() == 0) continue;
        const int32_t want =
            sim ? tillerbay::computeBarTime(t, series->period, true, false, false, -1, -1, 28800)
                : tillerbay::computeBarTime(t, series->period, true, true, rules.isCffex, rules.dayCloseHhmm,
                                            rules.nightCloseHhmm, rules.tzOffsetSeconds);
        EXPECT_EQ(series->times[series->count() - 1], want)
            << (sim ? "simulated " : "session ") << "period " << series->period << " at " << t;
      }
    }
  }
}

// Inside a base bar the period series take the ticks when they are next read (or when the bar ends):
// they then hold exactly what merging each tick at once gives, over seconds with several ticks, more
// distinct seconds than are held back at a time, and the next base bar.
TEST_F(TickIngestionTest, PeriodSeriesReadLaterHoldWhatEachTickMergedAtOnceGives) {
  contract = future("ti2412");
  writeBars(*contract, 6, *minuteBars(std::vector<double>(40, 3500.0)));
  model = modelShowing(*contract, 8);  // five-minute bars made from the minute bars
  model->session.isOpenctpSim = true;
  model->series5s = minuteBars({3500}, 2);
  ASSERT_TRUE(model->baseSeries && model->series1m && model->series5m && model->seriesDay);
  std::vector<std::unique_ptr<ZROHLCDataSerial>> want;
  const auto periods = [&] {
    return std::vector<const ZROHLCDataSerial*>{model->series5s.get(),  model->series1m.get(), model->series5m.get(),
                                                model->series15m.get(), model->series30m.get(), model->seriesDay.get()};
  };
  for (const ZROHLCDataSerial* s : periods()) {
    want.emplace_back(s->cloneRange(0, s->count() - 1));
    want.back()->maxValue = s->maxValue;
    want.back()->minValue = s->minValue;
    want.back()->maxVolume = s->maxVolume;
  }
  const int32_t start = cst(9, 40) + 1;  // the 09:45 bar, then the 09:50 one
  int32_t step = 0;
  for (int32_t second = 0; second < 330; second += 1 + second % 3) {
    for (int k = 0; k <= second % 4; ++k, ++step) {
      const double price = 3500 + (step * 7) % 23 - 11;
      const int32_t volume = step % 5;
      feed(tickOf("ti2412", price, start + second, volume));
      for (auto& s : want) s->mergeBar(start + second, price, price, price, price, volume);
    }
    if (second == 120) {
      std::lock_guard lock(model->seriesMutex);
      const ZROHLCDataSerial* fives = model->getSeriesForPeriod(2);  // read in the middle of a base bar
      ASSERT_EQ(fives, model->series5s.get());
      EXPECT_EQ(fives->count(), want[0]->count());
      EXPECT_EQ(fives->closes[fives->count() - 1], want[0]->closes[want[0]->count() - 1]);
    }
  }
  catchUp();
  const std::vector<const ZROHLCDataSerial*> got = periods();
  for (std::size_t i = 0; i < got.size(); ++i) {
    const ZROHLCDataSerial& g = *got[i];
    const ZROHLCDataSerial& w = *want[i];
    ASSERT_EQ(g.count(), w.count()) << "period " << g.period;
    for (int32_t j = 0; j < w.count(); ++j) {
      EXPECT_EQ(std::tie(g.times[j], g.opens[j], g.highs[j], g.lows[j], g.closes[j], g.volumes[j]),
                std::tie(w.times[j], w.opens[j], w.highs[j], w.lows[j], w.closes[j], w.volumes[j]))
          << "period " << g.period << " bar " << j;
    }
    EXPECT_EQ(g.maxValue, w.maxValue) << "period " << g.period;
    EXPECT_EQ(g.minValue, w.minValue) << "period " << g.period;
    EXPECT_EQ(g.maxVolume, w.maxVolume) << "period " << g.period;
  }
}

TEST_F(TickIngestionTest, TicksInsideTheBarAskForARedrawOrARefresh) {
  show("ti2402");
  feed(tickOf("ti2402", 3500, cst(9, 40) + 30));  // opens the 09:41 bar
  struct Case {
    const char* label;
    double price;
    int32_t volume;
    uint32_t bits;
  } cases[] = {
      {"ordinary tick", 3500, 1, kPendingRedraw},
      {"new high of the display series", 3600, 1, kPendingRefresh},
      {"new low", 3400, 1, kPendingRefresh},
      {"volume spike", 3500, 500, kPendingRefresh},
      {"inside the range, the spike bar taking no volume", 3500, 0, kPendingRedraw},
  };
  int32_t second = 31;
  for (const Case& c : cases) {
    model->displaySeries->updateRange();
    EXPECT_EQ(feed(tickOf("ti2402", c.price, cst(9, 40) + second++, c.volume)), c.bits) << c.label;
  }
  // Without a plot there is nothing to draw yet.
  view->plot.reset();
  EXPECT_EQ(feed(tickOf("ti2402", 3500, cst(9, 40) + 50)), 0u);
}

TEST_F(TickIngestionTest, IgnoredTicksChangeNothing) {
  show("ti2403");
  publish(tickOf("ti2403", 3500, cst(9, 40) + 30));
  const int32_t bars = model->baseSeries->count();
  QKTick otherKind = tickOf("ti2403", 3510, cst(9, 41) + 30);
  otherKind.exchangeType = 2;
  const QKTick cases[] = {
      otherKind,
      tickOf("ti2403", 0, cst(9, 41) + 30),       // no last price
      tickOf("ti2403", 3510, cst(3, 0, 1)),        // outside the session
  };
  for (const QKTick& tick : cases) {
    model->ingestTick(tick);
    EXPECT_EQ(model->baseSeries->count(), bars);
    EXPECT_EQ(model->pendingFlags.load(), 0u);
  }
  // A NaN last price inside the session passes: the bar takes the quoted price.
  QKTick nanLast = tickOf("ti2403", std::nan(""), cst(9, 41) + 30);
  model->ingestTick(nanLast);
  EXPECT_EQ(model->baseSeries->count(), bars + 1);
  EXPECT_EQ(model->baseSeries->closes[bars], 3500);
}

TEST_F(TickIngestionTest, UnusableValuesAreDroppedAndLoggedAtPowersOfTwo) {
  show("ti2404");
  platform::os::DebugCapture capture;
  const int32_t bars = model->baseSeries->count();
  const uint64_t before = chart::model::droppedChartTicks();
  int lines = 0;
  for (int i = 0; i < 9; ++i) {
    // A quoted price of zero or less is no price of a single contract.
    feed(tickOf("ti2404", -5, cst(9, 41) + i));
    const uint64_t n = before + static_cast<uint64_t>(i) + 1;
    if ((n & (n - 1)) == 0) ++lines;
  }
  EXPECT_EQ(chart::model::droppedChartTicks(), before + 9);
  EXPECT_EQ(model->baseSeries->count(), bars);
  int printed = 0;
  for (const std::string& text : capture.texts()) printed += text.find(tillerbay::testing::gbk("[K线摄入]")) != std::string::npos ? 1 : 0;
  EXPECT_EQ(printed, lines);
}

TEST_F(TickIngestionTest, ANegativeSpreadIsMergedWhereASingleContractsPriceWouldBeDropped) {
  add(1, "tiA", 2, 10);
  add(1, "tiB", 2, 5);
  ZRContract a("tiA", 2), b("tiB", 2);
  a.exchange_type = b.exchange_type = 1;
  writeBars(a, 6, *minuteBars(std::vector<double>(10, 100.0)));
  writeBars(b, 6, *minuteBars(std::vector<double>(10, 60.0)));
  auto combo = std::make_unique<ZRContract>("SP tiA&tiB", 2);
  combo->exchange_type = 1;
  combo->isMultiLeg = true;
  combo->clearLegs();
  for (const auto& [code, direction, lots] : {std::tuple{"tiA", 1, 1}, std::tuple{"tiB", -1, 2}}) {
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    std::snprintf(leg->contract, sizeof leg->contract, "%s", code);
    leg->contractType = 2;
    leg->direction = direction;
    leg->num = lots;
    combo->addLeg(std::move(leg));
  }
  model = modelShowing(*combo, 6);
  ASSERT_TRUE(model->baseSeries);
  const uint64_t dropped = chart::model::droppedChartTicks();
  publish(tickOf("tiA", 100, cst(9, 10) + 30));
  publish(tickOf("tiB", 120, cst(9, 10) + 30));  // 100 - 2 x 120 x 5/10 = -20
  model->ingestTick(tickOf("tiB", 120, cst(9, 10) + 30));
  EXPECT_EQ(chart::model::droppedChartTicks(), dropped);
  EXPECT_EQ(model->baseSeries->closes[model->baseSeries->count() - 1], -20);
  EXPECT_EQ(model->askVolume1, 4);  // a combination's best volumes
  EXPECT_EQ(model->bidVolume1, 3);
}

// The layers a chart view marks, on a pane surface of their own, drawn once so that none is dirty.
struct LayerHost : chart::engine::ChartViewHost {
  explicit LayerHost(tillerbay::D3DGlobalContext* global) : surface(nullptr, global) {
    EXPECT_TRUE(surface.init(1.0f));
    surface.onSize(0, 64, 64, 1.0f);
    for (const auto& [name, key] : {std::pair{"backgound_k", 1}, {"realtime_k", 2}, {"toolbar", 0}})
      surface.compositor().registerLayer(name, key, [](chart::engine::D3DWindowContext*, const platform::gfx::RectF&,
                                                       bool) {});
    EXPECT_TRUE(surface.renderFrame());
  }
  chart::engine::D3DWindowContext* windowContext() override { return surface.context(); }
  tillerbay::D3DLayerCompositor& layerCompositor() override { return surface.compositor(); }
  float scaleFactor() const override { return 1.0f; }
  bool clientSize(int32_t*, int32_t*) const override { return false; }
  int32_t linkGroup() const override { return 0; }
  tillerbay::D3DLayerCompositor& layers() { return surface.compositor(); }
  tillerbay::D3DPaneSurface surface;
};

// A tick inside the current bar that leaves the visible bars and the value axes as they are redraws
// the realtime layer alone; a new bar or a price past the axis refreshes the chart and every layer.
TEST_F(TickIngestionTest, OnlyATickThatMovesNothingButTheLastBarRedrawsTheRealtimeLayerAlone) {
  show("ti2417");
  formulaLibrary()["VOLY"] = {"V:VOL;", "", 0};
  model->addIndicator(makeFormula("VOLY"));
  model->runDeferredWork();
  struct Case {
    const char* label;
    int32_t time;
    double price;
    bool everyLayer;
  } cases[] = {
      {"a new bar", cst(9, 40) + 10, 3500, true},
      {"inside the bar and the range", cst(9, 40) + 20, 3500, false},
      {"past the value axis", cst(9, 40) + 30, 3700, true},
      {"back inside", cst(9, 40) + 40, 3600, false},
  };
  // Pane surfaces draw through the GUI toolkit, offscreen.
  if (!platform::gfx::HasGuiInstance()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ASSERT_TRUE(platform::gfx::EnsureGuiInstance());
  tillerbay::D3DGlobalContext global;
  ASSERT_TRUE(global.create());
  for (const Case& c : cases) {
    LayerHost host(&global);
    ASSERT_FALSE(host.layers().isDirty("backgound_k"));
    view->pane = &host;
    const int refreshes = pane.refreshes;
    model->displaySeries->updateRange();
    publish(tickOf("ti2417", c.price, c.time));
    model->ingestTick(tickOf("ti2417", c.price, c.time));
    model->runDeferredWork();
    // The pane's refresh lays the chart out again and marks every layer.
    EXPECT_EQ(pane.refreshes - refreshes, c.everyLayer ? 1 : 0) << c.label;
    if (!c.everyLayer) {
      EXPECT_TRUE(host.layers().isDirty("realtime_k")) << c.label;
      EXPECT_FALSE(host.layers().isDirty("backgound_k")) << c.label;
      EXPECT_FALSE(host.layers().isDirty("toolbar")) << c.label;
    }
    view->pane = nullptr;
  }
}

TEST_F(TickIngestionTest, DeferredWorkRunsWhenTheChartIsReadyAndWaitsWhileItIsBusy) {
  show("ti2405");
  formulaLibrary()["VOLX"] = {"V:VOL;", "", 0};
  model->addIndicator(makeFormula("VOLX"));
  model->pendingFlags = kPendingRefresh | kPendingRecalculate | kPendingNotifyDom | kPendingRedraw;
  pane.busy = 1;
  model->runDeferredWork();
  EXPECT_EQ(model->pendingFlags.load(), kPendingRefresh | kPendingRecalculate);  // kept for later
  EXPECT_EQ(pane.deferredRequests, 1) << "the pane is asked to come back without waiting for a tick";
  EXPECT_EQ(pane.domPosts, std::vector<uint32_t>{chart::model::kNewBarToDomPanes});
  EXPECT_TRUE(model->secondaryResults.empty());
  EXPECT_EQ(pane.refreshes, 0);

  pane.busy = 0;
  model->runDeferredWork();
  EXPECT_EQ(model->pendingFlags.load(), 0u);
  EXPECT_EQ(model->secondaryResults.size(), 1u);  // recalculated
  EXPECT_EQ(pane.refreshes, 1);
  EXPECT_EQ(pane.deferredRequests, 1);
  model->runDeferredWork();  // nothing pending: nothing done
  EXPECT_EQ(pane.refreshes, 1);
}

// Whatever the order in which ticks merge and the pane's timer runs the deferred work, the indicators
// the chart shows afterwards are those a full calculation over the same bars gives: the system's EMA
// (nested averages, REF and unnamed IF lines), VOL and MACD over three bars of ticks.
TEST_F(TickIngestionTest, IndicatorsEqualAFullRunWhenTheDeferredWorkRunsAfterAnyTick) {
  for (const auto& f : systemIndicators())
    if (f->name == "EMA" || f->name == "VOL" || f->name == "MACD")
      formulaLibrary()[f->name] = {f->content(), f->paramContent(), f->is_primary};
  ASSERT_EQ(formulaLibrary().size(), 3u);
  struct Tick {
    int32_t time;
    double price;
    int32_t volume;
  };
  const Tick ticks[] = {{cst(9, 40) + 10, 3496, 3}, {cst(9, 40) + 30, 3501, 0}, {cst(9, 40) + 50, 3499, 5},
                        {cst(9, 41) + 10, 3502, 2}, {cst(9, 41) + 30, 3495, 1}, {cst(9, 41) + 50, 3493, 0},
                        {cst(9, 42) + 10, 3494, 4}, {cst(9, 42) + 30, 3498, 2}};
  constexpr int kTicks = sizeof ticks / sizeof ticks[0];
  show("ti2409");
  const std::unique_ptr<ZROHLCDataSerial> loaded(model->baseSeries->clone());
  // Each bit of the pattern: the timer runs after that tick (always after the last, as it comes
  // round at last); the chart is busy at the ticks of the second mask, so the work it gets is kept.
  for (uint32_t pattern = 0; pattern < (1u << kTicks); pattern += 3) {
    const uint32_t busyAt = pattern * 37 % (1u << kTicks);
    SCOPED_TRACE(testing::Message() << "timer after ticks " << pattern << ", busy at " << busyAt);
    model = std::make_unique<ZRContractStatistics>(&pane);
    model->setFormulaLoader(&libraryFormula);
    model->periodType = 6;
    model->setShownContract(contract.get());
    model->addIndicator(makeFormula("EMA"));
    model->addIndicator(makeFormula("VOL"));
    model->addIndicator(makeFormula("MACD"));
    {
      std::lock_guard lock(model->seriesMutex);
      model->reloadSeries();
      model->calculateAll(false);
    }
    model->chartView = view.get();
    for (int k = 0; k < kTicks; ++k) {
      QKTick tick = tickOf("ti2409", ticks[k].price, ticks[k].time, ticks[k].volume);
      publish(tick);
      model->ingestTick(tick);
      if ((pattern >> k & 1u) != 0 || k == kTicks - 1) {
        pane.busy = (busyAt >> k & 1u) != 0 && k != kTicks - 1 ? 1 : 0;
        model->runDeferredWork();
        pane.busy = 0;
      }
    }
    model->runDeferredWork();
    ASSERT_EQ(model->displaySeries->count(), loaded->count() + 3);
    ASSERT_NO_FATAL_FAILURE(expectAFullRunsResults());
  }
}

// Every system indicator on the chart: a tick into the last bar runs each formula over the last bar
// alone and a new bar over the bars from the old last one, never over the whole series (but for the
// Chan structure, which has no incremental form), and what the chart shows afterwards is what a full
// calculation gives.
TEST_F(TickIngestionTest, TicksRunEveryIndicatorOverTheLastBarsAloneAndEqualAFullRun) {
  std::vector<std::string> names;
  for (const auto& f : systemIndicators()) {
    formulaLibrary()[f->name] = {f->content(), f->paramContent(), f->is_primary};
    names.push_back(f->name);
  }
  ASSERT_FALSE(names.empty());
  show("ti2410");
  for (const std::string& name : names) model->addIndicator(makeFormula(name.c_str()));
  {
    std::lock_guard lock(model->seriesMutex);
    model->calculateAll(false);
  }
  const int32_t time[] = {cst(9, 40) + 20, cst(9, 40) + 40, cst(9, 41) + 10, cst(9, 41) + 30, cst(9, 42) + 5};
  const double price[] = {3496, 3503, 3490, 3499, 3507};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const int32_t before = model->displaySeries->count();
    QKTick tick = tickOf("ti2410", price[k], time[k], 2);
    publish(tick);
    model->ingestTick(tick);
    model->runDeferredWork();
    const int32_t n = model->displaySeries->count();
    const int32_t first = n == before ? n - 1 : before - 1;
    for (const auto* results : {&model->primaryResults, &model->secondaryResults})
      for (const auto& r : *results)
        if (r->formula && r->formula->program != nullptr) {
          // CHANLUN works its structure out from the first bar at every run, and the nodes after it too.
          const bool wholeSeries = r->formula->content().find("CHANLUN") != std::string::npos;
          if (wholeSeries)
            EXPECT_EQ(r->formula->start, -1) << r->name;
          else
            EXPECT_GE(r->formula->start, first) << r->name << " ran from bar " << r->formula->start << " of " << n;
        }
  }
  expectAFullRunsResults();
}

TEST_F(TickIngestionTest, TicksOnASecondThreadMergeWhileTheUiThreadRecalculates) {
  show("ti2406");
  publish(tickOf("ti2406", 3500, cst(9, 40) + 30));
  const int32_t bars = model->baseSeries->count();
  std::thread feeder([&] {
    // Thirty minutes of ticks, 09:41 to 10:10, clear of the morning break.
    for (int i = 0; i < 1800; ++i) model->ingestTick(tickOf("ti2406", 3500, cst(9, 41) + 30 + i / 60 * 60));
  });
  for (int i = 0; i < 50; ++i) {
    std::lock_guard lock(model->seriesMutex);
    model->chartRenderType = i % 2 == 0 ? 2 : 0;
    model->calculateAll(true);
  }
  feeder.join();
  EXPECT_EQ(model->baseSeries->count(), bars + 30);
  EXPECT_EQ(model->displaySeries->count(), model->baseSeries->count());
}

TEST_F(TickIngestionTest, TicksOnASecondThreadWhileTheUiThreadSwitchesContractsPeriodsAndRenko) {
  auto a = future("ti2407");
  auto b = future("ti2408");
  std::vector<double> closes;
  for (int i = 0; i < 40; ++i) closes.push_back(3500 + 7 * (i % 5));
  writeBars(*a, 6, *minuteBars(closes));
  writeBars(*b, 6, *minuteBars(closes));
  publish(tickOf("ti2407", 3500, cst(9, 40) + 30));
  publish(tickOf("ti2408", 3600, cst(9, 40) + 30));
  model = std::make_unique<ZRContractStatistics>(&pane);
  model->setFormulaLoader(&libraryFormula);
  view = std::make_unique<chart::engine::D2DXYChartView>(nullptr, nullptr);
  model->chartView = view.get();
  model->switchContract(a.get(), 0, -1);
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    for (int i = 0; i < 10000; ++i) {
      const int32_t time = cst(9, 41) + 30 + (i / 400) * 60;  // 25 minutes, clear of the morning break
      model->ingestTick(tickOf(i % 2 == 0 ? "ti2407" : "ti2408", 3500, time));
    }
    done = true;
  });
  int rounds = 0;
  while (!done || rounds < 4) {
    model->switchContract(rounds % 2 == 0 ? b.get() : a.get(), 0, -1);
    model->periodType = rounds % 3 == 0 ? 8 : 6;
    model->loadDataSerialFromFileAndCalculate();
    model->chartRenderType = 2;
    model->toggleRenkoOriginBars();
    model->chartRenderType = rounds % 2 == 0 ? 2 : 0;
    model->scrollBars(rounds % 2 == 0 ? 3 : -3);
    model->runDeferredWork();
    ++rounds;
  }
  feeder.join();
  std::lock_guard lock(model->seriesMutex);
  ASSERT_TRUE(model->baseSeries);
  EXPECT_GE(model->baseSeries->count(), 1);
}

}  // namespace
}  // namespace chart_model_test
