#pragma once
// Puts the halves of the program in touch. In the loopback mode create() makes this run's channel
// token, starts the command server (with the command entry behind it, on command lanes) and the stream
// server on 127.0.0.1 with port probing, writes the endpoint file, starts the event bridge and binds
// it to the account slot table, and returns the two client transports connected with the token.
// When conf/backend.json holds a valid remote_listen block, a TLS command server and a TLS stream
// server listen on its address as well, beside (never instead of) the loopback pair, with the same
// command entry and the same events; without it nothing listens beyond 127.0.0.1.
//
// The remote mode builds only the two client transports, connected to a back end on another host
// with the caller's token: over TLS (wss, the server's certificate verified against the system's
// trust store or the configured CA file), or over plain WebSocket to a loopback address only (a
// tunnel); a plain channel to any other host is refused, as the channels carry orders and passwords.
//
// The servers, the lanes and the bridge are process-wide while they exist; shutdownLoopback tears them
// down in a fixed order (bridge, lanes, command server, stream server, endpoint file). create and
// shutdownLoopback run on the application's main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "transport/command_entry.h"
#include "transport/command_transport.h"
#include "transport/stream_transport.h"

class AccountWorker;
class WebSocketCommandServer;
class WebSocketStreamServer;
class LoopbackEventBridge;

inline constexpr int32_t kTransportModeNone = 0;
inline constexpr int32_t kTransportModeLoopback = 2;
inline constexpr int32_t kTransportModeRemote = 3;  // any mode but these two is remote
inline constexpr int kDefaultCommandPort = 18443;
inline constexpr int kDefaultStreamPort = 18444;

struct TransportOptions {
  int32_t mode = kTransportModeNone;
  AccountWorker* worker = nullptr;  // attached to the bridge at once (loopback)
  std::string host;                 // remote mode
  int32_t commandPort = 0;          // loopback: base port, below 1 means 18443
  int32_t streamPort = 0;           // loopback: base port, below 1 means 18444
  std::string token;                // remote mode; the loopback makes its own
  bool tls = false;                 // remote mode: wss
  std::string caFile;               // remote mode over TLS: trusted certificates; empty: the system's
  SyncCommandHandler commandHandler;  // empty: executeCommand
  std::string endpointPath;         // empty: the default endpoint file
};

struct TransportClients {
  std::unique_ptr<WebSocketCommandTransport> command;
  std::unique_ptr<WebSocketStreamTransport> stream;
  explicit operator bool() const noexcept { return command && stream; }
};

class TransportFactory {
 public:
  static TransportClients create(const TransportOptions& options);
  static void shutdownLoopback();

  static WebSocketCommandServer* commandServer();
  static WebSocketStreamServer* streamServer();
  // The TLS servers for remote front ends while they listen, else null.
  static WebSocketCommandServer* remoteCommandServer();
  static WebSocketStreamServer* remoteStreamServer();
  static LoopbackEventBridge* eventBridge();
  // This run's channel token (empty before create); for local clients started by this process.
  static std::string channelToken();
  static std::string endpointPath();

  // The account slot table's operations as the login, start and stop code calls them.
  static bool register_worker(const char* accountId, AccountWorker* worker);
  static void unregister_worker(const char* accountId);
  static int findAccountSlot(const char* accountId);
  // Releases every active or stopping slot (their workers' identity cleared) and detaches every
  // worker from the bridge.
  static void clear_all_workers();
};
