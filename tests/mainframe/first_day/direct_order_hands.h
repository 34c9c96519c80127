#pragma once
// The trader's hands on the direct order pane ("CTP下单"): a click on a part of its form as it last
// painted it, the form painted again so that its parts are where it shows them, and a number of lots
// chosen in the quantity box's picker. UI thread.

#include <cstddef>

#include "first_day_hands.h"
#include "panes/trading/direct/direct_order_pane.h"
#include "platform/ui/paint.h"
#include "ui/controls/popups/num_select_popup.h"

namespace first_day_test {

// The pane painted once more, so that its hit rectangles are those of what it shows.
inline bool paintDirectPane(panes::trading::CDockingCTPTradeDirectlyWnd& pane) {
  platform::ui::InvalidateRect(pane.hwnd(), nullptr, true);
  platform::ui::UpdateWindow(pane.hwnd());
  return uit::PumpUntil([&] { return !platform::ui::IsRectEmpty(pane.hits().submit); }, 10000);
}

inline void pressInDirectPane(panes::trading::CDockingCTPTradeDirectlyWnd& pane, const platform::ui::RECT& part) {
  click(pane.hwnd(), centreOf(pane.hwnd(), part));
}

// The quantity box pressed and the picker's cell of the lots (1 to 100) clicked; true once the form
// holds them.
inline bool pickDirectQuantity(panes::trading::CDockingCTPTradeDirectlyWnd& pane, int lots) {
  if (pane.quantity() == lots) return true;
  if (lots < 1 || lots > 100 || !paintDirectPane(pane)) return false;
  pressInDirectPane(pane, pane.hits().quantity);
  ui::controls::CPopupNumSelectWnd* picker = nullptr;
  if (!uit::PumpUntil([&] { return (picker = topWindow<ui::controls::CPopupNumSelectWnd>()) != nullptr; }, 10000))
    return false;
  platform::ui::UpdateWindow(picker->hwnd());
  click(picker->hwnd(), centreOf(picker->hwnd(), picker->cellRects[static_cast<std::size_t>(lots - 1)]));
  return uit::PumpUntil([&] { return pane.quantity() == lots; }, 10000);
}

}  // namespace first_day_test
