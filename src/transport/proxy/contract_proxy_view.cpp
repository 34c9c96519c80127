#include "transport/proxy/contract_proxy_view.h"

#include "transport/proxy/client_proxy.h"
#include "transport/proxy/proxy_messages.h"
#include "transport/proxy/ui_thread_poster.h"

void ClientProxyContractView::loadMultilegCombination(tillerbay::ZRContract& contract, int timeoutSeconds) {
  if (QKClientProxy* proxy = clientProxy()) proxy->loadMultilegCombination(contract, timeoutSeconds);
}

bool ClientProxyContractView::findContract(uint32_t exchangeType, const char* code, QKTick& out) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || code == nullptr || *code == 0) return false;
  return proxy->ticks().getLatestTick(static_cast<int32_t>(exchangeType), code, out);
}

bool ClientProxyContractView::hasWindow() const {
  const UiThreadPoster* poster = uiThreadPoster();
  return clientProxy() != nullptr && poster != nullptr && poster->windowExists();
}

void ClientProxyContractView::postNotice(std::unique_ptr<tillerbay::UiNotice> notice) {
  if (notice && postProxyMessage(tillerbay::kUiNoticeMessage, 0, notice.get())) (void)notice.release();
}

ClientProxyContractView& clientProxyContractView() {
  static ClientProxyContractView view;
  return view;
}
