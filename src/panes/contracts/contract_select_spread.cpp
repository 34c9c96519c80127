// The contract selection pane as host of its futures spread composer: opening and storing what the
// composer builds, the subscriptions of its legs, their last prices and the ratio picker.

#include <memory>
#include <string>
#include <vector>

#include "contract/frontend_services.h"
#include "panes/contracts/contract_select_pane.h"
#include "panes/contracts/futures_spread_composer.h"
#include "shared/records/qk_tick.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/num_select_popup.h"

namespace panes::contracts {

platform::ui::HWND CDockingContractSelectWnd::composerWindow() const { return hwnd(); }

void CDockingContractSelectWnd::openComposedContract(const ZRContract* contract) { openContractWindow(contract); }

void CDockingContractSelectWnd::storeAndOpenComposedSpread(ZRContract* spread) {
  if (spread == nullptr || clientProxy() == nullptr) return;
  // The back end keeps the spread under an id of its own: the composer stores again under that one.
  storeAndOpen(false, std::shared_ptr<ZRContract>(spread->clone()), [this](const char* sent, const char* stored) {
    m_composer->onSpreadStored(sent, stored);
  });
}

void CDockingContractSelectWnd::refreshComposerSubscriptions() {
  if (QKClientProxy* proxy = clientProxy()) proxy->ticks().unsubscribeTicksForHandler(this);
  subscribeCurrentTab();
}

bool CDockingContractSelectWnd::composerLastPrice(const ZRContract& contract, double& price) const {
  QKTick tick{};
  tillerbay::ContractClientProxy* proxy = tillerbay::contractClientProxy();
  if ((proxy != nullptr && proxy->findContract(contract.exchange_type, contract.contract, tick)) ||
      m_snapshotCache->lookup(contract.contract, &tick)) {
    price = tick.lastPrice;
    return true;
  }
  return false;
}

void CDockingContractSelectWnd::pickComposerRatio(POINT screen, std::function<void(int)> picked) {
  const ui::docking::PaneRef ref = getPaneRef();
  ui::controls::CPopupNumSelectWnd::show(
      screen,
      [ref, picked = std::move(picked)](int value) {
        if (ref.resolve() != nullptr) picked(value);
      },
      100);
}

int CDockingContractSelectWnd::composerExchangeType() const { return m_exchangeType; }

void CDockingContractSelectWnd::subscribeComposerLegs() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !m_composer) return;
  std::vector<std::string> codes;
  for (int i = 0; i < FuturesSpreadComposer::kSlots; ++i) {
    ZRContract* c = m_composer->slot(i).contract.get();
    if (c == nullptr || c->contract[0] == '\0') continue;
    proxy->ticks().subscribeTickForWindow(c, this, kTickModeLatest, true);
    codes.emplace_back(c->contract);
  }
  if (!codes.empty()) m_snapshotCache->request(std::move(codes), hwnd(), "选择合约窗-期货套利页");
}

}  // namespace panes::contracts
