// The direct order pane ("CTP下单") on the workstation as scripts/run lays it out: everything a trader
// can set in its form that cannot be traded (no price picked, a close of lots the account does not
// hold, more lots than the account's funds carry, an order against one of the other direction still
// working) is refused with the pane's or the counter's words, and the paper CTP takes no order of it;
// an order the back end queued whose send then fails is said, naming it; and a double click in the
// order pane whose rows moved between its two clicks cancels no order the trader did not point at.

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "direct_order_hands.h"
#include "first_day_steps.h"
#include "panes/chart/chart_context_menu.h"
#include "panes/settings/replay/local_replay_pane.h"
#include "panes/trading/direct/direct_order_pane.h"
#include "panes/trading/orders/order_pane.h"
#include "paperctp/paper_dates.h"
#include "trader_views.h"

namespace first_day_test {
namespace {

using panes::trading::CDockingCTPTradeDirectlyWnd;
using panes::trading::DirectOrderHits;

class TraderWeekDirect : public FirstDaySteps {
 protected:
  static std::string lastNotice() {
    const tillerbay::UiNotice* n = CMainFrame::instance()->lastNotice();
    return n != nullptr ? std::string(acpToUtf8(n->text)) : std::string();
  }
  static std::size_t counterOrderCount() { return PaperBooks::rows("SELECT * FROM 'CThostFtdcOrderField';").size(); }

  // The chart's background menu, its "CTP下单": the pane once it shows the chart's contract and depth.
  static CDockingCTPTradeDirectlyWnd* openFromChart(CDockingContractChartWnd& chart, const std::string& code) {
    platform::ui::RECT client{};
    platform::ui::GetClientRect(chart.hwnd(), &client);
    platform::ui::UpdateWindow(chart.hwnd());
    const platform::ui::POINT at = toScreen(chart.hwnd(), client.right * 2 / 5, client.bottom / 3);
    uit::MouseMove(at, platform::ui::GetAncestor(chart.hwnd(), platform::ui::GA_ROOT));
    uit::Click(2, at, platform::ui::GetAncestor(chart.hwnd(), platform::ui::GA_ROOT));
    if (!uit::PumpUntil([] { return ui::controls::CPopupMenuWnd::currentMenu != nullptr; }, 10000) ||
        !popup_menu_test::clickOpenMenuItem(panes::chart::kChartOrderEntry))
      return nullptr;
    CDockingCTPTradeDirectlyWnd* pane = awaitPane<CDockingCTPTradeDirectlyWnd>({}, 10000);
    if (pane == nullptr ||
        !uit::PumpUntil([&] { return pane->contractCode() == code && pane->depth().tickTime != 0; }, 30000))
      return nullptr;
    return pane;
  }

  // A press where the trader sees the window `h`: a floating pane lying over the point is dragged
  // aside first, by its caption, as a trader moves one. False (and no press) when the point shows
  // something else.
  static bool pressSeen(platform::ui::HWND h, platform::ui::POINT at) {
    const platform::ui::HWND root = platform::ui::GetAncestor(h, platform::ui::GA_ROOT);
    for (int moved = 0; moved < 4; ++moved) {
      const platform::ui::HWND under = platform::ui::WindowFromPoint(at);
      if (under == nullptr) break;
      if (under == h || platform::ui::IsChild(h, under)) {
        // No window holds the mouse (a press elsewhere not yet let go, a menu still open).
        uit::PumpUntil([] { return platform::ui::GetCapture() == nullptr && ui::controls::CPopupMenuWnd::currentMenu == nullptr; },
                       10000);
        click(h, at);
        return true;
      }
      const platform::ui::HWND over = platform::ui::GetAncestor(under, platform::ui::GA_ROOT);
      if (over == root) break;
      platform::ui::RECT r{};
      platform::ui::GetWindowRect(over, &r);
      const int top = at.y < 400 ? at.y + 12 : at.y - 12 - (r.bottom - r.top);
      platform::ui::SetWindowPos(over, nullptr, r.left, top, 0, 0,
                                 platform::ui::SWP_NOSIZE | platform::ui::SWP_NOZORDER | platform::ui::SWP_NOACTIVATE);
    }
    const platform::ui::HWND under = platform::ui::WindowFromPoint(at);
    auto* w = under != nullptr ? platform::ui::Window::fromHandle(under) : nullptr;
    ADD_FAILURE() << "the point (" << at.x << ", " << at.y << ") shows " << (w != nullptr ? typeid(*w).name() : "nothing");
    return false;
  }
  static bool pressInForm(CDockingCTPTradeDirectlyWnd& pane, const platform::ui::RECT& part) {
    return pressSeen(pane.hwnd(), centreOf(pane.hwnd(), part));
  }

  // The workstation started, a future picked for the layout's chart and the chart's CTP下单 pane
  // showing its depth; null (with the failure) when a step did not come.
  CDockingCTPTradeDirectlyWnd* startWithPaneOnTheChartsContract(std::string& code) {
    CDockingContractChartWnd* chart = start() ? layoutChart() : nullptr;
    code = chart != nullptr ? pickFutureForChart(*chart) : std::string();
    CDockingCTPTradeDirectlyWnd* pane = code.empty() ? nullptr : openFromChart(*chart, code);
    if (pane == nullptr)
      ADD_FAILURE() << "no CTP下单 pane showed the depth of the chart's contract \"" << code << "\"; notice: " << lastNotice();
    return pane;
  }

  // The form set to one lot to open at a depth level (0 .. 9, 卖五 .. 买五): its price column buys,
  // its volume column sells. False when the level has no price or the form did not take it.
  static bool pickFromDepth(CDockingCTPTradeDirectlyWnd& pane, std::size_t level, bool sell) {
    if (!paintDirectPane(pane)) return false;
    if (!pressInForm(pane, pane.hits().open)) return false;
    if (!pickDirectQuantity(pane, 1) || !paintDirectPane(pane)) {
      ADD_FAILURE() << "the form holds " << pane.quantity() << " lots";
      return false;
    }
    if (!panes::trading::depthLevelHasPrice(pane.depth().prices[level])) {
      ADD_FAILURE() << "the depth's level " << level << " has no price";
      return false;
    }
    if (!pressInForm(pane, sell ? pane.hits().volumeCells[level] : pane.hits().priceCells[level])) return false;
    const bool taken =
        uit::PumpUntil([&] { return pane.price() != 0 && pane.side() == (sell ? -1 : 1) && pane.offset() == 1; }, 10000);
    if (!taken) {
      platform::ui::RECT client{};
      platform::ui::GetClientRect(pane.hwnd(), &client);
      const platform::ui::RECT cell = sell ? pane.hits().volumeCells[level] : pane.hits().priceCells[level];
      ADD_FAILURE() << "the form holds price " << pane.price() << ", side " << pane.side() << ", offset " << pane.offset()
                    << "; client " << client.right << "x" << client.bottom << " cell " << cell.left << "," << cell.top << ","
                    << cell.right << "," << cell.bottom << " depth time " << pane.depth().tickTime << " price "
                    << pane.depth().prices[level] << " window under " << platform::ui::WindowFromPoint(centreOf(pane.hwnd(), cell))
                    << " pane " << pane.hwnd() << " capture " << platform::ui::GetCapture() << " menu "
                    << (ui::controls::CPopupMenuWnd::currentMenu != nullptr) << " active " << platform::ui::GetActiveWindow()
                    << " root " << platform::ui::GetAncestor(pane.hwnd(), platform::ui::GA_ROOT);
    }
    return taken;
  }
  // The form's contract box: the first future of the product in the picker it opens, double-clicked.
  // The code the pane shows then, empty when a step failed.
  static std::string pickInContractBox(CDockingCTPTradeDirectlyWnd& pane, const std::string& exchange,
                                       const std::string& product) {
    if (!paintDirectPane(pane)) return {};
    if (!pressInForm(pane, pane.hits().contract)) return {};
    CDockingContractSelectWnd* picker = nullptr;
    if (!uit::PumpUntil([&] {
          picker = findPane<CDockingContractSelectWnd>([](CDockingContractSelectWnd& p) {
            return static_cast<bool>(p.m_pickCallback) && platform::ui::IsWindowVisible(p.hwnd());
          });
          return picker != nullptr;
        }, 10000) ||
        !clickHeaderButton(*picker, "期货合约"))
      return {};
    platform::ui::UpdateWindow(picker->hwnd());
    click(picker->hwnd(), centreOf(picker->hwnd(), picker->m_exchangeButtonRect));
    if (!pickProduct(exchange, product) ||
        !uit::PumpUntil([&] { return !picker->futuresList().empty() && product == picker->futuresList().front()->product; }, 30000))
      return {};
    const std::string code = picker->futuresList().front()->contract;
    platform::ui::UpdateWindow(picker->hwnd());
    doubleClick(picker->hwnd(), tableRowPoint(picker->futuresTable(), 1));
    if (!uit::PumpUntil([&] { return pane.contractCode() == code && pane.depth().tickTime != 0; }, 30000)) return {};
    return code;
  }
  // The screen point of the order pane's row (from 1) where a trader double-clicks it.
  static platform::ui::POINT orderRowPoint(panes::trading::CDockingCTPOrderWnd& orders, int32_t row) {
    ui::controls::ZRTableScrollViewWnd& table = orders.table();
    const platform::ui::HWND host = table.embedded ? orders.hwnd() : table.hwnd();
    platform::ui::UpdateWindow(host);
    platform::ui::RECT cell = table.cellRect(row, panes::trading::kOrderContractName);
    if (table.embedded) platform::ui::OffsetRect(cell, table.rectInHost.left, table.rectInHost.top);
    return centreOf(host, cell);
  }
  static platform::ui::HWND orderTableHost(panes::trading::CDockingCTPOrderWnd& orders) {
    return orders.table().embedded ? orders.hwnd() : orders.table().hwnd();
  }
  // A double click on the order pane's row as the trader gives it, after a click that brings the pane
  // in front.
  static bool doubleClickSeenRow(panes::trading::CDockingCTPOrderWnd& orders, int32_t row) {
    const platform::ui::POINT at = orderRowPoint(orders, row);
    if (!pressSeen(orderTableHost(orders), at)) return false;
    doubleClick(orderTableHost(orders), at);
    return true;
  }
  // The replay paused from the 系统 menu's 模拟回测 pane, as a trader holds the market still: no tick
  // comes to meet an order resting near it while the steps that follow take their time. Fails the
  // case when the pane does not report the replay paused.
  void pauseTheReplay() {
    using panes::settings::CDockingPaperCtpReplayWnd;
    ASSERT_NO_FATAL_FAILURE(runMenuCommand(u"系统", 10895));
    CDockingPaperCtpReplayWnd* replay = awaitPane<CDockingPaperCtpReplayWnd>();
    ASSERT_NE(replay, nullptr) << "模拟回测 opened no replay pane";
    ASSERT_TRUE(uit::PumpUntil([&] {
      platform::ui::InvalidateRect(replay->hwnd(), nullptr, false);
      platform::ui::UpdateWindow(replay->hwnd());
      return replay->progressAvailable() && replay->progress().state == 1 &&
             !platform::ui::IsRectEmpty(replay->layout().rectOf(panes::settings::kReplayPause));
    }, 30000)) << replay->statusLine();
    ASSERT_TRUE(pressSeen(replay->hwnd(), centreOf(replay->hwnd(), replay->layout().rectOf(panes::settings::kReplayPause))));
    ASSERT_TRUE(uit::PumpUntil([&] {
      replay->poll();
      return replay->progress().state == 2;
    }, 30000)) << replay->statusLine();
  }
  static bool submitFromForm(CDockingCTPTradeDirectlyWnd& pane) {
    if (!paintDirectPane(pane)) return false;
    return pressInForm(pane, pane.hits().submit);
  }
  // Whether a notice holds every part: the main window's last one, or any the operation log pane
  // ("操作日志") took (a later notice may come before the test looks).
  static bool noticeSays(const std::vector<std::string>& parts) {
    const auto holds = [&](const std::string& said) {
      for (const std::string& part : parts)
        if (said.find(part) == std::string::npos) return false;
      return true;
    };
    if (holds(lastNotice())) return true;
    auto* log = dynamic_cast<panes::diag::CDockingOutputWnd*>(ui::docking::findPaneByType(panes::diag::kOutputPaneType));
    if (log != nullptr)
      for (const auto& e : log->entries())
        if (holds(acpToUtf8(e->text))) return true;
    return false;
  }
  // The futures of a product in the sample's contract list, as the generator wrote them.
  std::vector<std::string> sampleFutures(const std::string& product) const {
    std::ifstream list(root_.path() / "sample" / "instrument_list_0.csv");
    std::vector<std::string> out;
    std::string line;
    while (std::getline(list, line)) {
      std::vector<std::string> fields;
      std::stringstream row(line);
      for (std::string f; std::getline(row, f, ',');) fields.push_back(f);
      if (fields.size() > 3 && fields[1] == product && fields[3] == "0") out.push_back(fields[0]);
    }
    return out;
  }
};

// The program's fault-injection switches for one run, read when it starts, gone with the test.
class InjectedFaults {
 public:
  explicit InjectedFaults(std::vector<std::pair<std::string, std::string>> switches) : switches_(std::move(switches)) {
    setenv("KESTRUNE_FAULT_INJECTION", "1", 1);
    for (const auto& [name, value] : switches_) setenv(name.c_str(), value.c_str(), 1);
  }
  ~InjectedFaults() {
    unsetenv("KESTRUNE_FAULT_INJECTION");
    for (const auto& sw : switches_) unsetenv(sw.first.c_str());
  }
  InjectedFaults(const InjectedFaults&) = delete;
  InjectedFaults& operator=(const InjectedFaults&) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> switches_;
};

// What the trader sets in the form before "提交", and the words that refuse it.
struct BadOrder {
  const char* what;
  platform::ui::RECT DirectOrderHits::*offset;
  int level;  // the depth level clicked: -1 none, else 卖五 .. 买五 (0 .. 9)
  bool sell;  // the level's volume column (a sell) rather than its price column (a buy)
  int lots;
  const char* said;  // a part of the notice that refuses it
};

TEST_F(TraderWeekDirect, WhatTheFormCannotTradeIsRefusedInWordsAndTheCounterTakesNoOrder) {
  ASSERT_TRUE(start());
  CDockingContractChartWnd* chart = layoutChart();
  ASSERT_NE(chart, nullptr);
  // Copper: a hundred lots, the most the quantity box offers, need more margin than the account holds.
  const std::string code = pickFutureForChart(*chart, "SHFE", "cu");
  ASSERT_FALSE(code.empty());
  CDockingCTPTradeDirectlyWnd* pane = openFromChart(*chart, code);
  ASSERT_NE(pane, nullptr) << "the chart's CTP下单 showed no pane with the depth of " << code << "; notice: " << lastNotice();
  ASSERT_EQ(pane->accountId(), kPaperAccountId);

  const BadOrder cases[] = {
      {"no price picked", &DirectOrderHits::open, -1, false, 1, "请先选择下单价格!"},
      // Nothing held: no working close holds any back.
      {"a close of lots not held", &DirectOrderHits::close, 5, true, 1, "平仓可平持仓不足, 当前可平0手, 请求1手"},
      {"a close of today's lots not held", &DirectOrderHits::closeToday, 5, true, 1, "平今可平持仓不足, 当前可平0手, 请求1手"},
      {"more lots than the funds carry", &DirectOrderHits::open, 4, false, 100, "可用资金不足"},
  };
  for (const BadOrder& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(paintDirectPane(*pane));
    ASSERT_TRUE(pressInForm(*pane, pane->hits().*c.offset));
    ASSERT_TRUE(pickDirectQuantity(*pane, c.lots)) << "the quantity picker gave no " << c.lots;
    if (c.level >= 0) {
      ASSERT_TRUE(paintDirectPane(*pane));
      const std::size_t level = static_cast<std::size_t>(c.level);
      ASSERT_TRUE(panes::trading::depthLevelHasPrice(pane->depth().prices[level]));
      ASSERT_TRUE(pressInForm(*pane, c.sell ? pane->hits().volumeCells[level] : pane->hits().priceCells[level]));
      // The side tells this click from the case before, whose price the form may still hold.
      EXPECT_TRUE(uit::PumpUntil([&] { return pane->price() != 0 && pane->side() == (c.sell ? -1 : 1); }, 10000))
          << "the depth's click chose price " << pane->price() << ", side " << pane->side();
    }
    const std::size_t orders = counterOrderCount();
    ASSERT_TRUE(paintDirectPane(*pane));
    ASSERT_TRUE(pressInForm(*pane, pane->hits().submit));
    EXPECT_TRUE(uit::PumpUntil([&] { return lastNotice().find(c.said) != std::string::npos; }, 30000))
        << "the last notice: " << lastNotice();
    EXPECT_EQ(counterOrderCount(), orders) << "the counter took an order";
    EXPECT_EQ(PaperBooks::workingOrders().size(), 0u) << listedOrders(PaperBooks::workingOrders());
    EXPECT_TRUE(PaperBooks::positions().empty()) << listedHeld(PaperBooks::positions());
  }
}

// A close the account's lots cannot take is refused with the reason that holds at that moment: on the
// exchange that closes by record, today's lots need 平今 and earlier ones 平仓; lots held back by a
// close still working are named as such, and only then. The whole text reaches the notice (the
// answer's message holds 127 bytes).
TEST_F(TraderWeekDirect, ARefusedCloseSaysWhyTheLotsHeldCannotBeClosed) {
  ASSERT_TRUE(start());
  CDockingContractChartWnd* chart = layoutChart();
  ASSERT_NE(chart, nullptr);
  const std::string code = pickFutureForChart(*chart, "SHFE", "rb");
  ASSERT_FALSE(code.empty());
  CDockingCTPTradeDirectlyWnd* pane = openFromChart(*chart, code);
  ASSERT_NE(pane, nullptr) << "the chart's CTP下单 showed no pane with the depth of " << code << "; notice: " << lastNotice();

  // The form's side, price and lots as the trader sets them, then "提交".
  const auto submit = [&](platform::ui::RECT DirectOrderHits::*offset, std::size_t level, bool sell, int lots) {
    ASSERT_TRUE(paintDirectPane(*pane));
    ASSERT_TRUE(pressInForm(*pane, pane->hits().*offset));
    ASSERT_TRUE(pickDirectQuantity(*pane, lots));
    ASSERT_TRUE(paintDirectPane(*pane));
    ASSERT_TRUE(panes::trading::depthLevelHasPrice(pane->depth().prices[level]));
    ASSERT_TRUE(pressInForm(*pane, sell ? pane->hits().volumeCells[level] : pane->hits().priceCells[level]));
    ASSERT_TRUE(uit::PumpUntil([&] { return pane->price() != 0 && pane->side() == (sell ? -1 : 1); }, 10000));
    ASSERT_TRUE(paintDirectPane(*pane));
    ASSERT_TRUE(pressInForm(*pane, pane->hits().submit));
  };
  const std::pair<std::string, int> longLots{code, 0};
  // One lot bought at the best ask: today's lot, long.
  submit(&DirectOrderHits::open, 4, false, 1);
  ASSERT_TRUE(uit::PumpUntil([&] { return PaperBooks::positions()[longLots] == 1; }, 30000))
      << listedHeld(PaperBooks::positions()) << "; notice: " << lastNotice();

  struct Refusal {
    const char* what;
    platform::ui::RECT DirectOrderHits::*offset;
    int lots;
    const char* said;
  };
  const Refusal before[] = {
      {"a plain close of today's lot", &DirectOrderHits::close, 1, "平仓可平持仓不足, 当前可平0手(今仓1手须平今), 请求1手, 订单未发送"},
      {"a close-today of more than is held", &DirectOrderHits::closeToday, 2, "平今可平持仓不足, 当前可平1手, 请求2手, 订单未发送"},
  };
  const auto refused = [&](const Refusal& c) {
    SCOPED_TRACE(c.what);
    const std::size_t orders = counterOrderCount();
    // A sell at 卖五 rests, whatever it closes.
    submit(c.offset, 0, true, c.lots);
    EXPECT_TRUE(uit::PumpUntil([&] { return noticeSays({code + " " + c.said}); }, 30000))
        << "the last notice: " << lastNotice();
    EXPECT_EQ(lastNotice().find("在途"), std::string::npos) << lastNotice();
    EXPECT_EQ(counterOrderCount(), orders) << "the counter took an order";
  };
  for (const Refusal& c : before) refused(c);

  // The lot closed today by an order that rests (卖五: at the best ask, a market that rose while the
  // form was filled traded it): the next close is refused for the lot it holds back.
  const std::size_t orders = counterOrderCount();
  submit(&DirectOrderHits::closeToday, 0, true, 1);
  ASSERT_TRUE(uit::PumpUntil([&] { return PaperBooks::workingOrders().size() == 1; }, 30000))
      << listedOrders(PaperBooks::workingOrders()) << "; held: " << listedHeld(PaperBooks::positions())
      << "; notice: " << lastNotice();
  ASSERT_EQ(counterOrderCount(), orders + 1);
  submit(&DirectOrderHits::closeToday, 0, true, 1);
  EXPECT_TRUE(uit::PumpUntil([&] { return noticeSays({code + " 平今可平持仓不足, 当前可平0手(在途平仓单占1手), 请求1手, 订单未发送"}); }, 30000))
      << "the last notice: " << lastNotice();
  EXPECT_EQ(counterOrderCount(), orders + 1) << "the counter took a second close";
}

// A sell while the account's buy of the contract still works could trade with it: the back end
// refuses it, and the trader reads which order was refused and why, not a strategy's "busy".
TEST_F(TraderWeekDirect, AnOrderAgainstOneOfTheOtherDirectionStillWorkingIsRefusedNamingItAndWhy) {
  std::string code;
  CDockingCTPTradeDirectlyWnd* pane = startWithPaneOnTheChartsContract(code);
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(pickFromDepth(*pane, 7, false));  // 买三: a buy under the market rests
  ASSERT_TRUE(submitFromForm(*pane));
  ASSERT_TRUE(uit::PumpUntil([] { return PaperBooks::workingOrders().size() == 1; }, 30000))
      << listedOrders(PaperBooks::workingOrders()) << "; notice: " << lastNotice();

  const std::size_t orders = counterOrderCount();
  ASSERT_TRUE(pickFromDepth(*pane, 2, true));  // 卖三: a sell above the market
  ASSERT_TRUE(submitFromForm(*pane));
  EXPECT_TRUE(uit::PumpUntil([&] { return noticeSays({"CTP下单 " + code + " 卖开 1手 价格", "反向订单在飞, 防自成交拦截"}); }, 30000))
      << "the last notice: " << lastNotice();
  EXPECT_EQ(counterOrderCount(), orders) << "the counter took the sell";
  EXPECT_EQ(PaperBooks::workingOrders().size(), 1u) << listedOrders(PaperBooks::workingOrders());
}

// A cancel that waits in the send queue (the counter's gate keeps it there) holds the next order in
// the queue behind it; that order's send then fails. The command was answered as accepted when it was
// queued, so the trader hears of it only from the notice that names it.
TEST_F(TraderWeekDirect, AQueuedOrderWhoseSendFailsIsSaidNamingIt) {
  const std::vector<std::string> copper = sampleFutures("cu");
  ASSERT_FALSE(copper.empty()) << "the sample lists no copper future";
  // The contract list shows a product's futures by code: its first row.
  const std::string failing = *std::min_element(copper.begin(), copper.end());
  const InjectedFaults faults({{"QK_INJECT_CANCEL_BLOCK", "*"}, {"QK_INJECT_SEND_FAIL", failing}});
  std::string code;
  CDockingCTPTradeDirectlyWnd* pane = startWithPaneOnTheChartsContract(code);
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(pickFromDepth(*pane, 7, false));  // 买三
  ASSERT_TRUE(submitFromForm(*pane));
  runMenuCommand(u"交易", 7);
  auto* orders = awaitPane<panes::trading::CDockingCTPOrderWnd>();
  ASSERT_NE(orders, nullptr);
  ASSERT_TRUE(uit::PumpUntil([&] { return orderPaneWorking(*orders).size() == 1; }, 30000))
      << listedOrders(orderPaneWorking(*orders)) << "; notice: " << lastNotice();
  ASSERT_TRUE(doubleClickSeenRow(*orders, 1));  // its cancel waits in the queue for good

  ASSERT_EQ(pickInContractBox(*pane, "SHFE", "cu"), failing);
  ASSERT_TRUE(pickFromDepth(*pane, 7, false));  // 买三
  ASSERT_TRUE(submitFromForm(*pane));
  EXPECT_TRUE(uit::PumpUntil([&] { return noticeSays({"报单未发出 " + failing + " 买开 1手 价格", "发单被拒"}); }, 30000))
      << "the last notice: " << lastNotice();
  for (const auto& [contract, side, price, left] : PaperBooks::workingOrders())
    EXPECT_NE(contract, failing) << "the counter holds the order whose send failed";
}

// The rows of the order pane move between the two clicks of a double click (a newer order sorts in
// above): the row under the second click holds another order than the one pressed, and neither is
// cancelled. A double click that stays on its order still cancels it. The first order rests five
// levels under the market, and the replay is paused once the counter's clock has left its second, so
// that neither order fills whatever time the steps between them take.
TEST_F(TraderWeekDirect, ADoubleClickWhoseRowsMovedBetweenItsClicksCancelsNothing) {
  std::string code;
  CDockingCTPTradeDirectlyWnd* pane = startWithPaneOnTheChartsContract(code);
  ASSERT_NE(pane, nullptr);
  runMenuCommand(u"交易", 7);
  auto* orders = awaitPane<panes::trading::CDockingCTPOrderWnd>();
  ASSERT_NE(orders, nullptr);
  ASSERT_TRUE(pickFromDepth(*pane, 9, false));  // 买五
  ASSERT_TRUE(submitFromForm(*pane));
  ASSERT_TRUE(uit::PumpUntil([&] { return orderPaneWorking(*orders).size() == 1; }, 30000))
      << listedOrders(orderPaneWorking(*orders)) << "; notice: " << lastNotice();
  const panes::trading::OrderDisplayRow pressed = orders->displayRows().front();
  const std::string pressedKey = panes::trading::orderRowKey(pressed.order);
  // The next order sorts above it once the counter's clock has left the second it was placed in.
  const std::string placedAt = fieldText(pressed.order.InsertTime, sizeof pressed.order.InsertTime);
  ASSERT_TRUE(uit::PumpUntil([&] { return paperCTP::formatOleDate(paperCTP::localNow(), "%H:%M:%S") != placedAt; }, 30000));
  ASSERT_NO_FATAL_FAILURE(pauseTheReplay());
  ASSERT_TRUE(pickFromDepth(*pane, 6, false));  // 买二

  // The first click of the double click on the order's row (a click before it brings the pane in front).
  const platform::ui::HWND host = orderTableHost(*orders);
  const platform::ui::POINT at = orderRowPoint(*orders, 1);
  ASSERT_TRUE(pressSeen(host, at));
  click(host, at);
  // A new order comes before the second click (the form's own submit, as a strategy's would).
  pane->submitOrder();
  ASSERT_TRUE(uit::PumpUntil([&] {
    const auto rows = orders->displayRows();
    return orderPaneWorking(*orders).size() == 2 && panes::trading::orderRowKey(rows.front().order) != pressedKey;
  }, 30000)) << listedOrders(orderPaneWorking(*orders)) << "; notice: " << lastNotice();
  const platform::ui::HWND root = platform::ui::GetAncestor(host, platform::ui::GA_ROOT);
  uit::MouseDown(1, at, root);
  uit::MouseUp(1, at, root);
  EXPECT_TRUE(uit::PumpUntil([&] { return noticeSays({"未撤单 ", "请再次双击要撤的委托"}); }, 30000))
      << "the last notice: " << lastNotice();
  EXPECT_EQ(PaperBooks::workingOrders().size(), 2u) << "a double click cancelled " << listedOrders(PaperBooks::workingOrders());

  // Pressed and double-clicked on its own row now, the first order goes alone.
  const auto rows = orders->displayRows();
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(panes::trading::orderRowKey(rows[1].order), pressedKey);
  ASSERT_TRUE(doubleClickSeenRow(*orders, 2));
  EXPECT_TRUE(uit::PumpUntil([&] {
    const auto shown = orders->displayRows();
    return shown.size() == 2 && !panes::trading::orderCancellable(shown[1].order.status) &&
           panes::trading::orderCancellable(shown[0].order.status) && PaperBooks::workingOrders().size() == 1;
  }, 30000)) << "the counter's working orders " << listedOrders(PaperBooks::workingOrders()) << ", the pane's "
             << listedOrders(orderPaneWorking(*orders));
}

}  // namespace
}  // namespace first_day_test
