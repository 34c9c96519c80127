#pragma once
// SoptApiBridge: the part that the two stock-option API bridges share. A bridge is a futures-build
// API object (FuturesApi, the trader or market-data interface) that stands for a stock-option API
// instance (SoptApi), so the futures adapters' code can drive it unchanged. The futures adapter
// registers itself as the SPI; the stock-option instance gets the owner's stock-option SPI (SoptSpi)
// instead. Release releases the wrapped instance and deletes the bridge. The derived bridge adds the
// requests of its interface.

#include "platform/ctp/ThostFtdcUserApiStruct.h"

template <class FuturesApi, class FuturesSpi, class SoptApi, class SoptSpi>
class SoptApiBridge : public FuturesApi {
 public:
  SoptApiBridge(SoptApi* api, SoptSpi& owner) : api_(api), owner_(owner) {}

  void Release() override {
    api_->Release();
    delete this;
  }
  void Init() override { api_->Init(); }
  int Join() override { return api_->Join(); }
  const char* GetTradingDay() override { return api_->GetTradingDay(); }
  void RegisterFront(char* address) override { api_->RegisterFront(address); }
  void RegisterNameServer(char* address) override { api_->RegisterNameServer(address); }
  void RegisterFensUserInfo(CThostFtdcFensUserInfoField*) override {}
  void RegisterSpi(FuturesSpi* spi) override { api_->RegisterSpi(spi ? &owner_ : nullptr); }

 protected:
  virtual ~SoptApiBridge() = default;
  SoptApi* const api_;

 private:
  SoptSpi& owner_;
};
