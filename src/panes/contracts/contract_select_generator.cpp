// The contract selection pane as host of its option combination generator: the chains of the chosen
// month and of the next one handed to the view, the kind picked in the combination picker, and the
// ticks and snapshots of what the view shows.

#include <memory>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "panes/contracts/combination_generator_view.h"
#include "panes/contracts/contract_select_pane.h"
#include "panes/contracts/option_combination_kinds.h"
#include "platform/ui/paint.h"
#include "transport/proxy/client_proxy.h"

namespace panes::contracts {

namespace pui = platform::ui;

void CDockingContractSelectWnd::deliverGeneratorChains() {
  if (!m_generatorView) return;
  CMultilegStrategyGenerateView& view = *m_generatorView;
  view.clear();
  if (!m_selectedUnderlying) return;
  const ZRContract& u = *m_selectedUnderlying;
  std::unique_ptr<ZRContract> far;
  ContractList farCalls, farPuts;
  for (std::size_t i = 0; i + 1 < m_underlyingList.size(); ++i) {
    if (std::string(m_underlyingList[i]->contractMonth) != u.contractMonth) continue;
    far.reset(m_underlyingList[i + 1]->clone());
    stampContractAccount(far.get(), m_accountId);
    farCalls = optionChainOf(*far, 1);
    farPuts = optionChainOf(*far, -1);
    break;
  }
  view.setPageExchangeType(m_exchangeType);
  view.setChains(optionChainOf(u, 1), optionChainOf(u, -1), std::move(far), std::move(farCalls), std::move(farPuts));
  view.setUnderlyingAndKind(&u, m_combinationType);
}

void CDockingContractSelectWnd::onCombinationKindPicked(int32_t kind) {
  const OptionCombinationKind* entry = findOptionCombinationKind(kind);
  if (entry == nullptr || !m_generatorView) return;
  m_combinationType = kind;
  m_combinationName = entry->name;
  CMultilegStrategyGenerateView& view = *m_generatorView;
  view.setUnderlyingAndKind(m_selectedUnderlying.get(), kind);
  saveSelectionState();
  ZRContract* chosen = nullptr;
  {
    const std::lock_guard<std::recursive_mutex> lock(view.mutex());
    chosen = view.selectedCombination();
  }
  if (chosen != nullptr) onCombinationChosen(&view, chosen);
  pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingContractSelectWnd::onGeneratorPageChanged(CMultilegStrategyGenerateView* view) {
  if (view == m_generatorView.get() && m_currentTab == kTabCombinations) subscribeGeneratorPage();
}

void CDockingContractSelectWnd::subscribeGeneratorPage() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !m_generatorView || hwnd() == nullptr) return;
  CMultilegStrategyGenerateView& view = *m_generatorView;
  std::vector<std::string> codes;
  const std::lock_guard<std::recursive_mutex> lock(view.mutex());
  auto sub = [&](const ZRContract* c) {
    if (c == nullptr || c->contract[0] == '\0') return;
    proxy->ticks().subscribeTickForWindow(const_cast<ZRContract*>(c), this, kTickModeLatest, true);
    codes.emplace_back(c->contract);
  };
  sub(view.underlying());
  if (ZRContract* combination = view.combination()) {
    proxy->ticks().subscribeTickForWindow(combination, this, kTickModeLatest, false);
    for (const auto& leg : combination->legList)
      if (leg->contract[0] != '\0') codes.emplace_back(leg->contract);
  }
  for (const ContractList* chain : {&view.nearCalls(), &view.nearPuts(), &view.farCalls(), &view.farPuts()})
    for (const auto& c : *chain) sub(c.get());
  if (!codes.empty()) m_snapshotCache->request(std::move(codes), hwnd(), "选择合约窗-期权组合页");
}

}  // namespace panes::contracts
