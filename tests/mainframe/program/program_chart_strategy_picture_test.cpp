// A strategy made from the chart pane on the paper CTP and filled there, drawn through the pane: the
// program as wired, its bars of the replay's day served by the application tests' local HTTPS server;
// a replayed tick after them makes the chart's last bar, a resting buy at the ask trades at once, the
// back end's position and its figures reach the card and the position label, the trade query (416)
// is answered with the fill, which is marked on the last bar, and a trailing stop set from the card's
// menu shows its tag, as the kept picture shows. The tag dragged by the mouse sends each stop to the
// back end (451), which the chart then shows; a refused one is undone; the strategy deleted from the
// card's menu leaves the chart and its linked ladder unbound.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/http_client.h"
#include "app/https_test_server.h"
#include "backend/account_slot_table.h"
#include "backend/backend_bootstrap.h"
#include "backend/fault_injection.h"
#include "backend/worker/ctp_account_worker.h"
#include "broker/md_links.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/plot/zr_combined_plot.h"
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
#include "panes/chart/dom/dom_pane.h"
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
#include "support/on_worker_thread.h"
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

// The chart of rb2410 bound to a strategy made from it and filled at the ask, a 3-tick trailing stop
// set from the card's menu, the overlay in its full mode (card, position labels, markers).
struct FilledChart {
  CDockingContractChartWnd* chart = nullptr;
  int64_t id = 0;
  CThostFtdcDepthMarketDataField tick{};
  ClientStrategyAnnex figures;
  std::unique_ptr<tillerbay::ZRContract> rb;
};

// The day's bars served around the replayed price and the chart's clock held in today's 11:00 bar,
// until the end of the test.
class TodaysBars {
 public:
  explicit TodaysBars(const fs::path& root) : server_(root / "https", 3470.0f, todayAt(9, 0, 0)) {
    // The process-wide K-line cache may still hold the bars an earlier run in this process served.
    tillerbay::KlineDiskCache::instance().memory().dropPrefix("");
    chart::engine::setChartClock(heldChartClock);
  }
  ~TodaysBars() { chart::engine::setChartClock(nullptr); }
  TodaysBars(const TodaysBars&) = delete;
  TodaysBars& operator=(const TodaysBars&) = delete;
  void useForMarketData() { server_.useForMarketData(); }

 private:
  PaperBarServer server_;
};

// Call with ASSERT_NO_FATAL_FAILURE once the program has started on the served bars.
void bindFilledStrategy(const fs::path& root, FilledChart& out) {
  {
    const std::shared_ptr<QKMdApi> link = marketDataLink(4);
    auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(uit::PumpUntil([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }, 30000))
        << "the sample day has played";
  }
  // The replay clock at today's 11:00, so the chart keeps the bars before it.
  ASSERT_TRUE(playTodaysTick(root, "11:00:00", 3474));
  out.chart = dynamic_cast<CDockingContractChartWnd*>(
      openOrActivatePane(ui::docking::kChartPaneType, u"行情", platform::ui::RECT{100, 100, 900, 600}));
  CDockingContractChartWnd* chart = out.chart;
  ASSERT_NE(chart, nullptr);
  out.rb = stampedPaperRb2410();
  ASSERT_NE(out.rb, nullptr);
  chart->setContract(out.rb.get(), 0, -1);
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        const auto* bars = chart->chartModel()->baseSeries.get();
        return !chart->chartModel()->isDownloading && chart->chartView()->plot != nullptr && bars != nullptr &&
               bars->count() >= 120;
      },
      60000));
  // A tick of today's 11:00 bar reaches the chart: its last bar.
  ASSERT_TRUE(playTodaysTick(root, "11:00:20", 3474));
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
  const int64_t id = out.id = chart->chartModel()->strategyId;
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(id);
  ASSERT_NE(strategy, nullptr);
  // A tick the strategy's worker takes (it follows rb2410 since the strategy came): the fill's time.
  ASSERT_TRUE(playTodaysTick(root, "11:00:30", 3474));
  CThostFtdcDepthMarketDataField& tick = out.tick;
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
  // The answer moves the client's revision of the strategy, which the next command names.
  const int32_t revision = getClientFutureStrategy(id)->revision;
  panes::chart::runChartCommand(*chart, chart::model::kMenuTrailTicksBase);
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
        return s && s->trail_stop_tick == 3 && s->actual_trail_stop_price != 0 && s->revision != revision;
      },
      30000))
      << "the back end's trailing stop reaches the chart";
  // The back end's figures of the position: one lot held at the ask, valued at the bid.
  ClientStrategyAnnex& figures = out.figures;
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
}

TEST_F(ProgramWiringTest, AStrategyFilledOnThePaperCtpShowsItsPositionOnTheChartsCard) {
  // Today's bars from 09:00 to 10:59 around the replayed price (3474), so that the fill lies on the plot.
  TodaysBars bars(root_.path());
  ASSERT_TRUE(start());
  bars.useForMarketData();
  FilledChart filled;
  ASSERT_NO_FATAL_FAILURE(bindFilledStrategy(root_.path(), filled));
  CDockingContractChartWnd* chart = filled.chart;
  chart::model::ZRContractStatistics* model = chart->chartModel();
  const int64_t id = filled.id;
  const CThostFtdcDepthMarketDataField& tick = filled.tick;
  const ClientStrategyAnnex& figures = filled.figures;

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
  const uint64_t before = CMainFrame::instance()->noticesShown();
  mouse(platform::ui::WM_MOUSEMOVE, 0, tagY + 5);
  mouse(platform::ui::WM_LBUTTONDOWN, platform::ui::MK_LBUTTON, tagY + 5);
  mouse(platform::ui::WM_MOUSEMOVE, platform::ui::MK_LBUTTON, tagY + 25);
  mouse(platform::ui::WM_MOUSEMOVE, platform::ui::MK_LBUTTON, tagY + 45);
  mouse(platform::ui::WM_LBUTTONUP, 0, tagY + 45);
  EXPECT_TRUE(uit::PumpUntil([before] {
    const tillerbay::UiNotice* n = CMainFrame::instance()->lastNotice();
    return n != nullptr && CMainFrame::instance()->noticesShown() > before &&
           acpToUtf8(n->text) == std::string("策略已锁定交易, 已拦下本笔");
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


// The three values of a trailing stop: distance in ticks, initial stop, stop.
struct Stop {
  int32_t ticks = 0;
  double init = 0, trail = 0;
  bool operator==(const Stop&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Stop& s) {
  return out << s.ticks << " ticks, initial " << s.init << ", stop " << s.trail;
}
Stop stopOf(const FutureStrategy& s) { return {s.trail_stop_tick, s.actual_init_stop_price, s.actual_trail_stop_price}; }

TEST_F(ProgramWiringTest, TheFilledStrategysStopIsDraggedOnTheChartRefusedAndItsDeletionUnbindsTheChart) {
  TodaysBars bars(root_.path());
  ASSERT_TRUE(start());
  bars.useForMarketData();
  FilledChart filled;
  ASSERT_NO_FATAL_FAILURE(bindFilledStrategy(root_.path(), filled));
  CDockingContractChartWnd& chart = *filled.chart;
  chart::model::ZRContractStatistics* model = chart.chartModel();
  const int64_t id = filled.id;
  const int slot = accountSlotTable().findAccountSlot(kPaperAccountId);
  ASSERT_GE(slot, 0);
  auto* worker = dynamic_cast<CTPAccountWorker*>(accountSlotTable().worker(slot));
  ASSERT_NE(worker, nullptr);
  const auto backEnd = [&] {
    return onWorkerThread(*worker, [&] {
      const FutureStrategy* s = worker->strategyPool().find(id);
      return s != nullptr ? stopOf(*s) : Stop{};
    });
  };
  const auto shown = [&] {
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
    return s ? stopOf(*s) : Stop{};
  };
  // The answer to a command has come once the client's revision of the strategy moved past the one
  // it named (the next command names the new one).
  const auto revision = [&] { return getClientFutureStrategy(id)->revision; };
  // The chart takes the back end's answer to the release: its copy and the back end's agree, and the
  // back end's moved as the release asked.
  int32_t sentRevision = 0;
  const auto answered = [&](const std::function<bool(const Stop&)>& sent) {
    Stop held;
    const bool taken = uit::PumpUntil([&] {
      held = backEnd();
      return sent(held) && shown() == held && revision() != sentRevision;
    }, 30000);
    EXPECT_TRUE(taken) << "the back end has " << held << ", the chart " << shown();
    return held;
  };

  // The pixel of a price on the price plot, and the tag's point found by the overlay's own hit test
  // down the tag's column.
  const chart::engine::ZRXYPlot& plot = *chart.chartView()->plot->subplots.at(0);
  const auto pixelOf = [&](double price) {
    return static_cast<int>(std::lround(plot.valueAxis->valueToPixel(price, plot.dataRect, plot.valueEdge)));
  };
  const auto tagPoint = [&] {
    platform::ui::InvalidateRect(chart.hwnd(), nullptr, false);
    const uint64_t frames = chart.composedFrames();
    chart.markAllLayersDirty();
    EXPECT_TRUE(uit::PumpUntil([&] { return chart.composedFrames() > frames; }, 30000)) << "the chart drew its stop";
    StrategyOverlayState o;
    panes::chart::applyStrategyOverlayPress(id, [&o](FutureStrategy&, ClientStrategyAnnex& a) { o = a.overlay; });
    platform::ui::POINT at{o.tagX + o.tagWidth / 2, -1};
    for (int y = 0; y < 600 && at.y < 0; ++y) {
      int32_t part = kOverlayNothing;
      if (model->hitTestStrategyOverlayAt(static_cast<float>(at.x), static_cast<float>(y)))
        panes::chart::applyStrategyOverlayPress(id, [&part](FutureStrategy&, ClientStrategyAnnex& a) { part = a.overlay.hitCode; });
      if (part == kOverlayTrailTag) at.y = y + o.tagHeight / 2;
    }
    EXPECT_GE(at.y, 0) << "the tag is under the pointer somewhere in its column";
    return at;
  };
  // The tag dragged by `ticks` of price (down is positive) with the left or the middle button, in
  // two moves; the release sends the stop (451).
  const double tick = filled.rb->minTick > 0 ? filled.rb->minTick : 1.0;
  const auto dragTag = [&](bool middle, double ticks) {
    const platform::ui::POINT at = tagPoint();
    const double price = shown().trail;
    const int dy = pixelOf(price - ticks * tick) - pixelOf(price);
    const platform::ui::WPARAM held = middle ? platform::ui::MK_MBUTTON : platform::ui::MK_LBUTTON;
    const auto mouse = [&](platform::ui::UINT message, platform::ui::WPARAM keys, int y) {
      platform::ui::SendMessage(chart.hwnd(), message, keys, platform::ui::MAKELPARAM(at.x, y));
    };
    mouse(platform::ui::WM_MOUSEMOVE, 0, at.y);
    mouse(middle ? platform::ui::WM_MBUTTONDOWN : platform::ui::WM_LBUTTONDOWN, held, at.y);
    mouse(platform::ui::WM_MOUSEMOVE, held, at.y + dy / 2);
    mouse(platform::ui::WM_MOUSEMOVE, held, at.y + dy);
    ClientStrategyAnnex annex;
    EXPECT_TRUE(clientStrategyAnnex(id, &annex) && annex.trailStopEditing == 1 && annex.overlay.dragging)
        << "the drag holds the chart's stop against the pushes";
    sentRevision = revision();
    mouse(middle ? platform::ui::WM_MBUTTONUP : platform::ui::WM_LBUTTONUP, 0, at.y + dy);
    EXPECT_TRUE(clientStrategyAnnex(id, &annex) && annex.trailStopEditing == 0);
    platform::ui::SendMessage(chart.hwnd(), platform::ui::WM_MOUSELEAVE, 0, 0);
  };

  // The card dragged by its body from the foot of the plot to its right (strategy_update_xy, 430): the
  // back end keeps the new anchor and the stops below are in sight.
  StrategyOverlayState card;
  panes::chart::applyStrategyOverlayPress(id, [&card](FutureStrategy&, ClientStrategyAnnex& a) { card = a.overlay; });
  const FutureStrategy before = *getClientFutureStrategy(id);
  {
    const platform::ui::POINT at{static_cast<int>(card.cardX) + 20, static_cast<int>(card.cardY) + card.cardHeight - 8};
    const auto mouse = [&](platform::ui::UINT message, platform::ui::WPARAM keys, int dx, int dy) {
      platform::ui::SendMessage(chart.hwnd(), message, keys, platform::ui::MAKELPARAM(at.x + dx, at.y + dy));
    };
    sentRevision = revision();
    mouse(platform::ui::WM_MOUSEMOVE, 0, 0, 0);
    mouse(platform::ui::WM_LBUTTONDOWN, platform::ui::MK_LBUTTON, 0, 0);
    mouse(platform::ui::WM_MOUSEMOVE, platform::ui::MK_LBUTTON, 240, -80);
    mouse(platform::ui::WM_MOUSEMOVE, platform::ui::MK_LBUTTON, 480, -160);
    mouse(platform::ui::WM_LBUTTONUP, 0, 480, -160);
    platform::ui::SendMessage(chart.hwnd(), platform::ui::WM_MOUSELEAVE, 0, 0);
  }
  const auto anchorOf = [](const FutureStrategy& s) { return std::make_pair(s.x, s.y); };
  EXPECT_TRUE(uit::PumpUntil([&] {
    const auto held = onWorkerThread(*worker, [&] {
      const FutureStrategy* s = worker->strategyPool().find(id);
      return s != nullptr ? anchorOf(*s) : std::make_pair(0, 0.0);
    });
    return held != anchorOf(before) && held == anchorOf(*getClientFutureStrategy(id)) && revision() != sentRevision;
  }, 30000)) << "the back end keeps the card's new anchor";
  EXPECT_GT(getClientFutureStrategy(id)->y, before.y);

  const Stop set = backEnd();
  ASSERT_EQ(set.ticks, 3);
  ASSERT_EQ(shown(), set);
  // The left button widens the stop by 3 ticks: more ticks, the initial stop lower.
  dragTag(false, 3);
  const Stop widened = answered([&](const Stop& b) { return b.ticks > set.ticks; });
  EXPECT_EQ(widened.ticks, set.ticks + 3);
  EXPECT_LT(widened.init, set.init);
  EXPECT_LT(widened.trail, set.trail);
  // Dragged back a tick towards the market with the left button, the distance and the initial stop
  // stay; only the stop itself follows.
  dragTag(false, -1);
  const Stop kept = answered([&](const Stop& b) { return b.trail > widened.trail; });
  EXPECT_EQ(kept.ticks, widened.ticks);
  EXPECT_EQ(kept.init, widened.init);
  EXPECT_EQ(kept.trail, widened.trail + tick);
  // With the middle button it narrows: one tick nearer, the distance and the initial stop with it.
  dragTag(true, -1);
  const Stop narrowed = answered([&](const Stop& b) { return b.ticks < kept.ticks; });
  EXPECT_EQ(narrowed.ticks, kept.ticks - 2);
  EXPECT_EQ(narrowed.init, kept.trail + tick);
  EXPECT_EQ(narrowed.trail, kept.trail + tick);
  ASSERT_NO_FATAL_FAILURE(expectChartPicture(chart, mainWindow(), "chart_strategy_stop_dragged"));

  // The back end refuses the next stop (an injected refusal of 451): the chart goes back to the
  // values it had before the drag, as the back end keeps them, and shows the same picture.
  std::atomic_ref<int32_t>(faultInjection().commandFailCode).store(451);
  std::atomic_ref<int32_t>(faultInjection().commandFail).store(1);
  dragTag(false, 2);
  EXPECT_TRUE(uit::PumpUntil([] { return std::atomic_ref<int32_t>(faultInjection().commandFail).load() == 0; }, 30000))
      << "the back end answered the release";
  EXPECT_TRUE(uit::PumpUntil([&] { return shown() == narrowed && revision() != sentRevision; }, 30000))
      << "the chart shows " << shown();
  EXPECT_EQ(backEnd(), narrowed);
  std::atomic_ref<int32_t>(faultInjection().commandFailCode).store(0);
  ASSERT_NO_FATAL_FAILURE(expectChartPicture(chart, mainWindow(), "chart_strategy_stop_dragged"));

  // An order ladder of the contract bound to the strategy, in the chart's workspace and link group.
  auto* dom = dynamic_cast<panes::chart::dom::CDockingContractDOMWnd*>(
      openOrActivatePane(ui::docking::kDomPaneType, u"盘口", platform::ui::RECT{950, 100, 1250, 600}));
  ASSERT_NE(dom, nullptr);
  dom->setContract(filled.rb.get(), id, -1);
  ASSERT_EQ(dom->strategyId(), id);
  ASSERT_EQ(dom->linkGroup(), chart.linkGroup());
  // Deleted from the card's menu (strategy_force_close, the sender the strategy list's deletion uses):
  // the back end drops it, the chart tells the linked panes (3123: the ladder lets it go), says so and
  // shows its contract alone.
  char done[64];
  std::snprintf(done, sizeof done, "删除策略%d成功.", getClientFutureStrategy(id)->sequence);
  const auto said = [] {
    const tillerbay::UiNotice* n = CMainFrame::instance()->lastNotice();
    return n != nullptr ? acpToUtf8(n->text) : std::string();
  };
  panes::chart::runChartCommand(chart, chart::model::kMenuForceClose);
  ASSERT_TRUE(uit::PumpUntil([&] { return model->strategyId == 0 && dom->strategyId() == 0 && said() == done; }, 30000))
      << "chart " << model->strategyId << ", ladder " << dom->strategyId() << ", notice " << said();
  EXPECT_TRUE(onWorkerThread(*worker, [&] { return worker->strategyPool().find(id) == nullptr; }))
      << "the back end no longer runs it";
  EXPECT_EQ(chart.contract() != nullptr ? std::string(chart.contract()->contract) : std::string(), "rb2410");
  ASSERT_NO_FATAL_FAILURE(expectChartPicture(chart, mainWindow(), "chart_strategy_deleted"));
  dom->closePane();
}

}  // namespace
}  // namespace program_wiring_test
