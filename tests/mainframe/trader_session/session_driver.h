#pragma once
// The driver of a trader's session: a table of actions (each with its weight and the range of the
// number it is given), drawn at random or replayed from a printed list, and after each one the views
// checked against the paper CTP's books until they agree or the wait runs out. A new action is one
// more row of the table. UI thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "backend/account_ledger.h"
#include "backend/account_query_thread.h"
#include "backend/account_slot_table.h"
#include "backend/worker/ctp_account_worker.h"
#include "broker/tick_map.h"
#include "direct_order_hands.h"
#include "support/on_worker_thread.h"
#include "option_chain_hands.h"
#include "first_day_steps.h"
#include "mainframe/main_frame.h"
#include "mainframe/main_frame_services.h"
#include "platform/os/code_page.h"
#include "transport/proxy/client_proxy.h"
#include "panes/chart/chart_context_menu.h"
#include "app/frontend_tasks.h"
#include "app/signed_in_user.h"
#include "panes/settings/accounts/account_connection_pane.h"
#include "panes/settings/autotrade/autotrade_list_pane.h"
#include "panes/settings/autotrade/autotrade_property_pane.h"
#include "panes/settings/autotrade/autotrade_property_rows.h"
#include "panes/settings/replay/local_replay_pane.h"
#include "panes/diag/output_pane.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/sample_calendar.h"
#include "paperctp/paper_texts.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "panes/trading/balance/balance_pane.h"
#include "panes/trading/direct/direct_order_pane.h"
#include "panes/trading/orders/order_pane.h"
#include "panes/trading/positions/position_pane.h"
#include "panes/trading/reconcile/reconcile_pane.h"
#include "trader_views.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "platform/ui/paint.h"
#include "ui/controls/popups/confirm_wnd.h"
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

  ~SessionDriver() override { platform::ui::SetMenuTestResponder(nullptr); }

  // The workstation started, the layout's chart on rb with a strategy, and the trading panes open.
  bool openSession() {
    // A press meant for the chart's own menu may land on its strategy's label or a trigger line, whose
    // menus are the window system's: the trader closes such a menu, choosing nothing.
    platform::ui::SetMenuTestResponder([this](platform::ui::HMENU menu) -> platform::ui::UINT {
      ++nativeMenus_;
      note("a press opened a window-system menu of " + std::to_string(platform::ui::GetMenuItemCount(menu)) +
           " items (a strategy's or a trigger line's), closed choosing nothing");
      return 0;
    });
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
        // a few in each of the suite's sessions, KS_SESSION_RESTART draws it more often.
        {"重启", std::getenv("KS_SESSION_RESTART") != nullptr ? 4 : 1, 0, 0,
         [](SessionDriver& s, int) { return s.restart() ? Outcome::Done : Outcome::Skipped; }},
        // The direct order pane: a price of its depth clicked (a buy on the price column, a sell on the
        // volume column) and submitted; opened from the caption's "交易" or the chart's menu.
        {"CTP下单", 2, 0, 39, [](SessionDriver& s, int k) { return s.directOrder(k); }},
        // An option's order from the direct pane, the option picked on the T-quote of its contract box.
        {"期权下单", 2, 0, 47, [](SessionDriver& s, int k) { return s.optionOrder(k); }},
        // Orders the pane or the counter must refuse, with a message and nothing working.
        {"CTP下单拒", 2, 0, 1, [](SessionDriver& s, int k) { return s.refusedDirectOrder(k); }},
        // Auto-trades: made from the chart's "新建" > "算法交易" (a formula that never fires), then
        // started, stopped and deleted from the list's menu ("算法交易").
        {"新算法", 1, 0, 0, [](SessionDriver& s, int) { return s.newAutotrade(); }},
        {"启算法", 1, 0, 99, [](SessionDriver& s, int r) { return s.autotradeMenu(r, panes::settings::CDockingCTPAutotradeWnd::kMenuStart); }},
        {"停算法", 1, 0, 99, [](SessionDriver& s, int r) { return s.autotradeMenu(r, panes::settings::CDockingCTPAutotradeWnd::kMenuStop); }},
        {"删算法", 1, 0, 99, [](SessionDriver& s, int r) { return s.autotradeMenu(r, panes::settings::CDockingCTPAutotradeWnd::kMenuDelete); }},
        // The replay pane's own controls: 全速 until the day is settled (then the speed before), and
        // 重新开始 agreed in its question (the simulated books and the replay begin again).
        {"全速结算", 1, 0, 0, [](SessionDriver& s, int) { return s.settleAtFullSpeed(); }},
        {"重新开始", std::getenv("KS_SESSION_RESTART") != nullptr ? 3 : 1, 0, 0, [](SessionDriver& s, int) { return s.beginAgain(); }},
        // The paper account logged out and in again in "多账户管理".
        {"注销登录", 1, 0, 0, [](SessionDriver& s, int) {
           if (s.counts_["注销登录"] >= 2 && std::getenv("KS_SESSION_RESTART") == nullptr) return Outcome::Skipped;
           return s.logOutAndIn();
         }},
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
    for (const std::string& d : drawn_) out += (out.empty() ? "" : ";") + d;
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
    const std::multiset<WorkingOrder> ofStrategies = manualOrders_.empty() ? paper : counterWorking(false);
    if (lines != ofStrategies)
      out << "working orders: paper CTP's of the strategies " << listedOrders(ofStrategies) << ", resting lines " << listedOrders(lines)
          << "; the strategies' lines:" << listedLines() << " (the ladder's strategy " << dom_->strategyId() << ", the chart's "
          << chart_->chartModel()->strategyId << ", the session's" << listedStrategies() << ")\n";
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
    countManualTrades();
    std::map<HeldKey, int> strategyLots = strategiesHeld(strategies_);
    for (const auto& [key, lots] : manualHeld_) strategyLots[key] += lots;  // and the direct pane's
    if (strategyLots != held && !reconciliationNamesADifference())
      out << "positions: paper CTP " << listedHeld(held) << ", strategies and direct orders " << listedHeld(strategyLots)
          << " (the direct orders' " << listedHeld(manualHeld_) << ")"
          << " and no reconciliation notice; the counter's trades:" << listedTrades() << "\n";
    const auto figure = [&](const char* label, const char* column) {
      const std::string paperFigure = money2(PaperBooks::account(column));
      const std::string fundsFigure = fundsPaneValue(*funds_, label);
      if (fundsFigure != paperFigure) out << label << ": funds pane " << fundsFigure << ", paper CTP " << paperFigure << "\n";
    };
    figure("保证金", "CurrMargin");
    if (fundsPaneValue(*funds_, "保证金") != money2(positionPaneMargin(*positions_)))
      out << "保证金: funds pane " << fundsPaneValue(*funds_, "保证金") << ", the positions' " << positionPaneMargin(*positions_) << "\n";
    figure("手续费", "Commission");
    figure("期货平仓盈亏", "CloseProfit");
    // The day's option premiums, paid and received, as the counter booked them with its trades.
    const auto [paid, received] = counterPremiums();
    for (const auto& [label, value] : {std::pair{"权利金(支出)", paid}, std::pair{"权利金(收入)", received}})
      if (fundsPaneValue(*funds_, label) != money2(value))
        out << label << ": funds pane " << fundsPaneValue(*funds_, label) << ", the counter's trades of the day " << money2(value) << "\n";
    // The figures that move with the marks, against the counter's live funds (its stored row takes
    // the marks only now and then).
    QKAccountData live{};
    if (counterFunds(live)) {
      const auto liveFigure = [&](const char* label, double value) {
        const std::string fundsFigure = fundsPaneValue(*funds_, label);
        if (fundsFigure != money2(value)) out << label << ": funds pane " << fundsFigure << ", paper CTP " << money2(value) << "\n";
      };
      liveFigure("上次结算准备金", live.PreBalance);
      // The equity counts the options held at their market value, which the counter's balance leaves out.
      double options = 0;
      std::string marks;
      if (counterOptionValue(options, &marks)) {
        const std::size_t before = out.tellp();
        liveFigure("动态权益(含期权)", live.Balance + options);
        if (static_cast<std::size_t>(out.tellp()) != before) out << "  the options held:" << marks << "; " << programBooks() << "\n";
      }
      // What the counter holds back for the working orders, which 可用资金 leaves out: the program's
      // books hold back the same (实时资金 shows no row of its own for it).
      QKBalanceUpdate books{};
      if (programFunds(books))
        for (const auto& [what, ours, counters] : {std::tuple{"frozen margin", books.frozenMargin, live.FrozenMargin},
                                                   std::tuple{"frozen premium", books.frozenCash, live.FrozenCash},
                                                   std::tuple{"frozen fees", books.frozenCommission, live.FrozenCommission}})
          if (money2(ours) != money2(counters))
            out << what << ": the program's books " << money2(ours) << ", paper CTP " << money2(counters) << "\n";
      if (fundsPaneValue(*funds_, "可用资金") != money2(live.Available))
        out << "可用资金: funds pane " << fundsPaneValue(*funds_, "可用资金") << ", paper CTP " << money2(live.Available)
            << " (its frozen margin " << money2(live.FrozenMargin) << ", premium " << money2(live.FrozenCash) << ", fees "
            << money2(live.FrozenCommission) << ", position profit " << money2(live.PositionProfit) << ", close profit "
            << money2(live.CloseProfit) << ", balance " << money2(live.Balance) << "; working orders " << listedOrders(paper)
            << "; " << programBooks() << ")\n";
    }
    out << autotradeDifferences();
    return out.str();
  }

  // The premiums of the trading day's option trades at the counter: paid by buys, received by sells.
  static std::pair<double, double> counterPremiums() {
    double paid = 0, received = 0;
    const std::string day = paperCTP::currentTradingDay();
    for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcTradeField';")) {
      if (PaperBooks::field(r, "TradingDay") != day) continue;
      const double cash = PaperBooks::number(r, "CashIn");
      (cash < 0 ? paid : received) += std::abs(cash);
    }
    return {paid, received};
  }

  // The paper account's funds as the counter answers a query now; false without an answer in 10 s.
  static CTPAccountWorker* paperWorker() {
    AccountSlotTable& slots = accountSlotTable();
    const int slot = slots.findAccountSlot(kPaperAccountId);
    auto* worker = slot >= 0 ? dynamic_cast<CTPAccountWorker*>(slots.worker(slot)) : nullptr;
    return worker != nullptr && worker->queryThread() != nullptr ? worker : nullptr;
  }
  // Whether a code is an option's: the future's code, "C" or "P", the strike ("rb2702C3200").
  static bool isOptionCode(const std::string& code) {
    const std::size_t cp = code.find_last_of("CP");
    return cp != std::string::npos && cp > 0 && cp + 1 < code.size() && std::isdigit(static_cast<unsigned char>(code[cp - 1])) &&
           code.find_first_not_of("0123456789", cp + 1) == std::string::npos;
  }
  // The counter's option positions as a query answers them now, valued at the marks it holds (long
  // lots add their value, short ones take it off); false without an answer in 10 s.
  // `marks` takes, for a failure's text, each option's lots, the counter's mark, the last price of the
  // back end's tick and that of the counter's last tick.
  static bool counterOptionValue(double& value, std::string* marks = nullptr) {
    CTPAccountWorker* worker = paperWorker();
    if (worker == nullptr) return false;
    auto answer = std::make_shared<std::promise<std::pair<std::vector<QKPositionData>, bool>>>();
    auto rows = answer->get_future();
    worker->queryThread()->queryPositionsAsync("", [answer](std::vector<QKPositionData>&& found, bool ok) {
      answer->set_value({std::move(found), ok});
    });
    if (!uit::PumpUntil([&] { return rows.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000)) return false;
    const auto [positions, ok] = rows.get();
    if (!ok) return false;
    value = 0;
    for (const QKPositionData& p : positions) {
      const std::string code = fieldText(p.InstrumentID, sizeof p.InstrumentID);
      if (!isOptionCode(code)) continue;
      tillerbay::ZRContract option(code.c_str(), tillerbay::kContractFutureOption);
      option.exchange_type = 4;
      option.resolve(0);
      value += (p.direction == 0 ? 1 : -1) * p.position * p.SettlementPrice * option.multiplier;
      if (marks != nullptr) {
        QKTick seen{};
        CThostFtdcDepthMarketDataField last{};
        *marks += " " + code + " " + (p.direction == 0 ? "多" : "空") + std::to_string(p.position) + " x" +
                  std::to_string(option.multiplier) + " at the counter's mark " + money2(p.SettlementPrice) + ", the back end's tick " +
                  (backendTickMaps[4].read(code.c_str(), seen) ? money2(seen.lastPrice) : std::string("none")) + ", the counter's tick " +
                  (paperCTP::findLastTick(code, last) ? money2(last.LastPrice) + "/" + money2(last.SettlementPrice) : std::string("none")) + ";";
      }
    }
    return true;
  }
  static bool counterFunds(QKAccountData& out) { return paperCounterFunds(out); }
  // The program's own books of the paper account as a failure's text: the figures its 可用资金 is made of.
  static bool programFunds(QKBalanceUpdate& out) {
    CTPAccountWorker* worker = paperWorker();
    const AccountLedger* ledger = worker != nullptr && worker->account() != nullptr ? worker->account()->ledger() : nullptr;
    if (ledger == nullptr) return false;
    ledger->exportSnapshot(out);
    return true;
  }
  static std::string programBooks() {
    QKBalanceUpdate b{};
    if (!programFunds(b)) return "the program's books not found";
    return "the program's books: equity " + money2(b.dynamicEquity) + ", position profit " + money2(b.positionProfit) +
           ", close profit " + money2(b.closeProfit) + ", premiums in/out " + money2(b.premiumIn) + "/" + money2(b.premiumOut) +
           ", options long " + money2(b.optionLongValue) + " short " + money2(b.optionShortValue) +
           ", margin " + money2(b.currMargin) + ", frozen margin " +
           money2(b.frozenMargin) + ", premium " + money2(b.frozenCash) + ", fees " + money2(b.frozenCommission) + ", available " +
           money2(b.available);
  }

  std::string listedStrategies() const {
    std::string out;
    for (const int64_t id : strategies_) out += " " + std::to_string(id);
    return out;
  }
  // Every line of the session's strategies as the front end holds it, for a failure's text: strategy,
  // line, status, action, price and lots traded of its lots.
  std::string listedLines() const {
    std::string out;
    std::vector<int64_t> ids = strategies_;
    if (std::find(ids.begin(), ids.end(), dom_->strategyId()) == ids.end()) ids.push_back(dom_->strategyId());
    for (const int64_t id : ids)
      for (const auto& line : snapshotOfClientTriggerLinesOfStrategy(id))
        if (line)
          out += " " + std::to_string(id) + "/" + std::to_string(line->id) + " status " + std::to_string(line->status) + " action " +
                 std::to_string(line->trigged_action) + " @" + std::to_string(panes::chart::dom::linePrice(*line)) + " " +
                 std::to_string(line->tradedVolume) + "/" + std::to_string(line->trigged_position) + ";";
    return out;
  }

  // The counter's trades of the day as a failure's text: order number, side, offset, lots, and "direct"
  // for the direct pane's.
  std::string listedTrades() const {
    std::string out;
    for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcTradeField';"))
      out += " " + PaperBooks::field(r, "OrderSysID") + (PaperBooks::field(r, "Direction") == "0" ? " 买" : " 卖") +
             (PaperBooks::field(r, "OffsetFlag") == "0" ? "开" : "平") + std::to_string(static_cast<int>(PaperBooks::number(r, "Volume"))) +
             (manualOrders_.count(counterKey(r)) != 0 ? " direct" : "") + ";";
    return out;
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
    if (!ladderShows(*dom_, index) || !tryPointAtLadder(*dom_, column, index, at) || !inView(dom_->hwnd(), at))
      return Outcome::Skipped;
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
    auto shown = orders_->displayRows();
    const auto cancellableRows = [&] {
      rows.clear();
      shown = orders_->displayRows();
      for (std::size_t i = 0; i < shown.size(); ++i)
        if (panes::trading::orderCancellable(shown[i].order.status)) rows.push_back(static_cast<int32_t>(i + 1));
      return !rows.empty();
    };
    // An order the counter took just now may not be in the pane yet (its report on the way, slower
    // on a busy machine): awaited while the counter has one working.
    if (!cancellableRows() && !PaperBooks::rows("SELECT * FROM 'CThostFtdcOrderField' WHERE OrderStatus IN ('1', '3');").empty())
      uit::PumpUntil(cancellableRows, 10000);
    if (rows.empty()) return Outcome::Skipped;
    const int32_t row = rows[static_cast<std::size_t>(r) % rows.size()];
    if (std::getenv("KS_SESSION_VERBOSE") != nullptr) std::fprintf(stderr, "[session] 委托撤单: %zu rows cancellable\n", rows.size());
    // The row where doubleClickOrderRow clicks it, seen (a float over it dragged aside).
    ui::controls::ZRTableScrollViewWnd& table = orders_->table();
    const platform::ui::HWND host = table.embedded ? orders_->hwnd() : table.hwnd();
    platform::ui::UpdateWindow(host);
    platform::ui::RECT cell = table.cellRect(row, panes::trading::kOrderContractName);
    if (table.embedded) platform::ui::OffsetRect(cell, table.rectInHost.left, table.rectInHost.top);
    if (platform::ui::IsRectEmpty(cell) || !inView(host, centreOf(host, cell))) {
      if (std::getenv("KS_SESSION_VERBOSE") != nullptr)
        std::fprintf(stderr, "[session] 委托撤单: row %d out of view under %s\n", row, describe(platform::ui::WindowFromPoint(centreOf(host, cell))).c_str());
      return Outcome::Skipped;
    }
    const QKOrderData& pressed = shown[static_cast<std::size_t>(row - 1)].order;
    const std::string sysId = trimmed(fieldText(pressed.OrderSysID, sizeof pressed.OrderSysID));
    const std::string code = fieldText(pressed.InstrumentID, sizeof pressed.InstrumentID);
    const std::set<CounterKey> pressedOrders = workingAtTheCounter(code, [&](const paperCTP::SqlRow& r) {
      return trimmed(PaperBooks::field(r, "OrderSysID")) == sysId;
    });
    if (pressedOrders.empty()) return Outcome::Skipped;  // gone from the counter already (filled, or books begun again)
    const Notice before = notice();
    doubleClickOrderRow(*orders_, row);
    return cancelReached("委托撤单", code, pressedOrders, before, 0);
  }
  Outcome cancelInLadder(int r) {
    const std::vector<WorkingOrder> lines = ladderResting();
    if (lines.empty()) return Outcome::Skipped;
    const long long priceKeyed = std::get<2>(lines[static_cast<std::size_t>(r) % lines.size()]);
    const double price = static_cast<double>(priceKeyed) / 1000;
    // The strategies' orders at the price; the ladder cancels its own strategy's lots there (another
    // strategy's, or a direct order, at the same price stay).
    const std::set<CounterKey> pressedOrders = workingAtTheCounter(code_, [&](const paperCTP::SqlRow& r) {
      return priceKey(PaperBooks::number(r, "LimitPrice")) == priceKeyed && manualOrders_.count(counterKey(r)) == 0;
    });
    int ladderLots = 0;
    for (const auto& [code, side, at, left] : lines)
      if (at == priceKeyed) ladderLots += left;
    const int kept = std::max(0, workingLots(code_, pressedOrders) - ladderLots);
    const Notice before = notice();
    const Outcome clicked = clickRow(panes::chart::dom::DomColumn::Cancel, std::round(price / tick()));
    if (clicked == Outcome::Skipped || pressedOrders.empty()) return clicked;
    return cancelReached("阶梯撤单", code_, pressedOrders, before, kept);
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
    if (!tryPointAtLadder(*dom_, panes::chart::dom::DomColumn::Cancel, from, press) || !inView(dom_->hwnd(), press))
      return Outcome::Skipped;
    uit::MouseDown(1, press, root);
    const bool there = tryPointAtLadder(*dom_, panes::chart::dom::DomColumn::Cancel, from + ticks, release);
    uit::MouseUp(1, release, root);  // let go where the mouse is: a row elsewhere moves the orders there
    (void)there;
    return Outcome::Done;
  }
  Outcome pickPeriod(int cell) {
    platform::ui::UpdateWindow(chart_->hwnd());
    const platform::ui::POINT button = centreOf(chart_->hwnd(), chart_->chartView()->toolbarItemRects[1]);
    if (!inView(chart_->hwnd(), button)) return Outcome::Skipped;
    click(chart_->hwnd(), button);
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
  // Whether the chart draws bars, waiting for them a while: until it does, only the contract's and
  // the period's buttons of its toolbar work (a seconds period's bars come from the ticks).
  bool chartDrawsBars() {
    const auto draws = [&] { return chart_->chartView()->plot != nullptr && !chart_->chartView()->plot->subplots.empty(); };
    return draws() || (!clientProxy()->paperReplayEnded() && uit::PumpUntil(draws, 30000));
  }
  Outcome addIndicatorRow(int r) {
    // A few indicators at most: each one is worked out again over the whole series at every tick,
    // which the sanitized build takes seconds for.
    const auto* model = chart_->chartModel();
    if (model->primaryIndicatorNames.size() + model->secondaryIndicatorNames.size() >= 3) return Outcome::Skipped;
    if (!chartDrawsBars()) return Outcome::Skipped;
    platform::ui::UpdateWindow(chart_->hwnd());
    const platform::ui::POINT button = centreOf(chart_->hwnd(), chart_->chartView()->toolbarItemRects[3]);
    if (!inView(chart_->hwnd(), button)) return Outcome::Skipped;
    click(chart_->hwnd(), button);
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
    const ui::controls::FormulaPickItem* item = picker->row(picker->scroll + row);
    const std::string name = item != nullptr ? platform::os::gbkToUtf8(item->name) + (item->isSystem ? " (system)" : " (user)")
                                             : std::string("?");
    click(picker->hwnd(), toScreen(picker->hwnd(), list.left + 10, list.top + row * picker->rowHeight + picker->rowHeight / 2));
    uit::PumpUntil([] { return topWindow<ui::controls::CPopupIndicatorSelectWnd>() == nullptr; }, 10000);
    // What the chart says of the formula picked (a message box left for the trader) is the session's finding.
    if (topWindow<ui::controls::CPopupConfirmWnd>() != nullptr)
      return failed("指标 " + name + shownQuestion());
    return Outcome::Done;
  }
  bool newStrategy() {
    if (!chartDrawsBars()) return false;
    // The toolbar's buttons where the chart last drew them: a new contract's name moves them.
    chartFrame();
    const int64_t id = makeStrategyFromChart(*chart_);
    if (id == 0) return false;
    strategies_.push_back(id);
    return uit::PumpUntil([&] { return dom_->strategyId() == id && dom_->contract() != nullptr && dom_->lastTickTime() != 0; }, 30000);
  }
  bool restart() {
    const int64_t ladderBefore = dom_->strategyId();
    stop();
    forgetManualOrders();
    if (!start()) return fail("the workstation did not start again");
    if (!findLayout()) return false;
    orders_ = findPane<panes::trading::CDockingCTPOrderWnd>();
    positions_ = findPane<panes::trading::CDockingCTPPositionWnd>();
    funds_ = findPane<panes::trading::CDockingCTPAccountBalanceWnd>();
    if ((orders_ == nullptr || positions_ == nullptr || funds_ == nullptr || findPane<panes::diag::CDockingOutputWnd>() == nullptr) &&
        !openTradingPanes())
      return false;
    if (!uit::PumpUntil([&] { return dom_->contract() != nullptr && dom_->lastTickTime() != 0; }, 30000))
      return fail("the ladder took no tick after the restart");
    if (dom_->strategyId() != ladderBefore)
      note("重启: the ladder came back on strategy " + std::to_string(dom_->strategyId()) + ", not " + std::to_string(ladderBefore));
    if (const Json::Value& waiting = chart_->rememberedBinding(); !waiting.empty())
      note("重启: the chart on strategy " + std::to_string(chart_->chartModel()->strategyId) + " still waits for its binding of strategy " +
           waiting["strategyId"].toStyledString() + "(" + describedStrategy(waiting["strategyId"].isInt64() ? waiting["strategyId"].asInt64() : 0) + ")");
    adoptBoundStrategies();
    return true;
  }
  // The strategies the ladder and the chart trade on are the session's, whichever the program bound
  // them to (a restart binds them from the layout): their orders and lots are counted with the rest.
  void adoptBoundStrategies() {
    for (const int64_t id : {dom_->strategyId(), chart_->chartModel()->strategyId})
      if (id != 0 && std::find(strategies_.begin(), strategies_.end(), id) == strategies_.end()) {
        note("the session took up strategy " + std::to_string(id) + " (" + describedStrategy(id) + "), which " +
             (id == dom_->strategyId() ? "the ladder" : "the chart") + " trades on" +
             (done_.empty() ? std::string() : " after " + done_.back()) + " (the session's:" + listedStrategies() + ")");
        strategies_.push_back(id);
      }
  }
  // Where a strategy came from, for a note: its name, its maker (the trader or an auto-trade), its lots.
  static std::string describedStrategy(int64_t id) {
    const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
    if (!s) return "not the front end's";
    return "\"" + platform::os::gbkToUtf8(fieldText(s->strategy_name, sizeof s->strategy_name)) + "\", " +
           (s->strategy_type == 1 ? "auto-trade " + std::to_string(s->autotrade_id) : std::string("the trader's")) + ", " +
           std::to_string(s->init_position) + " lots planned, memo \"" + platform::os::gbkToUtf8(fieldText(s->memo, sizeof s->memo)) + "\"";
  }
  Outcome waitTicks(int n) {
    for (int i = 0; i < n; ++i) {
      const uint64_t last = dom_->lastTickTime();
      if (!uit::PumpUntil([&] { return dom_->lastTickTime() != last; }, 30000)) return Outcome::Done;  // the replay ended
    }
    return Outcome::Done;
  }

  // --- the direct order pane ----------------------------------------------------------------------

  // An order at the counter: its trading day and the exchange's order number.
  using CounterKey = std::pair<std::string, std::string>;
  static CounterKey counterKey(const paperCTP::SqlRow& r) {
    return {PaperBooks::field(r, "TradingDay"), PaperBooks::field(r, "OrderSysID")};
  }
  static std::set<CounterKey> counterOrders() {
    std::set<CounterKey> out;
    for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcOrderField';")) out.insert(counterKey(r));
    return out;
  }
  static std::string trimmed(std::string text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  }
  // The counter's working orders of the contract that `pick` takes.
  static std::set<CounterKey> workingAtTheCounter(const std::string& code,
                                                  const std::function<bool(const paperCTP::SqlRow&)>& pick) {
    std::set<CounterKey> out;
    for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcOrderField' WHERE OrderStatus IN ('1', '3');"))
      if (PaperBooks::field(r, "InstrumentID") == code && pick(r)) out.insert(counterKey(r));
    return out;
  }
  // The lots of those orders still working at the counter.
  static int workingLots(const std::string& code, const std::set<CounterKey>& orders) {
    int lots = 0;
    for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcOrderField' WHERE OrderStatus IN ('1', '3');"))
      if (PaperBooks::field(r, "InstrumentID") == code && orders.count(counterKey(r)) != 0)
        lots += static_cast<int>(PaperBooks::number(r, "VolumeTotal"));
    return lots;
  }
  // A cancel pressed is done once the pressed orders left the counter's working orders (cancelled,
  // or filled meanwhile) down to the lots `kept` that were not the press's, or a refusal of a cancel
  // names their contract; a press that reached nothing is a failure.
  Outcome cancelReached(const char* what, const std::string& code, const std::set<CounterKey>& pressed,
                        const std::pair<const void*, std::string>& before, int kept) {
    std::string refusal;
    const bool reached = uit::PumpUntil([&] {
      const std::string said = lastNotice();
      if (notice() != before && said.find("撤单") != std::string::npos && said.find(code) != std::string::npos) refusal = said;
      return workingLots(code, pressed) <= kept || !refusal.empty();
    }, 20000);
    if (reached) return Outcome::Done;
    std::string orders;
    for (const auto& [day, sysId] : pressed) orders += " " + trimmed(sysId);
    return failed(std::string(what) + " of" + orders + " (" + code + "): " + std::to_string(workingLots(code, pressed)) +
                  " lots still working at the counter after 20 s (" + std::to_string(kept) +
                  " not the press's), and no refusal; notice: " + lastNotice());
  }
  // The direct pane's order as the counter holds it: contract, side, open or a close, price and lots
  // as the form held them at "提交".
  struct DirectForm {
    std::string code;
    bool buy;
    bool open;
    long long price;
    int lots;
  };
  static DirectForm formOf(panes::trading::CDockingCTPTradeDirectlyWnd& pane) {
    return {pane.contractCode(), pane.side() == 1, pane.offset() == 1, priceKey(pane.price()), pane.quantity()};
  }
  // The counter's orders since `before` that are of the form (of any price with `anyPrice`). Another
  // order that reaches the counter meanwhile is not the pane's: a ladder order of the action before
  // comes when its strategy sends it, which may be after its action's views agreed.
  static std::set<CounterKey> ordersOfForm(const std::set<CounterKey>& before, const DirectForm& form, bool anyPrice = false) {
    std::set<CounterKey> out;
    for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcOrderField';"))
      if (before.count(counterKey(r)) == 0 && PaperBooks::field(r, "InstrumentID") == form.code &&
          (PaperBooks::field(r, "Direction") == "0") == form.buy && (PaperBooks::field(r, "CombOffsetFlag") == "0") == form.open &&
          (anyPrice || priceKey(PaperBooks::number(r, "LimitPrice")) == form.price) &&
          static_cast<int>(PaperBooks::number(r, "VolumeTotalOriginal")) == form.lots)
        out.insert(counterKey(r));
    return out;
  }
  // Whether the pane's answer has come: the job that awaits it has ended (a refusal is then on its
  // way to the main window as a notice; an order taken is at the counter or queued to go).
  static bool directAnswered(panes::trading::CDockingCTPTradeDirectlyWnd& pane) {
    return !qk_frontend_tasks::hasUnfinishedJob(static_cast<const ui::docking::CDockingWndZRBase*>(&pane));
  }

  // The counter's working orders that the direct pane sent (`manual`) or the strategies did.
  std::multiset<WorkingOrder> counterWorking(bool manual) const {
    std::multiset<WorkingOrder> out;
    for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcOrderField' WHERE OrderStatus IN ('1', '3');"))
      if ((manualOrders_.count(counterKey(r)) != 0) == manual)
        out.emplace(PaperBooks::field(r, "InstrumentID"), PaperBooks::field(r, "Direction") == "0" ? 0 : 1,
                    priceKey(PaperBooks::number(r, "LimitPrice")), static_cast<int>(PaperBooks::number(r, "VolumeTotal")));
    return out;
  }
  // The lots the direct pane's orders hold, from their trades as they come (each counted once, so
  // that a new day's empty trade table loses none).
  void countManualTrades() {
    if (manualOrders_.empty()) return;
    for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcTradeField';")) {
      if (manualOrders_.count(counterKey(r)) == 0) continue;
      if (!manualTrades_.insert(PaperBooks::field(r, "TradingDay") + "|" + PaperBooks::field(r, "TradeID") + "|" +
                                PaperBooks::field(r, "Direction")).second)
        continue;
      const int side = PaperBooks::field(r, "Direction") == "0" ? 0 : 1;
      const int lots = static_cast<int>(PaperBooks::number(r, "Volume"));
      const std::string code = PaperBooks::field(r, "InstrumentID");
      if (PaperBooks::field(r, "OffsetFlag") == "0") {
        manualHeld_[{code, side}] += lots;
      } else if ((manualHeld_[{code, 1 - side}] -= lots) <= 0) {
        manualHeld_.erase({code, 1 - side});
      }
    }
  }
  int manualLots() const {
    int n = 0;
    for (const auto& [key, lots] : manualHeld_) n += lots;
    return n;
  }
  // The simulated books began again: nothing the direct pane sent is left.
  void forgetManualOrders() {
    manualOrders_.clear();
    manualTrades_.clear();
    manualHeld_.clear();
  }

  // The text of a message box open now, for a failure's text.
  static std::string shownQuestion() {
    const auto* box = topWindow<ui::controls::CPopupConfirmWnd>();
    return box != nullptr ? "; a message box says: " + std::string(acpToUtf8(box->text.c_str())) : std::string();
  }
  // The main window's latest notice as it stands (a new one is a new record).
  using Notice = std::pair<const void*, std::string>;
  static Notice notice() {
    const CMainFrame* frame = CMainFrame::instance();
    return {frame != nullptr ? static_cast<const void*>(frame->lastNotice()) : nullptr, lastNotice()};
  }
  static std::string lastNotice() {
    const CMainFrame* frame = CMainFrame::instance();
    const tillerbay::UiNotice* n = frame != nullptr ? frame->lastNotice() : nullptr;
    return n != nullptr ? std::string(acpToUtf8(n->text)) : std::string();
  }

  // The direct order pane opened as a trader opens it: the chart's background menu ("CTP下单") or the
  // caption's "交易" > "CTP下单" (the chart's menu falls back on it when the press found a line there).
  // The chart's menu binds the pane to the chart's contract, which clears its price; the caption's
  // binds it to the chart in front, and with no chart in front only brings the pane forward, which
  // keeps its contract and price (directRebound_ tells the callers which). Null, without a failure,
  // when the pane so kept is not on the chart's contract: the action does not apply then.
  panes::trading::CDockingCTPTradeDirectlyWnd* openDirectPane(bool fromChart) {
    using panes::trading::CDockingCTPTradeDirectlyWnd;
    bool opened = false;
    CDockingCTPTradeDirectlyWnd* const before = findPane<CDockingCTPTradeDirectlyWnd>();
    const std::string keptCode = before != nullptr ? before->contractCode() : std::string();
    const double keptPrice = before != nullptr ? before->price() : 0;
    // CTP下单 takes the contract the chart shows at the press: a trader presses it once the chart
    // shows its contract again (a log-in or the books begun again leave it blank a while).
    if (!uit::PumpUntil([&] { return chart_->contract() != nullptr && code_ == chart_->contract()->contract; }, 30000)) {
      fail("the chart shows " + std::string(chart_->contract() != nullptr ? chart_->contract()->contract : "no contract") +
           " 30 s on, not " + code_);
      return nullptr;
    }
    // A menu an action before left open (its item not found) holds the mouse: the chart's press
    // would land on one of its items (the chart's "新建" > "策略" lies over the chart).
    if (const auto* open = ui::controls::CPopupMenuWnd::currentMenu) {
      note("CTP下单: a menu of " + std::to_string(open->items.size()) + " items was left open before it");
      closeMenu();
    }
    if (fromChart) {
      platform::ui::RECT client{};
      platform::ui::GetClientRect(chart_->hwnd(), &client);
      platform::ui::UpdateWindow(chart_->hwnd());
      const platform::ui::POINT at = toScreen(chart_->hwnd(), client.right * 2 / 5, client.bottom / 3);
      const bool seen = inView(chart_->hwnd(), at);
      uit::MouseMove(at, platform::ui::GetAncestor(chart_->hwnd(), platform::ui::GA_ROOT));
      const int nativeBefore = nativeMenus_;
      if (seen) uit::Click(2, at, platform::ui::GetAncestor(chart_->hwnd(), platform::ui::GA_ROOT));
      if (seen && uit::PumpUntil([&] { return ui::controls::CPopupMenuWnd::currentMenu != nullptr || nativeMenus_ != nativeBefore; }, 10000) &&
          ui::controls::CPopupMenuWnd::currentMenu != nullptr) {
        opened = popup_menu_test::clickOpenMenuItem(panes::chart::kChartOrderEntry);
        if (!opened) {
          closeMenu();
        }
      }
    }
    directRebound_ = true;
    if (!opened) {
      const MainFrameServices& services = mainFrameServices();
      directRebound_ = services.frontChartContract && services.frontChartContract() != nullptr;
      if (!captionCommand(u"交易", panes::chart::kChartOrderEntry)) {
        fail("the caption's 交易 menu offered no CTP下单");
        return nullptr;
      }
    }
    auto* pane = awaitPane<CDockingCTPTradeDirectlyWnd>({}, 10000);
    if (pane == nullptr) {
      fail(std::string("CTP下单 opened no direct order pane; notice: ") + lastNotice());
      return nullptr;
    }
    if (!directRebound_) {
      if (pane->contractCode() != keptCode || pane->price() != keptPrice) {
        fail("CTP下单 with no chart in front left the direct order pane on " + pane->contractCode() + " at " +
             std::to_string(pane->price()) + ", not on " + keptCode + " at " + std::to_string(keptPrice));
        return nullptr;
      }
      if (keptCode != code_) {
        note("CTP下单 with no chart in front: the pane brought forward stays on " +
             (keptCode.empty() ? std::string("no contract") : keptCode) + ", not the chart's " + code_);
        return nullptr;
      }
    }
    if (!uit::PumpUntil([&] { return pane->contractCode() == code_ && pane->depth().tickTime != 0; }, 30000)) {
      fail("the direct order pane shows " + pane->contractCode() + " and no depth, the chart " + code_ +
           (paperCTP::replayPosition().finished ? " (the replay has played its last day out)" : ""));
      return nullptr;
    }
    if (!paintedInFront(pane->hwnd())) {
      fail("the direct order pane is not painted in front: " + whyNotInFront(pane->hwnd()));
      return nullptr;
    }
    return pane;
  }
  // Whether a trader sees the window `h` at the screen point `at`, a floating pane that lies over
  // it dragged aside first as a trader drags one by its caption (above or below the point, on the
  // same screen). False when something else of the same window lies there (another pane's tab).
  static bool inView(platform::ui::HWND h, platform::ui::POINT at) {
    const platform::ui::HWND root = platform::ui::GetAncestor(h, platform::ui::GA_ROOT);
    for (int moved = 0; moved < 4; ++moved) {
      const platform::ui::HWND under = platform::ui::WindowFromPoint(at);
      if (under == nullptr) return false;
      if (under == h || platform::ui::IsChild(h, under)) return true;
      const platform::ui::HWND over = platform::ui::GetAncestor(under, platform::ui::GA_ROOT);
      if (over == root) return false;
      platform::ui::RECT r{};
      platform::ui::GetWindowRect(over, &r);
      const int top = at.y < 400 ? at.y + 12 : at.y - 12 - (r.bottom - r.top);
      platform::ui::SetWindowPos(over, nullptr, r.left, top, 0, 0,
                                 platform::ui::SWP_NOSIZE | platform::ui::SWP_NOZORDER | platform::ui::SWP_NOACTIVATE);
    }
    return false;
  }
  // A menu left open closed as a trader closes one: a click outside every window of its chain (the
  // menu holds the mouse, so the click reaches nothing under it).
  static void closeMenu() {
    using ui::controls::CPopupMenuWnd;
    for (int k = 0; k < 3 && CPopupMenuWnd::currentMenu != nullptr; ++k) {
      const platform::ui::HWND menu = CPopupMenuWnd::currentMenu->hwnd();
      platform::ui::RECT r{};
      platform::ui::GetWindowRect(menu, &r);
      const platform::ui::POINT at{r.left > 20 ? r.left - 10 : r.right + 10, r.top > 20 ? r.top - 10 : r.bottom + 10};
      uit::Click(1, at, menu);
      uit::PumpUntil([] { return CPopupMenuWnd::currentMenu == nullptr; }, 2000);
    }
  }
  // A caption menu's command as runMenuCommand gives it, once any menu still open is closed (a late
  // one of the chart's would take the click on the caption for its own close); tried twice.
  bool captionCommand(const std::u16string& menu, int command) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      closeMenu();
      CMainFrame* frame = CMainFrame::instance();
      const CaptionItem* item = nullptr;
      for (const CaptionItem& i : frame->captionBar().items())
        if (i.text == menu) item = &i;
      if (item == nullptr) return false;
      platform::ui::UpdateWindow(frame->hwnd());
      const platform::ui::POINT origin = frame->captionBar().origin;
      const platform::ui::POINT at = toScreen(frame->hwnd(), origin.x + (item->rect.left + item->rect.right) / 2,
                                              origin.y + (item->rect.top + item->rect.bottom) / 2);
      if (!inView(frame->hwnd(), at)) {
        note("a caption menu's " + platform::os::utf16ToUtf8(menu) + " lies under " + describe(platform::ui::WindowFromPoint(at)));
        return false;
      }
      click(frame->hwnd(), at);
      if (uit::PumpUntil([] { return ui::controls::CPopupMenuWnd::currentMenu != nullptr; }, 10000) &&
          popup_menu_test::clickOpenMenuItem(command))
        return true;
      const auto* open = ui::controls::CPopupMenuWnd::currentMenu;
      note("a caption menu's command " + std::to_string(command) + ": " +
           (open != nullptr ? "the menu open has " + std::to_string(open->items.size()) + " items" : std::string("no menu opened")) +
           "; in front " + describe(frontWindow()) + shownQuestion());
    }
    return false;
  }
  // The pane painted once more, so that its hit rectangles are those of what it shows.
  static bool paintDirect(panes::trading::CDockingCTPTradeDirectlyWnd& pane) {
    platform::ui::InvalidateRect(pane.hwnd(), nullptr, true);
    platform::ui::UpdateWindow(pane.hwnd());
    return uit::PumpUntil([&] { return !platform::ui::IsRectEmpty(pane.hits().submit); }, 10000);
  }
  static void clickDirect(panes::trading::CDockingCTPTradeDirectlyWnd& pane, const platform::ui::RECT& r) {
    click(pane.hwnd(), centreOf(pane.hwnd(), r));
  }
  // The counter's position rows as a failure's text: contract, direction, date kind, lots, today's and
  // the earlier day's, trading day.
  static std::string listedPositionRows() {
    std::string out;
    for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcInvestorPositionField';"))
      out += " " + PaperBooks::field(r, "InstrumentID") + "/" + PaperBooks::field(r, "PosiDirection") + "/" +
             PaperBooks::field(r, "PositionDate") + " " + PaperBooks::field(r, "Position") + " 今" + PaperBooks::field(r, "TodayPosition") +
             " 昨" + PaperBooks::field(r, "YdPosition") + " " + PaperBooks::field(r, "TradingDay") + ";";
    return out;
  }
  // Whether the lots of the side the account can close are today's only (a close of them on SHFE is
  // "平今"; while lots of an earlier day are left, "平" closes those). Across a settlement the row
  // stays, its lots become the earlier day's.
  static bool heldToday(const std::string& code, int side) {
    int today = 0, earlier = 0;
    for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcInvestorPositionField';"))
      if (PaperBooks::field(r, "InstrumentID") == code && (PaperBooks::field(r, "PosiDirection") == "3" ? 1 : 0) == side) {
        const int lots = static_cast<int>(PaperBooks::number(r, "Position"));
        const int ofToday = std::min(lots, static_cast<int>(PaperBooks::number(r, "TodayPosition")));
        today += ofToday;
        earlier += lots - ofToday;
      }
    return today > 0 && earlier <= 0;
  }

  // k: the depth level (0..9, 卖五 .. 买五), its price column (a buy) or volume column (a sell), the
  // opener. A side opposite to lots held closes the direct pane's own lots, or is skipped as the
  // ladder's is; a few lots of the pane's own at most are opened.
  Outcome directOrder(int k) {
    const std::size_t level = static_cast<std::size_t>(k % 10);
    const int side = (k / 10) % 2;
    const bool fromChart = (k / 20) % 2 != 0;
    countManualTrades();
    const bool closes = PaperBooks::positions().count({code_, 1 - side}) != 0;
    if (closes && !ownLotsToClose(code_, side)) return Outcome::Skipped;
    if (!closes && manualLots() >= 3) return Outcome::Skipped;
    panes::trading::CDockingCTPTradeDirectlyWnd* pane = openDirectPane(fromChart);
    if (pane == nullptr) return notOpened();
    if (!paintDirect(*pane)) return Outcome::Done;
    return submitDirect(pane, code_, level, side, closes, "CTP下单/" + std::to_string(k));
  }
  // Whether the program still has an order of `code` on the other side of `side` (0 buy, 1 sell) in
  // flight that the counter no longer works.
  static bool otherSideAwaitsItsReports(const std::string& code, int side) {
    for (const auto& [of, working, price, left] : PaperBooks::workingOrders())
      if (of == code && working != side) return false;
    CTPAccountWorker* worker = paperWorker();
    if (worker == nullptr) return false;
    return onWorkerThread(*worker, [&] { return worker->orderSlots().hasOppositeInFlight(code.c_str(), side == 0 ? 1 : -1); });
  }
  // Whether the direct pane holds lots of the contract that an order of the side would close, beyond
  // those its closing orders still working already close.
  bool ownLotsToClose(const std::string& code, int side) const {
    int closing = 0;
    for (const auto& [working, at, price, left] : counterWorking(true)) closing += working == code && at == side ? left : 0;
    const auto own = manualHeld_.find({code, 1 - side});
    return own != manualHeld_.end() && own->second > closing;
  }

  // The form bound to `code` given its offset (open, or the close the counter takes of the lots held),
  // the price of a depth level picked on the side's column, and submitted: done once the order is at
  // the counter or a refusal it must give is said; `step` names the action in notes.
  Outcome submitDirect(panes::trading::CDockingCTPTradeDirectlyWnd* pane, const std::string& code, std::size_t level, int side,
                       bool closes, const std::string& step) {
    const panes::trading::DirectOrderDepth depth = pane->depth();
    if (!panes::trading::depthLevelHasPrice(depth.prices[level])) {
      if (isOptionCode(code)) note(step + ": the depth of " + code + " shows no price at level " + std::to_string(level));
      return Outcome::Skipped;
    }
    clickDirect(*pane, !closes ? pane->hits().open : heldToday(code, 1 - side) ? pane->hits().closeToday : pane->hits().close);
    clickDirect(*pane, side == 0 ? pane->hits().priceCells[level] : pane->hits().volumeCells[level]);
    if (!uit::PumpUntil([&] { return pane->price() != 0; }, 10000))
      return failed("the depth's click on level " + std::to_string(level) + " chose no price; the level read " +
                    std::to_string(depth.prices[level]) + " before the click, " + std::to_string(pane->depth().prices[level]) +
                    " now; the pane " + whyNotInFront(pane->hwnd()));
    if (pane->side() != (side == 0 ? 1 : -1)) return failed("the depth's click chose the other side");
    // The account's guard against trading with itself holds an order while the program still has one
    // of the other side on its way: one the counter has finished already, its reports still coming,
    // is waited for, as a trader waits until the order pane shows it done.
    if (!uit::PumpUntil([&] { return !otherSideAwaitsItsReports(code, side); }, 30000))
      return failed("an order of the other side the counter has finished stays in flight in the program");
    const std::set<CounterKey> before = counterOrders();
    if (!paintDirect(*pane)) return failed("the direct order pane was not painted again");
    const DirectForm form = formOf(*pane);
    const Notice told = notice();
    const std::multiset<std::string> logged = loggedNotices();
    clickDirect(*pane, pane->hits().submit);
    std::set<CounterKey> mine;
    // The order at the counter, or the refusal said once the pane's answer has come: a strategy's
    // refusal ("该策略正在执行中, 请稍后" of a ladder click's answer) or a fill's notice may come
    // meanwhile, and a strategy's order may reach the counter meanwhile.
    static const std::string kSelfTrade = "反向订单在飞, 防自成交拦截";
    std::string refusal;
    // The log's notices since the submit too: a later notice may stand over the refusal at once.
    const auto refused = [&] {
      const std::string said = notice() != told ? lastNotice() + " | " + noticesSince(logged) : std::string();
      if (said.find(kSelfTrade) != std::string::npos || said.find("持仓不足") != std::string::npos) refusal = said;
      return !refusal.empty();
    };
    const bool sent = uit::PumpUntil([&] {
                        const bool answered = directAnswered(*pane);
                        const bool said = refused();  // kept though a later notice stands over it
                        return !(mine = ordersOfForm(before, form)).empty() || (answered && said);
                      }, 30000) &&
                      !mine.empty();
    // The account's guard against trading with itself refuses an order while one of the other side
    // works on the contract, and says so, naming the refused order.
    bool otherSideWorks = false;
    for (const auto& [of, working, price, left] : PaperBooks::workingOrders()) otherSideWorks |= of == code && working != side;
    if (!sent && otherSideWorks && refusal.find("CTP下单 " + code + " ") != std::string::npos &&
        refusal.find(kSelfTrade) != std::string::npos) {
      ++counts_["CTP下单(自成交拦截)"];
      return Outcome::Done;
    }
    // A close of lots that working closing orders of the account already hold is the counter's to
    // refuse, and it says how many it could close.
    bool sameSideWorks = false;
    for (const auto& [of, working, price, left] : PaperBooks::workingOrders()) sameSideWorks |= of == code && working == side;
    if (!sent && closes && sameSideWorks && refusal.find("持仓不足") != std::string::npos) {
      ++counts_["CTP下单(可平不足)"];
      return Outcome::Done;
    }
    if (!sent)
      return failed("the direct order reached no counter; the pane's side " + std::to_string(pane->side()) + ", offset " +
                    std::to_string(pane->offset()) + ", " + std::to_string(pane->quantity()) + " lots at " +
                    std::to_string(pane->price()) + " for " + pane->accountId() + "; said: " + (refusal.empty() ? lastNotice() : refusal) +
                    "; the log since the submit: " + noticesSince(logged) + shownQuestion() +
                    "; the counter's positions:" + listedPositionRows());
    if (mine.size() > 1) note(step + ": " + std::to_string(mine.size()) + " orders of the pane's form came at once");
    manualOrders_.insert(mine.begin(), mine.end());
    return Outcome::Done;
  }

  // --- options from the T-quote ----------------------------------------------------------------

  // The option the direct pane's own lots are held of, and their side; empty when it holds none.
  std::string heldOption(int& side) const {
    for (const auto& [key, lots] : manualHeld_)
      if (isOptionCode(key.first) && lots > 0) {
        side = key.second;
        return key.first;
      }
    return {};
  }
  // An option order from the direct pane, its option picked on the T-quote of the contract box's
  // picker ("期货期权", the sample's rb options) and double-clicked. While the pane's own lots of an
  // option are held they are closed (through the market); else k picks the row from the chain's
  // middle (k % 3 - 1 rows), the call or the put ((k / 3) % 2), a buy or a sell to open ((k / 6) % 2),
  // through the market or resting at the depth's far level ((k / 12) % 2), and the pane from the chart's
  // menu or the caption's ((k / 24) % 2). A lot or two of options at most are opened.
  Outcome optionOrder(int k) {
    countManualTrades();
    int heldSide = 0;
    const std::string held = heldOption(heldSide);
    const bool closes = !held.empty();
    const int side = closes ? 1 - heldSide : (k / 6) % 2;
    if (closes && !ownLotsToClose(held, side)) return Outcome::Skipped;
    if (!closes && manualLots() >= 3) return Outcome::Skipped;
    const bool through = closes || (k / 12) % 2 == 0;
    const std::size_t level = side == 0 ? (through ? 4 : 9) : (through ? 5 : 0);  // 卖一 / 买五, 买一 / 卖五
    panes::trading::CDockingCTPTradeDirectlyWnd* pane = openDirectPane((k / 24) % 2 != 0);
    if (pane == nullptr) return notOpened();
    // A picker whose product was just picked in its filter found no row under the pointer at its
    // first double click (its next opening does): opened once more then.
    panes::contracts::CDockingContractSelectWnd* picker = nullptr;
    std::string code;
    int32_t row = 0, cp = 0;
    for (int opened = 0; opened < 2; ++opened) {
      if (picker != nullptr) {
        picker->closePane();
        uit::PumpUntil([&] { return findPane<panes::contracts::CDockingContractSelectWnd>([](auto& p) { return static_cast<bool>(p.m_pickCallback); }) == nullptr; }, 10000);
        if ((pane = openDirectPane((k / 24) % 2 != 0)) == nullptr) return notOpened();  // brought to the front again
      }
      picker = openContractBoxPicker(*pane);
      if (picker == nullptr) return failed("the direct order pane's contract box opened no contract picker");
      if (!showOptionChain(*picker, "SHFE", "rb"))
        return failed("the contract picker shows no rb option chain on its 期货期权 tab (tab " + std::to_string(picker->currentTab()) +
                      ", product " + picker->m_optionProduct + ", " + std::to_string(picker->optionTable().rowCount) +
                      " strikes; the product picker offers" + offeredProducts() + ")");
      cp = (k / 3) % 2 == 0 ? 1 : -1;
      row = closes ? rowOfOption(*picker, held, cp)
                   : std::clamp((picker->optionTable().rowCount + 1) / 2 + k % 3 - 1, 1, picker->optionTable().rowCount);
      const tillerbay::ZRContract* option = row > 0 ? optionOfRow(*picker, row, cp) : nullptr;
      if (option == nullptr) {
        note("期权下单/" + std::to_string(k) + ": the chain shown lists no option " + held + " to close");
        picker->closePane();
        return Outcome::Skipped;
      }
      code = option->contract;
      if (!closes && PaperBooks::positions().count({code, 1 - side}) != 0) {
        picker->closePane();
        return Outcome::Skipped;  // it would open the side opposite to lots held
      }
      if (doubleClickOption(*picker, row, cp)) break;
      if (opened == 0) continue;
      note("期权下单/" + std::to_string(k) + ": the T-quote's row " + std::to_string(row) + " of " + code +
           " was out of view or the pointer found row " + std::to_string(picker->optionTable().hoverRow) + " (rows from y " +
           std::to_string(picker->optionTable().callRows.top) + ", first " + std::to_string(picker->optionTable().vPosition) + ", " +
           std::to_string(picker->optionTable().visibleRows) + " shown, under the point " +
           describe(platform::ui::WindowFromPoint(optionCellPoint(*picker, row, cp))) + ")");
      picker->closePane();
      return Outcome::Skipped;
    }
    if (!uit::PumpUntil([&] { return pane->contractCode() == code && pane->depth().tickTime != 0; }, 30000))
      return failed("the option " + code + " double-clicked in the T-quote did not reach the direct order pane (it shows " +
                    pane->contractCode() + (pane->depth().tickTime == 0 ? " and no depth" : "") + ")");
    optionShown_ = code;
    if (!paintDirect(*pane)) return failed("the direct order pane was not painted on " + code);
    return submitDirect(pane, code, level, side, closes, "期权下单/" + std::to_string(k));
  }

  // The orders of the form that the counter took since `before` and that work or traded, for a
  // refusal's check (the strategies' orders may come and fill meanwhile: only the refused order's own
  // are looked at).
  static std::string ordersLeftSince(const std::set<CounterKey>& before, const DirectForm& form, bool anyPrice) {
    std::string out;
    const std::set<CounterKey> ofForm = ordersOfForm(before, form, anyPrice);
    for (const auto& r : PaperBooks::rows("SELECT * FROM 'CThostFtdcOrderField';")) {
      if (ofForm.count(counterKey(r)) == 0) continue;
      const std::string status = PaperBooks::field(r, "OrderStatus");
      if (status == "1" || status == "3" || PaperBooks::number(r, "VolumeTraded") > 0)
        out += " " + PaperBooks::field(r, "OrderSysID") + " (status " + status + ", traded " +
               std::to_string(static_cast<int>(PaperBooks::number(r, "VolumeTraded"))) + ")";
    }
    return out;
  }

  // v 0: submitted without a price (a new binding clears it): the pane's own refusal. Any other v
  // (the row's range may be widened to change the draws): a close of lots the account does not hold, in turn "平" of one lot, "平今" of one lot and "平" of 100 lots
  // picked in the quantity box: the counter's. Each says why, and the refused order neither works at
  // the counter nor trades. (The kind goes in turn rather than by the drawn number, so that the drawn
  // sessions do not depend on how many kinds there are.)
  Outcome refusedDirectOrder(int v) {
    const std::map<HeldKey, int> held = PaperBooks::positions();
    if (v != 0 && held.count({code_, 0}) != 0) return Outcome::Skipped;  // a sell close would close them
    panes::trading::CDockingCTPTradeDirectlyWnd* pane = openDirectPane((refusals_++ % 2) != 0);
    if (pane == nullptr) return notOpened();
    if (!paintDirect(*pane)) return Outcome::Done;
    const Notice noticeBefore = notice();
    const std::set<CounterKey> before = counterOrders();
    DirectForm form = formOf(*pane);
    if (v == 0) {
      if (pane->price() != 0) {
        if (directRebound_) return failed("the direct order pane kept a price across its new binding");
        note("CTP下单拒/0: the pane brought forward with no chart in front kept its price; nothing to refuse");
        return Outcome::Skipped;
      }
      clickDirect(*pane, pane->hits().submit);
      // The strategies' own notices (a fill meanwhile) may come in the same turn and stand over it.
      if (!uit::PumpUntil([&] { return lastNotice() == "请先选择下单价格!" || notice() != noticeBefore; }, 10000))
        return failed("a direct order without a price was refused without a word");
      if (lastNotice() != "请先选择下单价格!") note("CTP下单拒/0: the notice read after the refusal: " + lastNotice());
      // Had the pane sent it after all (at a price of before), its order would be at the counter once
      // its answer came.
      if (!uit::PumpUntil([&] { return directAnswered(*pane); }, 30000)) return failed("a direct order without a price awaits an answer");
      if (!ordersOfForm(before, form, true).empty())
        return failed("a direct order without a price reached the counter:" + ordersLeftSince(before, form, true));
    } else {
      const int kind = closeRefusals_++ % 3;
      if (kind == 2 && !pickDirectQuantity(*pane, 100)) return failed("the quantity box's picker gave no 100 lots");
      clickDirect(*pane, kind == 1 ? pane->hits().closeToday : pane->hits().close);
      clickDirect(*pane, pane->hits().volumeCells[5]);  // a sell at the bid
      if (!uit::PumpUntil([&] { return pane->price() != 0; }, 10000)) return failed("the depth's click chose no price");
      if (!paintDirect(*pane)) return failed("the direct order pane was not painted again");
      const std::set<CounterKey> sentBefore = counterOrders();
      form = formOf(*pane);
      clickDirect(*pane, pane->hits().submit);
      const bool told = uit::PumpUntil([&] { return directAnswered(*pane) && notice() != noticeBefore && !lastNotice().empty(); }, 15000);
      // Only the orders of the pane's form are its own (a ladder order may reach the counter meanwhile).
      const std::set<CounterKey> after = ordersOfForm(sentBefore, form);
      manualOrders_.insert(after.begin(), after.end());
      clickDirect(*pane, pane->hits().open);
      if (!pickDirectQuantity(*pane, 1)) return failed("the quantity box's picker gave no 1 lot back");
      if (!told) return failed("a close of lots not held was not refused with a notice; the counter holds " +
                             std::to_string(after.size()) + " new orders of it");
      note("CTP下单拒/1 (" + std::string(kind == 0 ? "平" : kind == 1 ? "平今" : "平 100手") + "): " + lastNotice());
    }
    const std::string left = ordersLeftSince(before, form, v == 0);
    if (!left.empty()) return failed("a refused direct order left orders that work or traded at the counter:" + left);
    return Outcome::Done;
  }

  // --- auto-trades ---------------------------------------------------------------------------------

  using AutotradeList = panes::settings::CDockingCTPAutotradeWnd;
  using AutotradeStates = std::set<std::pair<int64_t, std::string>>;  // id, status as the list reads it

  static AutotradeStates listedAutotrades(const AutotradeList& list) {
    AutotradeStates out;
    for (const auto& row : list.rows()) out.emplace(row.id, platform::os::gbkToUtf8(list.cellText(row, AutotradeList::kStatus)));
    return out;
  }
  // The back end's own auto-trades of the logged-in accounts (stored statuses 0 and 1, as the list's
  // "正常" shows them), read as the list reads its rows.
  static bool backEndAutotrades(const AutotradeList& list, AutotradeStates& out) {
    struct Answers {
      std::mutex mutex;
      std::vector<tillerbay::ZRAutoTradeData> rows;
      int left = 0;
    };
    QKClientProxy* proxy = clientProxy();
    const auto answers = std::make_shared<Answers>();
    const std::vector<std::string> accounts = proxy->loggedInAccounts();
    answers->left = static_cast<int>(accounts.size()) * 2;
    for (const std::string& account : accounts)
      for (const int32_t status : {0, 1})
        proxy->queryAutotrades(signedInUser().userId.c_str(), account.c_str(), status, [answers](const RecordRows& got, int32_t) {
          const std::lock_guard<std::mutex> guard(answers->mutex);
          if (got.rowSize >= static_cast<int32_t>(sizeof(tillerbay::ZRAutoTradeData)))
            for (std::size_t k = 0; k < got.count(); ++k) {
              tillerbay::ZRAutoTradeData row{};
              std::memcpy(&row, got.row(k), sizeof row);
              answers->rows.push_back(row);
            }
          --answers->left;
        });
    if (!uit::PumpUntil([&] {
          const std::lock_guard<std::mutex> guard(answers->mutex);
          return answers->left <= 0;
        }, 10000))
      return false;
    out.clear();
    const std::lock_guard<std::mutex> guard(answers->mutex);
    for (const auto& row : answers->rows) out.emplace(row.id, platform::os::gbkToUtf8(list.cellText(row, AutotradeList::kStatus)));
    return true;
  }
  static std::string listedStates(const AutotradeStates& states) {
    std::string out = "{";
    for (const auto& [id, status] : states) out += " " + std::to_string(id) + ":" + status;
    return out + " }";
  }
  // What differs between the auto-trade list and the back end's auto-trades, once the list is open.
  std::string autotradeDifferences() {
    auto* list = findPane<AutotradeList>();
    if (list == nullptr || list->loadInFlight()) return list == nullptr ? std::string() : std::string("the auto-trade list is loading\n");
    AutotradeStates backEnd;
    if (!backEndAutotrades(*list, backEnd)) return "the back end did not list its auto-trades\n";
    const AutotradeStates shown = listedAutotrades(*list);
    return shown == backEnd ? std::string()
                            : "auto-trades: the list " + listedStates(shown) + ", the back end " + listedStates(backEnd) + "\n";
  }

  Outcome newAutotrade() {
    using Property = panes::settings::CDockingCTPAutotradePropertyWnd;
    if (autotradesMade_ >= 3) return Outcome::Skipped;  // a few: each builds its series at every tick
    // 新建 works once the chart draws bars (a seconds period starts blank after a restart), as a
    // trader waits for them.
    if (!chartDrawsBars()) return Outcome::Skipped;
    closeMenu();
    chartFrame();
    const platform::ui::POINT button = centreOf(chart_->hwnd(), chart_->chartView()->toolbarItemRects[6]);
    if (!inView(chart_->hwnd(), button)) return Outcome::Skipped;
    click(chart_->hwnd(), button);
    if (!uit::PumpUntil([] { return ui::controls::CPopupMenuWnd::currentMenu != nullptr; }, 10000) ||
        !popup_menu_test::clickOpenMenuItem(2))
      return failed("the chart's 新建 offered no 算法交易");
    Property* prop = nullptr;
    if (!uit::PumpUntil([&] { return (prop = findPane<Property>([](Property& p) { return p.isNew(); })) != nullptr; }, 10000))
      return failed("新建 > 算法交易 opened no new auto-trade");
    if (std::string(prop->record().contract) != code_) return failed("the new auto-trade is of " + std::string(prop->record().contract));
    if (prop->record().type != 1) return failed("a new auto-trade is not of the formula kind");
    // Its name in the grid's name row (set as the row's editor sets it), its formula typed into its
    // editor over what it held.
    for (ui::controls::PropertyGridItem& item : prop->grid()->rows)
      if (item.id == panes::settings::kRowFormulaName) item.setValue("SESSION");
    platform::ui::UpdateWindow(prop->hwnd());
    const std::u16string formula = u"ENTERLONG:C<0; EXITLONG:C<0; ENTERSHORT:C<0; EXITSHORT:C<0;";
    click(prop->editor().hwnd(), centreOfClient(prop->editor().hwnd()));
    platform::ui::SetFocus(prop->editor().hwnd());
    uit::KeyPress('A', uit::Ctrl);
    uit::TypeText(formula);
    if (prop->editor().document().lineLength(0) == 0) {
      note("新算法: the formula typed into the auto-trade's editor did not reach it; set as its document takes it");
      prop->editor().document().setText(formula);
    }
    const Notice told = notice();
    platform::ui::UpdateWindow(prop->saveButton().hwnd());
    click(prop->saveButton().hwnd(), centreOfClient(prop->saveButton().hwnd()));
    if (!uit::PumpUntil([&] { return !prop->creating() && !prop->isNew(); }, 30000))
      return failed("保存 made no auto-trade; notice: " + (notice() != told ? lastNotice() : std::string("none")) + shownQuestion());
    ++autotradesMade_;
    prop->closePane();
    if (findPane<AutotradeList>() == nullptr && !captionCommand(u"交易", 10900)) return failed("the caption's 交易 offered no 算法交易");
    if (awaitPane<AutotradeList>() == nullptr) return failed("算法交易 opened no auto-trade list");
    return Outcome::Done;
  }
  // The list's right-click menu on one of its rows, its command chosen (a delete answered "是").
  Outcome autotradeMenu(int r, int command) {
    auto* list = findPane<AutotradeList>();
    if (list == nullptr || list->loadInFlight() || list->rows().empty()) return Outcome::Skipped;
    // The list brought forward as the caption's "算法交易" brings it (another pane may lie over it).
    if (!captionCommand(u"交易", 10900)) return failed("the caption's 交易 offered no 算法交易");
    if (!uit::PumpUntil([&] { return !list->loadInFlight() && !list->rows().empty(); }, 10000)) return Outcome::Skipped;
    const int32_t row = static_cast<int32_t>(static_cast<std::size_t>(r) % list->rows().size()) + 1;
    ui::controls::ZRTableScrollViewWnd& table = list->table();
    const platform::ui::HWND host = table.embedded ? list->hwnd() : table.hwnd();
    platform::ui::UpdateWindow(host);
    platform::ui::RECT cell = table.cellRect(row, 1);
    if (table.embedded) platform::ui::OffsetRect(cell, table.rectInHost.left, table.rectInHost.top);
    if (platform::ui::IsRectEmpty(cell) || !inView(host, centreOf(host, cell))) return Outcome::Skipped;
    uit::Click(2, centreOf(host, cell), platform::ui::GetAncestor(host, platform::ui::GA_ROOT));
    if (!uit::PumpUntil([] { return ui::controls::CPopupMenuWnd::currentMenu != nullptr; }, 10000))
      return failed("the auto-trade list's row opened no menu: " + whyNotInFront(list->hwnd()));
    if (!popup_menu_test::clickOpenMenuItem(command)) {  // not offered for the row's state
      closeMenu();
      return Outcome::Skipped;
    }
    if (command == AutotradeList::kMenuDelete) {
      ui::controls::CPopupConfirmWnd* question = nullptr;
      if (!uit::PumpUntil([&] { return (question = topWindow<ui::controls::CPopupConfirmWnd>()) != nullptr; }, 10000))
        return failed("删除 asked nothing");
      platform::ui::UpdateWindow(question->hwnd());
      click(question->roundButtons[0].hwnd(), centreOfClient(question->roundButtons[0].hwnd()));  // "是"
    }
    return Outcome::Done;
  }

  // --- log-out and log-in ---------------------------------------------------------------------------

  // The "登录"/"注销" button of the paper account's row in "多账户管理", clicked.
  bool clickConnect(panes::settings::CDockingAccountConnectionWnd& pane) {
    int32_t row = 0;
    if (!uit::PumpUntil([&] {
          const auto& accounts = pane.accounts();
          for (std::size_t i = 0; i < accounts.size(); ++i)
            if (std::string(accounts[i].accountId, strnlen(accounts[i].accountId, sizeof accounts[i].accountId)) == kPaperAccountId)
              row = static_cast<int32_t>(i + 1);
          return row != 0;
        }, 30000))
      return fail("多账户管理 lists no paper account");
    ui::controls::ZRTableScrollViewWnd& table = pane.table();
    const platform::ui::HWND host = table.embedded ? pane.hwnd() : table.hwnd();
    platform::ui::InvalidateRect(host, nullptr, false);
    platform::ui::UpdateWindow(host);
    platform::ui::RECT cell = table.cellRect(row, panes::settings::CDockingAccountConnectionWnd::kConnect);
    if (table.embedded) platform::ui::OffsetRect(cell, table.rectInHost.left, table.rectInHost.top);
    click(host, centreOf(host, cell));
    return true;
  }
  static std::string bookStates(panes::settings::CDockingAccountConnectionWnd& pane) {
    std::string out;
    for (const auto& a : pane.accounts()) {
      const std::string id(a.accountId, strnlen(a.accountId, sizeof a.accountId));
      out += id + ": state " + std::to_string(pane.book().connectionState(id)) + (pane.book().pending(id) ? " pending" : "") +
             (clientProxy()->isAccountAwaitingContracts(id.c_str()) ? " awaiting contracts" : "") + " ";
    }
    return out;
  }
  Outcome logOutAndIn() {
    using panes::settings::CDockingAccountConnectionWnd;
    if (!captionCommand(u"系统", 10890)) return failed("the caption's 系统 menu offered no 多账户管理");
    auto* pane = awaitPane<CDockingAccountConnectionWnd>();
    if (pane == nullptr) return failed("多账户管理 did not open");
    const bool replayEnded = clientProxy()->paperReplayEnded();  // the log-in plays no day again
    if (!clickConnect(*pane)) return Outcome::Done;
    ui::controls::CPopupConfirmWnd* question = nullptr;
    if (!uit::PumpUntil([&] { return (question = topWindow<ui::controls::CPopupConfirmWnd>()) != nullptr; }, 10000))
      return failed("注销 asked nothing");
    platform::ui::UpdateWindow(question->hwnd());
    click(question->roundButtons[0].hwnd(), centreOfClient(question->roundButtons[0].hwnd()));  // "是"
    QKClientProxy* proxy = clientProxy();
    if (!uit::PumpUntil([&] { return !proxy->isAccountLoggedIn(kPaperAccountId); }, 120000))
      return failed("the paper account did not log out");
    if (!uit::PumpUntil([&] { return getAccountRunState(kPaperAccountId) == 0; }, 30000))
      return failed("the paper account's worker did not stop");
    if (!clickConnect(*pane)) return Outcome::Done;
    if (!uit::PumpUntil([&] { return getAccountRunState(kPaperAccountId) == 2 && proxy->isAccountLoggedIn(kPaperAccountId); }, 60000))
      return failed("the paper account did not log in again (run state " + std::to_string(getAccountRunState(kPaperAccountId)) +
                    ", the pane's state " + std::to_string(pane->accountState(pane->accounts().front())) + "; " + bookStates(*pane) + "); notice: " +
                    lastNotice() + shownQuestion());
    forgetManualOrders();
    pane->closePane();
    if (!uit::PumpUntil([&] { return dom_->contract() != nullptr && dom_->lastTickTime() != 0; }, 30000)) {
      // The replay may have played its last tick while the account was out: no tick comes then either.
      if (replayEnded || clientProxy()->paperReplayEnded()) {
        note(std::string("注销登录 after the replay's end: the ladder on ") + (dom_->contract() ? dom_->contract()->contract : "nothing") +
             " takes no tick");
        return Outcome::Done;
      }
      const bool later = uit::PumpUntil([&] { return dom_->contract() != nullptr && dom_->lastTickTime() != 0; }, 60000);
      return failed(std::string("the ladder took no tick after the log-in; ") + (later ? "one came later" : "none in 90 s") +
                    ", the ladder on " + (dom_->contract() ? dom_->contract()->contract : "nothing") + ", the chart drew " +
                    std::to_string(chart_->composedFrames()) + " frames");
    }
    return Outcome::Done;
  }

  // --- the replay pane ----------------------------------------------------------------------------

  // The replay pane as a trader opens it (the caption's 模拟回测), showing the replay; null when not.
  panes::settings::CDockingPaperCtpReplayWnd* openReplayPane() {
    using Replay = panes::settings::CDockingPaperCtpReplayWnd;
    if (findPane<Replay>() == nullptr && !captionCommand(u"系统", 10895) && !captionCommand(u"交易", 10895)) {
      fail("the caption offered no 模拟回测");
      return nullptr;
    }
    Replay* pane = awaitPane<Replay>();
    if (pane == nullptr) {
      fail("模拟回测 did not open");
      return nullptr;
    }
    if (!uit::PumpUntil([&] {
          platform::ui::InvalidateRect(pane->hwnd(), nullptr, false);
          platform::ui::UpdateWindow(pane->hwnd());
          return pane->progressAvailable() && !platform::ui::IsRectEmpty(pane->layout().rectOf(panes::settings::kReplayRestart));
        }, 30000)) {
      fail("模拟回测 shows no replay: " + pane->statusLine());
      return nullptr;
    }
    return pane;
  }
  // A button of the replay pane clicked where a trader sees it; false when it is out of view.
  bool pressReplayButton(panes::settings::CDockingPaperCtpReplayWnd& pane, int id) {
    platform::ui::UpdateWindow(pane.hwnd());
    const platform::ui::RECT r = pane.layout().rectOf(id);
    if (platform::ui::IsRectEmpty(r)) return false;
    const platform::ui::POINT at = centreOf(pane.hwnd(), r);
    if (!inView(pane.hwnd(), at)) return false;
    click(pane.hwnd(), at);
    return true;
  }
  // The notices the log lists now (UTF-8).
  static std::multiset<std::string> loggedNotices() {
    std::multiset<std::string> out;
    auto* log = dynamic_cast<panes::diag::CDockingOutputWnd*>(ui::docking::findPaneByType(panes::diag::kOutputPaneType));
    if (log != nullptr)
      for (const auto& e : log->entries()) out.insert(std::string(acpToUtf8(e->text)));
    return out;
  }
  // The notices the log lists now that `before` did not, joined with " | ".
  static std::string noticesSince(const std::multiset<std::string>& before) {
    std::multiset<std::string> left = before;
    std::string out;
    for (const std::string& text : loggedNotices()) {
      const auto at = left.find(text);
      if (at != left.end()) {
        left.erase(at);
      } else {
        out += (out.empty() ? "" : " | ") + text;
      }
    }
    return out;
  }
  // The settlement notices of a day in the log pane ("模拟回测交易日 <day> 已结算"), -1 without the pane.
  static int settlementNotices(const std::string& day) {
    auto* log = dynamic_cast<panes::diag::CDockingOutputWnd*>(ui::docking::findPaneByType(panes::diag::kOutputPaneType));
    if (log == nullptr) return -1;
    const std::string text = "模拟回测交易日 " + day + " 已结算";
    int n = 0;
    for (const auto& e : log->entries())
      if (std::string(acpToUtf8(e->text)).find(text) != std::string::npos) ++n;
    return n;
  }
  // 全速 until the paper CTP settles the day it is on, then the speed shown before; one settlement
  // notice names the day settled. Skipped when the replay has ended (nothing is left to settle).
  Outcome settleAtFullSpeed() {
    using panes::settings::kReplaySpeeds;
    auto* pane = openReplayPane();
    if (pane == nullptr) return Outcome::Done;
    // On its last day the replay would play to its end, and the session would trade on a market
    // that no longer ticks.
    const auto& shown = pane->progress();
    if (shown.state == 3 || shown.dayIndex < 0 || shown.dayIndex + 1 >= shown.dayCount) {
      pane->closePane();
      return Outcome::Skipped;
    }
    const int speed = pane->shownSpeed();
    const auto speedButton = [](int value) {
      for (std::size_t i = 0; i < kReplaySpeeds.size(); ++i)
        if (kReplaySpeeds[i] == value) return static_cast<int>(i);
      return 1;  // 1x
    };
    const std::string day = paperCTP::currentTradingDay();
    const uint64_t settled = paperCTP::settlementsCommitted();
    // The day may have been settled before, in a run of the replay before it began again: one more
    // notice tells this settlement.
    const int told = std::max(settlementNotices(day), 0);
    if (!pressReplayButton(*pane, speedButton(0))) {
      pane->closePane();
      return Outcome::Skipped;
    }
    const bool crossed = uit::PumpUntil([&] {
      return paperCTP::settlementsCommitted() > settled || pane->progress().state == 3;
    }, 120000);
    pressReplayButton(*pane, speedButton(speed));
    if (!crossed) return failed("全速: the replay settled nothing in 120 s: " + pane->statusLine());
    if (paperCTP::settlementsCommitted() == settled) {
      pane->closePane();
      return Outcome::Done;  // it ended on its last day
    }
    // The worker takes the settled books over and says so once.
    if (settlementNotices(day) >= 0 && !uit::PumpUntil([&] { return settlementNotices(day) >= told + 1; }, 30000))
      return failed("全速: no notice of the settled day " + day + "; notice: " + lastNotice());
    if (settlementNotices(day) > told + 1)
      return failed("全速: " + std::to_string(settlementNotices(day) - told) + " notices of the settled day " + day);
    const std::string unlisted = tradesNotInTheStatement(day);
    if (!unlisted.empty()) return failed("全速: the statement of " + day + " does not list the trades" + unlisted);
    // At full speed the last day may play out before the speed shown before is back: the market no
    // longer ticks, and the trader begins the replay again.
    const int restored = kReplaySpeeds[static_cast<std::size_t>(speedButton(speed))];
    uit::PumpUntil([&] {
      return paperCTP::replayPosition().finished || (pane->progress().state == 1 && pane->progress().speed == restored);
    }, 10000);
    if (pane->progress().state == 3 || paperCTP::replayPosition().finished) {
      note("全速: the replay played its last day out before the speed came back; 重新开始");
      pane->closePane();
      return beginAgain();
    }
    pane->closePane();
    return Outcome::Done;
  }
  // The trades of the day at the counter that its stored statement does not list (by their trade
  // number), as a failure's text; empty when it lists them all.
  static std::string tradesNotInTheStatement(const std::string& day) {
    std::vector<paperCTP::SqlRow> stored;
    paperCTP::paperStore().Select("SELECT * FROM 'SettlementData' WHERE TradingDay=?;", {day}, stored);
    const std::string statement = stored.empty() ? std::string() : paperCTP::base64Decode(PaperBooks::field(stored.front(), "SettlementContent"));
    std::vector<paperCTP::SqlRow> trades;
    paperCTP::paperStore().Select("SELECT * FROM 'CThostFtdcTradeField' WHERE TradingDay=?;", {day}, trades);
    std::string out;
    for (const auto& r : trades) {
      const std::string id = trimmed(PaperBooks::field(r, "TradeID"));
      if (statement.find(id) == std::string::npos) out += " " + id + (stored.empty() ? " (no statement stored)" : "");
    }
    return out;
  }
  // 重新开始 in the replay pane, agreed in its question: the books begin again, the replay plays its
  // first day again and the ladder takes its ticks.
  Outcome beginAgain() {
    auto* pane = openReplayPane();
    if (pane == nullptr) return Outcome::Done;
    const uint64_t fresh = paperCTP::booksStartedAfresh();
    if (!pressReplayButton(*pane, panes::settings::kReplayRestart)) {
      pane->closePane();
      return Outcome::Skipped;
    }
    ui::controls::CPopupConfirmWnd* question = nullptr;
    if (!uit::PumpUntil([&] { return (question = topWindow<ui::controls::CPopupConfirmWnd>()) != nullptr; }, 10000))
      return failed("重新开始 asked nothing");
    platform::ui::UpdateWindow(question->hwnd());
    click(question->roundButtons[0].hwnd(), centreOfClient(question->roundButtons[0].hwnd()));
    QKClientProxy* proxy = clientProxy();
    if (!uit::PumpUntil([&] {
          return !pane->restarting() && paperCTP::booksStartedAfresh() > fresh && getAccountRunState(kPaperAccountId) == 2 &&
                 proxy->isAccountLoggedIn(kPaperAccountId);
        }, 120000))
      return failed("重新开始 did not log the paper account in again on fresh books: " + pane->statusLine() + "; notice: " + lastNotice());
    forgetManualOrders();
    if (!uit::PumpUntil([&] { return pane->progress().state == 1; }, 30000))
      return failed("重新开始: the replay does not play again: " + pane->statusLine());
    pane->closePane();
    const uint64_t seen = dom_->lastTickTime();
    const int64_t playedBefore = paperCTP::replayPosition().lastTickSecondsUtc;
    if (!uit::PumpUntil([&] { return dom_->contract() != nullptr && dom_->lastTickTime() != 0 && dom_->lastTickTime() != seen; }, 60000))
      return failed(std::string("重新开始: the ladder on ") + (dom_->contract() ? dom_->contract()->contract : "nothing") +
                    " took no tick of the replay begun again (its last tick at " + std::to_string(seen) + "; the replay played up to " +
                    std::to_string(playedBefore) + " then, " + std::to_string(paperCTP::replayPosition().lastTickSecondsUtc) +
                    " now)");
    return Outcome::Done;
  }

  // --- the windows an action opened ---------------------------------------------------------------

  // The front-most of our top-levels a trader sees as a window (tips and the click-through markers
  // left out).
  static platform::ui::HWND frontWindow() {
    for (platform::ui::HWND h = platform::ui::GetTopWindow(nullptr); h != nullptr;
         h = platform::ui::GetWindow(h, platform::ui::GW_HWNDNEXT)) {
      if (!platform::ui::IsWindowVisible(h)) continue;
      const auto ex = platform::ui::GetWindowLongExStyle(h);
      if ((ex & (platform::ui::WS_EX_TRANSPARENT | platform::ui::WS_EX_TOPMOST)) != 0) continue;
      return h;
    }
    return nullptr;
  }
  // A window painted, and its top-level the front-most one (a pane docked in the frame: shown).
  static bool paintedInFront(platform::ui::HWND h) {
    if (!uit::PumpUntil([&] { return platform::ui::IsWindowVisible(h) && platform::ui::PaintCount(h) > 0; }, 10000)) return false;
    const platform::ui::HWND root = platform::ui::GetAncestor(h, platform::ui::GA_ROOT);
    return root == frontWindow() || (CMainFrame::instance() != nullptr && root == CMainFrame::instance()->hwnd());
  }
  // What a window is, for a failure's text: its native title (or its type), whether shown, its paints.
  static std::string describe(platform::ui::HWND h) {
    if (h == nullptr) return "none";
    const platform::ui::Window* w = platform::ui::Window::fromHandle(h);
    std::string title = platform::os::utf16ToUtf8(uit::NativeTitle(h));
    return "\"" + title + "\"" + (w != nullptr ? std::string(" (") + typeid(*w).name() + ")" : std::string()) + (CMainFrame::instance() != nullptr && h == CMainFrame::instance()->hwnd() ? " (the main frame)" : "") +
           (platform::ui::IsWindowVisible(h) ? " shown" : " hidden") + ", painted " +
           std::to_string(platform::ui::PaintCount(h)) + " times" +
           (platform::ui::GetWindow(h, platform::ui::GW_OWNER) != nullptr
                ? ", owned by " + platform::os::utf16ToUtf8(uit::NativeTitle(platform::ui::GetWindow(h, platform::ui::GW_OWNER)))
                : "") +
           ((platform::ui::GetWindowLongExStyle(h) & platform::ui::WS_EX_TOPMOST) != 0 ? ", top-most" : "");
  }
  static std::string whyNotInFront(platform::ui::HWND h) {
    return describe(h) + " in " + describe(platform::ui::GetAncestor(h, platform::ui::GA_ROOT)) + "; in front: " +
           describe(frontWindow());
  }
  static std::set<ui::docking::CDockingWndZRBase*> livePanes() {
    std::vector<ui::docking::CDockingWndZRBase*> panes;
    ui::docking::collectAllPanes(panes);
    std::set<ui::docking::CDockingWndZRBase*> out;
    for (auto* p : panes)
      if (platform::ui::IsWindow(p->hwnd())) out.insert(p);
    return out;
  }
  // The contract a pane shows, where it has one ("-" where it has none).
  static std::string shownContract(ui::docking::CDockingWndZRBase& pane) {
    if (auto* chart = dynamic_cast<CDockingContractChartWnd*>(&pane)) return chart->contract() ? chart->contract()->contract : "";
    if (auto* dom = dynamic_cast<CDockingContractDOMWnd*>(&pane)) return dom->contract() ? dom->contract()->contract : "";
    if (auto* direct = dynamic_cast<panes::trading::CDockingCTPTradeDirectlyWnd*>(&pane)) return direct->contractCode();
    return "-";
  }
  // Every pane the action opened and left open is painted, in front, and shows the session's contract
  // where it has one.
  void expectOpenedShown(const std::set<ui::docking::CDockingWndZRBase*>& before, const std::string& after) {
    const std::set<ui::docking::CDockingWndZRBase*> now = livePanes();
    for (auto* p : now) {
      if (before.count(p) != 0 || !platform::ui::IsWindowVisible(p->hwnd())) continue;
      const std::string title = platform::os::utf16ToUtf8(p->title());
      if (!paintedInFront(p->hwnd()))
        fail("after " + after + ": the pane " + title + " it opened is not painted in front: " + whyNotInFront(p->hwnd()));
      const std::string shown = shownContract(*p);
      if (shown != "-" && shown != code_ && shown != optionShown_) fail("after " + after + ": the pane " + title + " it opened shows " + shown + ", not " + code_);
    }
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
    // The operation log, where every notice is listed (a settlement's among them).
    runMenuCommand(u"交易", 10883);
    if (orders_ == nullptr || positions_ == nullptr || funds_ == nullptr || awaitPane<panes::diag::CDockingOutputWnd>() == nullptr)
      return fail("the trading panes did not open");
    return true;
  }
  void runOne(const Action& a, int number) {
    const std::string step = std::string(a.name) + "/" + std::to_string(number);
    const bool failedBefore = ::testing::Test::HasFailure();
    const std::set<ui::docking::CDockingWndZRBase*> panesBefore = livePanes();
    optionShown_.clear();
    const Outcome outcome = a.run(*this, number);
    drawn_.push_back(step);
    if (!failedBefore && ::testing::Test::HasFailure() && failure_.empty()) fail("the step " + step + " failed");
    // A menu the action left open (an item it looked for not offered), done or skipped, is closed as
    // a trader closes one: left, it would take the next action's press on one of its items (the
    // chart's 新建 > 策略 makes a strategy the session never asked for).
    if (const auto* open = ui::controls::CPopupMenuWnd::currentMenu) {
      note("after " + step + (outcome == Outcome::Skipped ? " (skipped)" : "") + ": a menu of " + std::to_string(open->items.size()) +
           " items was left open");
      closeMenu();
    }
    if (outcome == Outcome::Skipped) {
      if (std::getenv("KS_SESSION_VERBOSE") != nullptr) std::fprintf(stderr, "[session] skipped %s\n", step.c_str());
      ++skipped_;
      return;
    }
    done_.push_back(step);
    ++counts_[a.name];
    if (std::getenv("KS_SESSION_VERBOSE") != nullptr) std::fprintf(stderr, "[session] %zu %s\n", done_.size(), step.c_str());
    // A message box the action left open is something the program told the trader and the action
    // did not expect.
    if (failure_.empty() && topWindow<ui::controls::CPopupConfirmWnd>() != nullptr)
      fail("after " + step + ": a message box is left open" + shownQuestion());
    if (failure_.empty()) {
      adoptBoundStrategies();
      expectAgreement(step);
    }
    // A restart opens every pane afresh: those of its layout are checked by the views' agreement.
    if (failure_.empty() && std::string(a.name) != "重启") expectOpenedShown(panesBefore, step);
  }
  // What the session saw that it does not hold against the program, printed at its end.
  void note(const std::string& what) {
    if (std::getenv("KS_SESSION_VERBOSE") != nullptr) std::fprintf(stderr, "[session] note: %s\n", what.c_str());
    notes_.push_back(what);
  }
  const std::vector<std::string>& notes() const { return notes_; }
  bool fail(const std::string& what) {
    if (failure_.empty()) failure_ = what;
    return false;
  }
  Outcome failed(const std::string& what) {
    fail(what);
    return Outcome::Done;
  }
  // An action whose direct order pane did not open as it needs: failed, or not applying (the pane
  // brought forward on another contract).
  Outcome notOpened() const { return failure().empty() ? Outcome::Skipped : Outcome::Done; }

  CDockingContractChartWnd* chart_ = nullptr;
  CDockingContractDOMWnd* dom_ = nullptr;
  panes::trading::CDockingCTPOrderWnd* orders_ = nullptr;
  panes::trading::CDockingCTPPositionWnd* positions_ = nullptr;
  panes::trading::CDockingCTPAccountBalanceWnd* funds_ = nullptr;
  std::string code_;
  std::string optionShown_;  // the option the step bound the direct pane to
  std::vector<int64_t> strategies_;
  std::set<CounterKey> manualOrders_;  // the orders the direct pane sent
  std::set<std::string> manualTrades_;  // their trades counted
  std::map<HeldKey, int> manualHeld_;   // the lots they hold
  int refusals_ = 0;
  bool directRebound_ = true;  // whether the direct pane's last opening bound it anew
  int closeRefusals_ = 0;  // the kind of close the next refused one is
  int autotradesMade_ = 0;
  std::vector<std::string> done_;
  // Every step drawn, those skipped too: a skipped one may have acted before it found that it did
  // not apply (a pane opened, a menu pressed), so that a replay of them all takes the same road.
  std::vector<std::string> drawn_;
  std::map<std::string, int> counts_;
  std::size_t skipped_ = 0;
  int nativeMenus_ = 0;  // the window-system menus the session's presses opened
  std::string failure_;
  std::vector<std::string> notes_;
};

}  // namespace first_day_test
