#include "panes/contracts/contract_select_opener.h"

#include <string>

#include "chart/engine/draw/gdi_primitives.h"
#include "contract/frontend_account_list.h"
#include "mainframe/pane_openers.h"
#include "panes/contracts/contract_select_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::contracts {

namespace pui = platform::ui;

void showContractSelectPane(pui::HWND frame, int linkGroup, const char* accountId) {
  if (frame == nullptr || !pui::IsWindow(frame)) return;
  QKClientProxy* proxy = clientProxy();
  std::string account = accountId != nullptr ? accountId : "";
  if (!account.empty() && (proxy == nullptr || !proxy->isAccountLoggedIn(account.c_str()))) account.clear();
  pui::RECT client{};
  pui::GetClientRect(frame, &client);
  pui::RECT rect = shrunkClientRect(frame, static_cast<int>(client.right / 3.5), client.bottom / 3);
  chart::engine::moveRectToCursorMonitor(rect);
  auto* pane = dynamic_cast<CDockingContractSelectWnd*>(openOrActivatePane(kContractSelectPaneType, u"选择合约", rect));
  if (pane == nullptr) return;
  if (pane->linkGroup() != linkGroup) pane->setLinkGroup(linkGroup);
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
