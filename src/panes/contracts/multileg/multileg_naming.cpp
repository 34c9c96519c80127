// Renaming the multi-leg property pane's combination or its strategy (450, or 614 then 615), the
// strategy's remark (450), the back end's proposed name (618), and the strategy's declared margin
// combinations. The conversion of a combination into a stored one waits in a front-end job; its answer
// changes the working copy on the UI thread while the pane's PaneRef still resolves.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "core/code_page.h"
#include "core/text_util.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/ui/input.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/ui_thread_poster.h"
#include "ui/controls/popups/strategy_name_edit_pane.h"
#include "ui/docking/pane_link.h"

namespace panes::contracts::multileg_pane {

namespace {

// Field size rule: setName writes up to 127 bytes and then a zero, so a name field needs at least
// 128 bytes, which its static_assert checks at compile time.
constexpr std::size_t kNameBytes = 127;
constexpr int kLegLoadWaitSeconds = 120;

// GBK text cut to at most 127 bytes on a character boundary, into a field.
template <std::size_t N>
void setName(char (&field)[N], const std::string& gbk) {
  static_assert(N > kNameBytes);
  // The limit counts bytes, and a GBK character can take two. A name of 65 two-byte characters is
  // 130 bytes; byte 127 would be the first half of the 64th, so the cut falls at 126.
  const std::size_t n = characterCutLength(gbk.data(), gbk.size(), kNameBytes);
  std::memcpy(field, gbk.data(), n);
  field[n] = '\0';
}

// For updates sent without a follow-up: neither the user nor the pane is told how they ended.
void ignoreResult(int32_t, const char*, const char*) {}

}  // namespace

// Opens the name popup with the live strategy's name, or the combination's long name when there is
// none. Both callbacks hold a PaneRef and not this, because the pane can be closed or bound
// elsewhere while the popup is open.
void CDockingMultiLegPropertyWnd::renameCombination() {
  if (!contract_) return;
  const std::shared_ptr<FutureStrategy> s = liveStrategy();
  const std::string initial = s ? std::string(s->strategy_name) : std::string(contract_->longName);
  const ui::docking::PaneRef ref = getPaneRef();
  ui::controls::CDockingStrategyNameEditWnd::show(
      utf8ToAcpString("修改名称").c_str(), initial.c_str(),
      [ref](int32_t result, const char* utf8) {
        auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve());
        if (pane != nullptr && result == 1) pane->applyRename(utf8ToAcpString(utf8 != nullptr ? utf8 : ""));
      },
      [ref](ui::controls::CDockingStrategyNameEditWnd::TextSetter set) {
        auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve());
        QKClientProxy* proxy = clientProxy();
        // Every way out of this callback calls the setter, with an empty text when no name can be
        // proposed.
        if (pane == nullptr || pane->contract_ == nullptr || proxy == nullptr) {
          set("");
          return;
        }
        const std::shared_ptr<FutureStrategy> s = pane->liveStrategy();
        proxy->queryMultilegAutoName(pane->contract_.get(), s.get(),
                                     [set](int32_t code, const char* message, const QKClientProxy::QKMultilegAutoNameResult& r) {
                                       if (code != 0) {
                                         notifyCommandResult(code, message);
                                         set("");
                                         return;
                                       }
                                       // One byte longer than the result and zeroed first, so a
                                       // name that fills the whole result still ends in a zero.
                                       char name[sizeof r + 1] = {};
                                       std::memcpy(name, r.data(), sizeof r);
                                       set(name);
                                     });
      });
}

// Takes one of three ways. With a live strategy the new name goes to the strategy first, and the
// working copy follows only once the answer is code 0. A combination that is not yet multi-leg is
// converted first and named in the answer. Otherwise the working copy is renamed at once.
void CDockingMultiLegPropertyWnd::applyRename(const std::string& gbk) {
  if (!contract_) return;
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  if (const std::shared_ptr<FutureStrategy> s = liveStrategy()) {
    // The name is set on a copy: the strategy behind the shared pointer is also held by others and
    // keeps its old name here.
    FutureStrategy copy = *s;
    setName(copy.strategy_name, gbk);
    const ui::docking::PaneRef ref = getPaneRef();
    proxy->sendStrategyUpdateName(contract_.get(), &copy, [ref, gbk](int32_t code, const char* message, const char*) {
      notifyCommandResult(code, message);
      auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve());
      if (code == 0 && pane != nullptr) pane->renameWorkingCopy(gbk);
    });
  } else if (!contract_->isMultiLeg) {
    convertToMultileg(gbk);
  } else {
    renameWorkingCopy(gbk);
  }
  repaint();
}

// Last step of all three ways in applyRename: sets longName and sends the combination's own
// update. The lock covers only the write to the field, not the send.
void CDockingMultiLegPropertyWnd::renameWorkingCopy(const std::string& gbk) {
  QKClientProxy* proxy = clientProxy();
  if (!contract_ || proxy == nullptr) return;
  {
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    setName(contract_->longName, gbk);
  }
  proxy->sendMultiContractUpdateName(contract_.get(), ignoreResult);
  ++renamesSent_;
  repaint();
}

void CDockingMultiLegPropertyWnd::convertToMultileg(const std::string& gbkName) {
  if (!contract_) return;
  // Must come before getPaneRef: the bump stops earlier references from resolving, and the one
  // taken after it holds until the next bump, for example by a rebind.
  bumpStateRevision();
  const ui::docking::PaneRef ref = getPaneRef();
  // The job changes this clone only, so the pane's contract is never touched off the UI thread.
  // The shared pointer is captured by both lambdas and keeps the clone alive until the answer has
  // been applied.
  std::shared_ptr<ZRContract> copy(contract_->clone());
  qk_frontend_tasks::post(this, [ref, copy, gbkName] {
    QKClientProxy* proxy = clientProxy();
    std::string id;
    const QKClientProxy::WaitResult r =
        proxy != nullptr ? proxy->sendMultiContractConvertToMultileg("0", copy.get(), &id) : QKClientProxy::WaitResult{-1, ""};
    // Success takes both code 0 and an id; without an id the combination has nothing to put into
    // GUID and stays unconverted.
    if (r.code == 0 && !id.empty()) {
      copy->isMultiLeg = true;
      std::snprintf(copy->GUID, sizeof copy->GUID, "%s", id.c_str());
      copy->loadLegs(kLegLoadWaitSeconds);
    }
    // Hands the outcome back to the UI thread. The user is notified even if the pane no longer
    // resolves; the rest needs the pane and its contract.
    postUiFunction([ref, copy, gbkName, r, id] {
      notifyCommandResult(static_cast<int32_t>(r.code), r.message.c_str());
      auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve());
      if (pane == nullptr || !pane->contract_) return;
      if (r.code == 0 && !id.empty()) {
        {
          const std::lock_guard<std::recursive_mutex> lock(pane->dataMutex);
          pane->contract_->isMultiLeg = true;
          std::snprintf(pane->contract_->GUID, sizeof pane->contract_->GUID, "%s", id.c_str());
          // When no legs were loaded, the pane keeps the legs it already shows.
          if (!copy->legList.empty()) {
            pane->contract_->clearLegs();
            for (const auto& leg : copy->legList) {
              // addLeg takes ownership through the unique pointer, so each leg is copied into a
              // new object and the clone keeps its own.
              auto l = std::make_unique<tillerbay::ZRContractLeg>();
              *l = *leg;
              pane->contract_->addLeg(std::move(l));
            }
          }
        }
        // Called after the lock's block has ended, so dataMutex is not held by this function while
        // the charts are told.
        pane->linkToCharts(*pane->contract_, nullptr, -1, ui::docking::kLinkClearLegs);
      }
      pane->renameWorkingCopy(gbkName);
    });
  });
}

// A remark belongs to a strategy, so without a live one nothing opens. The popup gets no callback
// for a proposed text, unlike the one for names.
void CDockingMultiLegPropertyWnd::editRemark() {
  const std::shared_ptr<FutureStrategy> s = liveStrategy();
  if (!s || !contract_) return;
  const ui::docking::PaneRef ref = getPaneRef();
  ui::controls::CDockingStrategyNameEditWnd::show(utf8ToAcpString("修改备注").c_str(), s->strategy_sub_name,
                                                  [ref](int32_t result, const char* utf8) {
                                                    auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve());
                                                    if (pane != nullptr && result == 1)
                                                      pane->applyRemark(utf8ToAcpString(utf8 != nullptr ? utf8 : ""));
                                                  },
                                                  nullptr);
}

void CDockingMultiLegPropertyWnd::applyRemark(const std::string& gbk) {
  // Looked up again rather than carried over from editRemark, since the strategy can disappear
  // while the popup is open; then nothing is sent.
  const std::shared_ptr<FutureStrategy> s = liveStrategy();
  QKClientProxy* proxy = clientProxy();
  if (!s || proxy == nullptr) return;
  FutureStrategy copy = *s;
  setName(copy.strategy_sub_name, gbk);
  proxy->sendStrategyUpdateName(contract_.get(), &copy, ignoreResult);
  repaint();
}

}  // namespace panes::contracts::multileg_pane
