#pragma once
// The few commands of the start-up (node options 113 and 114, the back-test switch 155, the built-in
// indicators 814, the account list 100, account start 120), sent through the client proxy. Every call
// blocks the calling (UI) thread for at most the command's await bound and answers the transport's
// code when the channel is down.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/account_commands.h"
#include "db/node_option.h"
#include "transport/proxy/client_proxy.h"

class StartupCommands {
 public:
  explicit StartupCommands(QKClientProxy& proxy) : proxy_(proxy) {}

  bool commandConnected() const;
  int32_t fetchNodeTradeOptions(NodeOption& out);
  int32_t setNodeTradeOptions(const NodeOption& option);
  int32_t updateSimBacktestSettings(bool enabled, std::string& errorText);
  int32_t ensureSystemIndicators(const std::string& userId);
  // Every account row of the user, page by page.
  int32_t queryAccountList(const std::string& userId, std::vector<QKAccountConfig>& rows);
  int32_t startAccount(const char* accountId, const std::string& userId);
  int32_t stopAccount(const char* accountId, const std::string& userId);

 private:
  QKResponse send(QKCommand& command);
  QKClientProxy& proxy_;
};
