#pragma once
// The real back end on the paper CTP with the front end's client proxy over the loopback transports,
// in this process: boot() starts both; the destructor stops the paper account, shuts the back end and
// the loopback down and takes the proxy away.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "app/shell_services.h"
#include "backend/account_commands.h"
#include "backend/account_lifecycle.h"
#include "backend/backend_bootstrap.h"
#include "backend/node_command_support.h"
#include "db/option_data.h"
#include "db/program_database.h"
#include "loopback_proxy.h"
#include "proxy_test_support.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_proxy.h"
#include "transport/transport_factory.h"

namespace settings_paper_test {

// A CTP account of the local user whose broker fronts cannot be reached ("ctp-far", "远端").
inline QKAccountConfig unreachableCtpAccount() {
  QKAccountConfig config{};
  std::snprintf(config.accountId, sizeof config.accountId, "ctp-far");
  std::snprintf(config.userId, sizeof config.userId, "%s", kLocalUserId);
  std::snprintf(config.accountName, sizeof config.accountName, "远端");
  std::snprintf(config.brokerId, sizeof config.brokerId, "9999");
  std::snprintf(config.investorId, sizeof config.investorId, "880001");
  std::snprintf(config.password, sizeof config.password, "secret");
  std::snprintf(config.tradeAddress, sizeof config.tradeAddress, "tcp://127.0.0.1:9");
  std::snprintf(config.mdAddress, sizeof config.mdAddress, "tcp://127.0.0.1:9");
  return config;
}

// The two risk limits the back end has stored for the account ("cap/loss"); empty while either has
// no row. Read from the back end's own database (the option query answers the account's defaults
// when nothing is stored).
inline std::string storedRiskOptions(const char* userId, const char* accountId) {
  ProgramDatabase& db = nodeCommandDatabase();
  std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
  const double cap = readAccountOption(db, userId, accountId, kOptionSingleStrategyHoldPositionUpperLimit);
  const double loss = readAccountOption(db, userId, accountId, kOptionMaxLossPerDayToOpenPosition);
  if (std::isnan(cap) || std::isnan(loss)) return {};
  return std::to_string(optionValueToInt(cap)) + "/" + std::to_string(optionValueToInt(loss));
}

class PaperFrontEnd {
 public:
  // Call with ASSERT_NO_FATAL_FAILURE; the ports are the test's own.
  void boot(int commandPort, int streamPort) {
    ASSERT_NO_FATAL_FAILURE(paper_.boot());
    proxy = proxy_test::installLoopbackProxy(commandPort, streamPort);
    ASSERT_TRUE(proxy) << "the loopback clients connected";
  }
  ~PaperFrontEnd() {
    if (proxy) proxy->StopAccount(kPaperAccountId, 4);
    backendShutdown();
    TransportFactory::shutdownLoopback();
    proxy_test::uninstallLoopbackProxy();
    proxy_test::QueuePoster::discard(ui.drain());
    proxy.reset();
  }
  void drainUi() { proxy_test::QueuePoster::discard(ui.drain()); }

  std::unique_ptr<QKClientProxy> proxy;
  proxy_test::QueuePoster ui;

 private:
  transport_test::PaperLoopbackBoot paper_;
};

}  // namespace settings_paper_test
