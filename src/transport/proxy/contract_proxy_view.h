#pragma once
// The contract helpers' view of the client proxy: combinations through its command 600, latest ticks
// from its tick subscriptions, notices to its window. Each call reaches the proxy installed at that
// moment, so the view may be installed once, before the proxy exists, and outlive it: without a
// proxy nothing is loaded, no tick is found and there is no window.

#include <memory>

#include "contract/frontend_services.h"

class ClientProxyContractView final : public tillerbay::ContractClientProxy {
 public:
  void loadMultilegCombination(tillerbay::ZRContract& contract, int timeoutSeconds) override;
  bool findContract(uint32_t exchangeType, const char* code, QKTick& out) override;
  bool hasWindow() const override;
  void postNotice(std::unique_ptr<tillerbay::UiNotice> notice) override;
};

// The process's one view (lives as long as the process).
ClientProxyContractView& clientProxyContractView();
