/*
 * Brings up the contract selection pane for a frame window. An existing pane is shown and
 * activated where it is; otherwise one is created and floated over the middle of the frame. Both
 * paths then set the link group and, if the account differs from the pane's, the account.
 * Registering the pane type supplies the factory for new panes, so it has to run before the first
 * pane is created.
 */
#include "panes/contracts/contract_select_opener.h"

#include <cmath>
#include <string>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "contract/frontend_account_list.h"
#include "panes/contracts/contract_select_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::contracts {

namespace pui = platform::ui;

namespace {

// GetClientRect puts left and top at 0, so right and bottom are the width and height and can be
// added to the client origin in screen coordinates.
pui::RECT clientOnScreen(pui::HWND window) {
  pui::RECT c{};
  pui::GetClientRect(window, &c);
  pui::POINT origin{0, 0};
  pui::ClientToScreen(window, &origin);
  return pui::RECT{origin.x, origin.y, origin.x + c.right, origin.y + c.bottom};
}

}  // namespace

// At scale 1.5 a 400 × 300 request becomes 600 × 450. In a client area 1000 wide the left edge
// then lies 200 pixels in. A window smaller than the result gives a negative offset, which still
// centres it.
pui::RECT centredOnCursorMonitor(pui::HWND window, int w, int h) {
  const float scale = currentUiScale();
  const int sw = static_cast<int>(std::lround(w * scale)), sh = static_cast<int>(std::lround(h * scale));
  const pui::RECT c = clientOnScreen(window);
  const int left = c.left + (c.right - c.left - sw) / 2, top = c.top + (c.bottom - c.top - sh) / 2;
  pui::RECT r{left, top, left + sw, top + sh};
  chart::engine::moveRectToCursorMonitor(r);
  return r;
}

void showContractSelectPane(pui::HWND frame, int linkGroup, const char* accountId) {
  if (frame == nullptr || !pui::IsWindow(frame)) return;
  QKClientProxy* proxy = clientProxy();
  std::string account = accountId != nullptr ? accountId : "";
  if (!account.empty() && (proxy == nullptr || !proxy->isAccountLoggedIn(account.c_str()))) account.clear();
  auto* pane = dynamic_cast<CDockingContractSelectWnd*>(ui::docking::findPaneByType(kContractSelectPaneType));
  if (pane != nullptr) {
    pui::ShowWindow(pane->hwnd(), pui::SW_SHOWNORMAL);
    pane->activatePane();
  } else {
    ui::docking::QKDockingManager* manager = ui::docking::currentDockingManager();
    if (manager == nullptr) return;
    const pui::RECT c = clientOnScreen(frame);
    // The margins leave the middle of the frame: a client area of 1400 × 900 gives dx 400 and dy
    // 300, so the pane starts out 600 × 300.
    const int dx = static_cast<int>((c.right - c.left) / 3.5), dy = (c.bottom - c.top) / 3;
    pui::RECT rect{c.left + dx, c.top + dy, c.right - dx, c.bottom - dy};
    chart::engine::moveRectToCursorMonitor(rect);
    const auto id = static_cast<int>(ui::docking::allocatePaneId(kContractSelectPaneType, true));
    pane = dynamic_cast<CDockingContractSelectWnd*>(
        ui::docking::createPaneByType(kContractSelectPaneType, u"选择合约", id, manager->hwnd()));
    if (pane == nullptr) return;
    ui::docking::floatPaneInCurrentWorkspace(pane, rect);
    pane->activatePane();
  }
  if (pane->linkGroup() != linkGroup) pane->setLinkGroup(linkGroup);
  // The null exchange keeps the pane's filters as long as the exchange type stays the same, and
  // the final false leaves its saved selection unwritten.
  if (!account.empty() && account != pane->accountId() && tillerbay::frontendAccountList)
    if (const CTPAccount* a = tillerbay::findAccountById(account.c_str()))
      pane->setAccountContext(a->id, a->exchange_type, nullptr, nullptr, nullptr, nullptr, false);
  pui::InvalidateRect(pane->hwnd(), nullptr, true);
}

void registerContractSelectPaneType() {
  ui::docking::registerPaneType(kContractSelectPaneType, [] { return new CDockingContractSelectWnd; }, true, false);
  pui::SetPostedPayloadReleaser(kFavoriteRowsMessage, [](pui::WPARAM, pui::LPARAM l) { releaseFavoriteLoad(l); });
}

}  // namespace panes::contracts
