// Trading from the chart pane as the program wires it, on the paper CTP with the sample day replayed
// and the paper account logged in: a strategy made from the chart (404) and bound, its trade lock
// (457); a trigger line of that strategy given 6 units and then deleted from the line menu (511, 513);
// follow order by an account group (115, 459, 460) and the combination commands (453 to 455), each
// answered by the back end and its refusal shown; a spread market maker made from a two-leg priced
// combination (700) over the spread of the legs' recorded ticks, shown on the chart and loaded into
// the program's spread-tier editor, a click at the last spread a sell tier there, and its panel's
// status button running it (733), pictured.

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/backtest_tick_frame.h"
#include "app/command_result_notice.h"
#include "app/signed_in_user.h"
#include "chart/engine/plot/autotrade_panel_buttons.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/spread_series_cache.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/strategy_trigger_line.h"
#include "core/code_page.h"
#include "mainframe/main_frame.h"
#include "mainframe/pane_openers.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_commands.h"
#include "panes/chart/chart_spread_mm.h"
#include "panes/chart/chart_strategy_access.h"
#include "panes/chart/chart_tooltip_window.h"
#include "panes/chart/chart_trading.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/settings/autotrade/autotrade_history_pane.h"
#include "panes/settings/autotrade/autotrade_log_pane.h"
#include "panes/settings/autotrade/autotrade_property_pane.h"
#include "panes/settings/autotrade/autotrade_property_rows.h"
#include "panes/settings/autotrade/spread_tier_editor.h"
#include "paper_chart_support.h"
#include "platform/os/code_page.h"
#include "platform/ui/keys.h"
#include "platform/ui/styles.h"
#include "program_fixture.h"
#include "proxy_answers.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/autotrade_payloads.h"
#include "transport/proxy/chunk_assembly.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_record_maps.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/sender_records.h"
#include "transport/proxy/strategy_overlay_state.h"
#include "ui/controls/popup_menu_clicks.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/controls/popups/toast_notify_wnd.h"
#include "ui/docking/batch_render_stats.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;
using panes::chart::CDockingContractChartWnd;

class ChartTradingPaperRun : public ProgramWiringTest {
 protected:
  // The charts here draw the bars their own server serves on 2024-06-07. The K-line cache is the
  // process's: an earlier test in this process may have left rb2410's bars of its own day there (the
  // strategy card's pictures serve today's, near 3470), which the chart would draw after the served
  // day whenever the replay clock's cut keeps them, as it does once the date has moved on past them.
  void SetUp() override {
    ProgramWiringTest::SetUp();
    tillerbay::KlineDiskCache::instance().memory().dropPrefix("");
  }
  void TearDown() override {
    chart::model::SpreadSeriesCache::instance().setTickFetcher(nullptr);
    chart::model::SpreadSeriesCache::instance().clear();
    ProgramWiringTest::TearDown();
  }
  CDockingContractChartWnd* openChart() {
    return dynamic_cast<CDockingContractChartWnd*>(
        openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  }
  // The chart of the stamped paper rb2410 once its served bars are drawn; null when they did not come.
  CDockingContractChartWnd* openChartWithBars() {
    CDockingContractChartWnd* chart = openChart();
    const std::unique_ptr<tillerbay::ZRContract> rb = stampedPaperRb2410();
    if (chart == nullptr || rb == nullptr) return nullptr;
    chart->setContract(rb.get(), 0, -1);
    const bool drawn = uit::PumpUntil(
        [&] { return chart->chartView()->plot != nullptr && chart->chartModel()->baseSeries && !chart->chartModel()->isDownloading; },
        60000);
    return drawn ? chart : nullptr;
  }
  // Two hours of the legs' recorded ticks on the chart clock's day, one every 15 s from 09:00: rb2410's
  // bid and m2409's ask, so the bought rb2410 less the sold m2409 wanders round 490.
  static void routeLegTicks(PaperBarServer& barServer) {
    barServer.server().route("/api/v1/btk/tick", [](const test_http::Request& r) {
      const bool rb = r.target.find("contract=rb2410&") != std::string::npos;
      std::vector<BacktestTick> ticks;
      for (int k = 0; k < 480; ++k) {
        const int seconds = 9 * 3600 + 15 * k;
        const int time = (seconds / 3600 * 10000 + seconds / 60 % 60 * 100 + seconds % 60) * 1000;
        const float bid = rb ? 3490.0f + std::round(12 * std::sin(k / 23.0)) : 2999.0f + std::round(6 * std::cos(k / 17.0));
        ticks.push_back(BacktestTick{20240607, time, bid, bid + 1, 5, 5});
      }
      return test_http::Reply::text(200, test_http::tickFrame(ticks, static_cast<std::int64_t>(ticks.size())),
                                    "application/octet-stream");
    });
  }
  // A chart of the priced combination of rb2410 at its bid less m2409 at its ask, once the spread's
  // bars built from both legs' ticks are in; null when they did not come.
  CDockingContractChartWnd* openSpreadChart() {
    CDockingContractChartWnd* chart = openChart();
    if (chart == nullptr) return nullptr;
    auto combo = paperContract("rb2410&m2409");
    combo->isMultiLeg = true;
    combo->legList.clear();
    for (const auto& [code, mode, direction] : {std::tuple{"rb2410", 1, 1}, std::tuple{"m2409", 2, -1}}) {
      auto leg = std::make_unique<tillerbay::ZRContractLeg>();
      std::strcpy(leg->contract, code);
      leg->num = 1;
      leg->direction = direction;
      leg->priceMode = mode;
      combo->legList.push_back(std::move(leg));
    }
    chart->setContract(combo.get(), 0, -1);
    const bool in = uit::PumpUntil([&] {
      const auto* model = chart->chartModel();
      return model->baseSeries && model->baseSeries->count() > 0 && !model->isDownloading;
    }, 60000);
    return in ? chart : nullptr;
  }
  // A chart on rb2410 bound to a strategy made from it; the strategy's id (0 when that failed).
  int64_t chartWithStrategy(CDockingContractChartWnd*& chart) {
    chart = openChart();
    if (chart == nullptr) return 0;
    chart->setContract(paperContract("rb2410").get(), 0, -1);
    if (!panes::chart::createStrategyFromChart(*chart)) return 0;
    return chart->chartModel()->strategyId;
  }
  // Waits for the main window's latest notice to read the text (UTF-8).
  static bool noticeShows(const std::string& text) {
    return uit::PumpUntil([&] {
      const tillerbay::UiNotice* n = CMainFrame::instance()->lastNotice();
      return n != nullptr && acpToUtf8(n->text) == text;
    }, 30000);
  }
  static std::string lastNoticeText() {
    const tillerbay::UiNotice* n = CMainFrame::instance()->lastNotice();
    return n != nullptr ? std::string(acpToUtf8(n->text)) : std::string();
  }
  // The auto-trade as the back end's own lists (710: 0 and 1 the live ones, 2 the archived) give it,
  // asked until `holds` is true of it (the back end writes through its database writer); nullopt when
  // it never was.
  template <class Holds>
  static std::optional<tillerbay::ZRAutoTradeData> storedAutoTradeWhen(int64_t id, const char* user, Holds holds,
                                                                       std::vector<int32_t> lists = {0, 1}) {
    QKClientProxy* proxy = clientProxy();
    struct Answers {  // filled on the stream thread
      std::mutex lock;
      std::optional<tillerbay::ZRAutoTradeData> found;
      int count = 0;
    };
    for (int attempt = 0; proxy != nullptr && attempt < 100; ++attempt) {
      auto answers = std::make_shared<Answers>();
      for (const int32_t status : lists)
        proxy->queryAutotrades(user, kPaperAccountId, status, [answers, id](const RecordRows& rows, int32_t) {
          std::lock_guard guard(answers->lock);
          if (rows.rowSize >= static_cast<int32_t>(sizeof(tillerbay::ZRAutoTradeData)))
            for (std::size_t k = 0; k < rows.count(); ++k) {
              tillerbay::ZRAutoTradeData r;
              std::memcpy(static_cast<void*>(&r), rows.row(k), sizeof r);
              if (r.id == id) answers->found = r;
            }
          ++answers->count;
        });
      const bool answered = uit::PumpUntil([&] {
        std::lock_guard guard(answers->lock);
        return answers->count == static_cast<int>(lists.size());
      }, 30000);
      if (!answered) return std::nullopt;
      std::lock_guard guard(answers->lock);
      if (answers->found && holds(*answers->found)) return answers->found;
    }
    return std::nullopt;
  }
  static std::u16string lastToast() {
    return ui::controls::CToastNotifyWnd::openToasts().empty() ? u"(none)"
                                                              : ui::controls::CToastNotifyWnd::openToasts().back()->text;
  }
  static void pressOverlayPart(CDockingContractChartWnd& chart, int64_t id, int32_t part) {
    ASSERT_TRUE(panes::chart::applyStrategyOverlayPress(
        id, [part](FutureStrategy&, ClientStrategyAnnex& annex) { annex.overlay.hitCode = part; }));
    chart.pointer.pressed = true;
    panes::chart::pressStrategyOverlay(chart, platform::gfx::PointF{10, 10});
  }
};

// The frames a chart with bars composes are what the performance pane's batch statistics report.
TEST_F(ChartTradingPaperRun, AChartsComposedFramesFeedTheBatchStatistics) {
  PaperBarServer barServer(root_.path() / "https", 3490.0f);
  FixedChartClock clock;
  ASSERT_TRUE(start());
  barServer.useForMarketData();
  ui::docking::batchRenderStats() = ui::docking::BatchRenderStats{};
  CDockingContractChartWnd* chart = openChartWithBars();
  ASSERT_NE(chart, nullptr);
  const auto composed = chart->composedFrames();
  platform::ui::InvalidateRect(chart->hwnd(), nullptr, false);
  ASSERT_TRUE(uit::PumpUntil([&] { return chart->composedFrames() > composed; }, 30000));
  const ui::docking::BatchRenderStats& stats = ui::docking::batchRenderStats();
  EXPECT_GT(stats.sampledFrames, 0u);
  EXPECT_GT(stats.lastPrimitives, 0u);
  EXPECT_GT(stats.lastDrawCalls, 0u);
  EXPECT_GT(stats.peakFrameMs, 0.0);
}

TEST_F(ChartTradingPaperRun, StrategyMadeFromTheChartIsBoundAndLocked) {
  PaperBarServer barServer(root_.path() / "https", 3490.0f);
  FixedChartClock clock;
  ASSERT_TRUE(start());
  barServer.useForMarketData();
  CDockingContractChartWnd* chart = openChartWithBars();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(panes::chart::createStrategyFromChart(*chart));
  const int64_t id = chart->chartModel()->strategyId;
  ASSERT_GT(id, 0) << "bound with the back end's id";
  ASSERT_NE(getClientFutureStrategy(id), nullptr);
  EXPECT_EQ(getClientFutureStrategy(id)->is_trade_locked, 0);
  ASSERT_TRUE(panes::chart::applyStrategyOverlayPress(
      id, [](FutureStrategy&, ClientStrategyAnnex& annex) { annex.overlay.hitCode = kOverlayLock; }));
  panes::chart::pressStrategyOverlay(*chart, platform::gfx::PointF{10, 10});
  ASSERT_TRUE(uit::PumpUntil([&] {
    const auto s = getClientFutureStrategy(id);
    return s && s->is_trade_locked != 0;
  }, 30000)) << "the back end locked the strategy and told the front end";
  ASSERT_NO_FATAL_FAILURE(expectChartPicture(*chart, mainWindow(), "chart_strategy_locked")) << "the card's lock is red";
}

TEST_F(ChartTradingPaperRun, TriggerLineMenuSetsUnitsAndDeletesTheLineInTheBackEnd) {
  PaperBarServer barServer(root_.path() / "https", 3490.0f);
  FixedChartClock clock;
  ASSERT_TRUE(start());
  barServer.useForMarketData();
  CDockingContractChartWnd* chart = openChartWithBars();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(panes::chart::createStrategyFromChart(*chart));
  const int64_t id = chart->chartModel()->strategyId;
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(id);
  ASSERT_NE(strategy, nullptr);
  StrategyTriggerLine added{};
  std::strcpy(added.account_id, kPaperAccountId);
  std::strcpy(added.contract, "rb2410");
  added.strategy_id = id;
  added.horizon_type = 1;
  added.y1 = added.y2 = 3495;  // on the bars, above the replay's last price
  added.trigged_action = 1;
  added.trigged_position = 1;
  QKClientProxy* proxy = clientProxy();
  ASSERT_EQ(proxy->sendTriggerLineAdd(nullptr, strategy.get(), &added).code, 0);
  ASSERT_TRUE(uit::PumpUntil([&] { return getClientTriggerLinesOfStrategy(id).size() == 1; }, 30000));
  const auto units = [&] {
    int32_t n = -1;
    withClientTriggerLine(added.id, [&n](const StrategyTriggerLine& l) { n = l.trigged_position; });
    return n;
  };

  chart->pointer.selectedTriggerLineIndex = 0;
  platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_COMMAND, 10635, 0);
  EXPECT_EQ(units(), 6) << "the accepted 511 shows on the front end's line";
  // The back end's own copy, republished (522) over a mirror cleared here, has the 6 units too.
  withClientTriggerLine(added.id, [](StrategyTriggerLine& l) { l.trigged_position = 0; });
  ASSERT_EQ(proxy->requestTriggerLineSnapshot(kPaperAccountId).get().result, 0);
  EXPECT_TRUE(uit::PumpUntil([&] { return units() == 6; }, 30000)) << units();
  ASSERT_NO_FATAL_FAILURE(expectChartPicture(*chart, mainWindow(), "chart_trigger_line_six_units"));

  platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_COMMAND, 10601, 0);
  EXPECT_TRUE(uit::PumpUntil([&] { return getClientTriggerLinesOfStrategy(id).empty(); }, 30000))
      << "513 removed the line in the back end, whose removal reached the registry";
}

// The line menu of a trade-locked strategy's trigger line changes nothing in the back end (no 511, no
// 513): the lock's notice and the refusal sound instead, as the ladder and the chart's drags refuse.
TEST_F(ChartTradingPaperRun, TraderWeekTriggerLineMenuOfALockedStrategySendsNothing) {
  PaperBarServer barServer(root_.path() / "https", 3490.0f);
  FixedChartClock clock;
  ASSERT_TRUE(start());
  barServer.useForMarketData();
  CDockingContractChartWnd* chart = openChartWithBars();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(panes::chart::createStrategyFromChart(*chart));
  const int64_t id = chart->chartModel()->strategyId;
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(id);
  ASSERT_NE(strategy, nullptr);
  StrategyTriggerLine added{};
  std::strcpy(added.account_id, kPaperAccountId);
  std::strcpy(added.contract, "rb2410");
  added.strategy_id = id;
  added.horizon_type = 1;
  added.y1 = added.y2 = 3495;
  added.trigged_action = 1;
  added.trigged_position = 1;
  QKClientProxy* proxy = clientProxy();
  ASSERT_EQ(proxy->sendTriggerLineAdd(nullptr, strategy.get(), &added).code, 0);
  ASSERT_TRUE(uit::PumpUntil([&] { return getClientTriggerLinesOfStrategy(id).size() == 1; }, 30000));
  ASSERT_NO_FATAL_FAILURE(pressOverlayPart(*chart, id, kOverlayLock));
  ASSERT_TRUE(uit::PumpUntil([&] {
    const auto s = getClientFutureStrategy(id);
    return s && s->is_trade_locked != 0;
  }, 30000));
  // The lock's notices and the refusal sounds the program gives, counted on their way.
  const NoticeServices program = noticeServices();
  auto lockNotices = std::make_shared<std::atomic<int>>(0), refusals = std::make_shared<std::atomic<int>>(0);
  NoticeServices counted = program;
  counted.playNotifySound = [program, refusals](int32_t kind) {
    if (kind == 2) ++*refusals;
    if (program.playNotifySound) program.playNotifySound(kind);
  };
  counted.postToMainWindow = [program, lockNotices](std::unique_ptr<tillerbay::UiNotice>& n) {
    if (n != nullptr && acpToUtf8(n->text) == std::string("策略已锁定交易, 已拦下本笔")) ++*lockNotices;
    return program.postToMainWindow ? program.postToMainWindow(n) : false;
  };
  installNoticeServices(counted);
  const auto backEndLine = [&] {
    ASSERT_EQ(proxy->requestTriggerLineSnapshot(kPaperAccountId).get().result, 0);
  };
  const auto units = [&] {
    int32_t n = -1;
    withClientTriggerLine(added.id, [&n](const StrategyTriggerLine& l) { n = l.trigged_position; });
    return n;
  };
  chart->pointer.selectedTriggerLineIndex = 0;
  for (const int command : {10635, 10627, 10601}) {  // 6 units, a sell, the deletion
    const int notices = *lockNotices, sounds = *refusals;
    platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_COMMAND, static_cast<platform::ui::WPARAM>(command), 0);
    EXPECT_TRUE(uit::PumpUntil([&] { return *lockNotices > notices && *refusals > sounds; }, 10000))
        << command << ": the lock's notice and the refusal sound; the last notice " << lastNoticeText();
  }
  // The back end's own copy, republished over a mirror cleared here: one unit, a buy, still there.
  withClientTriggerLine(added.id, [](StrategyTriggerLine& l) { l.trigged_position = 0; });
  backEndLine();
  EXPECT_TRUE(uit::PumpUntil([&] { return units() == 1; }, 30000)) << units();
  ASSERT_EQ(getClientTriggerLinesOfStrategy(id).size(), 1u);
  EXPECT_EQ(snapshotOfClientTriggerLinesOfStrategy(id).front()->trigged_action, 1);
  installNoticeServices(program);
}

TEST_F(ChartTradingPaperRun, FollowOrderAndCombinationCommandsShowTheBackEndsAnswers) {
  ASSERT_TRUE(start());
  CDockingContractChartWnd* chart = nullptr;
  const int64_t id = chartWithStrategy(chart);
  ASSERT_GT(id, 0);
  QKClientProxy* proxy = clientProxy();
  std::vector<AccountGroupRecord> groups;
  ASSERT_EQ(proxy->queryAccountGroups(groups), 0);
  ASSERT_TRUE(groups.empty());
  pressOverlayPart(*chart, id, kOverlayLink);
  EXPECT_TRUE(noticeShows("没有账号组, 请先在 系统-多账户下单 中创建")) << lastNoticeText();
  EXPECT_EQ(ui::controls::CPopupMenuWnd::currentMenu, nullptr);

  // A group without members: listed by 115 and picked, then refused by 459 as not holding the
  // strategy's account.
  AccountGroupRecord group{};
  std::strcpy(group.name, "空账户组");
  int64_t groupId = 0;
  std::string text;
  ASSERT_EQ(proxy->saveAccountGroup(group, &groupId, &text), 0) << text;
  pressOverlayPart(*chart, id, kOverlayLink);
  ui::controls::CPopupMenuWnd* menu = ui::controls::CPopupMenuWnd::currentMenu;
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 1u);
  EXPECT_EQ(acpToUtf8(menu->items[0].text), std::string("空账户组"));
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(1));
  EXPECT_TRUE(noticeShows("策略所属账户[PAPERCTP]不在账号组内")) << lastNoticeText();
  EXPECT_EQ(getClientFutureStrategy(id)->follow_group_id, 0);
  panes::chart::disableFollowOrder(*chart, 2);
  EXPECT_TRUE(noticeShows("该策略未启用跟单")) << "460 of a strategy without follow order: " << lastNoticeText();

  // The combination commands reach the back end, which keeps them to stock-option accounts.
  for (int command : {4310, 4309, 4324}) {
    const uint64_t before = CMainFrame::instance()->noticesShown();
    platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_COMMAND, static_cast<platform::ui::WPARAM>(command), 0);
    EXPECT_TRUE(uit::PumpUntil([&] { return CMainFrame::instance()->noticesShown() > before; }, 30000)) << command;
    EXPECT_EQ(lastNoticeText(), "command requires SOPT account") << command;
  }
}

TEST_F(ChartTradingPaperRun, SpreadMakerFromATwoLegCombinationRunsFromItsPanel) {
  PaperBarServer barServer(root_.path() / "https", 3490.0f);
  routeLegTicks(barServer);
  FixedChartClock clock;
  ASSERT_TRUE(start());
  barServer.useForMarketData();
  CDockingContractChartWnd* chart = openSpreadChart();
  ASSERT_NE(chart, nullptr) << "the spread of the legs' ticks reached the chart";
  {
    const auto& bars = *chart->chartModel()->baseSeries;
    EXPECT_NEAR(bars.closes[bars.count() - 1], 3490 + std::round(12 * std::sin(479 / 23.0)) - (3000 + std::round(6 * std::cos(479 / 17.0))), 1e-6)
        << "the last bar closes at rb2410's bid less m2409's ask";
  }
  panes::chart::createSpreadMarketMakerFromChart(*chart, std::nullopt);
  ASSERT_TRUE(uit::PumpUntil([&] { return chart->chartModel()->hasAutoTrade; }, 30000)) << "700 answered an id";
  const int64_t id = chart->chartModel()->autoTradeId;
  ASSERT_GT(id, 0);
  const panes::settings::SpreadTierWorkingCopy& draft = panes::settings::spreadTierWorkingCopy();
  EXPECT_EQ(draft.record.id, id) << "the program's editor holds the new maker";
  EXPECT_EQ(panes::settings::spreadLegB(draft.record), "m2409");
  EXPECT_STREQ(draft.record.contract, "rb2410");

  // A click at the spread's last value on the chart of the legs' ticks is a sell tier at that value,
  // added to the shown maker in the editor.
  // The value axis is read off a frame composed for the spread's bars, not one drawn before they came.
  const auto composeFrame = [&] {
    const uint64_t frames = chart->composedFrames();
    chart->markAllLayersDirty();
    platform::ui::InvalidateRect(chart->hwnd(), nullptr, false);
    return uit::PumpUntil([&] { return chart->composedFrames() > frames; }, 30000);
  };
  ASSERT_TRUE(composeFrame());
  double lastSpread = 0;
  float lastY = 0;
  {
    const ::chart::engine::ZRXYPlot& first = *chart->chartView()->plot->subplots.front();
    std::lock_guard lock(chart->chartModel()->seriesMutex);
    const tillerbay::ZRBaseDataSerial& spread = *first.series.front();
    lastSpread = spread.valueAt(spread.count() - 1);
    lastY = first.valueAxis->valueToPixel(lastSpread, first.dataRect, first.valueEdge);
  }
  panes::chart::addSpreadTierAtPrice(*chart, platform::ui::POINT{200, static_cast<int>(std::floor(lastY))});
  ASSERT_EQ(draft.tierCount, 1);
  EXPECT_EQ(draft.record.id, id);
  EXPECT_EQ(draft.tiers[0].direction, -1) << "at the last value: a sell tier";
  EXPECT_NEAR(draft.tiers[0].baseSpread, lastSpread, 0.5);

  // Once the back end holds the maker (its row is written by the database writer), the status button
  // of the suspended maker runs it.
  QKClientProxy* proxy = clientProxy();
  int32_t answer = -1;
  for (int attempt = 0; attempt < 200 && answer != 0; ++attempt) {
    std::optional<int32_t> got;
    proxy->sendAutotradeUpdateIsDebug(kPaperAccountId, id, "rb2410", 0,
                                      [&got](int32_t result, const char*, const char*) { got = result; });
    ASSERT_TRUE(uit::PumpUntil([&] { return got.has_value(); }, 30000));
    answer = *got;
  }
  ASSERT_EQ(answer, 0) << "the back end holds the maker";

  // Each click loads the shown maker into the editor and adds a tier, sent from the editor (738); the
  // back end's push brings the stored tiers back to the chart. Sells rise from the first tier and buys
  // fall below the last value until twelve are held; the thirteenth is refused and the editor keeps
  // twelve. The back end stores all twelve.
  const std::string user = draft.record.userId;
  const double s0 = draft.tiers[0].baseSpread;
  const auto applyAndSee = [&](int32_t count) {
    if (ui::controls::CPopupPropertyGridWnd::instance == nullptr) return false;
    panes::settings::applySpreadTierEdits(platform::ui::POINT{200, 150}, 1, ui::controls::CPopupPropertyGridWnd::instance);
    std::u16string toast;
    const bool seen = uit::PumpUntil([&] {
      if (!ui::controls::CToastNotifyWnd::openToasts().empty()) toast = lastToast();
      const tillerbay::ZRAutoTradeData* shown = panes::chart::shownAutoTrade(*chart);
      return shown != nullptr && static_cast<int32_t>(panes::chart::spreadTierRows(*shown).size()) == count;
    }, 60000);
    if (!seen) {
      std::string sent;
      for (int32_t i = 0; i < draft.tierCount; ++i)
        sent += std::to_string(draft.tiers[i].direction) + "@" + std::to_string(draft.tiers[i].baseSpread) + " ";
      ADD_FAILURE() << "sent " << sent << "; the last toast: " << platform::os::utf16ToUtf8(toast);
    }
    return seen;
  };
  const auto clickAt = [&](double price) {
    // The value axis settles at the next frame after the pushed tiers were drawn.
    composeFrame();
    float y = 0;
    {
      const ::chart::engine::ZRXYPlot& first = *chart->chartView()->plot->subplots.front();
      std::lock_guard lock(chart->chartModel()->seriesMutex);
      y = first.valueAxis->valueToPixel(price, first.dataRect, first.valueEdge);
    }
    panes::chart::addSpreadTierAtPrice(*chart, platform::ui::POINT{200, static_cast<int>(std::lround(y))});
  };
  ASSERT_TRUE(applyAndSee(1)) << "the first tier comes back; last toast: " << platform::os::utf16ToUtf8(lastToast());
  for (int k = 1; k <= 5; ++k) {
    clickAt(s0 + k);
    ASSERT_TRUE(applyAndSee(1 + k)) << k << ": " << platform::os::utf16ToUtf8(lastToast());
  }
  for (int k = 2; k <= 7; ++k) {
    clickAt(s0 - k);
    ASSERT_TRUE(applyAndSee(5 + k)) << k << ": " << platform::os::utf16ToUtf8(lastToast());
  }
  ASSERT_EQ(draft.tierCount, 12);
  clickAt(s0 + 6);
  EXPECT_EQ(draft.tierCount, 12) << "the thirteenth tier is refused";
  EXPECT_EQ(lastToast(), u"挡位数量已达上限");
  EXPECT_NE(ui::controls::CPopupPropertyGridWnd::instance, nullptr) << "the editor still opens";
  const auto twelveStored = [&](const tillerbay::ZRAutoTradeData& r) {
    return panes::chart::spreadTierRows(r).size() == 12u;
  };
  const auto twelve = storedAutoTradeWhen(id, user.c_str(), twelveStored);
  ASSERT_TRUE(twelve.has_value()) << "the back end stores twelve tiers; last toast: "
                                  << platform::os::utf16ToUtf8(lastToast());
  {
    const std::vector<panes::chart::SpreadTierRow> rows = panes::chart::spreadTierRows(*twelve);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(rows[static_cast<size_t>(k)].side, -1) << k;
      EXPECT_EQ(rows[static_cast<size_t>(k)].baseSpread, draft.tiers[k].baseSpread) << k;
      EXPECT_NEAR(rows[static_cast<size_t>(k)].baseSpread, s0 + k, 0.5) << k;
      EXPECT_EQ(rows[static_cast<size_t>(6 + k)].side, 1) << 6 + k;
      EXPECT_EQ(rows[static_cast<size_t>(6 + k)].baseSpread, draft.tiers[6 + k].baseSpread) << 6 + k;
      EXPECT_NEAR(rows[static_cast<size_t>(6 + k)].baseSpread, s0 - 2 - k, 0.5) << 6 + k;
    }
  }

  // The lowest buy tier dragged to 3.1234 on a combination priced in ticks of 0.2 is submitted at
  // the release as 3.2, and the back end stores 3.2.
  const double tick = chart->contract()->minTick;
  chart->contract()->minTick = 0.2;
  {
    std::lock_guard lock(chart->chartModel()->seriesMutex);
    ASSERT_EQ(chart->chartModel()->tiers.size(), 12u);
    chart->chartModel()->tiers[11].price = 3.1234;
  }
  chart->pointer.levelDragged = true;
  ASSERT_TRUE(panes::chart::submitDraggedSpreadTiers(*chart));
  chart->contract()->minTick = tick;
  const auto dragged = storedAutoTradeWhen(id, user.c_str(), [](const tillerbay::ZRAutoTradeData& r) {
    const auto rows = panes::chart::spreadTierRows(r);
    return rows.size() == 12u && std::fabs(rows[11].baseSpread - 3.2) < 1e-9;
  });
  EXPECT_TRUE(dragged.has_value()) << "the back end stores the dragged tier at 3.2";

  // The status button of the suspended maker posts 4011, which runs it; of the running one 4010,
  // which suspends it: each checked in the back end's own record.
  auto& model = *chart->chartModel();
  model.panelHitCode = chart::engine::kPanelStatus;
  panes::chart::onAutoTradePanelClick(*chart);
  ASSERT_TRUE(uit::PumpUntil([&] {
    const auto live = clientAutotradeStatusMap().get(id);
    return live && live->is_enabled != 0;
  }, 60000)) << "733 ran the maker in the back end";
  EXPECT_TRUE(storedAutoTradeWhen(id, user.c_str(), [](const tillerbay::ZRAutoTradeData& r) { return r.isEnabled != 0; }))
      << "the back end stores the maker as running";
  model.panelHitCode = chart::engine::kPanelStatus;
  panes::chart::onAutoTradePanelClick(*chart);
  ASSERT_TRUE(uit::PumpUntil([&] {
    const auto live = clientAutotradeStatusMap().get(id);
    return live && live->is_enabled == 0;
  }, 60000)) << "733 suspended the maker in the back end";
  EXPECT_TRUE(storedAutoTradeWhen(id, user.c_str(), [](const tillerbay::ZRAutoTradeData& r) { return r.isEnabled == 0; }))
      << "the back end stores the maker as suspended";
  model.panelHitCode = chart::engine::kPanelStatus;
  panes::chart::onAutoTradePanelClick(*chart);
  ASSERT_TRUE(uit::PumpUntil([&] {
    const auto live = clientAutotradeStatusMap().get(id);
    return live && live->is_enabled != 0;
  }, 60000)) << "running again for the picture";
  // The tier lines take the running state when a record is shown; a pushed record may come before
  // the status it follows, so the shown one is set again once the status is in.
  {
    const tillerbay::ZRAutoTradeData* shown = panes::chart::shownAutoTrade(*chart);
    ASSERT_NE(shown, nullptr);
    const tillerbay::ZRAutoTradeData again = *shown;
    panes::chart::setAutoTradeRecord(*chart, again);
  }

  // The running maker's panel and its twelve tiers over the spread's bars (the lowest buy, at 3.2, lies
  // below the plot), the editor and its toasts closed (they open over the chart).
  if (ui::controls::CPopupPropertyGridWnd* editor = ui::controls::CPopupPropertyGridWnd::instance)
    platform::ui::DestroyWindow(editor->hwnd());
  const std::vector<ui::controls::CToastNotifyWnd*> toasts = ui::controls::CToastNotifyWnd::openToasts();
  for (ui::controls::CToastNotifyWnd* toast : toasts) platform::ui::DestroyWindow(toast->hwnd());
  ASSERT_NO_FATAL_FAILURE(expectChartPicture(*chart, mainWindow(), "chart_spread_maker_panel"));
}

// Every button of the auto-trade card pressed with the mouse as a trader presses it: each does what
// its tooltip says, and the back end reports the auto-trade's state afterwards.
TEST_F(ChartTradingPaperRun, TraderPressesEveryButtonOfTheAutoTradeCard) {
  ASSERT_TRUE(start());
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  CDockingContractChartWnd* chart = openChartWithBars();
  ASSERT_NE(chart, nullptr);
  const std::string user = signedInUser().userId;
  tillerbay::ZRAutoTradeData record;
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  record.type = 1;
  record.periodType = 6;
  record.longInitPosition = 1;
  record.shortInitPosition = 1;
  std::snprintf(record.userId, sizeof record.userId, "%s", user.c_str());
  std::strcpy(record.accountId, kPaperAccountId);
  std::strcpy(record.contract, "rb2410");
  const auto added = answerOf([&](QKClientProxy::ResultCallback cb) { proxy->addAutotrade(record, std::move(cb)); });
  ASSERT_TRUE(added.has_value());
  record.id = std::atoll(added->body.c_str());
  ASSERT_GT(record.id, 0) << added->message;
  const int64_t id = record.id;
  AutoTradeSpecialInput formula;  // prices above the day's: no signal
  formula.indicatorName = "UPDOWN";
  formula.formula = "ENTERLONG:C>O AND C>9000; EXITLONG:C<O AND C>9000; ENTERSHORT:0; EXITSHORT:0;";
  const auto saved = answerOf([&](QKClientProxy::ResultCallback cb) {
    proxy->sendAutotradeSpecialOption(record, formula, std::move(cb));
  });
  ASSERT_TRUE(saved.has_value());
  ASSERT_EQ(saved->result, 0) << saved->message;
  panes::chart::setAutoTradeRecord(*chart, record);

  // The card drawn, its buttons' rectangles recorded; a button is pressed at its centre.
  const auto centreOf = [&](chart::engine::AutoTradePanelPart part) {
    const uint64_t frames = chart->composedFrames();
    chart->markAllLayersDirty();
    platform::ui::InvalidateRect(chart->hwnd(), nullptr, false);
    EXPECT_TRUE(uit::PumpUntil([&] { return chart->composedFrames() > frames; }, 30000));
    for (const auto& b : chart::engine::autoTradePanelButtons())
      if (b.id == part) {
        const platform::gfx::RectF r = b.rect(*chart->chartModel());
        return platform::ui::POINT{static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2)};
      }
    return platform::ui::POINT{-1, -1};
  };
  const auto tipOf = [&](platform::ui::POINT at) {
    return panes::chart::chartToolTipAt(*chart, platform::gfx::PointF{static_cast<float>(at.x), static_cast<float>(at.y)});
  };
  const auto press = [&](platform::ui::POINT at) {
    const platform::ui::LPARAM where = platform::ui::MAKELPARAM(at.x, at.y);
    platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_MOUSEMOVE, 0, where);
    platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_LBUTTONDOWN, platform::ui::MK_LBUTTON, where);
    platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_LBUTTONUP, 0, where);
  };
  const auto live = [&] { return clientAutotradeStatusMap().get(id); };
  const auto backEnd = [&](auto holds) { return storedAutoTradeWhen(id, user.c_str(), holds).has_value(); };

  // ▤ "查看日志": the log pane opens on this auto-trade and then shows the lines its back end writes.
  platform::ui::POINT at = centreOf(chart::engine::kPanelLog);
  EXPECT_EQ(tipOf(at), "查看日志");
  press(at);
  panes::settings::CDockingCTPAutotradeLogWnd* log = nullptr;
  ASSERT_TRUE(uit::PumpUntil([&] {
    log = dynamic_cast<panes::settings::CDockingCTPAutotradeLogWnd*>(
        ui::docking::findPaneByType(panes::settings::kAutotradeLogPaneType));
    return log != nullptr && log->shownId() == id;
  }, 30000));

  // ⏻ "挂起" while suspended: pressed, the back end runs it (733), allowed to open or not as before.
  at = centreOf(chart::engine::kPanelStatus);
  EXPECT_EQ(tipOf(at), "挂起");
  press(at);
  ASSERT_TRUE(uit::PumpUntil([&] { return live() && live()->is_enabled != 0; }, 60000)) << lastNoticeText();
  EXPECT_TRUE(backEnd([](const tillerbay::ZRAutoTradeData& r) { return r.isEnabled != 0 && r.isCanOpen == 0; }));
  EXPECT_TRUE(chart->chartModel()->hasAutoTrade) << "the card stays";
  const auto logText = [&] { return platform::os::utf16ToUtf8(platform::ui::GetWindowText(log->view())); };
  EXPECT_TRUE(uit::PumpUntil([&] { return !logText().empty(); }, 30000)) << "the log pane shows the auto-trade's log";

  // ▷ "禁止开仓" while running and not allowed to open: pressed, the back end allows it (734); again, it
  // forbids it; the auto-trade keeps running.
  at = centreOf(chart::engine::kPanelCanOpen);
  const std::string canOpenTip = tipOf(at);
  EXPECT_TRUE(canOpenTip == "禁止开仓") << canOpenTip;
  press(at);
  ASSERT_TRUE(uit::PumpUntil([&] { return live() && live()->is_can_open != 0; }, 60000)) << lastNoticeText();
  EXPECT_TRUE(backEnd([](const tillerbay::ZRAutoTradeData& r) { return r.isEnabled != 0 && r.isCanOpen != 0; }));
  at = centreOf(chart::engine::kPanelCanOpen);
  EXPECT_EQ(tipOf(at), "允许开仓");
  press(at);
  ASSERT_TRUE(uit::PumpUntil([&] { return live() && live()->is_can_open == 0; }, 60000)) << lastNoticeText();
  EXPECT_TRUE(backEnd([](const tillerbay::ZRAutoTradeData& r) { return r.isEnabled != 0 && r.isCanOpen == 0; }));

  // ◷ "查看历史成交" and ⚙ "设置": their panes open on this auto-trade; nothing changes in the back end.
  at = centreOf(chart::engine::kPanelHistory);
  EXPECT_EQ(tipOf(at), "查看历史成交");
  press(at);
  EXPECT_TRUE(uit::PumpUntil([&] {
    return ui::docking::findPaneByType(panes::settings::kAutotradeHistoryPaneType) != nullptr;
  }, 30000));
  at = centreOf(chart::engine::kPanelSettings);
  EXPECT_EQ(tipOf(at), "设置");
  press(at);
  EXPECT_TRUE(uit::PumpUntil([&] {
    auto* prop = dynamic_cast<panes::settings::CDockingCTPAutotradePropertyWnd*>(
        ui::docking::findPaneByType(panes::settings::kAutotradePropertyPaneType));
    return prop != nullptr && prop->record().id == id;
  }, 30000));

  // ⋯ "操作": the operations menu of a running auto-trade without strategies.
  at = centreOf(chart::engine::kPanelOperations);
  EXPECT_EQ(tipOf(at), "操作");
  press(at);
  const ui::controls::CPopupMenuWnd* menu = nullptr;
  ASSERT_TRUE(uit::PumpUntil([&] { return (menu = ui::controls::CPopupMenuWnd::currentMenu) != nullptr; }, 30000));
  std::vector<std::string> offered;
  for (const auto& item : menu->items) offered.push_back(acpToUtf8(item.text));
  EXPECT_EQ(offered, (std::vector<std::string>{"开多", "开空", "平多仓", "平空仓", "-", "关闭"}));
  platform::ui::DestroyWindow(menu->hwnd());

  // ⏻ "正常" (or warming up) while running: pressed, the back end suspends it.
  at = centreOf(chart::engine::kPanelStatus);
  const std::string statusTip = tipOf(at);
  EXPECT_TRUE(statusTip == "正常" || statusTip == "预热中(数据未ready, 不开仓)") << statusTip;
  press(at);
  ASSERT_TRUE(uit::PumpUntil([&] { return live() && live()->is_enabled == 0; }, 60000)) << lastNoticeText();
  EXPECT_TRUE(backEnd([](const tillerbay::ZRAutoTradeData& r) { return r.isEnabled == 0 && r.isCanOpen == 0; }));

  // ⊠ "关闭面板(取消联动)": the card goes, the chart is bound to nothing, the auto-trade is as it was.
  at = centreOf(chart::engine::kPanelClosePanel);
  EXPECT_EQ(tipOf(at), "关闭面板(取消联动)");
  press(at);
  EXPECT_TRUE(uit::PumpUntil([&] { return !chart->chartModel()->hasAutoTrade; }, 30000));
  EXPECT_EQ(chart->chartModel()->strategyId, 0);
  EXPECT_TRUE(backEnd([](const tillerbay::ZRAutoTradeData& r) { return r.isEnabled == 0 && r.isCanOpen == 0 && r.isArchived == 0; }));

  // The menu's "关闭" on the card shown again archives the auto-trade in the back end (733 value 2).
  panes::chart::setAutoTradeRecord(*chart, record);
  press(centreOf(chart::engine::kPanelOperations));
  ASSERT_TRUE(uit::PumpUntil([&] { return (menu = ui::controls::CPopupMenuWnd::currentMenu) != nullptr; }, 30000));
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(panes::chart::kAutoTradeClose));
  EXPECT_TRUE(storedAutoTradeWhen(id, user.c_str(), [](const tillerbay::ZRAutoTradeData& r) { return r.isArchived != 0; }, {2}))
      << lastNoticeText();
}

// Every button of a strategy's card on the chart pressed with the mouse as a trader presses it; what
// each changes the back end reports afterwards (its pushed strategy), what each opens is open.
TEST_F(ChartTradingPaperRun, TraderPressesEveryButtonOfTheStrategyCard) {
  PaperBarServer barServer(root_.path() / "https", 3490.0f);
  FixedChartClock clock;
  ASSERT_TRUE(start());
  barServer.useForMarketData();
  CDockingContractChartWnd* chart = openChartWithBars();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(panes::chart::createStrategyFromChart(*chart));
  const int64_t id = chart->chartModel()->strategyId;
  ASSERT_GT(id, 0);
  const std::unique_ptr<tillerbay::ZRContract> bound = stampedPaperRb2410();
  const auto live = [&] { return getClientFutureStrategy(id); };
  // The card drawn again; the centre of one of its parts as the last frame placed it.
  const auto centreOf = [&](platform::gfx::RectF StrategyOverlayState::*part) {
    const uint64_t frames = chart->composedFrames();
    chart->markAllLayersDirty();
    platform::ui::InvalidateRect(chart->hwnd(), nullptr, false);
    EXPECT_TRUE(uit::PumpUntil([&] { return chart->composedFrames() > frames; }, 30000));
    platform::gfx::RectF r{};
    panes::chart::applyStrategyOverlayPress(id, [&](FutureStrategy&, ClientStrategyAnnex& a) { r = a.overlay.*part; });
    EXPECT_GT(r.right, r.left) << "the part is drawn";
    return platform::ui::POINT{static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2)};
  };
  const auto press = [&](platform::ui::POINT at) {
    const platform::ui::LPARAM where = platform::ui::MAKELPARAM(at.x, at.y);
    platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_MOUSEMOVE, 0, where);
    platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_LBUTTONDOWN, platform::ui::MK_LBUTTON, where);
    platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_LBUTTONUP, 0, where);
  };
  const auto menuItem = [](const char* text) {
    const ui::controls::CPopupMenuWnd* menu = nullptr;
    if (!uit::PumpUntil([&] { return (menu = ui::controls::CPopupMenuWnd::currentMenu) != nullptr; }, 30000)) return -1;
    for (const auto& item : menu->items)
      if (acpToUtf8(item.text) == std::string(text)) return item.id;
    return -1;
  };

  // The padlock locks, and again unlocks (457).
  ASSERT_EQ(live()->is_trade_locked, 0);
  press(centreOf(&StrategyOverlayState::lockButton));
  ASSERT_TRUE(uit::PumpUntil([&] { return live()->is_trade_locked != 0; }, 30000)) << lastNoticeText();
  press(centreOf(&StrategyOverlayState::lockButton));
  ASSERT_TRUE(uit::PumpUntil([&] { return live()->is_trade_locked == 0; }, 30000)) << lastNoticeText();

  // The close-behaviour button turns closing once flat over (452), and back.
  const bool closesWhenFlat = live()->ruleSet.isQ1;
  press(centreOf(&StrategyOverlayState::runButton));
  ASSERT_TRUE(uit::PumpUntil([&] { return live()->ruleSet.isQ1 != closesWhenFlat; }, 30000)) << lastNoticeText();
  press(centreOf(&StrategyOverlayState::runButton));
  ASSERT_TRUE(uit::PumpUntil([&] { return live()->ruleSet.isQ1 == closesWhenFlat; }, 30000)) << lastNoticeText();

  // The stop text's menu: "固定tick跟随" turns the stop on (451), "不止损" off again (452).
  ASSERT_FALSE(live()->ruleSet.isA0);
  press(centreOf(&StrategyOverlayState::stopText));
  int item = menuItem("固定tick跟随");
  ASSERT_GT(item, 0);
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(item));
  ASSERT_TRUE(uit::PumpUntil([&] { return live()->ruleSet.isA0; }, 30000)) << lastNoticeText();
  press(centreOf(&StrategyOverlayState::stopText));
  item = menuItem("不止损");
  ASSERT_GT(item, 0);
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(item));
  ASSERT_TRUE(uit::PumpUntil([&] { return !live()->ruleSet.isA0; }, 30000)) << lastNoticeText();

  // The copy-trading icon: without an account group the back end has none to offer, and says so.
  press(centreOf(&StrategyOverlayState::linkButton));
  EXPECT_TRUE(noticeShows("没有账号组, 请先在 系统-多账户下单 中创建")) << lastNoticeText();
  EXPECT_EQ(live()->follow_group_id, 0);

  // The trade-history icon opens the strategy's 历史成交.
  press(centreOf(&StrategyOverlayState::roundButton));
  EXPECT_TRUE(uit::PumpUntil([&] { return ui::docking::findPaneByType(33) != nullptr; }, 30000));

  // ⊠ takes the strategy off the chart; the back end keeps it as it was.
  press(centreOf(&StrategyOverlayState::closeButton));
  EXPECT_TRUE(uit::PumpUntil([&] { return chart->chartModel()->strategyId == 0; }, 30000));
  EXPECT_TRUE(live() != nullptr && live()->status != 3) << "the strategy is not closed";

  // Bound again, the status badge's menu closes it (432) and the back end reports it closed.
  chart->setContract(bound.get(), id, -1);
  press(centreOf(&StrategyOverlayState::statusBadge));
  item = menuItem("改为-关闭");
  ASSERT_GT(item, 0);
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(item));
  EXPECT_TRUE(uit::PumpUntil([&] { return live() == nullptr || live()->status == 3; }, 30000)) << lastNoticeText();
}

// "价差做市" saved in the new auto-trade pane opened from a priced two-leg combination's 新建 › 算法交易:
// the combination's chart makes the maker (700) and shows it, the editor holds it with its leg B, and
// the pane says where its tiers are added; the pane itself sends nothing.
TEST_F(ChartTradingPaperRun, TraderWeekSpreadMakerSavedInTheNewAutoTradePaneIsMadeByItsChart) {
  PaperBarServer barServer(root_.path() / "https", 3490.0f);
  routeLegTicks(barServer);
  FixedChartClock clock;
  ASSERT_TRUE(start());
  barServer.useForMarketData();
  CDockingContractChartWnd* chart = openSpreadChart();
  ASSERT_NE(chart, nullptr) << "the spread of the legs' ticks reached the chart";
  ASSERT_TRUE(panes::chart::openNewAutoTrade(*chart));
  auto* prop = dynamic_cast<panes::settings::CDockingCTPAutotradePropertyWnd*>(
      ui::docking::findPaneByType(panes::settings::kAutotradePropertyPaneType));
  ASSERT_NE(prop, nullptr);
  ui::controls::PropertyGridItem* kind = nullptr;
  for (ui::controls::PropertyGridItem& item : prop->grid()->rows)
    if (item.id == panes::settings::kRowKind) kind = &item;
  ASSERT_NE(kind, nullptr);
  const auto& kinds = panes::settings::autotradeKindChoices();
  for (std::size_t k = 0; k < kinds.size(); ++k)
    if (kinds[k].type == 37) kind->choiceIndex = static_cast<int32_t>(k);
  prop->grid()->onChange(prop->grid());
  ASSERT_TRUE(uit::PumpUntil([&] { return prop->record().type == 37; }, 10000));
  prop->saveOptions();
  ASSERT_TRUE(uit::PumpUntil([&] { return chart->chartModel()->hasAutoTrade; }, 30000)) << "700 answered an id";
  const int64_t id = chart->chartModel()->autoTradeId;
  ASSERT_GT(id, 0);
  const panes::settings::SpreadTierWorkingCopy& draft = panes::settings::spreadTierWorkingCopy();
  EXPECT_EQ(draft.record.id, id) << "the program's editor holds the new maker";
  EXPECT_EQ(panes::settings::spreadLegB(draft.record), "m2409");
  EXPECT_EQ(prop->sends(), 0);
  ui::controls::CPopupConfirmWnd* told = nullptr;
  for (platform::ui::HWND h = platform::ui::GetTopWindow(nullptr); h != nullptr && told == nullptr;
       h = platform::ui::GetWindow(h, platform::ui::GW_HWNDNEXT))
    if (platform::ui::IsWindowVisible(h)) told = dynamic_cast<ui::controls::CPopupConfirmWnd*>(platform::ui::Window::fromHandle(h));
  ASSERT_NE(told, nullptr) << "the pane says where the tiers are added";
  EXPECT_NE(told->text.find(utf8ToAcpString("新增价差做市挡位")), std::string::npos);
  platform::ui::DestroyWindow(told->hwnd());
}

// The chart's "组合" button on a two-future combination opens "多腿合约属性" bound to the chart's
// contract: its legs, their directions, ratios and price bases (买1价/卖1价) in a painted table.
TEST_F(ChartTradingPaperRun, TraderWeekCombinationButtonOpensTheMultiLegPanePaintedWithItsLegs) {
  PaperBarServer barServer(root_.path() / "https", 3490.0f);
  routeLegTicks(barServer);
  FixedChartClock clock;
  ASSERT_TRUE(start());
  barServer.useForMarketData();
  CDockingContractChartWnd* chart = openSpreadChart();
  ASSERT_NE(chart, nullptr) << "the spread of the legs' ticks reached the chart";
  ASSERT_TRUE(uit::PumpUntil([&] {
    platform::ui::InvalidateRect(chart->hwnd(), nullptr, true);
    platform::ui::UpdateWindow(chart->hwnd());
    const auto* view = chart->chartView();
    return view->plot != nullptr && !view->plot->subplots.empty() && view->toolbarItemRects.size() == 7;
  }, 30000)) << "the spread's plot is drawn";
  const platform::gfx::RectF button = chart->chartView()->toolbarItemRects[5];
  ASSERT_GT(button.right, button.left) << "the toolbar shows 组合";
  const int x = static_cast<int>((button.left + button.right) / 2), y = static_cast<int>((button.top + button.bottom) / 2);
  platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_LBUTTONDOWN, platform::ui::MK_LBUTTON, platform::ui::MAKELPARAM(x, y));
  platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_LBUTTONUP, 0, platform::ui::MAKELPARAM(x, y));

  using panes::contracts::multileg_pane::CDockingMultiLegPropertyWnd;
  CDockingMultiLegPropertyWnd* pane = nullptr;
  ASSERT_TRUE(uit::PumpUntil([&] {
    pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(
        ui::docking::findPaneByType(panes::contracts::multileg_pane::kMultiLegPaneType));
    return pane != nullptr;
  }, 10000)) << "the multi-leg property pane";
  EXPECT_TRUE(platform::ui::IsWindowVisible(pane->hwnd()));
  ASSERT_NE(pane->contract(), nullptr) << "the pane is bound to the chart's combination";
  EXPECT_TRUE(pane->contract()->sameAs(chart->contract()));
  ASSERT_EQ(pane->contract()->legList.size(), 2u);
  const std::tuple<const char*, int, int> legs[] = {{"rb2410", 1, 1}, {"m2409", -1, 2}};
  for (std::size_t k = 0; k < 2; ++k) {
    const tillerbay::ZRContractLeg& leg = *pane->contract()->legList[k];
    EXPECT_STREQ(leg.contract, std::get<0>(legs[k])) << k;
    EXPECT_EQ(leg.direction, std::get<1>(legs[k])) << k;
    EXPECT_EQ(leg.priceMode, std::get<2>(legs[k])) << k;
    EXPECT_EQ(leg.num, 1) << k;
  }
  pane->setDirty();
  ASSERT_TRUE(uit::PumpUntil([&] {
    return pane->paintedOnce() && pane->legRowRects[0].bottom > 0 && pane->legRowRects[1].bottom > pane->legRowRects[0].bottom;
  }, 30000)) << "both legs' rows are painted";
  EXPECT_GT(pane->priceColumnToggleRect.right, pane->priceColumnToggleRect.left) << "the price basis toggle is shown";
}

}  // namespace
}  // namespace program_wiring_test
