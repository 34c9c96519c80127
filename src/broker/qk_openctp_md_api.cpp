#include "broker/qk_openctp_md_api.h"

std::atomic<uint64_t> QKOpenctpMdApi::emptyCodeTicks_{0};

void QKOpenctpMdApi::countTickWithoutInstrument() noexcept {
  emptyCodeTicks_.fetch_add(1, std::memory_order_relaxed);
  QKCtpMdApi::countTickWithoutInstrument();  // the count of all adapters together
}
