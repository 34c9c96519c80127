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
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "first_day_fixture.h"
#include "first_day_hands.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/chart/dom/dom_pane.h"
#include "panes/contracts/contract_select_pane.h"
#include "platform/ui/input.h"
#include "mainframe/caption_bar.h"
#include "options/overview/iv_smile_view.h"
#include "options/overview/overview_pane.h"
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

using panes::chart::CDockingContractChartWnd;
using panes::chart::dom::CDockingContractDOMWnd;
using panes::contracts::CDockingContractSelectWnd;

// The sample future the day is traded on: one with a night session, so its ticks come from the
// replay's start.
constexpr const char* kExchange = "SHFE";
constexpr const char* kProduct = "rb";

std::string money(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

class FirstDay : public FirstDayRun {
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

  // The chart of the default layout ("行情").
  static CDockingContractChartWnd* layoutChart() { return findPane<CDockingContractChartWnd>(); }

  // The user picks a future in the layout's contract list ("选择合约"): its futures tab, the exchange
  // and product from its filter, and a click on the first row opens the contract in the chart and
  // the ladder of its link group. The picked code, empty when a step failed.
  std::string pickFutureForChart(CDockingContractChartWnd& chart) {
    CDockingContractSelectWnd* list = findPane<CDockingContractSelectWnd>(
        [](CDockingContractSelectWnd& p) { return !p.m_pickCallback && platform::ui::IsWindowVisible(p.hwnd()); });
    if (list == nullptr) {
      ADD_FAILURE() << "the layout shows no contract list";
      return {};
    }
    if (!clickHeaderButton(*list, "期货合约")) {
      ADD_FAILURE() << "the contract list shows no futures tab";
      return {};
    }
    platform::ui::UpdateWindow(list->hwnd());
    click(list->hwnd(), centreOf(list->hwnd(), list->m_exchangeButtonRect));
    if (!pickProduct(kExchange, kProduct)) {
      ADD_FAILURE() << "the product picker shows no " << kExchange << " " << kProduct;
      return {};
    }
    if (!uit::PumpUntil([&] { return !list->futuresList().empty() && std::string(list->futuresList().front()->product) == kProduct; }, 30000)) {
      ADD_FAILURE() << "the list shows no " << kProduct << " future; it lists " << list->futuresList().size()
                    << (list->futuresList().empty() ? "" : std::string(", the first of ") + list->futuresList().front()->product);
      return {};
    }
    const std::string code = list->futuresList().front()->contract;
    platform::ui::UpdateWindow(list->hwnd());
    click(list->hwnd(), tableRowPoint(list->futuresTable(), 1));
    if (!uit::PumpUntil([&] { return chart.contract() != nullptr && code == chart.contract()->contract; }, 30000)) {
      ADD_FAILURE() << "the click on " << code << " did not open it in the chart";
      return {};
    }
    list->closePane();  // it floats over the chart
    return code;
  }

  // The toolbar's "公式" opens the indicator picker; a click on the indicator's row adds it.
  static void addIndicator(CDockingContractChartWnd& chart, const std::string& name) {
    platform::ui::UpdateWindow(chart.hwnd());
    click(chart.hwnd(), centreOf(chart.hwnd(), chart.chartView()->toolbarItemRects[3]));
    ui::controls::CPopupIndicatorSelectWnd* picker = nullptr;
    ASSERT_TRUE(uit::PumpUntil([&] {
      picker = topWindow<ui::controls::CPopupIndicatorSelectWnd>();
      return picker != nullptr && !picker->loading && picker->rowCount() > 0;
    }, 30000)) << "the indicator picker lists the formulas";
    platform::ui::UpdateWindow(picker->hwnd());
    int32_t row = -1;
    for (int32_t i = 0; i < picker->rowCount() && i < picker->visibleRows; ++i)
      if (picker->row(i) != nullptr && acpToUtf8(picker->row(i)->name.c_str()) == name) row = i;
    ASSERT_GE(row, 0) << "the picker shows " << name;
    const platform::ui::RECT& list = picker->listRect;
    click(picker->hwnd(), toScreen(picker->hwnd(), list.left + 10, list.top + row * picker->rowHeight + picker->rowHeight / 2));
  }

  // The caption's menu of the text, then its item of the command.
  void runMenuCommand(const std::u16string& menu, int command) {
    CMainFrame* frame = CMainFrame::instance();
    ASSERT_NE(frame, nullptr);
    const CaptionItem* item = nullptr;
    for (const CaptionItem& i : frame->captionBar().items())
      if (i.text == menu) item = &i;
    ASSERT_NE(item, nullptr) << "no caption menu of that name";
    const platform::ui::POINT origin = frame->captionBar().origin;
    click(frame->hwnd(), toScreen(frame->hwnd(), origin.x + (item->rect.left + item->rect.right) / 2,
                           origin.y + (item->rect.top + item->rect.bottom) / 2));
    ASSERT_TRUE(uit::PumpUntil([] { return ui::controls::CPopupMenuWnd::currentMenu != nullptr; }, 10000));
    ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(command)) << command;
  }

  // The ladder's row of a tick index, in its column: a click there as the user gives it, once the
  // ladder shows that row (the wheel brings it into view).
  static void clickLadder(CDockingContractDOMWnd& dom, panes::chart::dom::DomColumn role, double tickIndex) {
    // The wheel goes to the window with the focus, and a pane just opened from a menu took it: the
    // trader's hand goes back to the ladder first, as a click on it would bring it.
    const platform::ui::HWND root = platform::ui::GetAncestor(dom.hwnd(), platform::ui::GA_ROOT);
    platform::ui::SetActiveWindow(root);
    platform::ui::SetFocus(dom.hwnd());
    for (int i = 0; i < 1000 && std::fabs(dom.ladder().centreTick - tickIndex) > 4; ++i)
      uit::Wheel(dom.ladder().centreTick < tickIndex ? 120 : -120, centreOfClient(dom.hwnd()),
                 platform::ui::GetAncestor(dom.hwnd(), platform::ui::GA_ROOT));
    const uint64_t frames = dom.paintedFrames();
    platform::ui::InvalidateRect(dom.hwnd(), nullptr, false);
    ASSERT_TRUE(uit::PumpUntil([&] { return dom.paintedFrames() > frames; }, 10000));
    const auto& c = dom.columns();
    const int col = c.index(role);
    const int row = static_cast<int>(std::llround(dom.ladder().topTick - tickIndex));
    const float b = static_cast<float>(dom.barHeight());
    const int y = static_cast<int>(2 * b + static_cast<float>(dom.ladder().offsetPx) +
                                   static_cast<float>((row - 1) * dom.ladder().rowPx) + dom.ladder().rowPx / 2.0f);
    const platform::ui::POINT at = toScreen(dom.hwnd(), (c.x[col] + c.x[col + 1]) / 2, y);
    uit::MouseMove(at, platform::ui::GetAncestor(dom.hwnd(), platform::ui::GA_ROOT));
    ASSERT_EQ(std::llround(dom.hover().tick), std::llround(tickIndex))
        << "the row under the mouse: centre " << dom.ladder().centreTick << " top " << dom.ladder().topTick << " row " << row
        << " at " << at.x << "," << at.y;
    click(dom.hwnd(), at);
  }
  static platform::ui::POINT centreOfSubView(platform::ui::HWND h, const options::SubViewRect& r) {
    return toScreen(h, static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
  }
  // The newest trading day's points of the smile view, by strike.
  static std::vector<std::pair<float, float>> newestSmile(options::COptionSubView_IVSmile& smile) {
    std::vector<std::pair<float, float>> out;
    const options::VolatilitySurface* surface = smile.surface();
    const std::vector<options::SurfacePoint>* points = surface != nullptr ? surface->points() : nullptr;
    if (points == nullptr || points->empty()) return out;
    float newest = 0;
    for (const auto& p : *points) newest = std::max(newest, p.xValue);
    for (const auto& p : *points)
      if (p.xValue == newest) out.emplace_back(p.zValue, p.y);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The picture of a window kept for the user's guide (and the test's output).
  static void keepPicture(platform::ui::HWND h, const std::string& name) {
    const auto shot = windowPicture(h, name);
    ASSERT_TRUE(shot.has_value());
    ASSERT_TRUE(shot->savePng(uit::OutputPath(name + ".png")));
  }
  static platform::ui::POINT centreOfClient(platform::ui::HWND h) {
    platform::ui::RECT r{};
    platform::ui::GetClientRect(h, &r);
    return centreOf(h, r);
  }

  // The order pane's rows of the contract.
  static std::vector<panes::trading::OrderDisplayRow> ordersOf(panes::trading::CDockingCTPOrderWnd& pane, const std::string& code) {
    std::vector<panes::trading::OrderDisplayRow> out;
    for (const auto& row : pane.displayRows())
      if (code == row.order.InstrumentID) out.push_back(row);
    return out;
  }
};

TEST_F(FirstDay, FirstDayOnThePaperCtp) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(loginListSeen_);

  CDockingContractChartWnd* chart = layoutChart();
  ASSERT_NE(chart, nullptr) << "the default layout has a chart";
  const std::string code = pickFutureForChart(*chart);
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
  platform::ui::UpdateWindow(chart->hwnd());
  click(chart->hwnd(), centreOf(chart->hwnd(), chart->chartView()->toolbarItemRects[6]));
  ASSERT_TRUE(uit::PumpUntil([] { return ui::controls::CPopupMenuWnd::currentMenu != nullptr; }, 10000)) << "the 新建 menu";
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(1)) << "its 策略";
  ASSERT_TRUE(uit::PumpUntil([&] { return chart->chartModel()->strategyId > 0; }, 30000)) << "the chart's strategy";
  const int64_t strategy = chart->chartModel()->strategyId;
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

  // A click on the bid column five ticks under the bid rests a buy there: the order pane shows it
  // working, with its status text.
  const double tick = dom->contract()->minTick;
  ASSERT_GT(tick, 0);
  const double bid = dom->contract()->currentQuote(-1, false);
  const double restIndex = std::round(bid / tick) - 5;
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
    ui::controls::ZRTableScrollViewWnd& table = orders->table();
    // The table lies in the pane, or in a window of its own.
    const platform::ui::HWND host = table.embedded ? orders->hwnd() : table.hwnd();
    platform::ui::UpdateWindow(host);
    platform::ui::RECT cell = table.cellRect(row, panes::trading::kOrderContractName);
    if (table.embedded) platform::ui::OffsetRect(cell, table.rectInHost.left, table.rectInHost.top);
    // The pane's floating window is activated by a first click, which it takes for itself.
    click(host, centreOf(host, cell));
    doubleClick(host, centreOf(host, cell));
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
  ASSERT_NO_FATAL_FAILURE(runMenuCommand(u"期权", 10888));
  auto* overview = awaitPane<CDockingOptionUnderlyingOverviewWnd>();
  ASSERT_NE(overview, nullptr);
  ASSERT_TRUE(uit::PumpUntil([&] { return overview->tabRects().size() == 5 && overview->tabRects()[0].right > 0; }, 10000));
  click(overview->hwnd(), centreOfSubView(overview->hwnd(), overview->tabRects()[0]));
  ASSERT_TRUE(pickProduct(kExchange, "")) << "the option products of " << kExchange;
  ASSERT_TRUE(uit::PumpUntil([&] { return overview->data().chain() != nullptr && !overview->data().loading(); }, 60000))
      << "the option chain loads";
  click(overview->hwnd(), centreOfSubView(overview->hwnd(), overview->tabRects()[4]));
  options::COptionSubView_IVSmile* smile = overview->smileView();
  ASSERT_NE(smile, nullptr);
  std::vector<std::pair<float, float>> byStrike;  // the newest day's (strike, volatility)
  ASSERT_TRUE(uit::PumpUntil([&] {
    byStrike = newestSmile(*smile);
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

}  // namespace
}  // namespace first_day_test
