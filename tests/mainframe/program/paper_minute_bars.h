#pragma once
// For the paper chart runs: the application tests' local HTTPS server answering the K-line interface
// with 120 one-minute bars, trusted while it stands, and a contract stamped with the logged-in paper
// account, as a chart of that account shows it.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/http_client.h"
#include "app/https_test_server.h"
#include "backend/account_lifecycle.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "minute_bar_frame.h"
#include "test_data_host.h"
#include "shared/records/ctp_account.h"

namespace program_wiring_test {

class MinuteBarService {
 public:
  explicit MinuteBarService(const std::filesystem::path& folder) : server(makeFolder(folder)), host_(server.base()) {
    server.route("/api/v1/kline", [](const test_http::Request&) {
      return test_http::Reply::text(200, minuteBarFrame(120), "application/octet-stream");
    });
    setHttpCaFile(server.caFile());
  }
  ~MinuteBarService() { setHttpCaFile({}); }

  test_http::HttpsTestServer server;

 private:
  TestDataHost host_;  // the program's configured data host while the server stands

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
