#pragma once
// A chart on the paper CTP: its contract stamped with the paper account, and one-minute bars as the
// market-data service's kline frame carries them.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/md_http_client.h"
#include "backend/account_lifecycle.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"

namespace program_wiring_test {

template <typename T>
void putValue(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// n one-minute bars from 2024-06-07 09:00 China time, the trading day before the replay day (the chart
// of a paper contract drops the bars from the replay clock on), their opens from `base` up by 0 to 6.
inline std::string minuteBarFrame(int32_t n, float base = 3490.0f) {
  std::string f;
  putValue<uint32_t>(f, kMarketFrameTag);
  putValue<int32_t>(f, n);
  for (int32_t i = 0; i < n; ++i) {
    putValue<int64_t>(f, 1717722000 + 60 * static_cast<int64_t>(i));
    const float open = base + static_cast<float>(i % 7), close = open + 2.0f;
    for (const float v : {open, close + 1.0f, open - 1.0f, close}) putValue<float>(f, v);
    putValue<int32_t>(f, 10 + i);
  }
  return f;
}

// rb2410 stamped with the paper account (its id and its user); null while the account is not listed.
inline std::unique_ptr<tillerbay::ZRContract> stampedPaperRb2410() {
  const CTPAccount* paper = tillerbay::findAccountById(kPaperAccountId);
  if (paper == nullptr) return nullptr;
  auto rb = std::make_unique<tillerbay::ZRContract>("rb2410", tillerbay::kContractFuture);
  std::strcpy(rb->accountId, kPaperAccountId);
  std::snprintf(rb->userId, sizeof rb->userId, "%s", paper->user_id);
  rb->exchange_type = 4;
  return rb;
}

}  // namespace program_wiring_test
