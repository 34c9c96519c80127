// The order ladder's menus and pickers: the volume picker of the quantity box, the order price mode
// and extra ticks menu (button 0, right), the centring basis menu (button 1, right), the offset mode
// menu of the footer's price cell, the link-group menu, and the contract selection of the name box.
// Every callback finds its pane through a PaneRef and does nothing when the pane is gone or rebound.

#include <cstdio>
#include <memory>
#include <vector>

#include "broker/instrument_tables.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "panes/chart/dom/dom_pane.h"
#include "panes/chart/dom/dom_pane_hooks.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "ui/controls/popups/num_select_popup.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/docking/link_groups.h"
#include "ui/docking/pane_link.h"

namespace panes::chart::dom {

namespace pui = platform::ui;
namespace ud = ui::docking;
using ui::controls::CPopupMenuWnd;
using ui::controls::CPopupMenuWndItem;

namespace {

// Gives null both when the pane behind the reference is gone and when it is some other pane type
// (dynamic_cast of null is null), so callers need one test.
CDockingContractDOMWnd* resolveDom(const ud::PaneRef& ref) {
  return dynamic_cast<CDockingContractDOMWnd*>(ref.resolve());
}

// The labels in this code are UTF-8 literals while the menu item is built from code-page text,
// hence the conversion here.
CPopupMenuWndItem item(int id, const char* utf8, bool ticked, bool disabled = false) {
  CPopupMenuWndItem i(id, utf8ToAcp(utf8), ticked);
  i.disabled = disabled;
  return i;
}

pui::POINT screenOf(pui::HWND window, float x, float y) {
  pui::POINT p{static_cast<int32_t>(x), static_cast<int32_t>(y)};
  pui::ClientToScreen(window, &p);
  return p;
}

// True for exchange codes 3 to 6. offsetMenuItems reads the result as "no separate close-today"
// and greys that entry. Without a contract the code is 0, so the answer is false and the entry
// stays enabled.
bool closeTodayExchange(const tillerbay::ZRContract* c) {
  const uint8_t code = c != nullptr ? exchangeIdToCode(c->exchange) : 0;
  return code >= 3 && code <= 6;
}

}  // namespace

// The ids 1 to 5 are what applyPriceModeCommand switches on, so both must change together. The two
// modes carry a tick; the three extra-tick entries are plain commands.
std::vector<CPopupMenuWndItem> CDockingContractDOMWnd::priceModeMenuItems() const {
  return {item(1, "对手价", settings_.priceMode == 0), item(2, "挂单价", settings_.priceMode == 1),
          item(3, "加点数量 +1", false), item(4, "加点数量 -1", false), item(5, "加点数量归零", false)};
}

void CDockingContractDOMWnd::applyPriceModeCommand(int id) {
  switch (id) {
    case 1: settings_.priceMode = 0; break;
    case 2: settings_.priceMode = 1; break;
    case 3: if (settings_.addTick < kMaxAddTick) ++settings_.addTick; break;
    // Same as addTick > -kMaxAddTick: from -kMaxAddTick + 1 one more step is taken, then the value
    // stays. With the case above, addTick keeps within -kMaxAddTick to +kMaxAddTick.
    case 4: if (settings_.addTick >= -kMaxAddTick + 1) --settings_.addTick; break;
    case 5: settings_.addTick = 0; break;
    // An unknown id leaves before the save and the repaint, as nothing has changed.
    default: return;
  }
  saveDomSettings();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

std::vector<CPopupMenuWndItem> CDockingContractDOMWnd::centreBasisMenuItems() const {
  static const char* const kNames[] = {"最新价", "买一价", "卖一价", "涨停价", "跌停价"};
  std::vector<CPopupMenuWndItem> items;
  // The entry's id is the basis value itself, which applyCentreBasis stores unchanged. Reordering
  // kNames would therefore change what an already saved centerBasis means.
  for (int i = 0; i < 5; ++i) items.push_back(item(i, kNames[i], settings_.centerBasis == i));
  return items;
}

void CDockingContractDOMWnd::applyCentreBasis(int basis) {
  if (basis < 0 || basis > 4) return;
  settings_.centerBasis = basis;
  saveDomSettings();
  // Comes after the new basis is stored, so the recentring runs with the chosen one.
  centreNow();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// The ids are 10870 plus the offset mode; onMenuCommand subtracts the base again, so 10872 becomes
// mode 2. The numbers must match kOffsetCommandFirst in dom_pane_mouse.cpp.
std::vector<CPopupMenuWndItem> CDockingContractDOMWnd::offsetMenuItems() const {
  const bool noToday = closeTodayExchange(contract_.get());
  return {item(10870, noToday ? "自动" : "自动(平今优先)", settings_.offsetMode == 0),
          item(10871, "开仓", settings_.offsetMode == 1), item(10872, "平仓", settings_.offsetMode == 2),
          item(10873, "平今", settings_.offsetMode == 3, noToday)};
}

void CDockingContractDOMWnd::showPriceModeMenu() {
  const ud::PaneRef ref = getPaneRef();
  pui::POINT at{};
  pui::GetCursorPos(&at);
  CPopupMenuWnd::show(at, priceModeMenuItems(), [ref](int id, char*) {
    if (CDockingContractDOMWnd* p = resolveDom(ref)) p->applyPriceModeCommand(id);
  });
}

void CDockingContractDOMWnd::showCentreBasisMenu() {
  const ud::PaneRef ref = getPaneRef();
  const platform::gfx::RectF& b = header_.buttons[1];
  // Opens at the button's left edge, just under the header bar, and so relies on header_ having
  // been laid out.
  CPopupMenuWnd::show(screenOf(hwnd(), b.left, static_cast<float>(barHeight())), centreBasisMenuItems(),
                      [ref](int id, char*) {
                        if (CDockingContractDOMWnd* p = resolveDom(ref)) p->applyCentreBasis(id);
                      });
}

void CDockingContractDOMWnd::showOffsetMenu() {
  const ud::PaneRef ref = getPaneRef();
  pui::POINT at{};
  pui::GetCursorPos(&at);
  CPopupMenuWnd::show(at, offsetMenuItems(), [ref](int id, char*) {
    // Goes through onMenuCommand because these ids are pane commands, not bare setting values as
    // in the centring menu.
    if (CDockingContractDOMWnd* p = resolveDom(ref)) p->onMenuCommand(id);
  }, -1);
}

void CDockingContractDOMWnd::showQuantityPicker() {
  const ud::PaneRef ref = getPaneRef();
  ui::controls::CPopupNumSelectWnd::show(screenOf(hwnd(), header_.quantity.left, header_.quantity.bottom),
                                          [ref](int value) {
                                            // setQuantity checks the range itself, so the picked
                                            // value is passed on as it comes.
                                            if (CDockingContractDOMWnd* p = resolveDom(ref)) p->setQuantity(value);
                                          },
                                          100);
}

void CDockingContractDOMWnd::showLinkMenu() {
  // Unlike the other popups, the anchor is passed in the header's own client coordinates and not
  // converted through screenOf; the window handle goes with it.
  const pui::RECT anchor{static_cast<int32_t>(header_.link.left), static_cast<int32_t>(header_.link.top),
                         static_cast<int32_t>(header_.link.right), static_cast<int32_t>(header_.link.bottom)};
  ud::showLinkGroupMenu(hwnd(), false, false, &anchor);
}

void CDockingContractDOMWnd::onNameBoxClick(bool right) {
  const DomPaneHooks& hooks = domPaneHooks();
  if (!right) {
    // Calling an empty std::function throws, so each hook is tested before use.
    if (hooks.showContractSelectPane)
      hooks.showContractSelectPane(this, getPaneRef().linkGroup, contract_ ? contract_->accountId : "");
    return;
  }
  if (!hooks.openContractPicker) return;
  // Keep this order: the reference below is taken from the pane as it stands after the revision
  // was raised.
  bumpStateRevision();
  const ud::PaneRef ref = getPaneRef();
  hooks.openContractPicker(this, [ref](std::unique_ptr<tillerbay::ZRContract> picked) {
    CDockingContractDOMWnd* p = resolveDom(ref);
    if (p == nullptr || !picked) return;
    // The link context is given a bare pointer to the pick, which this callback owns and frees on
    // return. The pick is not bound here directly; it goes out as a link to the ladders, from the
    // window of the pane that asked.
    const ud::PaneLinkContext link(p, picked.get(), nullptr);
    ud::broadcastPaneLink(p->hwnd(), link, ud::kLinkDoms);
  });
}

}  // namespace panes::chart::dom
