/*
 * Hands out a pair of connected-on-demand clients, one for commands and one for events, either to
 * a remote back end or to servers it runs in this process. In loopback mode it first brings up the
 * servers, kept in one process-wide record under a mutex, then routes events from the bridge and
 * the installed publishers to the stream servers. Handlers and publishers hold raw pointers to
 * those objects, so shutdownLoopback must silence the users of an object before destroying it.
 * Worker registration is passed on to the account slot table.
 */
#include "transport/transport_factory.h"

#include <cstdio>
#include <mutex>

#include "backend/account_slot_table.h"
#include "backend/backend_config.h"
#include "shared/runtime/account_worker.h"
#include "backend/transport_hooks.h"
#include "core/backend_total_log.h"
#include "core/startup_problems.h"
#include "core/trace_print_utf8.h"
#include "platform/os/clock.h"
#include "transport/certificate_validity.h"
#include "transport/command_lanes.h"
#include "transport/command_server.h"
#include "transport/endpoint_file.h"
#include "transport/event_bridge.h"
#include "transport/random_token.h"
#include "transport/stream_server.h"
#include "transport/tls_settings.h"

namespace {

// The mutex guards the fields and is not recursive: code that holds it must not call the
// TransportFactory accessors, which lock it too. The two remote servers are either both set or
// both null.
struct Loopback {
  std::mutex mutex;
  std::unique_ptr<CommandLanes> lanes;
  std::unique_ptr<WebSocketCommandServer> commandServer;
  std::unique_ptr<WebSocketStreamServer> streamServer;
  std::unique_ptr<WebSocketCommandServer> remoteCommandServer;  // TLS, for remote front ends
  std::unique_ptr<WebSocketStreamServer> remoteStreamServer;
  std::unique_ptr<LoopbackEventBridge> bridge;
  // Empty until the first loopback create, and again after shutdown, so the next start makes a new
  // token.
  std::string token;
  std::string endpointPath;
  // Tells shutdown whether there is a file of ours to remove.
  bool endpointWritten = false;
};

// Made once and never destroyed: the program shuts the loopback down in order before it ends
// (shutdownLoopback); a process that ends without that (the exit after the paper CTP's settlement)
// leaves it as it is, since its threads may still run in it while the process's static objects go.
Loopback& loopback() {
  static Loopback& l = *new Loopback;
  return l;
}

// Does nothing while there is no bridge. It takes the loopback's mutex through eventBridge(), so
// the caller must not hold it.
void attachWorker(AccountWorker* worker) {
  if (LoopbackEventBridge* bridge = TransportFactory::eventBridge()) {
    bridge->add_worker(worker);
    worker->setEventSinkAttached(true);
  }
}

// The flag and the identity are reset even when the bridge is already gone, as happens when a
// worker is detached after shutdown.
void detachWorker(AccountWorker* worker) {
  if (LoopbackEventBridge* bridge = TransportFactory::eventBridge()) bridge->remove_worker(worker);
  worker->setEventSinkAttached(false);
  worker->setIdentity(0);
}

// Starts the TLS pair of remote_listen beside the loopback servers; both or neither. Called with the
// loopback's lock held.
void startRemoteListeners(Loopback& l, CommandLanes* lanes, const SyncCommandHandler& handler) {
  const BackendConfig& config = backendConfig();
  // The command server stands for the pair here, since both are stored together at the end. A
  // repeated create therefore keeps running listeners, but tries again if an earlier attempt
  // failed.
  if (!config.remoteListen || l.remoteCommandServer) return;
  TlsServerSettings tls;
  tls.certFile = config.remoteCertFile;
  tls.keyFile = config.remoteKeyFile;
  tls.tokenSha256 = config.remoteTokenSha256;
  auto commands = std::make_unique<WebSocketCommandServer>(tls);
  // Remote commands share the lanes of the local ones. The lanes are held by raw pointer, so they
  // must outlive this server.
  commands->setAsyncHandler([lanes, handler](const QKCommand& c, WebSocketCommandServer::Reply reply) {
    dispatchCommand(c, std::move(reply), lanes, handler);
  });
  auto stream = std::make_unique<WebSocketStreamServer>(tls);
  // A certificate out of its validity is still served (the front ends say why they refuse it), but
  // the user hears of it now.
  const std::string validity = certificateValidityProblem(tls.certFile, platform::os::wallClockMs() / 1000);
  // The check works in seconds, hence the division of the millisecond clock.
  if (!validity.empty()) {
    TracePrintUtf8("[TransportFactory] [!] remote listen: %s: %s\n", tls.certFile.c_str(), validity.c_str());
    reportStartupProblem(tls.certFile.c_str(), (validity + ", 远程前端将拒绝连接; 请换用有效的证书").c_str());
  }
  // If the command port fails, the stream port is not tried. If only the stream port fails, the
  // command server is already listening, and the return destroys it with the local pointers. The
  // loopback servers are not affected.
  if (commands->startOn(config.remoteAddress, config.remoteCommandPort) < 0 ||
      stream->startOn(config.remoteAddress, config.remoteStreamPort) < 0) {
    TracePrintUtf8("[TransportFactory] remote listen %s cmd=%d stream=%d (TLS) failed — only 127.0.0.1 serves\n",
                   config.remoteAddress, config.remoteCommandPort, config.remoteStreamPort);
    char text[200];
    std::snprintf(text, sizeof text, "remote_listen %s 命令端口 %d / 行情端口 %d (TLS) 未能监听, 只有本机前端可连",
                  config.remoteAddress, config.remoteCommandPort, config.remoteStreamPort);
    reportStartupProblem(config.path, text);
    return;
  }
  TracePrintUtf8("[TransportFactory] remote listen up: %s cmd=%d stream=%d (TLS)\n", config.remoteAddress,
                 commands->port(), stream->port());
  l.remoteCommandServer = std::move(commands);
  l.remoteStreamServer = std::move(stream);
}

// Returns an empty pair when plain WebSocket is asked for with anything but a loopback literal;
// even "localhost" is refused without TLS, because names are not resolved.
TransportClients remoteClients(const TransportOptions& options) {
  if (!options.tls && !isLoopbackHost(options.host)) {
    TracePrintUtf8("[TransportFactory] remote mode refused: plain WebSocket only to a loopback address, %s needs TLS\n",
                   options.host.c_str());
    return {};
  }
  TransportClients clients;
  if (options.tls) {
    TlsClientSettings tls;
    tls.caFile = options.caFile;
    clients.command = std::make_unique<WebSocketCommandTransport>(tls);
    clients.stream = std::make_unique<WebSocketStreamTransport>(tls);
  } else {
    clients.command = std::make_unique<WebSocketCommandTransport>();
    clients.stream = std::make_unique<WebSocketStreamTransport>();
  }
  clients.command->authenticate(options.token.c_str());
  // The stream's token is read back from the command transport, so the command side has to be
  // authenticated first. Both tokens are stored before connecting, ready for the first handshake.
  clients.stream->authenticate(clients.command->token());
  // The results are not checked: the stream's connect returns false whatever happens. The caller
  // gets the clients at once and learns from isConnected whether they are up.
  clients.command->connect(options.host.c_str(), options.commandPort);
  clients.stream->connect(options.host.c_str(), options.streamPort);
  TracePrintUtf8("[TransportFactory] remote mode: %s://%s cmd=%d stream=%d\n", options.tls ? "wss" : "ws",
                 options.host.c_str(), options.commandPort, options.streamPort);
  return clients;
}

}  // namespace

// Any mode other than none and loopback is taken as remote. A repeated loopback create keeps the
// running servers, so new port options have no effect on them and the local command server keeps
// its first handler; the endpoint file, the publishers and the clients are made afresh. An empty
// pair means failure or mode none.
TransportClients TransportFactory::create(const TransportOptions& options) {
  if (options.mode == kTransportModeNone) return {};
  if (options.mode != kTransportModeLoopback) return remoteClients(options);
  Loopback& l = loopback();
  std::unique_lock<std::mutex> lock(l.mutex);
  const SyncCommandHandler handler = options.commandHandler ? options.commandHandler : SyncCommandHandler(&executeCommand);
  const int commandBase = options.commandPort > 0 ? options.commandPort : kDefaultCommandPort;
  const int streamBase = options.streamPort > 0 ? options.streamPort : kDefaultStreamPort;
  // One token serves both loopback servers, the endpoint file and the clients below. Without a
  // token nothing is started.
  if (l.token.empty()) l.token = makeChannelToken();
  if (l.token.empty()) {
    TracePrintUtf8("[TransportFactory] WebSocketLoopback: no random source for the channel token\n");
    return {};
  }
  if (!l.commandServer) {
    TracePrintUtf8("[WebSocketCommandServer] ctor\n");
    l.lanes = std::make_unique<CommandLanes>();
    l.commandServer = std::make_unique<WebSocketCommandServer>(l.token);
    CommandLanes* lanes = l.lanes.get();
    l.commandServer->setAsyncHandler([lanes, handler](const QKCommand& c, WebSocketCommandServer::Reply reply) {
      dispatchCommand(c, std::move(reply), lanes, handler);
    });
    if (l.commandServer->start(commandBase) < 0) {
      TracePrintUtf8("[TransportFactory] WebSocketLoopback: command server bind failed (base=%d)\n", commandBase);
      // The server goes before the lanes because its handler points into them.
      l.commandServer.reset();
      l.lanes.reset();
      return {};
    }
  }
  if (!l.streamServer) {
    TracePrintUtf8("[WebSocketStreamServer] ctor\n");
    l.streamServer = std::make_unique<WebSocketStreamServer>(l.token);
    // The port may lie above the base: with base 9000 the server tries 9000 to 9010 and takes the
    // first it can. A failure also undoes the command server, so a later create starts from
    // nothing but the token.
    if (l.streamServer->start(streamBase) < 0) {
      TracePrintUtf8("[TransportFactory] WebSocketLoopback: stream server bind failed (base=%d)\n", streamBase);
      l.streamServer.reset();
      l.commandServer.reset();
      l.lanes.reset();
      return {};
    }
  }
  // The ports are read from the servers, since they can differ from the requested bases.
  const int commandPort = l.commandServer->port();
  const int streamPort = l.streamServer->port();
  l.endpointPath = options.endpointPath.empty() ? endpointFilePath() : options.endpointPath;
  // Written only once both servers listen, so whoever reads the file finds ports that are already
  // open.
  l.endpointWritten = EndpointDiscovery::write(commandPort, streamPort, l.token, l.endpointPath);
  TracePrintUtf8("[TransportFactory] WebSocketLoopback: servers up cmd=%d stream=%d (endpoint file written)\n",
                 commandPort, streamPort);

  // A failure here is reported but does not fail create: local front ends are still served.
  startRemoteListeners(l, l.lanes.get(), handler);

  WebSocketStreamServer* stream = l.streamServer.get();
  WebSocketStreamServer* remoteStream = l.remoteStreamServer.get();
  // The lambda is copied into the publisher and the bridge and keeps raw pointers to both stream
  // servers. The remote pointer is fixed at this moment and is null when no remote listener is up.
  auto publish = [stream, remoteStream](const StreamEvent& e) {
    stream->publishEvent(e);
    if (remoteStream) remoteStream->publishEvent(e);
  };
  installStreamPublisher(publish);
  installContractTablePublisher([stream, remoteStream](int32_t kind, const char* accountId, const void* records,
                                                       int count) {
    stream->publishContractTable(kind, accountId, records, count);
    if (remoteStream) remoteStream->publishContractTable(kind, accountId, records, count);
  });
  WebSocketCommandServer* commands = l.commandServer.get();
  WebSocketCommandServer* remoteCommands = l.remoteCommandServer.get();
  installListenerStopper([commands, remoteCommands] {
    commands->stopListening();
    if (remoteCommands) remoteCommands->stopListening();
  });
  if (!l.bridge) l.bridge = std::make_unique<LoopbackEventBridge>();
  l.bridge->start(publish);
  // attachWorker locks this mutex again through eventBridge(), so keeping it here would deadlock.
  lock.unlock();
  accountSlotTable().setEventBridge(&attachWorker, &detachWorker);
  if (options.worker) attachWorker(options.worker);

  TransportClients clients;
  // Even inside this process the clients go through the sockets, and so meet the same token check
  // and framing as a separate front end.
  clients.command = std::make_unique<WebSocketCommandTransport>();
  clients.stream = std::make_unique<WebSocketStreamTransport>();
  clients.command->authenticate(l.token.c_str());
  clients.stream->authenticate(clients.command->token());
  clients.command->connect("127.0.0.1", commandPort);
  clients.stream->connect("127.0.0.1", streamPort);
  return clients;
}

// Moves the objects out under the lock and stops them after releasing it, so threads that call the
// accessors meanwhile get null and are not blocked by a slow stop. A second call finds nothing to
// stop.
void TransportFactory::shutdownLoopback() {
  Loopback& l = loopback();
  std::unique_ptr<LoopbackEventBridge> bridge;
  std::unique_ptr<CommandLanes> lanes;
  std::unique_ptr<WebSocketCommandServer> commands;
  std::unique_ptr<WebSocketStreamServer> stream;
  std::unique_ptr<WebSocketCommandServer> remoteCommands;
  std::unique_ptr<WebSocketStreamServer> remoteStream;
  std::string endpoint;
  bool written;
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    bridge = std::move(l.bridge);
    lanes = std::move(l.lanes);
    commands = std::move(l.commandServer);
    stream = std::move(l.streamServer);
    remoteCommands = std::move(l.remoteCommandServer);
    remoteStream = std::move(l.remoteStreamServer);
    endpoint = l.endpointPath;
    written = l.endpointWritten;
    l.endpointWritten = false;
    l.token.clear();
  }
  // The bridge goes first because its publish function points at the stream servers, which still
  // exist here. The slot table's hooks are removed before the stop, so it no longer calls them for
  // new workers.
  if (bridge) {
    logShutStage(nullptr, "shutdownLoopback: bridge.stop");
    accountSlotTable().setEventBridge(nullptr, nullptr);
    bridge->stop();
    bridge.reset();
  }
  // Stopped but not yet destroyed: the command servers' handlers still hold a pointer to the lanes
  // until both servers are down.
  if (lanes) {
    logShutStage(nullptr, "shutdownLoopback: lanes.stop");
    lanes->stop();
  }
  if (commands) {
    logShutStage(nullptr, "shutdownLoopback: cmd_server.stop");
    // The stopper points at both command servers, so it is removed before either is destroyed.
    installListenerStopper(nullptr);
    commands->stop();
    commands.reset();
  }
  if (remoteCommands) {
    remoteCommands->stop();
    remoteCommands.reset();
  }
  // Both command servers are gone, so no handler can reach the lanes now.
  lanes.reset();
  if (stream) {
    logShutStage(nullptr, "shutdownLoopback: stream_server.stop");
    // Both publishers point at the local and the remote stream server, so removing them here also
    // covers the remote one destroyed below.
    installStreamPublisher(nullptr);
    installContractTablePublisher(nullptr);
    stream->stop();
    stream.reset();
  }
  if (remoteStream) {
    remoteStream->stop();
    remoteStream.reset();
  }
  // A file that was not written successfully is left alone.
  if (written) {
    logShutStage(nullptr, "shutdownLoopback: endpoint.remove");
    EndpointDiscovery::remove(endpoint);
  }
  logShutStage(nullptr, "shutdownLoopback: done");
  TracePrintUtf8("[TransportFactory::shutdownLoopback] bridge stopped + servers stopped + endpoint file removed\n");
}

// The pointer is borrowed: the lock covers only the reading of it, and shutdownLoopback destroys
// the server. Null before the first create and after shutdown. The accessors below work alike.
WebSocketCommandServer* TransportFactory::commandServer() {
  std::lock_guard<std::mutex> lock(loopback().mutex);
  return loopback().commandServer.get();
}

WebSocketStreamServer* TransportFactory::streamServer() {
  std::lock_guard<std::mutex> lock(loopback().mutex);
  return loopback().streamServer.get();
}

WebSocketCommandServer* TransportFactory::remoteCommandServer() {
  std::lock_guard<std::mutex> lock(loopback().mutex);
  return loopback().remoteCommandServer.get();
}

WebSocketStreamServer* TransportFactory::remoteStreamServer() {
  std::lock_guard<std::mutex> lock(loopback().mutex);
  return loopback().remoteStreamServer.get();
}

LoopbackEventBridge* TransportFactory::eventBridge() {
  std::lock_guard<std::mutex> lock(loopback().mutex);
  return loopback().bridge.get();
}

// Returns a copy, empty while the loopback is down.
std::string TransportFactory::channelToken() {
  std::lock_guard<std::mutex> lock(loopback().mutex);
  return loopback().token;
}

// Unlike the token, the path survives shutdown and still names the last file used.
std::string TransportFactory::endpointPath() {
  std::lock_guard<std::mutex> lock(loopback().mutex);
  return loopback().endpointPath;
}

bool TransportFactory::register_worker(const char* accountId, AccountWorker* worker) {
  return accountSlotTable().register_worker(accountId, worker);
}

void TransportFactory::unregister_worker(const char* accountId) { accountSlotTable().unregister_worker(accountId); }

int TransportFactory::findAccountSlot(const char* accountId) { return accountSlotTable().findAccountSlot(accountId); }

// Frees the slots that are active or being torn down and leaves other states alone. The workers
// themselves are not deleted here. It reaches the bridge through the loopback's mutex, so the
// caller must not hold it.
void TransportFactory::clear_all_workers() {
  AccountSlotTable& table = accountSlotTable();
  for (int i = 0; i < kAccountSlotCount; ++i) {
    // The mask drops whatever else is packed beside the state; without it the comparisons below
    // could miss.
    const uint32_t state = table.state(i) & kSlotStateMask;
    if (state != kSlotActive && state != kSlotTearingDown) continue;
    AccountWorker* worker = table.worker(i);
    if (!worker) continue;
    // The identity is cleared while the slot still refers to the worker, before the slot is given
    // up.
    worker->setIdentity(0);
    table.freeSlot(i);
  }
  if (LoopbackEventBridge* bridge = eventBridge()) bridge->clear_workers();
  TracePrintUtf8("[TransportFactory::clear_all_workers]\n");
}
