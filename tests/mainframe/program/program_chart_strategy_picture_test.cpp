// A strategy made from the chart pane on the paper CTP and filled there, drawn through the pane: the
// program as wired, its bars of the replay's day served by the application tests' local HTTPS server;
// a replayed tick after them makes the chart's last bar, a resting buy at the ask trades at once, the
// back end's position and its figures reach the card and the position label, the trade query (416)
// is answered with the fill, which is marked on the last bar, and a trailing stop set from the card's
// menu shows its tag, as the kept picture shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "app/http_client.h"
#include "app/https_test_server.h"
#include "backend/backend_bootstrap.h"
#include "broker/md_links.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/strategy_trigger_line.h"
#include "gfx_test_support.h"
#include "core/code_page.h"
#include "mainframe/main_frame.h"
#include "mainframe/pane_openers.h"
#include "panes/chart/chart_strategy_access.h"
#include "panes/chart/chart_trading.h"
#include "panes/chart/contract_chart_pane.h"
#include "paper_chart_support.h"
#include "paperctp/paper_dates.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/qk_paper_md_api.h"
#include "panes/chart/chart_commands.h"
#include "chart/model/strategy/strategy_card_menus.h"
#include "platform/os/clock.h"
#include "support/paper_backend_root.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "program_fixture.h"
#include "shared/strategy_model/future_strategy.h"
#include "ui/docking/pane_refs.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/strategy_overlay_state.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;

using panes::chart::CDockingContractChartWnd;

// Today's China day (the replay stamps its ticks with it) and a chart clock held inside its 11:00 bar.
int64_t todayChina() { return (platform::os::wallClockMs() / 1000 + 28800) / 86400; }
int64_t todayAt(int hour, int minute, int second) {
  return todayChina() * 86400 - 28800 + hour * 3600 + minute * 60 + second;
}
int64_t heldChartClock() { return todayAt(11, 0, 45); }

// Plays one rb2410 tick of today at the time through the front end's replay control (a new source
// makes the replay clock the tick's time) and waits until the replay has played it.
bool playTodaysTick(const fs::path& root, const char* time, double last) {
  std::string row = paper_backend::tickRow(0, "rb2410", time, last, last - 1, last + 1);
  const std::string day = std::to_string(paperCTP::dayNumberToYmd(todayChina()));
  row.replace(row.find("20240610"), 8, day);
  const fs::path file = root / "data" / "paperctp" / (std::string("today_") + time[3] + time[4] + time[6] + time[7] + ".csv");
  std::ofstream(file, std::ios::binary) << row;
  std::string error;
  if (!clientProxy()->switchReplayDataSource(file.string().c_str(), nullptr, &error)) return false;
  if (!clientProxy()->controlReplay(1, 0, nullptr, nullptr, &error)) return false;
  const std::shared_ptr<QKMdApi> link = marketDataLink(4);
  auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
  return replay != nullptr && uit::PumpUntil([&] {
           CThostFtdcDepthMarketDataField tick{};
           return replay->state.load() == paperCTP::QKPaperMdApi::Finished && paperCTP::findLastTick("rb2410", tick) &&
                  std::strcmp(tick.UpdateTime, time) == 0;
         },
                                  30000);
}

TEST_F(ProgramWiringTest, AStrategyFilledOnThePaperCtpShowsItsPositionOnTheChartsCard) {
  // Today's bars from 09:00 to 10:59 around the replayed price (3474), so that the fill lies on the plot.
  PaperBarServer barServer(root_.path() / "https", 3470.0f, todayAt(9, 0, 0));
  // The process-wide K-line cache may still hold the bars an earlier run in this process served.
  tillerbay::KlineDiskCache::instance().memory().dropPrefix("");
  chart::engine::setChartClock(heldChartClock);
  struct Restore {
    ~Restore() { chart::engine::setChartClock(nullptr); }
  } restoreClock;
  ASSERT_TRUE(start());
  barServer.useForMarketData();
  {
    const std::shared_ptr<QKMdApi> link = marketDataLink(4);
    auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(uit::PumpUntil([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }, 30000))
        << "the sample day has played";
  }
  // The replay clock at today's 11:00, so the chart keeps the bars before it.
  ASSERT_TRUE(playTodaysTick(root_.path(), "11:00:00", 3474));
  auto* chart = dynamic_cast<CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  ASSERT_NE(chart, nullptr);
  const std::unique_ptr<tillerbay::ZRContract> rb = stampedPaperRb2410();
  ASSERT_NE(rb, nullptr);
  chart->setContract(rb.get(), 0, -1);
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        const auto* bars = chart->chartModel()->baseSeries.get();
        return !chart->chartModel()->isDownloading && chart->chartView()->plot != nullptr && bars != nullptr &&
               bars->count() >= 120;
      },
      60000));
  // A tick of today's 11:00 bar reaches the chart: its last bar.
  ASSERT_TRUE(playTodaysTick(root_.path(), "11:00:20", 3474));
  chart::model::ZRContractStatistics* model = chart->chartModel();
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        const std::lock_guard<std::mutex> lock(model->seriesMutex);
        const tillerbay::ZROHLCDataSerial* s = model->baseSeries.get();
        return s != nullptr && s->count() == 121 && s->closes[120] == 3474;
      },
      30000))
      << "bars " << model->baseSeries->count();

  ASSERT_TRUE(panes::chart::createStrategyFromChart(*chart));
  const int64_t id = chart->chartModel()->strategyId;
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(id);
  ASSERT_NE(strategy, nullptr);
  // A tick the strategy's worker takes (it follows rb2410 since the strategy came): the fill's time.
  ASSERT_TRUE(playTodaysTick(root_.path(), "11:00:30", 3474));
  CThostFtdcDepthMarketDataField tick{};
  ASSERT_TRUE(paperCTP::findLastTick("rb2410", tick)) << "the replay has played rb2410";
  StrategyTriggerLine line;
  std::memcpy(line.user_id, strategy->user_id, sizeof line.user_id);
  std::memcpy(line.account_id, strategy->account_id, sizeof line.account_id);
  line.strategy_id = id;
  std::strcpy(line.contract, "rb2410");
  line.horizon_type = 1;
  line.status = kTriggerStatusActive;
  line.y1 = line.y2 = tick.AskPrice1;
  line.trigged_action = kTriggerActionRestBuy;
  line.trigged_position = 1;
  const auto added = clientProxy()->sendTriggerLineAdd(chart->contract(), strategy.get(), &line);
  ASSERT_EQ(added.code, 0) << added.message;
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
        return s && s->accumulate_quantity == 1;
      },
      30000))
      << "the buy at the ask traded at the paper exchange and the back end holds one lot";

  // The paint asks for the strategy's trades once; the answer is stored for the next paints.
  std::vector<chart::model::ContractStrategyTrade> trades;
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        platform::ui::InvalidateRect(chart->hwnd(), nullptr, false);
        return chart->chartModel()->strategyTradesFor(id, trades) && !trades.empty();
      },
      30000));
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0].trade_price, tick.AskPrice1);
  EXPECT_EQ(trades[0].trade_volume, 1);
  // The fill is stamped with the replayed tick's time, inside the chart's last bar.
  EXPECT_GE(trades[0].created_date, todayAt(11, 0, 0));
  EXPECT_LT(trades[0].created_date, todayAt(11, 1, 0));

  // A trailing stop of 3 ticks from the card's stop menu (451), accepted by the back end.
  panes::chart::runChartCommand(*chart, chart::model::kMenuTrailTicksBase);
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
        return s && s->trail_stop_tick == 3 && s->actual_trail_stop_price != 0;
      },
      30000))
      << "the back end's trailing stop reaches the chart";
  // The back end's figures of the position: one lot held at the ask, valued at the bid.
  ClientStrategyAnnex figures;
  ASSERT_TRUE(uit::PumpUntil(
      [&] { return clientStrategyAnnex(id, &figures) && figures.holdCostShown == tick.AskPrice1; }, 30000));

  // The card's label clicks cycle the overlay to its full mode: card, position labels and markers.
  const auto drawFlags = [&] {
    int32_t flags = -1;
    panes::chart::applyStrategyOverlayPress(id, [&flags](FutureStrategy&, ClientStrategyAnnex& a) { flags = a.overlay.drawFlags; });
    return flags;
  };
  for (int click = 0; click < 3 && drawFlags() != 7; ++click) {
    ASSERT_TRUE(panes::chart::applyStrategyOverlayPress(
        id, [](FutureStrategy&, ClientStrategyAnnex& annex) { annex.overlay.hitCode = kOverlayCard; }));
    chart->pointer.pressed = true;
    panes::chart::pressStrategyOverlay(*chart, platform::gfx::PointF{100, 100});
    platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_LBUTTONUP, 0, platform::ui::MAKELPARAM(100, 100));
  }
  ASSERT_EQ(drawFlags(), 7);

  ChartPicture picture;
  ASSERT_NO_FATAL_FAILURE(expectChartPicture(*chart, mainWindow(), "chart_filled_strategy", &picture));
  // The position label stands at the held position's average price with the held P&L.
  StrategyOverlayState shown;
  ASSERT_TRUE(panes::chart::applyStrategyOverlayPress(id, [&shown](FutureStrategy&, ClientStrategyAnnex& annex) {
    shown = annex.overlay;
  }));
  EXPECT_EQ(shown.positionLabelPrice, tick.AskPrice1);
  EXPECT_EQ(shown.heldPnl, figures.floatProfitShown);
  EXPECT_GT(shown.tagX, 0) << "the trailing stop's tag is drawn";

  // Locked from the card's lock button (the back end's answer comes back), the strategy refuses a
  // drag of its stop tag by the mouse with the notice, and the back end keeps its stop.
  ASSERT_TRUE(panes::chart::applyStrategyOverlayPress(
      id, [](FutureStrategy&, ClientStrategyAnnex& annex) { annex.overlay.hitCode = kOverlayLock; }));
  chart->pointer.pressed = true;
  panes::chart::pressStrategyOverlay(*chart, platform::gfx::PointF{10, 10});
  platform::ui::SendMessage(chart->hwnd(), platform::ui::WM_LBUTTONUP, 0, platform::ui::MAKELPARAM(10, 10));
  ASSERT_TRUE(uit::PumpUntil([&] {
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
    return s && s->is_trade_locked != 0;
  }, 30000)) << "the back end locked the strategy";
  const double stop = getClientFutureStrategy(id)->actual_trail_stop_price;
  // The tag's pixel, found by the overlay's own hit test down the tag's column.
  const int tagX = shown.tagX + shown.tagWidth / 2;
  int tagY = -1;
  for (int y = 0; y < 600 && tagY < 0; ++y) {
    int32_t part = kOverlayNothing;
    if (model->hitTestStrategyOverlayAt(static_cast<float>(tagX), static_cast<float>(y)))
      panes::chart::applyStrategyOverlayPress(id, [&part](FutureStrategy&, ClientStrategyAnnex& a) { part = a.overlay.hitCode; });
    if (part == kOverlayTrailTag) tagY = y;
  }
  ASSERT_GE(tagY, 0) << "the tag is under the pointer somewhere in its column";
  const auto mouse = [&](platform::ui::UINT message, platform::ui::WPARAM keys, int y) {
    platform::ui::SendMessage(chart->hwnd(), message, keys, platform::ui::MAKELPARAM(tagX, y));
  };
  const tillerbay::UiNotice* before = CMainFrame::instance()->lastNotice();
  mouse(platform::ui::WM_MOUSEMOVE, 0, tagY + 5);
  mouse(platform::ui::WM_LBUTTONDOWN, platform::ui::MK_LBUTTON, tagY + 5);
  mouse(platform::ui::WM_MOUSEMOVE, platform::ui::MK_LBUTTON, tagY + 25);
  mouse(platform::ui::WM_MOUSEMOVE, platform::ui::MK_LBUTTON, tagY + 45);
  mouse(platform::ui::WM_LBUTTONUP, 0, tagY + 45);
  EXPECT_TRUE(uit::PumpUntil([before] {
    const tillerbay::UiNotice* n = CMainFrame::instance()->lastNotice();
    return n != nullptr && n != before && acpToUtf8(n->text) == std::string("策略已锁定交易, 已拦下本笔");
  }, 30000)) << "the release of the drag is refused with the notice";
  EXPECT_EQ(getClientFutureStrategy(id)->actual_trail_stop_price, stop) << "the stop stays where the back end has it";
  // The card's texts stand on its background (white text inside the frame).
  platform::gfx::RectF card{};
  ASSERT_TRUE(panes::chart::applyStrategyOverlayPress(id, [&card](FutureStrategy&, ClientStrategyAnnex& annex) {
    const StrategyOverlayState& o = annex.overlay;
    card = {o.cardX, o.cardY, o.cardX + static_cast<float>(o.cardWidth), o.cardY + static_cast<float>(o.cardHeight)};
  }));
  int white = 0;
  for (int y = static_cast<int>(card.top) + 3; y < static_cast<int>(card.bottom) - 3; ++y)
    for (int x = static_cast<int>(card.left) + 3; x < static_cast<int>(card.right) - 3; ++x) {
      const uint32_t p = picture.image.pixel(x + picture.originX, y + picture.originY);
      white += (p & 0xF0F0F0) == 0xF0F0F0 ? 1 : 0;
    }
  EXPECT_GT(white, 100) << "the card's texts are drawn over its background";
}

}  // namespace
}  // namespace program_wiring_test
