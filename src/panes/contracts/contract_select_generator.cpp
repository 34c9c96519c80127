// The contract selection pane as host of its option combination generator: the chains of the chosen
// month and of the next one handed to the view, the kind picked in the combination picker, and the
// ticks and snapshots of what the view shows.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/contract_pickers.h"
#include "core/code_page.h"
#include "panes/contracts/combination_generator_view.h"
#include "panes/contracts/contract_select_pane.h"
#include "panes/contracts/option_combination_kinds.h"
#include "platform/ui/paint.h"
#include "transport/proxy/client_proxy.h"

namespace panes::contracts {

namespace pui = platform::ui;

namespace {
constexpr int32_t kSoptKind = 3;
}  // namespace

// Refills the view from the selected underlying. The view is emptied first, so without a selection
// it shows nothing rather than the previous month's chains.
void CDockingContractSelectWnd::deliverGeneratorChains() {
  if (!m_generatorView) return;
  CMultilegStrategyGenerateView& view = *m_generatorView;
  view.clear();
  if (!m_selectedUnderlying) return;
  const ZRContract& u = *m_selectedUnderlying;
  // The two kinds are looked up differently: stock options by contract code plus a numeric month,
  // the others by the month text alone, for which the 0 is not read.
  NextMonthChains next = m_exchangeType == kSoptKind ? loadNextMonthChains(u.contract, std::atoi(u.contractMonth))
                                                     : loadNextMonthChains(u.contractMonth, 0);
  view.setPageExchangeType(m_exchangeType);
  // The next month's contracts are moved into the view, so next must not be used afterwards. The
  // chains go in before the underlying and the kind are set.
  view.setChains(optionChainOf(u, 1), optionChainOf(u, -1), std::move(next.underlying), std::move(next.calls),
                 std::move(next.puts));
  view.setUnderlyingAndKind(&u, m_combinationType);
}

// Returns empty chains and a null underlying when there is no later month, so a caller must accept
// a result without contents.
CDockingContractSelectWnd::NextMonthChains CDockingContractSelectWnd::loadNextMonthChains(const std::string& text,
                                                                                        int32_t month) const {
  NextMonthChains next;
  if (text.empty()) return next;
  if (m_exchangeType == kSoptKind) {
    std::vector<int32_t> months;
    collectDeliveryMonths(kSoptKind, text.c_str(), months);
    // Sorting puts the next month right behind the chosen one, and unique, which drops
    // neighbouring duplicates alone, needs that order. With 2409, 2406, 2406 and month 2406 the
    // list becomes 2406, 2409 and the next month is 2409.
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    const auto at = std::find(months.begin(), months.end(), month);
    // An unknown month and the last month both end here, before at + 1 is read.
    if (at == months.end() || at + 1 == months.end()) return next;
    const int32_t nextMonth = *(at + 1);
    // A local contract with the code and the next month serves as the key for both chain lookups.
    ZRContract series(text.c_str(), tillerbay::kContractStockOption);
    std::snprintf(series.contractMonth, sizeof series.contractMonth, "%d", nextMonth);
    next.calls = optionChainOf(series, 1);
    next.puts = optionChainOf(series, -1);
    if (m_selectedUnderlying) {
      next.underlying.reset(m_selectedUnderlying->clone());
      std::snprintf(next.underlying->contractMonth, sizeof next.underlying->contractMonth, "%d", nextMonth);
    }
    return next;
  }
  // An entry whose month text is its own code followed by a series marker is a series of the same
  // underlying, not the next month.
  const auto seriesOfItself = [](const ZRContract& e) {
    // For an entry with the code m2505, a month text of m2505X is a series of itself, while m2505
    // alone is not, since the text must be longer than the code.
    const std::size_t n = std::strlen(e.contract);
    return std::strlen(e.contractMonth) > n && std::strncmp(e.contractMonth, e.contract, n) == 0;
  };
  // The bound written as i + 1 also holds for an empty list, where size() - 1 would wrap around.
  // The list's order decides what comes next, and the last entry has no follower.
  for (std::size_t i = 0; i + 1 < m_underlyingList.size(); ++i) {
    if (m_underlyingList[i] == nullptr || text != m_underlyingList[i]->contractMonth) continue;
    for (std::size_t j = i + 1; j < m_underlyingList.size(); ++j) {
      const ZRContract* e = m_underlyingList[j];
      if (e == nullptr || seriesOfItself(*e)) continue;
      // The clone belongs to the result, so stamping the account on it leaves the list's own entry
      // unchanged.
      next.underlying.reset(e->clone());
      stampContractAccount(next.underlying.get(), m_accountId);
      next.calls = optionChainOf(*e, 1);
      next.puts = optionChainOf(*e, -1);
      break;
    }
    break;
  }
  return next;
}

// The kind is checked before anything is stored, so an unknown kind leaves the selection and the
// saved state as they were.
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
  // Page changes matter while the combinations tab is showing; for another tab they must not add
  // the generator's contracts to the subscriptions.
  if (view == m_generatorView.get() && m_currentTab == kTabCombinations) subscribeGeneratorPage();
}

void CDockingContractSelectWnd::subscribeGeneratorPage() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !m_generatorView || hwnd() == nullptr) return;
  CMultilegStrategyGenerateView& view = *m_generatorView;
  std::vector<std::string> codes;
  // The view's contracts are walked under its mutex, so the chains cannot be swapped while
  // pointers to them are handed to the proxy.
  const std::lock_guard<std::recursive_mutex> lock(view.mutex());
  auto sub = [&](const ZRContract* c) {
    if (c == nullptr || c->contract[0] == '\0') return;
    proxy->ticks().subscribeTickForWindow(const_cast<ZRContract*>(c), this, kTickModeLatest, true);
    codes.emplace_back(c->contract);
  };
  sub(view.underlying());
  if (ZRContract* combination = view.combination()) {
    // The combination is subscribed as one contract, while the snapshots are asked for by the
    // codes of its legs.
    proxy->ticks().subscribeTickForWindow(combination, this, kTickModeLatest, false);
    for (const auto& leg : combination->legList)
      if (leg->contract[0] != '\0') codes.emplace_back(leg->contract);
  }
  for (const ContractList* chain : {&view.nearCalls(), &view.nearPuts(), &view.farCalls(), &view.farPuts()})
    for (const auto& c : *chain) sub(c.get());
  if (!codes.empty()) m_snapshotCache->request(std::move(codes), hwnd(), "选择合约窗-期权组合页");
}

}  // namespace panes::contracts
