#pragma once
// The trader's hands on the option T-quote of the contract selection pane ("期货期权"): the tab and
// the option product picked in its filter, a strike row brought into view with the wheel, and the
// call or put of a row pointed at and double-clicked, as a trader picks an option in the contract
// picker of the direct order pane's contract box. UI thread.

#include <string>

#include "direct_order_hands.h"
#include "first_day_hands.h"
#include "panes/contracts/contract_select_pane.h"
#include "platform/ui/input.h"
#include "panes/trading/direct/direct_order_pane.h"

namespace first_day_test {

// The T-quote's option of a strike row (from 1) on a side (1 call, -1 put), null when there is none.
inline const tillerbay::ZRContract* optionOfRow(panes::contracts::CDockingContractSelectWnd& list, int32_t row, int32_t side) {
  const auto& chain = side == 1 ? list.optionTable().callContracts : list.optionTable().putContracts;
  return row >= 1 && static_cast<std::size_t>(row) <= chain.size() ? chain[static_cast<std::size_t>(row - 1)] : nullptr;
}

// The strike row (from 1) whose call or put is the option of the code; 0 when the chain lists it not.
inline int32_t rowOfOption(panes::contracts::CDockingContractSelectWnd& list, const std::string& code, int32_t& side) {
  for (const int32_t s : {1, -1})
    for (int32_t row = 1; row <= list.optionTable().rowCount; ++row)
      if (const tillerbay::ZRContract* c = optionOfRow(list, row, s); c != nullptr && code == c->contract) {
        side = s;
        return row;
      }
  return 0;
}

// The pane on its option tab with the exchange's option product picked in its filter; true once its
// T-quote lists the product's chain.
inline bool showOptionChain(panes::contracts::CDockingContractSelectWnd& list, const std::string& exchange,
                            const std::string& product) {
  if (list.currentTab() != panes::contracts::kTabOptions && !clickHeaderButton(list, "期货期权")) return false;
  const auto listed = [&] {
    return list.m_optionProduct == product && list.optionTable().rowCount > 0 && !list.optionTable().callContracts.empty();
  };
  if (uit::PumpUntil(listed, 2000)) return true;
  platform::ui::UpdateWindow(list.hwnd());
  click(list.hwnd(), centreOf(list.hwnd(), list.m_exchangeButtonRect));
  return pickProduct(exchange, product) && uit::PumpUntil(listed, 30000) &&
         uit::PumpUntil([] { return topWindow<ui::controls::CPopupProductSelectWnd>() == nullptr && platform::ui::GetCapture() == nullptr; }, 10000);
}
// What the product picker open now offers, for a failure's text: exchange code and its products.
inline std::string offeredProducts() {
  const auto* picker = topWindow<ui::controls::CPopupProductSelectWnd>();
  if (picker == nullptr) return "no product picker open";
  std::string out;
  for (const auto& item : picker->items) {
    out += " " + item.exchangeCode + ":";
    for (const auto& [code, name] : item.products) out += " " + code;
  }
  return out;
}

// The screen point of a strike row's call (1) or put (-1) quote, a column in from the strike: the
// last price, where a trader points at the option.
inline platform::ui::POINT optionCellPoint(panes::contracts::CDockingContractSelectWnd& list, int32_t row, int32_t side) {
  const ui::controls::ZROptionTTableView& t = list.optionTable();
  const int32_t h = t.rowHeight();
  const int y = t.callRows.top + (row - t.vPosition - 1) * h + h / 2;
  const int x = side == 1 ? t.strikeRows.left - t.columnWidth / 2 : t.strikeRows.right + t.columnWidth / 2;
  return toScreen(list.hwnd(), x, y);
}

// The strike row brought into view with the wheel over the T-quote; false when it does not show.
inline bool scrollOptionRowIntoView(panes::contracts::CDockingContractSelectWnd& list, int32_t row) {
  ui::controls::ZROptionTTableView& t = list.optionTable();
  const platform::ui::HWND root = platform::ui::GetAncestor(list.hwnd(), platform::ui::GA_ROOT);
  const auto shown = [&] { return row > t.vPosition && row <= t.vPosition + t.visibleRows; };
  platform::ui::UpdateWindow(list.hwnd());
  for (int i = 0; i < 40 && !shown(); ++i) {
    uit::Wheel(row <= t.vPosition ? 120 : -120, toScreen(list.hwnd(), (t.strikeRows.left + t.strikeRows.right) / 2, t.strikeRows.top + 4), root);
    platform::ui::UpdateWindow(list.hwnd());
  }
  return shown();
}

// The option of the row and side pointed at and double-clicked: in a picker it is handed to the
// caller. False when the row is out of view or the pointer found another row.
inline bool doubleClickOption(panes::contracts::CDockingContractSelectWnd& list, int32_t row, int32_t side) {
  // The T-quote lays its rows out when the pane paints the chain it loaded: pointed at again after
  // a paint when the first move found no row.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!scrollOptionRowIntoView(list, row)) return false;
    const platform::ui::POINT at = optionCellPoint(list, row, side);
    const platform::ui::HWND root = platform::ui::GetAncestor(list.hwnd(), platform::ui::GA_ROOT);
    uit::MouseMove(platform::ui::POINT{at.x - 3, at.y}, root);  // the pointer comes to the cell, as a hand moves it
    uit::MouseMove(at, root);
    const auto pointed = [&] { return list.optionTable().hoverRow == row && list.optionTable().hoverRowSide == side; };
    if (pointed() || uit::PumpUntil(pointed, 3000)) {
      doubleClick(list.hwnd(), at);
      return true;
    }
    platform::ui::InvalidateRect(list.hwnd(), nullptr, true);
    platform::ui::UpdateWindow(list.hwnd());
  }
  return false;
}

// The contract picker that the direct order pane's contract box opens, null when none came.
inline panes::contracts::CDockingContractSelectWnd* openContractBoxPicker(panes::trading::CDockingCTPTradeDirectlyWnd& pane) {
  using panes::contracts::CDockingContractSelectWnd;
  if (!paintDirectPane(pane)) return nullptr;
  pressInDirectPane(pane, pane.hits().contract);
  return awaitPane<CDockingContractSelectWnd>([](CDockingContractSelectWnd& p) {
    return static_cast<bool>(p.m_pickCallback) && platform::ui::IsWindowVisible(p.hwnd());
  }, 10000);
}

}  // namespace first_day_test
