// A trader's first day on the paper CTP, as a new user has it: the workstation started as scripts/run
// lays it out, over its generated sample market, driven with synthesized input through the UI layer.
// "连接" in the login list; the chart of a sample future picked through the chart's contract button
// draws candles and its indicator and takes new bars from the replayed ticks; "新建" > "策略" makes a
// strategy, which the ladder of the chart's link group trades: a click below the market rests an
// order, seen in the order pane with its status, a click through the market fills, and the position
// pane shows the position with its average price and profit, which the account's balance agrees
// with; a double click on the resting order in the order pane cancels it; the option overview of the
// sample's underlying shows a smile; and after a restart the layout, the chart and the ladder are back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "first_day_steps.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/chart/dom/dom_pane.h"
#include "panes/contracts/contract_select_pane.h"
#include "platform/ui/input.h"
#include "mainframe/caption_bar.h"
#include "options/chain/option_chain.h"
#include "options/overview/iv_smile_view.h"
#include "options/overview/overview_pane.h"
#include "options/overview/skew_view.h"
#include "options/plot/iv_plot.h"
#include "paperctp/paper_dates.h"
#include "paperctp/sample_calendar.h"
#include "options/surface/volatility_surface.h"
#include "mainframe/main_frame.h"
#include "panes/trading/balance/balance_pane.h"
#include "panes/trading/orders/order_cells.h"
#include "panes/trading/orders/order_pane.h"
#include "panes/trading/positions/position_pane.h"
#include "panes/trading/positions/position_rows.h"
#include "popup_menu_clicks.h"
#include "ui/controls/popups/formula_select_wnd.h"
#include "ui/controls/popups/popup_menu_wnd.h"

namespace first_day_test {
namespace {

// The sample future the day is traded on: one with a night session, so its ticks come from the
// replay's start.
constexpr const char* kExchange = "SHFE";
constexpr const char* kProduct = "rb";

std::string money(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

class FirstDay : public FirstDaySteps {
 protected:
  // The chart's picture: candles of both colours in the price plot, and the indicator's lines in the
  // plot under it.
  void expectCandlesAndIndicator(CDockingContractChartWnd& chart, const std::string& name) {
    const uint64_t frames = chart.composedFrames();
    chart.markAllLayersDirty();
    platform::ui::InvalidateRect(chart.hwnd(), nullptr, false);
    ASSERT_TRUE(uit::PumpUntil([&] { return chart.composedFrames() > frames; }, 30000));
    const auto shot = windowPicture(chart.hwnd(), name);
    ASSERT_TRUE(shot.has_value());
    platform::ui::RECT window{};
    platform::ui::GetWindowRect(chart.hwnd(), &window);
    const platform::ui::POINT origin = toScreen(chart.hwnd(), 0, 0);
    const int ox = origin.x - window.left, oy = origin.y - window.top;
    shot->savePng(uit::OutputPath(name + ".png"));
    const auto& subplots = chart.chartView()->plot->subplots;
    ASSERT_GE(subplots.size(), 2u) << "the price plot and an indicator's";
    const int rising = countPixels(*shot, ox, oy, subplots[0]->dataRect,
                                   [](uint32_t p) { return red(p) > 180 && green(p) < 100 && blue(p) < 100; });
    const int falling = countPixels(*shot, ox, oy, subplots[0]->dataRect,
                                    [](uint32_t p) { return green(p) > 140 && red(p) < 100 && blue(p) < 100; });
    EXPECT_GT(rising, 200) << "rising candles";
    EXPECT_GT(falling, 200) << "falling candles";
    const int lines = countPixels(*shot, ox, oy, subplots[1]->dataRect, [](uint32_t p) {
      return std::max({red(p), green(p), blue(p)}) > 150;
    });
    EXPECT_GT(lines, 100) << "the indicator's lines";
  }

  static platform::ui::POINT centreOfSubView(platform::ui::HWND h, const options::SubViewRect& r) {
    return toScreen(h, static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
  }
  // The newest trading day's points of the smile view, by strike.
  // The (strike, volatility) pairs of the newest day but one when the smile shows more than one: the
  // newest is the replay's own day, whose bars move with its ticks (an option that has not traded
  // since keeps a price of an earlier underlying), the one before it a day the history settled.
  static std::vector<std::pair<float, float>> settledSmile(options::COptionSubView_IVSmile& smile) {
    std::vector<std::pair<float, float>> out;
    const options::VolatilitySurface* surface = smile.surface();
    const std::vector<options::SurfacePoint>* points = surface != nullptr ? surface->points() : nullptr;
    if (points == nullptr || points->empty()) return out;
    std::vector<float> days;
    for (const auto& p : *points)
      if (std::find(days.begin(), days.end(), p.xValue) == days.end()) days.push_back(p.xValue);
    std::sort(days.begin(), days.end());
    const float day = days.size() > 1 ? days[days.size() - 2] : days.back();
    for (const auto& p : *points)
      if (p.xValue == day) out.emplace_back(p.zValue, p.y);
    std::sort(out.begin(), out.end());
    return out;
  }
  // "期权" > "波动率分析", its product tab picking the exchange's options, until the chain has loaded.
  void openOptionOverview(CDockingOptionUnderlyingOverviewWnd*& overview) {
    ASSERT_NO_FATAL_FAILURE(runMenuCommand(u"期权", 10888));
    overview = awaitPane<CDockingOptionUnderlyingOverviewWnd>();
    ASSERT_NE(overview, nullptr);
    ASSERT_TRUE(uit::PumpUntil([&] { return overview->tabRects().size() == 5 && overview->tabRects()[0].right > 0; }, 10000));
    click(overview->hwnd(), centreOfSubView(overview->hwnd(), overview->tabRects()[0]));
    ASSERT_TRUE(pickProduct(kExchange, "")) << "the option products of " << kExchange;
    ASSERT_TRUE(uit::PumpUntil([&] { return overview->data().chain() != nullptr && !overview->data().loading(); }, 60000))
        << "the option chain loads";
  }
};

TEST_F(FirstDay, FirstDayOnThePaperCtp) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(loginListSeen_);

  CDockingContractChartWnd* chart = layoutChart();
  ASSERT_NE(chart, nullptr) << "the default layout has a chart";
  const std::string code = pickFutureForChart(*chart, kExchange, kProduct);
  ASSERT_FALSE(code.empty());
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        const auto* model = chart->chartModel();
        return chart->chartView()->plot != nullptr && model->baseSeries && model->baseSeries->count() > 0 && !model->isDownloading;
      },
      60000))
      << "the chart of " << code << " has bars";

  // An indicator from the toolbar's "公式": MACD from the picker's list, drawn in a plot of its own.
  ASSERT_NO_FATAL_FAILURE(addIndicator(*chart, "MACD"));
  ASSERT_TRUE(uit::PumpUntil([&] { return chart->chartView()->plot != nullptr && chart->chartView()->plot->subplots.size() >= 2; }, 30000))
      << "the indicator's plot under the candles";
  // Candles over the history and today's replayed bars, and the indicator's lines under them.
  ASSERT_NO_FATAL_FAILURE(expectCandlesAndIndicator(*chart, "first_day_chart"));
  {
    const int bars = chart->chartModel()->baseSeries->count();
    EXPECT_TRUE(uit::PumpUntil([&] { return chart->chartModel()->baseSeries->count() > bars; }, 60000))
        << "a new bar from the replayed ticks after " << bars;
  }

  // "新建" > "策略": a strategy of the chart's contract, bound to the chart and handed to the ladder.
  const int64_t strategy = makeStrategyFromChart(*chart);
  ASSERT_GT(strategy, 0) << "the chart's strategy from 新建 > 策略";
  CDockingContractDOMWnd* dom = findPane<CDockingContractDOMWnd>();
  ASSERT_NE(dom, nullptr) << "the default layout has a ladder";
  ASSERT_TRUE(uit::PumpUntil([&] { return dom->strategyId() == strategy && dom->contract() != nullptr && dom->lastTickTime() != 0; }, 30000))
      << "the ladder trades the chart's strategy; it has " << dom->strategyId();

  // The order, position and balance panes from the caption's "交易" menu.
  ASSERT_NO_FATAL_FAILURE(runMenuCommand(u"交易", 7));
  auto* orders = awaitPane<panes::trading::CDockingCTPOrderWnd>();
  ASSERT_NE(orders, nullptr);
  ASSERT_NO_FATAL_FAILURE(runMenuCommand(u"交易", 6));
  auto* positions = awaitPane<panes::trading::CDockingCTPPositionWnd>();
  ASSERT_NE(positions, nullptr);
  ASSERT_NO_FATAL_FAILURE(runMenuCommand(u"交易", 10894));
  auto* balance = awaitPane<panes::trading::CDockingCTPAccountBalanceWnd>();
  ASSERT_NE(balance, nullptr);

  // A click on the bid column three ticks under the bid rests a buy there: the order pane shows it
  // working, with its status text.
  const double tick = dom->contract()->minTick;
  ASSERT_GT(tick, 0);
  const double bid = dom->contract()->currentQuote(-1, false);
  const double restIndex = std::round(bid / tick) - 3;
  ASSERT_NO_FATAL_FAILURE(clickLadder(*dom, panes::chart::dom::DomColumn::Bid, restIndex));
  ASSERT_TRUE(uit::PumpUntil([&] {
    for (const auto& row : ordersOf(*orders, code))
      if (panes::trading::orderCancellable(row.order.status)) return true;
    return false;
  }, 30000)) << "a working order of " << code;
  {
    const auto rows = ordersOf(*orders, code);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0].order.LimitPrice, restIndex * tick, tick / 2);
    EXPECT_EQ(rows[0].order.direction, 0);
    EXPECT_STREQ(acpToUtf8(panes::trading::orderCell(rows[0], 1, panes::trading::kOrderStatus).text.c_str()), "未成交还在队列中");
  }

  // A click on the bid column five ticks over the ask buys through the market: filled, and the
  // position pane shows one long lot with its average price and profit.
  const double ask = dom->contract()->currentQuote(1, false);
  ASSERT_NO_FATAL_FAILURE(clickLadder(*dom, panes::chart::dom::DomColumn::Bid, std::round(ask / tick) + 5));
  panes::trading::PositionRow held;
  ASSERT_TRUE(uit::PumpUntil([&] {
    for (const auto& row : positions->displayRows())
      if (row.contract == code && row.totalPosition == 1) {
        held = row;
        return true;
      }
    return false;
  }, 30000)) << "one lot of " << code << " held";
  EXPECT_EQ(held.direction, 0) << "long";
  const double average = panes::trading::positionAveragePrice(held, dom->contract()->multiplier);
  EXPECT_GE(average, ask - 10 * tick);
  EXPECT_LE(average, ask + 5 * tick);
  EXPECT_GT(held.margin, 0);
  // The profit is marked on the book: whole ticks of the lot's value from the average price.
  const double tickValue = tick * dom->contract()->multiplier;
  EXPECT_NEAR(held.markProfit / tickValue, std::round(held.markProfit / tickValue), 1e-6) << held.markProfit;
  EXPECT_LT(std::fabs(held.markProfit), 50 * tickValue) << held.markProfit;

  // The balance's margin is the position's.
  ASSERT_TRUE(uit::PumpUntil([&] {
    for (const auto& item : balance->currentItems())
      if (std::string(acpToUtf8(item.label.c_str())) == "保证金") return item.value == money(held.margin);
    return false;
  }, 30000)) << "the balance's margin agrees with the position's " << held.margin;

  // A double click on the resting order's row cancels it (the panes over the order pane closed first).
  ASSERT_NO_FATAL_FAILURE(keepPicture(mainWindow(), "first_day_trading"));
  balance->closePane();
  positions->closePane();
  {
    int32_t row = 0;
    const auto shown = orders->displayRows();
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (code == shown[i].order.InstrumentID && panes::trading::orderCancellable(shown[i].order.status))
        row = static_cast<int32_t>(i + 1);
    ASSERT_GT(row, 0);
    doubleClickOrderRow(*orders, row);
  }
  EXPECT_TRUE(uit::PumpUntil([&] {
    for (const auto& row : ordersOf(*orders, code))
      if (panes::trading::orderCancellable(row.order.status)) return false;
    return true;
  }, 30000)) << "the resting order is cancelled; " << [&] {
    std::string out;
    for (const auto& row : ordersOf(*orders, code))
      out += std::to_string(row.order.status) + "@" + std::to_string(row.order.LimitPrice) + " ";
    return out;
  }();

  // The option overview of the sample's underlying: "期权" > "波动率分析", the product tab picks the
  // exchange's options, and "曲面" shows the implied volatilities by strike: a smile, the wings over
  // the middle.
  CDockingOptionUnderlyingOverviewWnd* overview = nullptr;
  ASSERT_NO_FATAL_FAILURE(openOptionOverview(overview));
  click(overview->hwnd(), centreOfSubView(overview->hwnd(), overview->tabRects()[4]));
  options::COptionSubView_IVSmile* smile = overview->smileView();
  ASSERT_NE(smile, nullptr);
  std::vector<std::pair<float, float>> byStrike;  // a settled day's (strike, volatility)
  ASSERT_TRUE(uit::PumpUntil([&] {
    byStrike = settledSmile(*smile);
    return byStrike.size() >= 9;
  }, 60000)) << "the smile of at least nine strikes";
  const auto lowest = std::min_element(byStrike.begin(), byStrike.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_NE(lowest, byStrike.begin()) << "the lowest volatility lies inside the strikes";
  EXPECT_NE(lowest, byStrike.end() - 1);
  EXPECT_GT(byStrike.front().second, lowest->second + 0.01f) << "the low strikes' wing";
  EXPECT_GT(byStrike.back().second, lowest->second) << "the high strikes' wing";
  ASSERT_NO_FATAL_FAILURE(keepPicture(overview->hwnd(), "first_day_smile"));
  overview->closePane();

  // Closed and started again: the layout, the chart of the contract with its strategy and bars, and
  // the ladder on the same strategy come back.
  stop();
  ASSERT_TRUE(start());
  chart = layoutChart();
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(uit::PumpUntil([&] {
    const auto* model = chart->chartModel();
    return chart->contract() != nullptr && code == chart->contract()->contract && model->baseSeries &&
           model->baseSeries->count() > 0 && !model->isDownloading;
  }, 60000)) << "the chart of " << code << " with its bars";
  dom = findPane<CDockingContractDOMWnd>();
  ASSERT_NE(dom, nullptr);
  EXPECT_TRUE(uit::PumpUntil([&] { return dom->contract() != nullptr && code == dom->contract()->contract && dom->strategyId() == strategy; }, 30000))
      << "the ladder on " << code << " with the strategy";
  EXPECT_NE(findPane<panes::trading::CDockingCTPOrderWnd>(), nullptr) << "the order pane";
}

// The sample's option market as a trader knows one, on the day it is replayed: the underlyings'
// delivery months after the replay's day, the options a month or three from expiry, the at-the-money
// call a few percent of its future, a smile turning up on both wings, and the skew of both expiries
// in the "波动率" tab's chart and in the "偏度" tab.
class TraderWeekSample : public FirstDay {};

TEST_F(TraderWeekSample, TheOptionOverviewShowsTheMonthsOfTheReplayedDaysAndTheSkewOfBothExpiries) {
  ASSERT_TRUE(start());
  CDockingOptionUnderlyingOverviewWnd* overview = nullptr;
  ASSERT_NO_FATAL_FAILURE(openOptionOverview(overview));
  click(overview->hwnd(), centreOfSubView(overview->hwnd(), overview->tabRects()[1]));
  const options::OptionChain& chain = *overview->data().chain();
  ASSERT_EQ(chain.underlyings.size(), 2u);
  const int replayDay = paperCTP::replayPosition().replayDay;
  ASSERT_GT(replayDay, 0) << "the replay plays";

  // Both expiries' live smiles fitted with a skew ("波动率": its 偏度 chart plots them).
  const auto skewsKnown = [&] {
    for (const tillerbay::ZRContract* u : chain.underlyings) {
      const auto state = chain.statesByKey.find(options::chainKeyOf(*u));
      if (state == chain.statesByKey.end() || !state->second.live.valid || !std::isfinite(state->second.live.skew))
        return false;
    }
    return true;
  };
  // The chain counts its days to expiry from its clock's calendar day, which is the replayed day only
  // on a weekday before 20:00 (an evening or a weekend replays the next trading day): the day is read
  // from the same clock on both sides of the wait, as the chain may have counted at either.
  const auto clockDay = [] { return (static_cast<int64_t>(std::time(nullptr)) + 28800) / 86400; };
  const int64_t dayBefore = clockDay();
  EXPECT_TRUE(uit::PumpUntil(skewsKnown, 60000)) << "the skew of both expiries";
  const int64_t dayAfter = clockDay();
  for (const tillerbay::ZRContract* u : chain.underlyings) {
    const std::string code = u->contract;
    // rbYYMM: a month after the replayed day's.
    ASSERT_EQ(code.size(), 6u) << code;
    const int month = 200000 + std::stoi(code.substr(2));
    EXPECT_GT(month, replayDay / 100) << code << " on " << replayDay;
    const auto& calls = chain.callsByKey.at(options::chainKeyOf(*u));
    ASSERT_FALSE(calls.empty());
    const auto daysLeft = static_cast<int>((calls.front()->expireDate + 28800) / 86400 -
                                           paperCTP::ymdToDayNumber(replayDay));
    EXPECT_GE(daysLeft, 28) << code << "'s options from " << replayDay;
    EXPECT_LE(daysLeft, 100) << code << "'s options from " << replayDay;
    const auto state = chain.statesByKey.find(options::chainKeyOf(*u));
    if (state != chain.statesByKey.end()) {
      const int64_t expiryDay = (calls.front()->expireDate + 28800) / 86400;
      EXPECT_TRUE(state->second.daysToExpiry == expiryDay - dayBefore || state->second.daysToExpiry == expiryDay - dayAfter)
          << code << ": " << state->second.daysToExpiry << " days to expiry, " << expiryDay - dayBefore
          << " from the clock's day";
      EXPECT_GT(state->second.live.atmVol, 10) << code << ": a volatility of a real market, percent";
      EXPECT_LT(state->second.live.atmVol, 40) << code;
      // The smile by strike (each strike's out-of-the-money side) turns up on both wings.
      std::vector<double> smile;
      std::string shown;
      for (const auto& k : state->second.live.strikeVols) {
        const double v = k.K >= state->second.live.forward ? k.callVol : k.putVol;
        if (!std::isfinite(v)) continue;
        smile.push_back(v);
        shown += std::to_string(static_cast<int>(k.K)) + ":" + std::to_string(v) + " ";
      }
      ASSERT_GE(smile.size(), 9u) << code << " " << shown;
      const auto lowest = std::min_element(smile.begin(), smile.end());
      EXPECT_NE(lowest, smile.begin()) << code << " " << shown;
      EXPECT_NE(lowest, smile.end() - 1) << code << " " << shown;
      EXPECT_GT(smile.front(), *lowest + 1.0) << code << ": the low strikes' wing " << shown;
      EXPECT_GT(smile.back(), *lowest + 0.3) << code << ": the high strikes' wing " << shown;
    }
    // The call nearest the money costs a few percent of the future.
    const auto future = chain.quotesByCode.find(code);
    ASSERT_NE(future, chain.quotesByCode.end()) << code;
    const tillerbay::ZRContract* atm = calls.front().get();
    for (const auto& c : calls)
      if (std::fabs(c->strikePrice - future->second.lastPrice) < std::fabs(atm->strikePrice - future->second.lastPrice))
        atm = c.get();
    const auto call = chain.quotesByCode.find(atm->contract);
    ASSERT_NE(call, chain.quotesByCode.end()) << atm->contract;
    EXPECT_LT(call->second.lastPrice, 0.08 * future->second.lastPrice) << atm->contract;
    EXPECT_GT(call->second.lastPrice, 0.005 * future->second.lastPrice) << atm->contract;
  }

  // The "偏度" tab: the skew of both expiries in its line.
  click(overview->hwnd(), centreOfSubView(overview->hwnd(), overview->tabRects()[3]));
  ASSERT_GE(overview->subViews().size(), 3u);
  auto* skew = dynamic_cast<options::COptionSubView_Skew*>(overview->subViews()[2].get());
  ASSERT_NE(skew, nullptr);
  const auto plotted = [&] {
    const options::OptionIVPlot* plot = skew->plot();
    if (plot == nullptr || plot->series.empty() || plot->series[0]->count() < 2) return false;
    for (std::int32_t i = 0; i < 2; ++i)
      if (!std::isfinite(plot->series[0]->valueAt(i)) || plot->series[0]->valueAt(i) == 0) return false;
    return true;
  };
  EXPECT_TRUE(uit::PumpUntil(plotted, 30000)) << "the 偏度 tab's line of both expiries";
  overview->closePane();
}

}  // namespace
}  // namespace first_day_test
