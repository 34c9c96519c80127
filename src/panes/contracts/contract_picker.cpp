/*
 * Opens a modal contract picker for a calling pane and passes the chosen contract back through a
 * callback. openContractPicker asks pickers already open in the workspace to close, then
 * configures, creates and floats a new one. The callback it installs checks that the caller still
 * exists before handing over. deliverPickedContract later takes that callback out of the pane,
 * closes the pane and only then calls it. The raw contract pointer changes owner at each handover,
 * so a path that does not pass it on deletes it.
 */
#include "panes/contracts/contract_picker.h"

#include <memory>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "contract/zr_contract.h"
#include "core/trace_print_utf8.h"
#include "panes/contracts/contract_select_opener.h"
#include "panes/contracts/contract_select_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "ui/docking/pane_ids.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/workspace.h"

namespace panes::contracts {

namespace pui = platform::ui;
using ui::docking::CDockingWndZRBase;

// Account "A1" with mask 6 and the flag set gives ["A1","",6,true]. JSON quoting keeps the fields
// distinct whatever characters the account holds.
std::string pickerStateKey(const std::string& accountId, uint32_t tabMask, bool linkGroupButton) {
  if (accountId.empty() && tabMask == 0 && linkGroupButton) return "normal";
  Json::Value key(Json::arrayValue);
  key.append(accountId);
  key.append("");
  key.append(static_cast<Json::UInt>(tabMask));
  key.append(linkGroupButton);
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, key);
}

// The early returns are silent: the callback is dropped without being called, so a caller cannot
// count on an answer.
void openContractPicker(CDockingWndZRBase* caller, const char* accountId, uint32_t tabMask, bool linkGroupButton,
                        PickedContractCallback callback) {
  if (caller == nullptr || caller->hwnd() == nullptr) return;
  auto& workspaces = ui::docking::QKWorkspaceList::instance();
  ui::docking::QKWorkspace* workspace = workspaces.findPaneWorkspace(caller);
  if (workspace == nullptr) return;
  // The callback keeps this reference instead of the raw caller pointer, because the caller may be
  // closed while the picker is open.
  const ui::docking::PaneRef callerRef = caller->getPaneRef();
  const std::string account = accountId != nullptr ? accountId : "";
  ui::docking::PopupStateAccess access;
  ui::docking::makeLinkedStateAccessor(caller, access, "contractSelect", pickerStateKey(account, tabMask, linkGroupButton));
  const ui::docking::PaneBaseServices& services = ui::docking::paneBaseServices();
  const pui::HWND mainWindow = services.mainFrameWindow ? services.mainFrameWindow() : nullptr;
  if (mainWindow == nullptr || !pui::IsWindow(mainWindow)) return;
  std::vector<CDockingWndZRBase*> open;
  ui::docking::collectPanesOfTypeInWorkspace(kContractPickerPaneType, workspace, open);
  for (CDockingWndZRBase* p : open) ui::docking::requestClosePane(p);
  const pui::RECT rect = centredOnCursorMonitor(mainWindow, 1000, 700);
  auto picker = std::make_unique<CDockingContractSelectWnd>();
  picker->setPaneType(kContractPickerPaneType);
  picker->stateAccess = access;
  // If the caller is gone or gave no callback, the contract has no taker and is freed here.
  picker->m_pickCallback = [callerRef, callback = std::move(callback)](tillerbay::ZRContract* contract, const char* id) {
    if (callerRef.resolve() != nullptr && callback) {
      callback(contract, id);
      return;
    }
    if (contract != nullptr) contract->clearLegs();
    delete contract;
  };
  picker->m_pickerAccountId = account;
  picker->m_tabMask = tabMask;
  picker->m_showLinkGroup = linkGroupButton;
  const uint32_t paneId = ui::docking::nextPaneId(workspace->paneIds);
  // An id of 0 means no pane id was available, and creation is then not attempted.
  if (paneId == 0 || !picker->create(u"选择合约  (双击选择合约)", workspace->manager.hwnd(), static_cast<int>(paneId))) {
    if (picker->hwnd() != nullptr) picker->destroyWindow();
    return;
  }
  CDockingContractSelectWnd* pane = picker.release();  // its window owns it now
  pane->onPaneCreated();
  ui::docking::floatPaneInCurrentWorkspace(pane, rect);
  pane->beginModal(mainWindow);
  pui::SetFocus(pane->hwnd());
}

// Takes ownership of the contract on every path.
void CDockingContractSelectWnd::deliverPickedContract(ZRContract* contract) {
  if (contract == nullptr) return;
  // Refusing an unstamped contract returns before the modal state ends and leaves m_pickCallback
  // in place, so the user can pick again.
  if (contract->accountId[0] == '\0') {
    TracePrintUtf8("[ACCT-INVARIANT] 选择器选中合约 %s 无账户戳 (viewAccount=%s), 不交出\n", contract->contract,
                   m_accountId.c_str());
    noticeUnstampedContract(contract->contract, "不交出");
    contract->clearLegs();
    delete contract;
    return;
  }
  if (!m_pickCallback) {
    contract->clearLegs();
    delete contract;
    return;
  }
  saveWindowState();
  checkpointWindowState();
  // Callback and account are moved or copied into locals because closing may destroy this pane;
  // the final call uses no members. Clearing the member makes a second pick end in the branch
  // above, so delivery happens once.
  PickCallback deliver = std::move(m_pickCallback);
  m_pickCallback = nullptr;
  const std::string account = m_accountId;
  endModal();
  ui::docking::requestClosePane(this);
  deliver(contract, account.c_str());
}

}  // namespace panes::contracts
