// The chart model behind a real chart pane in the workstation as the program wires it, on the paper
// CTP: rb2410 at one minute shows the bars the data service put into the disk cache, with the EMA,
// VOL and MACD of the program database's system indicators, a trend line and an anchored VWAP from
// the pane's saved state; ticks replayed by the paper CTP then grow its last bars, and the picture
// matches its kept reference. A new bar leaves its recalculation and refresh while the chart is busy
// and tells a depth-of-market pane; the intraday chart draws the replayed ticks from the contract's
// shared tick queue (a picture of its own), and a chart that leaves the contract and comes back finds
// the same queue with the ticks played meanwhile.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "backend/backend_bootstrap.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/overlays/vwap_tool.h"
#include "chart/model/dom/ctp_dom_core.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "gfx_test_support.h"
#include "mainframe/pane_openers.h"
#include "panes/chart/chart_toolbar.h"
#include "panes/chart/contract_chart_pane.h"
#include "paper_minute_bars.h"
#include "paper_replay_rows.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "program_fixture.h"
#include "proxy_answers.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/docking_pane_base.h"

namespace program_wiring_test {
namespace {

namespace pui = platform::ui;

// The pane's saved chart: the system indicators by name, a trend line over the served bars (2024-06-07
// 09:20 to 10:40) and a VWAP from 10:00 to their last bar, which it follows onto the replayed bars.
Json::Value savedChart(const std::string& contractKey) {
  Json::Value chart(Json::objectValue);
  Json::Value ema(Json::objectValue), vol(Json::objectValue), macd(Json::objectValue);
  ema["indicator"] = "EMA";
  vol["indicator"] = "VOL";
  macd["indicator"] = "MACD";
  chart["primaryIndicatorList"].append(ema);
  chart["secondIndicatorList"].append(vol);
  chart["secondIndicatorList"].append(macd);
  const auto drawing = [](int32_t code, int32_t colour, std::initializer_list<std::pair<int64_t, double>> anchors) {
    Json::Value shape(Json::objectValue);
    shape["shapeType"] = code;
    shape["periodType"] = 6;
    shape["lineWidth"] = 2;
    shape["lineColor"] = colour;
    for (const auto& [x, y] : anchors) {
      Json::Value point(Json::objectValue);
      point["x"] = static_cast<Json::Int64>(x);
      point["y"] = y;
      shape["pointsList"].append(point);
    }
    return shape;
  };
  const Json::Value line = drawing(1, 0x00FFFF, {{1717723200, 3490}, {1717728000, 3497}});
  const Json::Value vwap = drawing(11, 0xFF00FF, {{1717725600, 0}, {1717729140, 0}});
  chart["overlaysByContract"][contractKey].append(line);
  chart["overlaysByContract"][contractKey].append(vwap);
  return chart;
}

// A depth-of-market pane stand-in: counts the new-bar messages charts send it.
class DomTestPane : public ui::docking::QKDockingPane {
 public:
  DomTestPane() { setPaneType(ui::docking::kDomPaneType); }
  pui::LRESULT windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) override {
    if (m == chart::model::kNewBarToDomPanes) ++newBars;
    return QKDockingPane::windowProc(m, w, l);
  }
  int newBars = 0;
};

// The ticks in the shared queue of the chart's core.
int32_t queuedTicks(const chart::model::ZRContractStatistics& model) {
  if (!model.domQueue) return -1;
  std::shared_lock lock(model.domQueue->lock);
  return model.domQueue->count;
}

// The picture of the chart pane as the session left it, the cursor far away, against its kept
// reference.
void expectChartPicture(panes::chart::CDockingContractChartWnd& chart, pui::HWND main, const char* name) {
  chart.markAllLayersDirty();
  pui::SetCursorPos(3000, 3000);
  const uint64_t frames = chart.composedFrames();
  pui::InvalidateRect(chart.hwnd(), nullptr, false);
  ASSERT_TRUE(until([&] { return chart.composedFrames() > frames; }));
  pui::UpdateWindow(main);
  pui::RECT shown{};
  pui::GetWindowRect(chart.hwnd(), &shown);
  const std::string shotPath = pui::testing::OutputPath((std::string(name) + ".png").c_str());
  ASSERT_TRUE(pui::SaveDesktopPng(shotPath.c_str(), shown));
  const auto shot = platform::gfx::Image::loadPng(shotPath);
  ASSERT_TRUE(shot.has_value());
  expectMatchesReference(*shot, name, 40, 1500);
  std::filesystem::remove(shotPath);
}

TEST_F(ProgramWiringTest, ChartModelOfAPaperChartDrawsItsCachedBarsIndicatorsDrawingsAndReplayedTicks) {
  MinuteBarService service(root_.path() / "https");
  chart::engine::setChartClock([] { return int64_t{1717985400}; });  // 2024-06-10 10:10 China time
  struct Restore {
    ~Restore() { chart::engine::setChartClock(nullptr); }
  } restore;
  ASSERT_TRUE(start());
  setWebServiceHosts({"https://api.invalid", "", service.server.base()});
  PaperReplayRows replay(root_.path());
  ASSERT_TRUE(replay.ready());

  // Floated clear of the workspace's own panes, so the picture shows the chart alone.
  auto* chart = dynamic_cast<panes::chart::CDockingContractChartWnd*>(
      createPaneInCurrentWorkspace(ui::docking::kChartPaneType, u"行情", pui::RECT{1200, 100, 1900, 560}));
  ASSERT_NE(chart, nullptr);
  // Its frame placed and sized alike whatever floating geometry the process remembers.
  pui::MoveWindow(pui::GetAncestor(chart->hwnd(), pui::GA_ROOT), 1200, 100, 700, 460, true);
  const std::unique_ptr<tillerbay::ZRContract> paperRb = paperFuture("rb2410");
  ASSERT_NE(paperRb, nullptr);
  tillerbay::ZRContract& rb = *paperRb;
  ASSERT_TRUE(chart->writeStateSection("chart", savedChart(rb.displayKey())));
  chart->chartModel()->readChartState();
  chart->setContract(&rb, 0, -1);
  chart::model::ZRContractStatistics* model = chart->chartModel();
  ASSERT_TRUE(until([&] {
    return chart->chartView()->plot != nullptr && model->baseSeries != nullptr && model->baseSeries->count() >= 120 &&
           !model->isDownloading;
  })) << (model->baseSeries ? model->baseSeries->count() : -1) << " bars";
  ASSERT_TRUE(until([&] {
    return model->primaryResults.size() == 1 && model->secondaryResults.size() == 2 && model->unresolvedPrimary.empty() &&
           model->unresolvedSecondary.empty();
  })) << "the system indicators come from the back end: " << model->primaryResults.size() << " "
         << model->secondaryResults.size() << " " << model->primaryIndicatorNames.size();
  EXPECT_EQ(model->secondaryIndicatorNames, (std::vector<std::string>{"VOL", "MACD"}));
  ASSERT_EQ(model->overlayList.shapes.size(), 2u);

  // Three minutes of replayed ticks, each played once the chart has taken the one before (the stream
  // hands a contract's latest tick on): the chart gains their bars.
  struct Tick {
    int minute, second;
    double price;
  };
  const Tick ticks[] = {{9, 10, 3496}, {9, 30, 3501}, {9, 50, 3499}, {10, 10, 3502}, {10, 30, 3495},
                        {10, 50, 3493}, {11, 10, 3494}, {11, 30, 3498}};
  int32_t bars = 0;
  for (const Tick& t : ticks) {
    ASSERT_TRUE(replay.playMinute(t.minute, {t.price}, t.second));
    ASSERT_TRUE(until([&] {
      const std::lock_guard<std::mutex> lock(model->seriesMutex);
      const tillerbay::ZROHLCDataSerial* s = model->baseSeries.get();
      bars = s != nullptr ? s->count() : 0;
      return bars > 0 && s->closes[bars - 1] == t.price;
    })) << "the tick at " << t.price;
  }
  EXPECT_EQ(bars, 123);
  ASSERT_TRUE(until([&] { return model->pendingFlags.load() == 0; })) << "the pane's timer ran the deferred work";
  const auto& vwap = static_cast<const tillerbay::ZROverlayShapeVWAP&>(*model->overlayList.shapes[1]);
  ASSERT_TRUE(vwap.vwapSeriesSet.average) << "the saved VWAP is computed over the bars";

  expectChartPicture(*chart, mainWindow(), "chart_model_paper_rb2410");

  // The intraday chart: the replayed ticks in the contract's shared queue, drawn beside the bars.
  const std::shared_ptr<chart::model::CTPDomCore> core = model->domCore;
  ASSERT_NE(core, nullptr);
  ASSERT_EQ(model->domQueue, core->tickRing()) << "the chart draws its core's queue";
  ASSERT_TRUE(until([&] { return queuedTicks(*model) == 8; })) << queuedTicks(*model) << " ticks queued";
  panes::chart::showDomColumn(*chart);  // as the toolbar's depth-column button does
  chart->markAllLayersDirty();
  expectChartPicture(*chart, mainWindow(), "chart_model_paper_rb2410_intraday");

  // A new bar while the chart is busy: its recalculation and refresh wait (bits 4 and 2), the
  // depth-of-market pane hears of it (bit 8) at once.
  auto* dom = new DomTestPane;  // the pane belongs to its window
  ASSERT_TRUE(dom->create(u"DOM", mainWindow(), 4713));
  const int32_t results = model->primaryResults.front()->outputs.front()->mainSeries->count();
  chart->chartView()->building = true;
  ASSERT_TRUE(replay.playMinute(12, {3504}, 10));
  ASSERT_TRUE(until([&] { return dom->newBars == 1; })) << "3125 to the depth-of-market pane";
  EXPECT_EQ(model->pendingFlags.load() & (chart::model::kPendingRefresh | chart::model::kPendingRecalculate),
            chart::model::kPendingRefresh | chart::model::kPendingRecalculate);
  EXPECT_EQ(model->primaryResults.front()->outputs.front()->mainSeries->count(), results) << "not recalculated yet";
  chart->chartView()->building = false;
  ASSERT_TRUE(until([&] {
    const std::lock_guard<std::mutex> lock(model->seriesMutex);
    return model->pendingFlags.load() == 0 &&
           model->primaryResults.front()->outputs.front()->mainSeries->count() == results + 1;
  })) << "the kept work runs once the chart is ready: bits " << model->pendingFlags.load() << ", "
         << model->primaryResults.front()->outputs.front()->mainSeries->count() << " values for " << results + 1
         << " bars";
  EXPECT_EQ(dom->newBars, 1);
  dom->destroyWindow();
  EXPECT_EQ(queuedTicks(*model), 9);

  // Leaving the contract and coming back: the same core, holding the tick played meanwhile.
  const std::unique_ptr<tillerbay::ZRContract> paperM = paperFuture("m2409");
  ASSERT_NE(paperM, nullptr);
  chart->setContract(paperM.get(), 0, -1);
  ASSERT_NE(model->domCore, core);
  ASSERT_TRUE(replay.playMinute(13, {3506}, 10));
  ASSERT_TRUE(until([&] {
    std::shared_lock lock(core->tickRing()->lock);
    return core->tickRing()->count == 10;
  })) << "the core takes the contract's ticks while no chart shows it";
  chart->setContract(&rb, 0, -1);
  EXPECT_EQ(model->domCore, core);
  EXPECT_EQ(queuedTicks(*model), 10);
}

}  // namespace
}  // namespace program_wiring_test
