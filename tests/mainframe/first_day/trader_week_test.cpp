// A trader's week on the paper CTP, each view telling one truth, driven as the first day is: a
// resting order cancelled in the order pane or in the ladder's cancel column leaves the ladder's mark
// and the chart's order line as its row turns 已撤单; the funds pane's margin is the position pane's
// at every tick; the order pane shows the exchange's whole order number, never one for two orders;
// the strategy card, the strategy list and the position pane show one profit for the same lots.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "chart/model/strategy/strategy_card_text.h"
#include "chart/model/strategy/strategy_overlay_drawing.h"
#include "first_day_steps.h"
#include "panes/trading/balance/balance_pane.h"
#include "panes/trading/orders/order_cells.h"
#include "panes/trading/orders/order_pane.h"
#include "panes/trading/positions/position_pane.h"
#include "panes/trading/strategies/strategy_cells.h"
#include "panes/trading/strategies/strategy_list_pane.h"
#include "trader_views.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/period_select_wnd.h"

namespace first_day_test {
namespace {

using panes::chart::dom::DomColumn;

class TraderWeek : public FirstDaySteps {
 protected:
  // The workstation started, rb picked for the layout's chart, a strategy made from the chart and the
  // ladder trading it, with the order pane open. False (with the failure) when a step did not come.
  bool tradingDay() {
    if (!start()) return false;
    chart_ = findPane<CDockingContractChartWnd>();
    if (chart_ == nullptr) return false;
    code_ = pickFutureForChart(*chart_);
    if (code_.empty()) return false;
    strategy_ = makeStrategyFromChart(*chart_);
    dom_ = findPane<CDockingContractDOMWnd>();
    if (strategy_ == 0 || dom_ == nullptr) return false;
    if (!uit::PumpUntil([&] { return dom_->strategyId() == strategy_ && dom_->contract() != nullptr && dom_->lastTickTime() != 0; }, 30000))
      return false;
    runMenuCommand(u"交易", 7);
    orders_ = awaitPane<panes::trading::CDockingCTPOrderWnd>();
    return orders_ != nullptr;
  }
  double tick() const { return dom_->contract()->minTick; }
  double bidIndex() const { return std::round(dom_->contract()->currentQuote(-1, false) / tick()); }
  double askIndex() const { return std::round(dom_->contract()->currentQuote(1, false) / tick()); }

  // The order pane's working rows, the ladder's resting lots and the chart's order lines, once the
  // chart has drawn a frame since now.
  struct Shown {
    std::multiset<WorkingOrder> paneRows;
    int ladderLots = 0;
    int chartLines = 0;
  };
  Shown shownNow() {
    const uint64_t frames = chart_->composedFrames();
    chart_->markAllLayersDirty();
    platform::ui::InvalidateRect(chart_->hwnd(), nullptr, false);
    uit::PumpUntil([&] { return chart_->composedFrames() > frames; }, 10000);
    const auto [buy, sell] = ladderRestingLots(*dom_);
    return Shown{orderPaneWorking(*orders_), buy + sell, chartOrderLines(*chart_)};
  }
  // The order pane's row (from 1) of the working order at the price, 0 when none.
  int32_t workingRowAt(double price) {
    const auto rows = orders_->displayRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (code_ == rows[i].order.InstrumentID && panes::trading::orderCancellable(rows[i].order.status) &&
          std::fabs(rows[i].order.LimitPrice - price) < tick() / 2)
        return static_cast<int32_t>(i + 1);
    return 0;
  }
  // Rests a buy some ticks under the bid and waits until every view shows it working.
  double restBuy(int ticksUnder) {
    const Shown before = shownNow();
    const double index = bidIndex() - ticksUnder;
    clickLadder(*dom_, DomColumn::Bid, index);
    const bool shown = uit::PumpUntil([&] {
      const Shown s = shownNow();
      return workingRowAt(index * tick()) > 0 && s.ladderLots == before.ladderLots + 1 && s.chartLines == before.chartLines + 1;
    }, 30000);
    if (!shown) {
      const Shown s = shownNow();
      ADD_FAILURE() << "the resting buy at " << index * tick() << " shows in the order pane "
                    << listedOrders(s.paneRows) << ", the ladder " << s.ladderLots << " lots, the chart " << s.chartLines
                    << " lines";
    }
    return index;
  }
  // After a cancel: the order's row turns 已撤单, and then the ladder's mark and the chart's line are gone.
  void expectGoneEverywhere(double price, const char* how) {
    ASSERT_TRUE(uit::PumpUntil([&] { return workingRowAt(price) == 0; }, 30000)) << how << ": the order pane's row stays working";
    EXPECT_TRUE(uit::PumpUntil([&] {
      const Shown s = shownNow();
      return s.ladderLots == 0 && s.chartLines == 0;
    }, 15000)) << how << ": the ladder still marks " << shownNow().ladderLots << " lots, the chart draws "
               << shownNow().chartLines << " order lines";
  }

  CDockingContractChartWnd* chart_ = nullptr;
  CDockingContractDOMWnd* dom_ = nullptr;
  panes::trading::CDockingCTPOrderWnd* orders_ = nullptr;
  std::string code_;
  int64_t strategy_ = 0;
};

TEST_F(TraderWeek, AnOrderCancelledInTheOrderPaneOrTheLadderLeavesEveryView) {
  ASSERT_TRUE(tradingDay());
  // The order pane's double click.
  const double first = restBuy(3);
  const int32_t row = workingRowAt(first * tick());
  ASSERT_GT(row, 0);
  doubleClickOrderRow(*orders_, row);
  ASSERT_NO_FATAL_FAILURE(expectGoneEverywhere(first * tick(), "cancelled in the order pane"));
  // The ladder's cancel column at the order's row.
  const double second = restBuy(4);
  ASSERT_NO_FATAL_FAILURE(clickLadder(*dom_, DomColumn::Cancel, second));
  ASSERT_NO_FATAL_FAILURE(expectGoneEverywhere(second * tick(), "cancelled in the ladder"));
}

TEST_F(TraderWeek, TheFundsPanesMarginIsThePositionPanesAtEveryTick) {
  ASSERT_TRUE(tradingDay());
  runMenuCommand(u"交易", 6);
  auto* positions = awaitPane<panes::trading::CDockingCTPPositionWnd>();
  ASSERT_NE(positions, nullptr);
  runMenuCommand(u"交易", 10894);
  auto* funds = awaitPane<panes::trading::CDockingCTPAccountBalanceWnd>();
  ASSERT_NE(funds, nullptr);
  // Two lots bought through the market one after the other.
  for (int lots = 1; lots <= 2; ++lots) {
    ASSERT_NO_FATAL_FAILURE(clickLadder(*dom_, DomColumn::Bid, askIndex() + 5));
    ASSERT_TRUE(uit::PumpUntil([&] { return positionPaneHeld(*positions)[{code_, 0}] == lots; }, 30000)) << lots << " lots";
  }
  ASSERT_TRUE(uit::PumpUntil([&] { return fundsPaneValue(*funds, "保证金") == money2(positionPaneMargin(*positions)); }, 30000))
      << "the funds pane's margin " << fundsPaneValue(*funds, "保证金") << ", the positions' " << positionPaneMargin(*positions);
  // Over the next ticks every margin the funds pane shows is the positions' and the paper CTP's.
  std::set<std::string> shown;
  uint64_t last = dom_->lastTickTime();
  for (int ticks = 0; ticks < 25;) {
    ASSERT_TRUE(uit::PumpUntil([&] { return dom_->lastTickTime() != last; }, 30000)) << "the replay moves";
    last = dom_->lastTickTime();
    ++ticks;
    shown.insert(fundsPaneValue(*funds, "保证金"));
  }
  EXPECT_EQ(shown, std::set<std::string>{money2(positionPaneMargin(*positions))});
  EXPECT_EQ(money2(PaperBooks::account("CurrMargin")), money2(positionPaneMargin(*positions)));
}

// The held profit of the strategy as the chart's card drew it last ("持盈: N"), as the strategy list's
// row shows it, and the position pane's mark profit of the contract's long lots.
struct ShownProfit {
  std::string card, list, pane;
  double held = 0, marked = 0;
};

TEST_F(TraderWeek, TheStrategyCardTheStrategyListAndThePositionPaneShowOneProfit) {
  ASSERT_TRUE(tradingDay());
  runMenuCommand(u"交易", 6);
  auto* positions = awaitPane<panes::trading::CDockingCTPPositionWnd>();
  ASSERT_NE(positions, nullptr);
  runMenuCommand(u"交易", 8);
  auto* list = awaitPane<panes::trading::CDockingCTPStrategyWnd>();
  ASSERT_NE(list, nullptr);
  for (int lots = 1; lots <= 2; ++lots) {
    ASSERT_NO_FATAL_FAILURE(clickLadder(*dom_, DomColumn::Bid, askIndex() + 5));
    ASSERT_TRUE(uit::PumpUntil([&] {
      const auto s = getClientFutureStrategy(strategy_);
      return positionPaneHeld(*positions)[{code_, 0}] == lots && s && s->accumulate_quantity == lots;
    }, 30000)) << lots << " lots";
  }
  ASSERT_TRUE(uit::PumpUntil([&] {
    const auto ids = list->visibleIds();
    return std::find(ids.begin(), ids.end(), strategy_) != ids.end();
  }, 30000)) << "the strategy list shows the strategy";
  // What each draws from what it holds now: the card's figures taken as its paint takes them.
  const auto shown = [&] {
    ShownProfit p;
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(strategy_);
    ClientStrategyAnnex annex;
    if (!s || !clientStrategyAnnex(strategy_, &annex)) return p;
    StrategyOverlayState figures = annex.overlay;
    chart::model::refreshStrategyPositionFigures(*s, annex, figures);
    const std::string card = chart::model::strategyCardText(*s, nullptr, figures);
    const std::size_t at = card.find("持盈: ");
    if (at != std::string::npos) p.card = card.substr(at + 8, card.find_first_of("\t\n", at) - at - 8);
    p.list = acpToUtf8(panes::trading::strategyCell(panes::trading::readDisplayValues(*s), panes::trading::kStratPositionProfit, "")
                           .text.c_str());
    p.held = annex.floatProfitShown;
    for (const auto& row : positions->displayRows())
      if (row.contract == code_ && row.direction == 0) p.marked += row.markProfit;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", std::round(p.marked) == 0 ? 0.0 : std::round(p.marked));
    p.pane = text;
    return p;
  };
  // At each of the next ticks, once the front end has handed it to the panes, the three say one figure.
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  std::set<std::string> seen;
  uint64_t last = dom_->lastTickTime();
  for (int ticks = 0; ticks < 25; ++ticks) {
    ASSERT_TRUE(uit::PumpUntil([&] { return dom_->lastTickTime() != last && !proxy->ticks().deliveryPending(); }, 30000))
        << "the replay moves";
    last = dom_->lastTickTime();
    const ShownProfit p = shown();
    seen.insert(p.pane);
    EXPECT_TRUE(p.card == p.pane && p.list == p.pane && std::fabs(p.held - p.marked) < 0.005)
        << "at tick " << ticks << ": the card " << p.card << ", the list " << p.list << ", the position pane " << p.pane
        << " (" << p.held << " against " << p.marked << ")";
  }
  EXPECT_GE(seen.size(), 2u) << "the price moved over the ticks";
}

// One strategy long a lot, another short a lot of the same contract: the account holds both sides,
// and the funds pane charges the margin the paper CTP's counter charges, the position pane's rows'.
TEST_F(TraderWeek, BothSidesOfAContractAreChargedAsTheCounterChargesThem) {
  ASSERT_TRUE(tradingDay());
  runMenuCommand(u"交易", 6);
  auto* positions = awaitPane<panes::trading::CDockingCTPPositionWnd>();
  ASSERT_NE(positions, nullptr);
  runMenuCommand(u"交易", 10894);
  auto* funds = awaitPane<panes::trading::CDockingCTPAccountBalanceWnd>();
  ASSERT_NE(funds, nullptr);
  ASSERT_NO_FATAL_FAILURE(clickLadder(*dom_, DomColumn::Bid, askIndex() + 5));
  ASSERT_TRUE(uit::PumpUntil([&] { return positionPaneHeld(*positions)[{code_, 0}] == 1; }, 30000)) << "the long lot";
  const int64_t second = makeStrategyFromChart(*chart_);
  ASSERT_NE(second, 0);
  ASSERT_TRUE(uit::PumpUntil([&] { return dom_->strategyId() == second && dom_->contract() != nullptr; }, 30000));
  ASSERT_NO_FATAL_FAILURE(clickLadder(*dom_, DomColumn::Ask, bidIndex() - 5));
  ASSERT_TRUE(uit::PumpUntil([&] {
    auto held = positionPaneHeld(*positions);
    return held[{code_, 0}] == 1 && held[{code_, 1}] == 1;
  }, 30000)) << "the position pane shows " << listedHeld(positionPaneHeld(*positions));
  ASSERT_EQ(PaperBooks::positions(), (std::map<HeldKey, int>{{{code_, 0}, 1}, {{code_, 1}, 1}}));
  EXPECT_TRUE(uit::PumpUntil([&] {
    return fundsPaneValue(*funds, "保证金") == money2(PaperBooks::account("CurrMargin")) &&
           money2(positionPaneMargin(*positions)) == money2(PaperBooks::account("CurrMargin"));
  }, 30000)) << "the funds pane's margin " << fundsPaneValue(*funds, "保证金") << ", the position pane's "
             << money2(positionPaneMargin(*positions)) << ", the counter's " << money2(PaperBooks::account("CurrMargin"));
}

// A log-out (the program stopped) and a log-in in the same process: the front end holds no strategy
// of the ended session's books, and the ladder binds again to its strategy as the new login lists it,
// with the new books' lots (the paper CTP began its books again: none).
TEST_F(TraderWeek, ALogInAfterALogOutTakesItsOwnLoginsStrategies) {
  ASSERT_TRUE(tradingDay());
  ASSERT_NO_FATAL_FAILURE(clickLadder(*dom_, DomColumn::Bid, askIndex() + 5));
  ASSERT_TRUE(uit::PumpUntil([&] {
    const auto s = getClientFutureStrategy(strategy_);
    return s && s->accumulate_quantity == 1;
  }, 30000)) << "the strategy's lot";
  stop();
  std::vector<int64_t> kept;
  forEachClientFutureStrategy([&](const FutureStrategy* s) { kept.push_back(s->id); });
  EXPECT_TRUE(kept.empty()) << kept.size() << " strategies of the ended session are still held";
  ASSERT_TRUE(start());
  dom_ = findPane<CDockingContractDOMWnd>();
  ASSERT_NE(dom_, nullptr);
  EXPECT_TRUE(uit::PumpUntil([&] {
    const auto s = getClientFutureStrategy(strategy_);
    return dom_->strategyId() == strategy_ && s && s->accumulate_quantity == 0;
  }, 30000)) << "the ladder binds to " << dom_->strategyId() << ", its strategy holds "
             << listedHeld(strategiesHeld({strategy_}));
  EXPECT_EQ(strategiesHeld({strategy_}), PaperBooks::positions());
}

TEST_F(TraderWeek, TheOrderPaneShowsTheWholeOrderNumbers) {
  ASSERT_TRUE(tradingDay());
  restBuy(3);
  restBuy(4);
  const auto rows = orders_->displayRows();
  ASSERT_EQ(rows.size(), 2u);
  std::set<std::string> ids;
  ui::controls::ZRTableScrollViewWnd& table = orders_->table();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string id = panes::trading::orderCell(rows[i], static_cast<int32_t>(i + 1), panes::trading::kOrderSysId).text;
    ids.insert(id);
    EXPECT_GE(table.columns[panes::trading::kOrderSysId]->layoutWidth, static_cast<float>(table.measureText(id.c_str())))
        << "the number " << id << " fits its column";
  }
  EXPECT_EQ(ids.size(), 2u) << "two orders, two numbers";
}

// Each cell of the period picker, the last ones first, picked through the chart's period button: the
// chart takes the period and its button opens the picker again with that period outlined, also at a
// period whose one bar (the sample's month) draws no plot.
TEST_F(TraderWeek, EveryCellOfThePeriodPickerLeavesTheButtonItsPicker) {
  ASSERT_TRUE(start());
  chart_ = findPane<CDockingContractChartWnd>();
  ASSERT_NE(chart_, nullptr);
  ASSERT_FALSE(pickFutureForChart(*chart_).empty());
  ASSERT_NE(makeStrategyFromChart(*chart_), 0);
  const auto& table = ui::controls::periodSelectTable();
  std::vector<std::size_t> cells;
  for (std::size_t i = table.size(); i-- > 0;)
    if (table[i].code >= 0) cells.push_back(i);
  for (const std::size_t cell : cells) {
    const int32_t code = table[cell].code;
    SCOPED_TRACE(table[cell].text);
    const int32_t before = chart_->chartModel()->periodType;
    const uint64_t frames = chart_->composedFrames();
    platform::ui::InvalidateRect(chart_->hwnd(), nullptr, false);
    ASSERT_TRUE(uit::PumpUntil([&] { return chart_->composedFrames() > frames; }, 10000));
    click(chart_->hwnd(), centreOf(chart_->hwnd(), chart_->chartView()->toolbarItemRects[1]));
    ui::controls::CPopupPeriodSelectWnd* picker = nullptr;
    ASSERT_TRUE(uit::PumpUntil([&] { return (picker = topWindow<ui::controls::CPopupPeriodSelectWnd>()) != nullptr; }, 10000))
        << "the period button opened no picker at period " << before;
    EXPECT_EQ(picker->currentPeriod, before);
    platform::ui::UpdateWindow(picker->hwnd());
    click(picker->hwnd(), centreOf(picker->hwnd(), picker->cellRects[cell]));
    ASSERT_TRUE(uit::PumpUntil([&] {
      return topWindow<ui::controls::CPopupPeriodSelectWnd>() == nullptr && !chart_->chartModel()->isDownloading;
    }, 60000)) << "the period's bars did not come";
    EXPECT_EQ(chart_->chartModel()->periodType, code);
    const uint64_t shown = chart_->composedFrames();
    platform::ui::InvalidateRect(chart_->hwnd(), nullptr, false);
    ASSERT_TRUE(uit::PumpUntil([&] { return chart_->composedFrames() > shown; }, 10000));
    const auto& items = chart_->chartView()->toolbarItemRects;
    ASSERT_GE(items.size(), 2u);
    EXPECT_GT(items[1].right - items[1].left, 0.0f) << "the period button is drawn";
  }
  // Back from the last pick: the button still opens the picker, outlining the period shown.
  click(chart_->hwnd(), centreOf(chart_->hwnd(), chart_->chartView()->toolbarItemRects[1]));
  ui::controls::CPopupPeriodSelectWnd* picker = nullptr;
  ASSERT_TRUE(uit::PumpUntil([&] { return (picker = topWindow<ui::controls::CPopupPeriodSelectWnd>()) != nullptr; }, 10000));
  EXPECT_EQ(picker->currentPeriod, chart_->chartModel()->periodType);
  click(chart_->hwnd(), centreOf(chart_->hwnd(), chart_->chartView()->toolbarItemRects[0]));
}

}  // namespace
}  // namespace first_day_test
