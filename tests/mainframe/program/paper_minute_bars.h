#pragma once
// The data service's answer of one-minute bars for the paper runs: n bars from 2024-06-07 09:00 China
// time, the trading day before the replay day (the chart of a paper contract drops the bars from the
// replay clock on), as the K-line interface frames them; the application tests' local HTTPS server
// answering the K-line interface with 120 of them, trusted while it stands; and a contract stamped
// with the logged-in paper account, as a chart of that account shows it.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/http_client.h"
#include "app/https_test_server.h"
#include "app/md_http_client.h"
#include "backend/account_lifecycle.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "shared/records/ctp_account.h"

namespace program_wiring_test {

template <typename T>
void putFrameValue(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

inline std::string minuteBarFrame(int32_t n) {
  std::string f;
  putFrameValue<uint32_t>(f, kMarketFrameTag);
  putFrameValue<int32_t>(f, n);
  for (int32_t i = 0; i < n; ++i) {
    putFrameValue<int64_t>(f, 1717722000 + 60 * static_cast<int64_t>(i));
    const float open = 3490.0f + static_cast<float>(i % 7), close = open + 2.0f;
    for (const float v : {open, close + 1.0f, open - 1.0f, close}) putFrameValue<float>(f, v);
    putFrameValue<int32_t>(f, 10 + i);
  }
  return f;
}

class MinuteBarService {
 public:
  explicit MinuteBarService(const std::filesystem::path& folder) : server(makeFolder(folder)) {
    server.route("/api/v1/kline", [](const test_http::Request&) {
      return test_http::Reply::text(200, minuteBarFrame(120), "application/octet-stream");
    });
    setHttpCaFile(server.caFile());
  }
  ~MinuteBarService() { setHttpCaFile({}); }

  test_http::HttpsTestServer server;

 private:
  static std::string makeFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    return folder.string();
  }
};

// The future stamped with the paper account's id and user; null while that account is not listed.
inline std::unique_ptr<tillerbay::ZRContract> paperFuture(const char* code) {
  const CTPAccount* paper = tillerbay::findAccountById(kPaperAccountId);
  if (paper == nullptr) return nullptr;
  auto contract = std::make_unique<tillerbay::ZRContract>(code, tillerbay::kContractFuture);
  std::snprintf(contract->accountId, sizeof contract->accountId, "%s", kPaperAccountId);
  std::snprintf(contract->userId, sizeof contract->userId, "%s", paper->user_id);
  contract->exchange_type = 4;
  return contract;
}

}  // namespace program_wiring_test
