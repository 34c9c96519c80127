// The multi-leg property pane's links to the chart and depth panes of its workspace and link group:
// the combination itself, its underlying and one leg. A leg's or the underlying's contract is resolved
// in a front-end job and linked on the UI thread while the pane's PaneRef still resolves.

#include <cstring>
#include <memory>
#include <string>

#include "app/frontend_tasks.h"
#include "contract/frontend_contract_tables.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/os/code_page.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/ui_thread_poster.h"
#include "ui/controls/popups/toast_notify_wnd.h"
#include "ui/docking/pane_link.h"
#include "ui/docking/workspace.h"

namespace panes::contracts::multileg_pane {

namespace {

// Both receiver kinds in one bit mask, so a single broadcast reaches charts and depth panes.
constexpr int kLinkChartsAndDoms = ui::docking::kLinkCharts | ui::docking::kLinkDoms;
constexpr int kResolveWaitSeconds = 120;

// An index-future month ("IF", "IH" or "IM" and a digit) that the kind's table does not list.
bool unlistedIndexFutureMonth(const char* code, int exchangeType) {
  // The length test makes reading code[2] valid. "IF2406" goes on to the table lookup, while
  // "IO2406" is turned away by its second letter. A missing table gives false, so a month is not
  // called unlisted before there is a table to check.
  if (code == nullptr || std::strlen(code) < 3) return false;
  const bool index = (code[0] == 'I' && (code[1] == 'F' || code[1] == 'H' || code[1] == 'M')) && code[2] >= '0' && code[2] <= '9';
  if (!index) return false;
  const std::shared_ptr<tillerbay::ContractTable> table = tillerbay::frontendContractTable(exchangeType);
  return table && table->find(code) == nullptr;
}

}  // namespace

// The context holds the contract by address, so the caller must keep it alive during the
// broadcast. The result is the broadcast's own, which openCombinationKline logs as the number of
// receivers.
int CDockingMultiLegPropertyWnd::linkToCharts(const ZRContract& contract, std::shared_ptr<FutureStrategy> strategy,
                                              int legIndex, int linkMode) {
  ui::docking::PaneLinkContext context(this, &contract, std::move(strategy));
  context.legIndex = legIndex;
  context.linkMode = linkMode;
  return ui::docking::broadcastPaneLink(hwnd(), context, kLinkChartsAndDoms);
}

void CDockingMultiLegPropertyWnd::openCombinationKline() {
  if (!contract_) return;
  std::shared_ptr<FutureStrategy> s = liveStrategy();
  // Falls back to the pane's own copy when no live strategy is found; with neither, the
  // combination is linked without a strategy. The -1 below stands for the whole combination, not a
  // leg.
  if (!s) s = strategy_;
  bumpStateRevision();
  const int receivers = linkToCharts(*contract_, s, -1, ui::docking::kLinkClearLegs);
  const ui::docking::QKWorkspace* ws = ui::docking::QKWorkspaceList::instance().findPaneWorkspace(this);
  TracePrint("[COMBO-KLINE] sid=%lld legs=%d multileg=%d workspace=%s group=%d receivers=%d\n",
             static_cast<long long>(s ? s->id : 0), s ? s->leg_count : 0, contract_->isMultiLeg ? 1 : 0,
             ws != nullptr ? ws->key.c_str() : "", linkGroup(), receivers);
}

void CDockingMultiLegPropertyWnd::linkResolved(std::shared_ptr<ZRContract> contract, int legIndex, bool withStrategy) {
  bumpStateRevision();
  // Taken before the work leaves the UI thread. The resolve may take long and the pane can close
  // meanwhile, so the jobs carry this reference and not a pointer they would use later.
  const ui::docking::PaneRef ref = getPaneRef();
  qk_frontend_tasks::post(this, [ref, contract, legIndex, withStrategy] {
    contract->resolve(kResolveWaitSeconds);
    postUiFunction([ref, contract, legIndex, withStrategy] {
      auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve());
      if (pane == nullptr) return;
      // Read after the wait, so the link carries the strategy as it is now and not as it was at
      // the click.
      std::shared_ptr<FutureStrategy> s = withStrategy ? pane->liveStrategy() : nullptr;
      // The leg count may have changed during the wait. Index 2 with two legs left becomes -1,
      // which links the contract without naming a leg.
      const int leg = s && legIndex >= 0 && legIndex < s->leg_count ? legIndex : -1;
      pane->linkToCharts(*contract, s, leg, withStrategy ? ui::docking::kLinkKeepLegs : ui::docking::kLinkClearLegs);
      ++pane->linksSent_;
    });
  });
}

void CDockingMultiLegPropertyWnd::openUnderlyingKline() {
  if (!contract_ || contract_->underlying[0] == '\0') return;
  if (unlistedIndexFutureMonth(contract_->underlying, static_cast<int>(contract_->exchange_type))) {
    ui::controls::CToastNotifyWnd::show(platform::os::utf8ToUtf16("标的行情不可用"),
                                        platform::os::utf8ToUtf16("该月份股指期货未挂牌(虚拟标的), 无历史数据与行情; 标的价为期权链合成远期价"),
                                        0, 1, false, {}, 0);
    return;
  }
  // Types 0 and 1 give 0 and larger types give 2. The exchange, user and account are copied from
  // the combination below, since the constructor receives only the code and this type.
  auto underlying = std::make_shared<ZRContract>(contract_->underlying, contract_->contractType <= 1 ? 0u : 2u);
  underlying->exchange_type = contract_->exchange_type;
  std::memcpy(underlying->exchange, contract_->exchange, sizeof underlying->exchange);
  std::memcpy(underlying->userId, contract_->userId, sizeof underlying->userId);
  std::memcpy(underlying->accountId, contract_->accountId, sizeof underlying->accountId);
  linkResolved(underlying, -1, false);
}

void CDockingMultiLegPropertyWnd::openLegQuote(int leg) {
  std::shared_ptr<ZRContract> c;
  {
    // The lock covers reading the leg and copying it into a contract of its own. linkResolved runs
    // after the release, so the job shares no leg data with the pane.
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    if (!contract_ || leg < 0 || leg >= static_cast<int>(contract_->legList.size()) || !contract_->legList[leg]) return;
    const tillerbay::ZRContractLeg& l = *contract_->legList[leg];
    c = std::make_shared<ZRContract>(l.contract, static_cast<uint32_t>(l.contractType));
    c->exchange_type = contract_->exchange_type;
    std::memcpy(c->exchange, contract_->exchange, sizeof c->exchange);
    std::memcpy(c->userId, contract_->userId, sizeof c->userId);
    std::memcpy(c->accountId, contract_->accountId, sizeof c->accountId);
  }
  linkResolved(c, leg, true);
}

// Without a live strategy the contract is linked at once. Otherwise the link waits for the
// server's answer, and nothing is linked if that answer fails a check.
void CDockingMultiLegPropertyWnd::refreshStrategy() {
  if (!contract_) return;
  QKClientProxy* proxy = clientProxy();
  const std::shared_ptr<FutureStrategy> bound = liveStrategy();
  if (!bound) {
    linkToCharts(*contract_, nullptr, -1, ui::docking::kLinkClearLegs);
    return;
  }
  if (proxy == nullptr) return;
  bumpStateRevision();
  const ui::docking::PaneRef ref = getPaneRef();
  // Keeps the contract as it was when asked. The answer is checked against its account, and later
  // the pane must still show the same contract.
  std::shared_ptr<ZRContract> clone(contract_->clone());
  const int64_t id = bound->id;
  proxy->queryStrategy(bound->user_id, bound->account_id, id, [ref, clone, id](const FutureStrategy* s, int32_t) {
    if (s == nullptr || s->id != id || std::strcmp(s->account_id, clone->accountId) != 0) return;
    // Copied before the hop to the UI thread, so the posted function owns its data and does not
    // depend on the callback's pointer.
    auto fresh = std::make_shared<FutureStrategy>(*s);
    postUiFunction([ref, clone, fresh, id] {
      auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve());
      // The pane may have closed or moved to another strategy or contract while waiting; a late
      // answer is then dropped before it changes the map or the pane.
      if (pane == nullptr || clientProxy() == nullptr || !pane->strategy_ || pane->strategy_->id != id ||
          !pane->contract_ || !pane->contract_->sameAs(clone.get()))
        return;
      // A broadcast that came in while the answer was on its way may hold a newer copy: it stays.
      const std::shared_ptr<FutureStrategy> held = getClientFutureStrategy(id);
      // A held revision 7 survives an answer with revision 6, while an equal revision is replaced
      // by the answer.
      if (!held || held->revision <= fresh->revision) storeClientStrategy(id, fresh);
      {
        const std::lock_guard<std::recursive_mutex> lock(pane->dataMutex);
        // Read back from the map, not set to `fresh`, so the pane gets whichever copy won the
        // comparison above.
        pane->strategy_ = getClientFutureStrategy(id);
      }
      pane->linkToCharts(*clone, pane->strategy_, -1, ui::docking::kLinkClearLegs);
    });
  });
}

}  // namespace panes::contracts::multileg_pane
