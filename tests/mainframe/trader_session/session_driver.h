#pragma once
// The driver of a trader's session: a table of actions (each with its weight and the range of the
// number it is given), drawn at random or replayed from a printed list, and after each one the views
// checked against the paper CTP's books until they agree or the wait runs out. A new action is one
// more row of the table. UI thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "first_day_steps.h"
#include "panes/trading/balance/balance_pane.h"
#include "panes/trading/orders/order_pane.h"
#include "panes/trading/positions/position_pane.h"
#include "panes/trading/reconcile/reconcile_pane.h"
#include "trader_views.h"
#include "ui/controls/popups/period_select_wnd.h"

namespace first_day_test {

class SessionDriver : public FirstDaySteps {
 protected:
  enum class Outcome { Done, Skipped };
  struct Action {
    const char* name;
    int weight;
    int lo, hi;  // the number the action is given, drawn in [lo, hi]
    std::function<Outcome(SessionDriver&, int)> run;
  };

  // Two replayed days of short sessions, played fast, so that the session crosses a settlement.
  std::string sampleOptions() const override { return "--days 2 --history-days 3 --session-minutes 20"; }

  // The workstation started, the layout's chart on rb with a strategy, and the trading panes open.
  bool openSession() {
    if (!start()) return fail("the workstation did not start");
    if (!findLayout()) return false;
    code_ = pickFutureForChart(*chart_);
    if (code_.empty()) return fail("no future picked");
    if (!newStrategy()) return fail("no strategy from the chart");
    return openTradingPanes();
  }

  // The action table: what a trader does on the program as it stands.
  static const std::vector<Action>& actions() {
    using panes::chart::dom::DomColumn;
    static const std::vector<Action> table = {
        {"挂买", 8, 1, 5, [](SessionDriver& s, int k) { return s.ladder(DomColumn::Bid, s.bidIndex() - k); }},
        {"挂卖", 8, 1, 5, [](SessionDriver& s, int k) { return s.ladder(DomColumn::Ask, s.askIndex() + k); }},
        {"成交买", 4, 2, 4, [](SessionDriver& s, int k) { return s.ladder(DomColumn::Bid, s.askIndex() + k); }},
        {"成交卖", 4, 2, 4, [](SessionDriver& s, int k) { return s.ladder(DomColumn::Ask, s.bidIndex() - k); }},
        {"委托撤单", 4, 0, 99, [](SessionDriver& s, int r) { return s.cancelInOrderPane(r); }},
        {"阶梯撤单", 4, 0, 99, [](SessionDriver& s, int r) { return s.cancelInLadder(r); }},
        {"移动挂单", 3, 0, 995, [](SessionDriver& s, int r) { return s.moveInLadder(r / 10, r % 10); }},
        {"周期", 1, 0, 18, [](SessionDriver& s, int p) { return s.pickPeriod(p); }},
        {"指标", 1, 0, 11, [](SessionDriver& s, int r) { return s.addIndicatorRow(r); }},
        {"新策略", 1, 0, 0, [](SessionDriver& s, int) { return s.newStrategy() ? Outcome::Done : Outcome::Skipped; }},
        {"等待", 3, 1, 20, [](SessionDriver& s, int n) { return s.waitTicks(n); }},
        // The exit and the start again (the simulated market's books begin afresh at its log-in):
        // drawn only with KS_SESSION_RESTART set, while what a restart keeps is being settled.
        {"重启", std::getenv("KS_SESSION_RESTART") != nullptr ? 1 : 0, 0, 0,
         [](SessionDriver& s, int) { return s.restart() ? Outcome::Done : Outcome::Skipped; }},
    };
    return table;
  }

  void runRandom(std::mt19937& random, int count) {
    int total = 0;
    for (const Action& a : actions()) total += a.weight;
    // Actions that do not apply now (nothing to cancel, a row out of view) are drawn again.
    for (int drawn = 0; static_cast<int>(done_.size()) < count && drawn < 4 * count && failure_.empty(); ++drawn) {
      int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
      std::size_t k = 0;
      while (pick >= actions()[k].weight) pick -= actions()[k++].weight;
      const Action& a = actions()[k];
      runOne(a, std::uniform_int_distribution<int>(a.lo, a.hi)(random));
    }
  }
  // "name/number;name/number;..."
  void runScript(const std::string& text) {
    std::stringstream in(text);
    for (std::string step; std::getline(in, step, ';') && failure_.empty();) {
      const std::size_t slash = step.find('/');
      const std::string name = step.substr(0, slash);
      const int number = slash == std::string::npos ? 0 : std::atoi(step.c_str() + slash + 1);
      const Action* found = nullptr;
      for (const Action& a : actions())
        if (name == a.name) found = &a;
      if (found == nullptr) {
        fail("the script names no action " + name);
        return;
      }
      runOne(*found, number);
    }
  }

  const std::string& failure() const { return failure_; }
  const std::vector<std::string>& done() const { return done_; }
  std::size_t skipped() const { return skipped_; }
  std::string script() const {
    std::string out;
    for (const std::string& d : done_) out += (out.empty() ? "" : ";") + d;
    return out;
  }
  std::string counts() const {
    std::string out;
    for (const auto& [name, n] : counts_) out += name + " " + std::to_string(n) + "  ";
    return out;
  }

  // --- the views agree -----------------------------------------------------------------------------

  // What differs between the views and the paper CTP's books now, empty when nothing does.
  std::string differences() {
    std::ostringstream out;
    const std::multiset<WorkingOrder> paper = PaperBooks::workingOrders();
    const std::multiset<WorkingOrder> pane = orderPaneWorking(*orders_);
    if (pane != paper) out << "working orders: paper CTP " << listedOrders(paper) << ", order pane " << listedOrders(pane) << "\n";
    std::multiset<WorkingOrder> lines;
    for (const int64_t id : strategies_)
      for (const WorkingOrder& w : restingLinesOf(id)) lines.insert(w);
    if (lines != paper) out << "working orders: paper CTP " << listedOrders(paper) << ", resting lines " << listedOrders(lines) << "\n";
    const std::multiset<WorkingOrder> ladderLines = restingLinesOf(dom_->strategyId());
    int buy = 0, sell = 0;
    for (const auto& [code, side, price, left] : ladderLines) (side == 0 ? buy : sell) += left;
    const auto [markedBuy, markedSell] = ladderRestingLots(*dom_);
    if (markedBuy != buy || markedSell != sell)
      out << "ladder marks 挂 " << markedBuy << "/" << markedSell << " lots, its strategy's resting lines " << buy << "/" << sell << "\n";
    const int chartLines = static_cast<int>(restingLinesOf(chart_->chartModel()->strategyId).size());
    if (chartOrderLines(*chart_) != chartLines)
      out << "chart draws " << chartOrderLines(*chart_) << " order lines, its strategy has " << chartLines << " resting\n";
    const std::map<HeldKey, int> held = PaperBooks::positions();
    const std::map<HeldKey, int> shown = positionPaneHeld(*positions_);
    if (shown != held) out << "positions: paper CTP " << listedHeld(held) << ", position pane " << listedHeld(shown) << "\n";
    const std::map<HeldKey, int> strategyLots = strategiesHeld(strategies_);
    if (strategyLots != held && !reconciliationNamesADifference())
      out << "positions: paper CTP " << listedHeld(held) << ", strategies " << listedHeld(strategyLots)
          << " and no reconciliation notice\n";
    const auto figure = [&](const char* label, const char* column) {
      const std::string paperFigure = money2(PaperBooks::account(column));
      const std::string fundsFigure = fundsPaneValue(*funds_, label);
      if (fundsFigure != paperFigure) out << label << ": funds pane " << fundsFigure << ", paper CTP " << paperFigure << "\n";
    };
    figure("保证金", "CurrMargin");
    figure("手续费", "Commission");
    figure("期货平仓盈亏", "CloseProfit");
    if (fundsPaneValue(*funds_, "保证金") != money2(positionPaneMargin(*positions_)))
      out << "保证金: funds pane " << fundsPaneValue(*funds_, "保证金") << ", the positions' " << positionPaneMargin(*positions_) << "\n";
    return out.str();
  }

  bool reconciliationNamesADifference() {
    auto* pane = findPane<panes::trading::CDockingStrategyPositionReportWnd>();
    if (pane == nullptr || !platform::ui::IsWindowVisible(pane->hwnd())) return false;
    for (const auto& s : pane->summaries())
      if (s.unbalanced > 0) return true;
    return false;
  }

  // The chart's next frame drawn, so that its order lines are those of now.
  void chartFrame() {
    const uint64_t frames = chart_->composedFrames();
    chart_->markAllLayersDirty();
    platform::ui::InvalidateRect(chart_->hwnd(), nullptr, false);
    uit::PumpUntil([&] { return chart_->composedFrames() > frames; }, 10000);
  }

  // Waits until the views agree (their pushes, the ladder's refresh and the chart's frame come in
  // their own time), at most the wait; the differences that stayed become the session's failure.
  void expectAgreement(const std::string& after) {
    std::string last;
    const bool agreed = uit::PumpUntil([&] {
      chartFrame();
      last = differences();
      return last.empty();
    }, 20000);
    if (!agreed) fail("after " + after + ":\n" + last);
  }

  // --- the actions ---------------------------------------------------------------------------------

  double tick() const { return dom_->contract()->minTick; }
  double bidIndex() const { return std::round(dom_->contract()->currentQuote(-1, false) / tick()); }
  double askIndex() const { return std::round(dom_->contract()->currentQuote(1, false) / tick()); }

  // A click on a ladder row; skipped when the row is out of view or the ladder scrolled under the mouse.
  Outcome clickRow(panes::chart::dom::DomColumn column, double index) {
    platform::ui::POINT at{};
    if (!ladderShows(*dom_, index) || !tryPointAtLadder(*dom_, column, index, at)) return Outcome::Skipped;
    click(dom_->hwnd(), at);
    return Outcome::Done;
  }
  // An order of the ladder's strategy on a side (0 buy, 1 sell); skipped when it would open the side
  // opposite to lots held of the contract (see the report on the exchange's larger-side margin).
  Outcome ladder(panes::chart::dom::DomColumn column, double index) {
    const int side = column == panes::chart::dom::DomColumn::Bid ? 0 : 1;
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(dom_->strategyId());
    const int own = s && s->leg_count > 0 ? s->legs[0].accumulate_quantity : 0;
    const bool closes = (side == 0 && own < 0) || (side == 1 && own > 0);
    const std::map<HeldKey, int> held = PaperBooks::positions();
    if (!closes && held.count({code_, 1 - side}) != 0) return Outcome::Skipped;
    return clickRow(column, index);
  }
  std::vector<WorkingOrder> ladderResting() {
    const std::multiset<WorkingOrder> lines = restingLinesOf(dom_->strategyId());
    return {lines.begin(), lines.end()};
  }
  Outcome cancelInOrderPane(int r) {
    std::vector<int32_t> rows;
    const auto shown = orders_->displayRows();
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (panes::trading::orderCancellable(shown[i].order.status)) rows.push_back(static_cast<int32_t>(i + 1));
    if (rows.empty()) return Outcome::Skipped;
    doubleClickOrderRow(*orders_, rows[static_cast<std::size_t>(r) % rows.size()]);
    return Outcome::Done;
  }
  Outcome cancelInLadder(int r) {
    const std::vector<WorkingOrder> lines = ladderResting();
    if (lines.empty()) return Outcome::Skipped;
    const double price = static_cast<double>(std::get<2>(lines[static_cast<std::size_t>(r) % lines.size()])) / 1000;
    return clickRow(panes::chart::dom::DomColumn::Cancel, std::round(price / tick()));
  }
  Outcome moveInLadder(int r, int shift) {
    const std::vector<WorkingOrder> lines = ladderResting();
    const int ticks = shift < 5 ? shift - 5 : shift - 4;  // -5..-1, 1..5
    // (the rows out of view are skipped below)
    if (lines.empty()) return Outcome::Skipped;
    const double price = static_cast<double>(std::get<2>(lines[static_cast<std::size_t>(r) % lines.size()])) / 1000;
    const double from = std::round(price / tick());
    // A move through the market would fill: only within the own side of the book.
    const bool buy = std::get<1>(lines[static_cast<std::size_t>(r) % lines.size()]) == 0;
    if ((buy && from + ticks >= askIndex()) || (!buy && from + ticks <= bidIndex())) return Outcome::Skipped;
    if (!ladderShows(*dom_, from) || !ladderShows(*dom_, from + ticks)) return Outcome::Skipped;
    const platform::ui::HWND root = platform::ui::GetAncestor(dom_->hwnd(), platform::ui::GA_ROOT);
    platform::ui::POINT press{}, release{};
    if (!tryPointAtLadder(*dom_, panes::chart::dom::DomColumn::Cancel, from, press)) return Outcome::Skipped;
    uit::MouseDown(1, press, root);
    const bool there = tryPointAtLadder(*dom_, panes::chart::dom::DomColumn::Cancel, from + ticks, release);
    uit::MouseUp(1, release, root);  // let go where the mouse is: a row elsewhere moves the orders there
    (void)there;
    return Outcome::Done;
  }
  Outcome pickPeriod(int cell) {
    platform::ui::UpdateWindow(chart_->hwnd());
    click(chart_->hwnd(), centreOf(chart_->hwnd(), chart_->chartView()->toolbarItemRects[1]));
    ui::controls::CPopupPeriodSelectWnd* picker = nullptr;
    if (!uit::PumpUntil([&] { return (picker = topWindow<ui::controls::CPopupPeriodSelectWnd>()) != nullptr; }, 10000)) {
      note("周期/" + std::to_string(cell) + ": the chart's period button opened no picker");
      return Outcome::Skipped;
    }
    platform::ui::UpdateWindow(picker->hwnd());
    for (std::size_t k = 0; k < picker->cellRects.size(); ++k) {
      const platform::ui::RECT& r = picker->cellRects[(static_cast<std::size_t>(cell) + k) % picker->cellRects.size()];
      if (r.right > r.left) {
        click(picker->hwnd(), centreOf(picker->hwnd(), r));
        break;
      }
    }
    if (!uit::PumpUntil([&] {
          const auto* model = chart_->chartModel();
          return topWindow<ui::controls::CPopupPeriodSelectWnd>() == nullptr && !model->isDownloading;
        }, 60000))
      fail("the period's bars did not come");
    return Outcome::Done;
  }
  Outcome addIndicatorRow(int r) {
    // A few indicators at most: each one is worked out again over the whole series at every tick,
    // which the sanitized build takes seconds for.
    const auto* model = chart_->chartModel();
    if (model->primaryIndicatorNames.size() + model->secondaryIndicatorNames.size() >= 3) return Outcome::Skipped;
    platform::ui::UpdateWindow(chart_->hwnd());
    click(chart_->hwnd(), centreOf(chart_->hwnd(), chart_->chartView()->toolbarItemRects[3]));
    ui::controls::CPopupIndicatorSelectWnd* picker = nullptr;
    if (!uit::PumpUntil([&] {
          picker = topWindow<ui::controls::CPopupIndicatorSelectWnd>();
          return picker != nullptr && !picker->loading && picker->rowCount() > 0;
        }, 30000)) {
      note("指标/" + std::to_string(r) + ": the toolbar's 公式 opened no indicator picker listing formulas");
      return Outcome::Skipped;
    }
    platform::ui::UpdateWindow(picker->hwnd());
    const int32_t row = r % std::max(1, std::min(picker->rowCount(), picker->visibleRows));
    const platform::ui::RECT& list = picker->listRect;
    click(picker->hwnd(), toScreen(picker->hwnd(), list.left + 10, list.top + row * picker->rowHeight + picker->rowHeight / 2));
    uit::PumpUntil([] { return topWindow<ui::controls::CPopupIndicatorSelectWnd>() == nullptr; }, 10000);
    return Outcome::Done;
  }
  bool newStrategy() {
    const int64_t id = makeStrategyFromChart(*chart_);
    if (id == 0) return false;
    strategies_.push_back(id);
    return uit::PumpUntil([&] { return dom_->strategyId() == id && dom_->contract() != nullptr && dom_->lastTickTime() != 0; }, 30000);
  }
  bool restart() {
    stop();
    if (!start()) return fail("the workstation did not start again");
    if (!findLayout()) return false;
    orders_ = findPane<panes::trading::CDockingCTPOrderWnd>();
    positions_ = findPane<panes::trading::CDockingCTPPositionWnd>();
    funds_ = findPane<panes::trading::CDockingCTPAccountBalanceWnd>();
    if ((orders_ == nullptr || positions_ == nullptr || funds_ == nullptr) && !openTradingPanes()) return false;
    return uit::PumpUntil([&] { return dom_->contract() != nullptr && dom_->lastTickTime() != 0; }, 30000) ||
           fail("the ladder took no tick after the restart");
  }
  Outcome waitTicks(int n) {
    for (int i = 0; i < n; ++i) {
      const uint64_t last = dom_->lastTickTime();
      if (!uit::PumpUntil([&] { return dom_->lastTickTime() != last; }, 30000)) return Outcome::Done;  // the replay ended
    }
    return Outcome::Done;
  }

  // --- the session's bookkeeping -------------------------------------------------------------------

  bool findLayout() {
    chart_ = findPane<CDockingContractChartWnd>();
    dom_ = findPane<CDockingContractDOMWnd>();
    if (chart_ == nullptr || dom_ == nullptr) return fail("the layout has no chart or no ladder");
    return true;
  }
  bool openTradingPanes() {
    runMenuCommand(u"交易", 7);
    orders_ = awaitPane<panes::trading::CDockingCTPOrderWnd>();
    runMenuCommand(u"交易", 6);
    positions_ = awaitPane<panes::trading::CDockingCTPPositionWnd>();
    runMenuCommand(u"交易", 10894);
    funds_ = awaitPane<panes::trading::CDockingCTPAccountBalanceWnd>();
    if (orders_ == nullptr || positions_ == nullptr || funds_ == nullptr) return fail("the trading panes did not open");
    return true;
  }
  void runOne(const Action& a, int number) {
    const std::string step = std::string(a.name) + "/" + std::to_string(number);
    const bool failedBefore = ::testing::Test::HasFailure();
    const Outcome outcome = a.run(*this, number);
    if (!failedBefore && ::testing::Test::HasFailure() && failure_.empty()) fail("the step " + step + " failed");
    if (outcome == Outcome::Skipped) {
      if (std::getenv("KS_SESSION_VERBOSE") != nullptr) std::fprintf(stderr, "[session] skipped %s\n", step.c_str());
      ++skipped_;
      return;
    }
    done_.push_back(step);
    ++counts_[a.name];
    if (std::getenv("KS_SESSION_VERBOSE") != nullptr) std::fprintf(stderr, "[session] %zu %s\n", done_.size(), step.c_str());
    if (failure_.empty()) expectAgreement(step);
  }
  // What the session saw that it does not hold against the program, printed at its end.
  void note(const std::string& what) { notes_.push_back(what); }
  const std::vector<std::string>& notes() const { return notes_; }
  bool fail(const std::string& what) {
    if (failure_.empty()) failure_ = what;
    return false;
  }

  CDockingContractChartWnd* chart_ = nullptr;
  CDockingContractDOMWnd* dom_ = nullptr;
  panes::trading::CDockingCTPOrderWnd* orders_ = nullptr;
  panes::trading::CDockingCTPPositionWnd* positions_ = nullptr;
  panes::trading::CDockingCTPAccountBalanceWnd* funds_ = nullptr;
  std::string code_;
  std::vector<int64_t> strategies_;
  std::vector<std::string> done_;
  std::map<std::string, int> counts_;
  std::size_t skipped_ = 0;
  std::string failure_;
  std::vector<std::string> notes_;
};

}  // namespace first_day_test
