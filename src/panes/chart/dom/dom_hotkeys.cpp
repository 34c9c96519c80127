/*
 * Turns a key-down message into an order, a cancel or a settings change on the ladder that
 * hotkeyTarget() returns. The pane's state is checked first, then the key becomes one code
 * compared with the configured ones in turn, the first match winning. True means the key was
 * taken.
 */
#include "panes/chart/dom/dom_hotkeys.h"

#include <cstdio>

#include "app/app_settings.h"
#include "app/hotkey_code.h"
#include "chart/engine/view/chart_view_model.h"
#include "core/trace_print_utf8.h"
#include "panes/chart/dom/dom_pane.h"
#include "platform/ui/keys.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::chart::dom {

namespace pui = platform::ui;

namespace {

// An announcement goes to the log only: the keys act at once and the ladder shows the new state.
void announce(const char* utf8) { TracePrintUtf8("[DOM-HOTKEY] %s\n", utf8); }

}  // namespace

bool handleTradingHotkey(const pui::MSG& msg) {
  CDockingContractDOMWnd* pane = hotkeyTarget();
  if (pane == nullptr || pane->hwnd() == nullptr || !pui::IsWindow(pane->hwnd()) || pane->closing()) return false;
  if (pane->isTradeLocked()) return false;
  // With Alt held, keys arrive as WM_SYSKEYDOWN, so both messages are accepted.
  if (msg.message != pui::WM_KEYDOWN && msg.message != pui::WM_SYSKEYDOWN) return false;
  const int vk = static_cast<int>(msg.wParam);
  if (vk == pui::VK_SHIFT || vk == pui::VK_CONTROL || vk == pui::VK_MENU) return false;
  const int32_t code = makeHotkeyCode(vk);
  // Leaving on 0 also keeps a setting of 0 from matching below.
  if (code == 0) return false;
  const AppSettings& s = appSettings();
  if (code == s.domHotkeyBuy || code == s.domHotkeySell) {
    // If both settings hold the same code, it counts as buy.
    bool isBuy = code == s.domHotkeyBuy;
    if (::chart::engine::chartReversedView()) {
      // Worded before the flip: the buy key announces a sell, then isBuy turns false for the
      // order.
      announce(isBuy ? "快捷键→卖出(反转视图: 键与实际方向已互换)" : "快捷键→买入(反转视图: 键与实际方向已互换)");
      isBuy = !isBuy;
    }
    pane->placeQuoteOrderJob(isBuy);
    return true;
  }
  if (code == s.domHotkeyCancel) {
    pane->cancelAllLinesJob();
    return true;
  }
  if (code == s.domHotkeyPriceMode) {
    pane->togglePriceMode();
    // Read after the toggle, so the text names the new mode.
    announce(pane->settings().priceMode == 0 ? "下单价已切换为: 对手价(买ask1/卖bid1)" : "下单价已切换为: 挂单价(买bid1/卖ask1)");
    return true;
  }
  if (s.domHotkeyAddTickInc != 0 && code == s.domHotkeyAddTickInc) {
    pane->changeAddTick(1);
  } else if (s.domHotkeyAddTickDec != 0 && code == s.domHotkeyAddTickDec) {
    pane->changeAddTick(-1);
  } else {
    return false;
  }
  char text[64];
  std::snprintf(text, sizeof text, "市价单加点数量: %d", pane->settings().addTick);
  announce(text);
  return true;
}

}  // namespace panes::chart::dom
