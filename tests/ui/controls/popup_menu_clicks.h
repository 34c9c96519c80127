#pragma once
// Clicks the item of a command in the popup menu open now, at the centre of the item as the menu last
// painted it. UI thread, offscreen tests.

#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "platform/ui/testing.h"
#include "ui/controls/popups/popup_menu_wnd.h"

namespace popup_menu_test {

// False when no menu is open or it shows no item of that command.
inline bool clickOpenMenuItem(int id) {
  ::ui::controls::CPopupMenuWnd* menu = ::ui::controls::CPopupMenuWnd::currentMenu;
  if (menu == nullptr) return false;
  platform::ui::UpdateWindow(menu->hwnd());
  for (int i = 0; i < static_cast<int>(menu->items.size()); ++i) {
    if (menu->items[static_cast<size_t>(i)].id != id) continue;
    const platform::ui::RECT r = menu->itemRect(i);
    platform::ui::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    platform::ui::ClientToScreen(menu->hwnd(), &p);
    platform::ui::testing::Click(1, p);
    return true;
  }
  return false;
}

}  // namespace popup_menu_test
