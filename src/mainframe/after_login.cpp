/*
 * Sends one reconciliation query per account after login and then tells the docked panes to
 * refresh, without making that depend on any answer. Each answer comes back through a callback to
 * promptStrategyPositionReconcile, which counts the rows that matter and opens the report only if
 * there are some.
 */
#include "mainframe/after_login.h"

#include <cstring>

#include "app/ui_scale.h"
#include "backend/worker/account_query_records.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"
#include "mainframe/main_frame_services.h"
#include "mainframe/pane_openers.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_refs.h"

namespace pui = platform::ui;
using ui::docking::CDockingWndZRBase;

void afterAccountsLoggedIn(pui::Window* frame, const std::vector<std::string>& accountIds) {
  if (frame == nullptr || !pui::IsWindow(frame->hwnd())) return;
  TracePrintUtf8("[登录后] 主框架执行登录后处理 账户数=%zu\n", accountIds.size());
  if (QKClientProxy* proxy = clientProxy()) {
    const pui::HWND window = frame->hwnd();
    for (const std::string& id : accountIds) {
      if (id.empty()) continue;
      // The handle and the id are captured by value: `id` refers into the caller's vector, which
      // may be gone when the answer arrives.
      proxy->queryStrategyPositionReconcile(id.c_str(), [window, id](int32_t code, const RowBytes& rows, bool) {
        // The frame is looked up again: it may have closed while the answer travelled.
        pui::Window* f = pui::Window::fromHandle(window);
        if (f != nullptr) promptStrategyPositionReconcile(f, id, code, rows);
      });
    }
  }
  for (ui::docking::QKDockingPane* p : ui::docking::livePanes()) {
    // Only panes derived from this base have the login hook; others yield null and are passed
    // over, as are panes without a window.
    auto* pane = dynamic_cast<CDockingWndZRBase*>(p);
    if (pane == nullptr || pane->hwnd() == nullptr) continue;
    UiScaleScope scope(pane->hwnd());
    pane->onAfterLogin();
  }
}

ReconcileCounts countReconcileRows(const RowBytes& rows) {
  ReconcileCounts counts;
  for (const auto& bytes : rows) {
    if (bytes.size() < sizeof(QKStrategyPosReconcileRow)) continue;
    QKStrategyPosReconcileRow row;
    // Copied out because a byte buffer need not be aligned for the row type. Extra bytes of a
    // longer row are ignored.
    std::memcpy(&row, bytes.data(), sizeof row);
    // A row with both a difference and left-over lots counts once here, yet the same row may also
    // raise the expiring count.
    if (row.difference != 0 || row.danglingLots != 0) ++counts.mismatched;
    if (row.contractState != 0) ++counts.expiring;
  }
  return counts;
}

void promptStrategyPositionReconcile(pui::Window* frame, const std::string& accountId, int32_t result,
                                     const RowBytes& rows) {
  if (result != 0 || frame == nullptr || frame->hwnd() == nullptr) return;
  const ReconcileCounts counts = countReconcileRows(rows);
  if (counts.mismatched == 0 && counts.expiring == 0) return;
  // An open report is left as it is. When several accounts have findings, the first answer opens
  // the pane and later ones stop here while it stays open.
  if (ui::docking::findPaneByType(kStrategyPositionReportPaneType) != nullptr) return;
  TracePrint("[reconcile] account %s: %d rows differ, %d legs expire; opening the report\n", accountId.c_str(),
             counts.mismatched, counts.expiring);
  ui::docking::QKDockingPane* pane =
      openOrActivatePane(kStrategyPositionReportPaneType, u"策略持仓对账", insetClientRect(frame->hwnd(), 4, 4));
  // The start hook is optional; without it the pane opens but no reconciliation is started in it.
  if (pane != nullptr && mainFrameServices().startReconcile) mainFrameServices().startReconcile(pane, accountId);
}
