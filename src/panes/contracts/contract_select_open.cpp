// Opening what the contract selection pane shows: a stamped contract is linked to the chart, DOM and
// multi-leg panes of the pane's group; a combination the back end does not know yet is first named
// (618) and stored (602). The back end's answers are awaited on front-end job threads and applied on
// the UI thread once the pane is found again; a newer choice outdates an older one's naming.

#include <cstring>
#include <memory>
#include <string>

#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "panes/contracts/contract_select_pane.h"
#include "platform/ui/paint.h"
#include "strategy/combination_auto_name.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_link.h"

namespace panes::contracts {

namespace pui = platform::ui;

namespace {

constexpr int kLegWaitSeconds = 120;

// Looks the pane up by id, because a job can outlast the pane and a stored pointer would then
// dangle. Gives null if the pane is gone or the id belongs to another type of pane.
CDockingContractSelectWnd* livePane(uint64_t instance) {
  return dynamic_cast<CDockingContractSelectWnd*>(ui::docking::findPaneByInstanceId(instance));
}

}  // namespace

void noticeUnstampedContract(const char* code, const char* outcomeUtf8) {
  auto notice = makeUiNotice(3, utf8ToAcpString(std::string("合约 ") + code + " 无账户戳, " + outcomeUtf8).c_str());
  if (noticeServices().postToMainWindow) noticeServices().postToMainWindow(notice);
}

// Only a contract carrying an account is passed to the linked panes. One without is traced,
// reported to the user and not counted in contractsOpened_.
void CDockingContractSelectWnd::openContractWindow(const ZRContract* contract) {
  if (contract == nullptr) return;
  if (contract->accountId[0] == '\0') {
    TracePrintUtf8("[ACCT-INVARIANT] openContractWindow: 合约 %s 无账户戳 (viewAccount=%s, exType=%d, isMultiLeg=%d), 不联动\n",
                   contract->contract, m_accountId.c_str(), static_cast<int>(contract->exchange_type),
                   contract->isMultiLeg ? 1 : 0);
    noticeUnstampedContract(contract->contract, "不联动");
    return;
  }
  const ui::docking::PaneLinkContext context(this, contract, nullptr);
  ui::docking::broadcastPaneLink(hwnd(), context, ui::docking::kLinkCharts | ui::docking::kLinkDoms |
                                                      ui::docking::kLinkMultiLegs);
  ++contractsOpened_;
}

// Runs in stages: a job asks whether the back end knows the combination, the UI thread then
// requests a name if one is needed, and storeAndOpen finishes. The work is done on a clone, since
// the view may change or drop its own combination in the meantime.
void CDockingContractSelectWnd::onCombinationChosen(CMultilegStrategyGenerateView* view, ZRContract* combination) {
  if (combination == nullptr || clientProxy() == nullptr) return;
  bumpStateRevision();
  const ui::docking::PaneRef ref = getPaneRef();
  std::shared_ptr<ZRContract> copy(combination->clone());
  // Decided now, while the caller's pointer can still be compared with the view's selection. Only
  // a combination selected in this pane's own generator gets an automatic name; one from elsewhere
  // is stored with the name it has.
  const bool ownSelection = [&] {
    if (view == nullptr || view != m_generatorView.get()) return false;
    const std::lock_guard<std::recursive_mutex> lock(view->mutex());
    return view->selectedCombination() == combination;
  }();
  qk_frontend_tasks::post(this, [ref, copy, ownSelection] {
    QKClientProxy* proxy = clientProxy();
    const bool exists = proxy != nullptr && proxy->multilegContractExists(copy.get());
    QKClientProxy::postToUiThread([ref, copy, ownSelection, exists] {
      auto* pane = dynamic_cast<CDockingContractSelectWnd*>(ref.resolve());
      if (pane == nullptr) return;
      if (exists || !ownSelection) {
        pane->storeAndOpen(exists, copy);
        return;
      }
      QKClientProxy* proxy = clientProxy();
      if (proxy == nullptr) return;
      // The GUID identifies the choice this name was requested for; onAutoNameResult compares it
      // with the selection at the time of the answer.
      const std::string code = copy->GUID;
      proxy->queryMultilegAutoName(copy.get(), nullptr,
                                   [ref, code, copy](int32_t result, const char* message,
                                                     const QKClientProxy::QKMultilegAutoNameResult& answer) {
                                     char name[129] = {};
                                     std::memcpy(name, answer.data(), answer.size());
                                     if (auto* p = dynamic_cast<CDockingContractSelectWnd*>(ref.resolve()))
                                       p->onAutoNameResult(ref, code, result, message, name, copy);
                                   });
    });
  });
}

void CDockingContractSelectWnd::onAutoNameResult(const ui::docking::PaneRef& ref, const std::string& code, int32_t result,
                                                 const char* message, const char* name,
                                                 const std::shared_ptr<ZRContract>& combination) {
  if (ref.resolve() != this || !m_generatorView) return;
  CMultilegStrategyGenerateView& view = *m_generatorView;
  // An empty name counts as a failure even when the result is 0, and is then reported as -1.
  // Nothing is stored or opened in either case.
  if (result != 0 || name == nullptr || name[0] == '\0') {
    notifyCommandResult(result != 0 ? result : -1, result != 0 ? message : "未能生成组合缺省名称");
    return;
  }
  // The back end names combinations in GBK, as the combination keeps its name: cut on a character boundary.
  const std::string gbk = cutToCharBoundary(name);
  {
    const std::lock_guard<std::recursive_mutex> lock(view.mutex());
    ZRContract* selected = view.selectedCombination();
    // If the user has selected another combination meanwhile, the late name is dropped and the
    // older combination is neither stored nor opened.
    if (selected == nullptr || code != selected->GUID) return;
    std::strncpy(selected->longName, gbk.c_str(), sizeof selected->longName - 1);
    view.setDisplayedCombinationName(gbk.c_str());
  }
  // The name is written twice: above to the view's combination, which is on display, and here to
  // the clone, which is what gets stored.
  std::strncpy(combination->longName, gbk.c_str(), sizeof combination->longName - 1);
  pui::InvalidateRect(hwnd(), nullptr, false);
  storeAndOpen(false, combination);
}

// Saves the combination unless it already exists, resolves it on the job thread and opens it on
// the UI thread. The callback runs only if saving succeeded and the pane still exists, and it runs
// before the contract is opened.
void CDockingContractSelectWnd::storeAndOpen(bool exists, std::shared_ptr<ZRContract> combination,
                                             std::function<void(const char* sentGuid, const char* storedGuid)> stored) {
  if (!combination) return;
  const uint64_t instance = instanceId();
  qk_frontend_tasks::post(this, [instance, exists, combination, stored = std::move(stored)] {
    // Copied before saving, so that the callback can be given both the GUID as sent and the one
    // the combination holds afterwards.
    const std::string sent = combination->GUID;
    if (!exists) {
      QKClientProxy* proxy = clientProxy();
      // Inside this block the name stored means the save result and hides the callback, which is
      // visible again after it. A missing proxy yields code 2003 and takes the same path as a
      // failed save.
      const QKClientProxy::WaitResult stored =
          proxy != nullptr ? proxy->saveMultilegContract(combination.get()) : QKClientProxy::WaitResult{2003, {}};
      if (stored.code != 0) {
        const int32_t code = static_cast<int32_t>(stored.code);
        QKClientProxy::postToUiThread([code, message = stored.message] { notifyCommandResult(code, message.c_str()); });
        return;
      }
    }
    combination->resolve(kLegWaitSeconds);
    QKClientProxy::postToUiThread([instance, combination, stored, sent] {
      CDockingContractSelectWnd* pane = livePane(instance);
      if (pane == nullptr) return;
      if (stored) stored(sent.c_str(), combination->GUID);
      pane->openContractWindow(combination.get());
    });
  });
}

// Works on a clone, so the caller keeps its own combination. It goes straight to saving, without
// the existence check or automatic naming of onCombinationChosen.
void CDockingContractSelectWnd::storeAndOpenCombination(ZRContract* combination) {
  if (combination == nullptr || clientProxy() == nullptr) return;
  storeAndOpen(false, std::shared_ptr<ZRContract>(combination->clone()));
}

}  // namespace panes::contracts
