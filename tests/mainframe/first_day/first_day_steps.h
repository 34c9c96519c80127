#pragma once
// The steps of a trader's day on the workstation as the first day's fixture starts it: a future picked
// in the layout's contract list, an indicator from the chart's picker, a caption menu's command, a
// strategy made from the chart's "新建", a click on a ladder row and a double click on an order
// pane's row, each given as synthesized input at the places the panes last painted their parts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "first_day_fixture.h"
#include "first_day_hands.h"
#include "mainframe/caption_bar.h"
#include "mainframe/main_frame.h"
#include "panes/chart/contract_chart_pane.h"
#include "panes/chart/dom/dom_pane.h"
#include "panes/contracts/contract_select_pane.h"
#include "panes/trading/orders/order_cells.h"
#include "panes/trading/orders/order_pane.h"
#include "platform/ui/input.h"
#include "popup_menu_clicks.h"
#include "ui/controls/popups/formula_select_wnd.h"
#include "ui/controls/popups/popup_menu_wnd.h"

namespace first_day_test {

using panes::chart::CDockingContractChartWnd;
using panes::chart::dom::CDockingContractDOMWnd;
using panes::contracts::CDockingContractSelectWnd;

class FirstDaySteps : public FirstDayRun {
 protected:
  // The chart of the default layout ("行情").
  static CDockingContractChartWnd* layoutChart() { return findPane<CDockingContractChartWnd>(); }

  // The user picks a future in the layout's contract list ("选择合约"): its futures tab, the exchange
  // and product from its filter, and a click on the first row opens the contract in the chart and
  // the ladder of its link group. The picked code, empty when a step failed.
  std::string pickFutureForChart(CDockingContractChartWnd& chart, const std::string& exchange = "SHFE",
                                 const std::string& product = "rb", int32_t row = 1) {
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
    if (!pickProduct(exchange, product)) {
      ADD_FAILURE() << "the product picker shows no " << exchange << " " << product;
      return {};
    }
    if (!uit::PumpUntil([&] { return !list->futuresList().empty() && std::string(list->futuresList().front()->product) == product; }, 30000)) {
      ADD_FAILURE() << "the list shows no " << product << " future; it lists " << list->futuresList().size()
                    << (list->futuresList().empty() ? "" : std::string(", the first of ") + list->futuresList().front()->product);
      return {};
    }
    if (static_cast<std::size_t>(row) > list->futuresList().size()) row = static_cast<int32_t>(list->futuresList().size());
    const std::string code = list->futuresList()[static_cast<std::size_t>(row - 1)]->contract;
    platform::ui::UpdateWindow(list->hwnd());
    click(list->hwnd(), tableRowPoint(list->futuresTable(), row));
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
    platform::ui::POINT at{};
    ASSERT_NO_FATAL_FAILURE(pointAtLadder(dom, role, tickIndex, at));
    click(dom.hwnd(), at);
  }
  // Whether the ladder shows the row of the tick index now (between its header and its footer).
  static bool ladderShows(const CDockingContractDOMWnd& dom, double tickIndex) {
    const long long row = std::llround(dom.ladder().topTick - tickIndex);
    return row >= 2 && row <= dom.ladder().visible - 4;
  }
  // Brings the row of the tick index into view (the wheel) and moves the mouse over it in the column.
  static void pointAtLadder(CDockingContractDOMWnd& dom, panes::chart::dom::DomColumn role, double tickIndex,
                            platform::ui::POINT& at) {
    ASSERT_TRUE(tryPointAtLadder(dom, role, tickIndex, at))
        << "the row under the mouse " << std::llround(dom.hover().tick) << ": centre " << dom.ladder().centreTick << " top "
        << dom.ladder().topTick << " at " << at.x << "," << at.y;
  }
  // The same, true once the ladder hovers the row (it may scroll under the mouse: tried again).
  static bool tryPointAtLadder(CDockingContractDOMWnd& dom, panes::chart::dom::DomColumn role, double tickIndex,
                               platform::ui::POINT& at) {
    // The wheel goes to the window with the focus, and a pane just opened from a menu took it: the
    // trader's hand goes back to the ladder first, as a click on it would bring it.
    platform::ui::SetActiveWindow(platform::ui::GetAncestor(dom.hwnd(), platform::ui::GA_ROOT));
    platform::ui::SetFocus(dom.hwnd());
    for (int i = 0; i < 1000 && std::fabs(dom.ladder().centreTick - tickIndex) > 4; ++i)
      uit::Wheel(dom.ladder().centreTick < tickIndex ? 120 : -120, centreOfClient(dom.hwnd()),
                 platform::ui::GetAncestor(dom.hwnd(), platform::ui::GA_ROOT));
    for (int attempt = 0; attempt < 5; ++attempt) {
      const uint64_t frames = dom.paintedFrames();
      platform::ui::InvalidateRect(dom.hwnd(), nullptr, false);
      if (!uit::PumpUntil([&] { return dom.paintedFrames() > frames; }, 10000)) return false;
      const auto& c = dom.columns();
      const int col = c.index(role);
      const int row = static_cast<int>(std::llround(dom.ladder().topTick - tickIndex));
      const float b = static_cast<float>(dom.barHeight());
      const int y = static_cast<int>(2 * b + static_cast<float>(dom.ladder().offsetPx) +
                                     static_cast<float>((row - 1) * dom.ladder().rowPx) + dom.ladder().rowPx / 2.0f);
      at = toScreen(dom.hwnd(), (c.x[col] + c.x[col + 1]) / 2, y);
      uit::MouseMove(at, platform::ui::GetAncestor(dom.hwnd(), platform::ui::GA_ROOT));
      if (std::llround(dom.hover().tick) == std::llround(tickIndex)) return true;
    }
    return false;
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

  // "新建" > "策略" on the chart's toolbar: the chart's strategy id once bound (0 when none came).
  static int64_t makeStrategyFromChart(CDockingContractChartWnd& chart) {
    const int64_t before = chart.chartModel()->strategyId;
    platform::ui::UpdateWindow(chart.hwnd());
    click(chart.hwnd(), centreOf(chart.hwnd(), chart.chartView()->toolbarItemRects[6]));
    if (!uit::PumpUntil([] { return ui::controls::CPopupMenuWnd::currentMenu != nullptr; }, 10000)) return 0;
    if (!popup_menu_test::clickOpenMenuItem(1)) return 0;
    uit::PumpUntil([&] { return chart.chartModel()->strategyId > 0 && chart.chartModel()->strategyId != before; }, 30000);
    return chart.chartModel()->strategyId != before ? chart.chartModel()->strategyId : 0;
  }

  // A double click on the order pane's row (from 1) as the user gives it (a first click activates the
  // pane's floating window, which takes it for itself).
  static void doubleClickOrderRow(panes::trading::CDockingCTPOrderWnd& orders, int32_t row) {
    ui::controls::ZRTableScrollViewWnd& table = orders.table();
    const platform::ui::HWND host = table.embedded ? orders.hwnd() : table.hwnd();
    platform::ui::UpdateWindow(host);
    platform::ui::RECT cell = table.cellRect(row, panes::trading::kOrderContractName);
    if (table.embedded) platform::ui::OffsetRect(cell, table.rectInHost.left, table.rectInHost.top);
    click(host, centreOf(host, cell));
    doubleClick(host, centreOf(host, cell));
  }
};

}  // namespace first_day_test
