#pragma once
// QKOpenctpMdApi: the market-data adapter of openctp accounts (kind 1, the TTS simulation). The openctp
// build has the futures 6.x layout and exports its factory under the plain futures name, so this is
// the CTP market-data adapter bound to kind 1, with its own name in the not-primary line and its own
// count of ticks without instrument code.

#include <atomic>
#include <cstdint>

#include "broker/qk_ctp_md_api.h"
#include "platform/ctp/openctp/ThostFtdcMdApi.h"

class QKOpenctpMdApi : public QKCtpMdApi {
 public:
  QKOpenctpMdApi() { setExchangeType(1); }

  // Ticks without instrument code dropped by adapters of this class.
  static uint64_t ticksWithoutInstrument() noexcept { return emptyCodeTicks_.load(std::memory_order_relaxed); }

 protected:
  const char* adapterName() const noexcept override { return "QKOpenctpMdApi"; }
  void countTickWithoutInstrument() noexcept override;

 private:
  static std::atomic<uint64_t> emptyCodeTicks_;
};
