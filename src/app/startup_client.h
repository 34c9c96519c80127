#pragma once
// The front end's end of the channels as the start-up uses them, until the client proxy takes this
// place: it owns the command and stream client transports the transport factory returned and sends the
// few commands of the start-up (node options 113 and 114, the back-test switch 155, the built-in
// indicators 814, the account list 100, account start 120). Every call blocks the calling (UI) thread
// for at most its deadline and answers the transport's code when the channel is down.
//
// Destruction releases the stream transport first, then the command transport (each joins its thread).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/account_commands.h"
#include "db/node_option.h"
#include "transport/transport_factory.h"

class StartupClient {
 public:
  explicit StartupClient(TransportClients clients);
  ~StartupClient();
  StartupClient(const StartupClient&) = delete;
  StartupClient& operator=(const StartupClient&) = delete;

  bool commandConnected() const;
  int32_t fetchNodeTradeOptions(NodeOption& out);
  int32_t setNodeTradeOptions(const NodeOption& option);
  int32_t updateSimBacktestSettings(bool enabled, std::string& errorText);
  int32_t ensureSystemIndicators(const std::string& userId);
  // Every account row of the user, page by page.
  int32_t queryAccountList(const std::string& userId, std::vector<QKAccountConfig>& rows);
  int32_t startAccount(const char* accountId, const std::string& userId);
  int32_t stopAccount(const char* accountId, const std::string& userId);

  ICommandTransport* commandTransport() const { return clients_.command.get(); }

 private:
  QKResponse send(const QKCommand& command);
  TransportClients clients_;
};

// The process-wide client, null before the transports exist and after the shut-down deleted it.
StartupClient* startupClient() noexcept;
void setStartupClient(std::unique_ptr<StartupClient> client) noexcept;
// Deletes the client (stream transport first) and clears the pointer.
void deleteStartupClient() noexcept;
