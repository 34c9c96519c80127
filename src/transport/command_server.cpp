/*
 * Accepts WebSocket connections, turns their binary messages into commands and sends each response
 * back over the connection it came from. The public class is a thin shell over a shared Impl,
 * which reply callbacks hold weakly. The I/O thread keeps the session map up to date on open,
 * ping, message and close, while a watchdog thread reads it to close silent connections. A handler
 * must be set before starting, since listening is refused without one.
 */
#include "transport/command_server.h"

#include <websocketpp/close.hpp>

#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/transport_hooks.h"
#include "core/trace_print_utf8.h"
#include "platform/os/clock.h"
#include "transport/transport_timings.h"
#include "transport/wire_frames.h"
#include "transport/ws_server_support.h"

namespace {
constexpr const char* kLogName = "WebSocketCommandServer";

struct CommandSession {
  uint64_t sessionId;
  int64_t lastActivityMs;
};

// Shared by every command server of the process (the loopback one and the TLS one), so a session
// number names one connection whichever server took it.
std::atomic<uint64_t> g_nextSessionId{100};
}  // namespace

// Must be owned by a shared_ptr, because onMessage takes a weak pointer to it for the replies.
struct WebSocketCommandServer::Impl : std::enable_shared_from_this<WebSocketCommandServer::Impl> {
  Impl(ExpectedToken t, const TlsServerSettings* settings) : expected(std::move(t)), tls(settings != nullptr) {
    if (settings) {
      // A failed TLS load is not reported here: endpoint stays null, endpointError keeps the
      // reason, and listenOn() returns -1 with it.
      endpoint = makeTlsServerEndpoint(*settings, &endpointError);
    } else {
      endpoint = makePlainServerEndpoint();
    }
    const TransportTimings timings = transportTimings();
    idleCloseMs = timings.idleCloseMs;
    watchdogWakeMs = timings.idleWatchdogWakeMs;
  }

  std::unique_ptr<ServerEndpoint> endpoint;  // null when the TLS files did not load
  std::string endpointError;
  const ExpectedToken expected;
  const bool tls;
  std::atomic<bool> started{false};
  // Stays -1 until the first successful listen; stop() does not reset it.
  std::atomic<int> port{-1};
  std::atomic<uint64_t> refused{0};
  int64_t idleCloseMs;
  int64_t watchdogWakeMs;

  std::mutex handlerMutex;
  SyncHandler syncHandler;    // guarded by handlerMutex
  AsyncHandler asyncHandler;  // guarded by handlerMutex

  mutable std::mutex sessionMutex;
  // Ordered by ownership, so a handle can be looked up without locking it or reaching the
  // connection behind it.
  std::map<WsHdl, CommandSession, std::owner_less<WsHdl>>
      sessions;  // guarded by sessionMutex

  std::thread ioThread;
  std::thread watchdog;
  std::mutex watchdogMutex;
  std::condition_variable watchdogWake;
  bool watchdogStop = false;  // guarded by watchdogMutex

  void installHandlers() {
    ServerEndpoint::Handlers h;
    h.onOpen = [this](WsHdl hdl) { onOpen(hdl); };
    h.onClose = [this](WsHdl hdl) { onClose(hdl); };
    h.onPing = [this](WsHdl hdl) { touch(hdl); };
    h.onMessage = [this](WsHdl hdl, const std::string& bytes) { onMessage(hdl, bytes); };
    endpoint->install(expected, kLogName, refused, std::move(h));
  }

  void onOpen(WsHdl hdl) {
    const uint64_t id = g_nextSessionId.fetch_add(1);
    std::size_t total;
    {
      std::lock_guard<std::mutex> lock(sessionMutex);
      // Opening counts as activity, so a client that never sends anything is timed from here.
      sessions[hdl] = CommandSession{id, platform::os::steadyMs()};
      total = sessions.size();
    }
    TracePrintUtf8("[WebSocketCommandServer] open: session=%llu (total=%zu)\n", static_cast<unsigned long long>(id),
                   total);
  }

  void onClose(WsHdl hdl) {
    // Session numbers start at 100, so 0 can stand for a handle that was not in the map; the hook
    // is then not called.
    uint64_t id = 0;
    std::size_t total;
    {
      std::lock_guard<std::mutex> lock(sessionMutex);
      auto it = sessions.find(hdl);
      if (it != sessions.end()) {
        id = it->second.sessionId;
        sessions.erase(it);
      }
      total = sessions.size();
    }
    TracePrintUtf8("[WebSocketCommandServer] close: session=%llu (total=%zu)\n", static_cast<unsigned long long>(id),
                   total);
    // Called after sessionMutex is released, so the hook may ask this server for its session count
    // without deadlock.
    if (id != 0)
      if (SessionCloseHook hook = sessionCloseHook()) hook(id);
  }

  // Marks the session as active and returns its number, or 0 when the handle is not registered.
  // Pings and decoded messages both come through here.
  uint64_t touch(WsHdl hdl) {
    std::lock_guard<std::mutex> lock(sessionMutex);
    auto it = sessions.find(hdl);
    if (it == sessions.end()) return 0;
    it->second.lastActivityMs = platform::os::steadyMs();
    return it->second.sessionId;
  }

  void onMessage(WsHdl hdl, const std::string& bytes) {
    auto command = std::make_unique<QKCommand>();
    // A message that cannot be decoded gets no reply and does not count as activity.
    if (!rebuildCommand(bytes.data(), bytes.size(), *command)) {
      TracePrintUtf8("[WebSocketCommandServer] on_message decode failed (len=%zu)\n", bytes.size());
      return;
    }
    // Overwrites whatever session number the client sent, so the command carries the number of its
    // actual connection.
    command->sessionId = touch(hdl);
    AsyncHandler async;
    SyncHandler sync;
    {
      // Copies the handlers and calls them unlocked, so a slow handler does not block the setters.
      std::lock_guard<std::mutex> lock(handlerMutex);
      async = asyncHandler;
      sync = syncHandler;
    }
    // Weak, so a reply kept by a worker does not keep the server alive; once Impl is gone the
    // reply does nothing.
    std::weak_ptr<Impl> self = weak_from_this();
    const int32_t requestId = command->requestId;
    Reply reply = [self, hdl, requestId](const QKResponse& r) {
      if (std::shared_ptr<Impl> impl = self.lock()) impl->sendResponse(hdl, requestId, r);
    };
    // The asynchronous handler wins when both are set. A synchronous one runs right here and holds
    // up the I/O thread until it returns.
    if (async) {
      async(*command, std::move(reply));
    } else if (sync) {
      reply(sync(*command));
    }
  }

  void sendResponse(WsHdl hdl, int32_t requestId, const QKResponse& response) {
    auto copy = std::make_unique<QKResponse>(response);
    // A handler may leave the request id at 0; the client matches responses by it, so the
    // command's own id is filled in.
    if (copy->requestId == 0) copy->requestId = requestId;
    const websocketpp::lib::error_code ec = endpoint->send(hdl, copy.get(), responseWireLength(*copy));
    if (ec)
      TracePrintUtf8("[WebSocketCommandServer] response send failed rid=%d msg=%s\n", requestId, ec.message().c_str());
  }

  void runWatchdog() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(watchdogMutex);
        // The predicate ends the wait at once on stop; otherwise the loop wakes after
        // watchdogWakeMs. An idle session may therefore outlast idleCloseMs by about one wake
        // interval.
        watchdogWake.wait_for(lock, std::chrono::milliseconds(watchdogWakeMs), [this] { return watchdogStop; });
        if (watchdogStop) return;
      }
      std::vector<WsHdl> idle;
      const int64_t now = platform::os::steadyMs();
      {
        std::lock_guard<std::mutex> lock(sessionMutex);
        for (const auto& [hdl, session] : sessions)
          if (now - session.lastActivityMs > idleCloseMs) idle.push_back(hdl);
      }
      // Closes outside sessionMutex, which onClose also takes. Entries are not erased here; that
      // is left to onClose.
      for (const auto& hdl : idle) {
        TracePrintUtf8("[WebSocketCommandServer] idle timeout (>%dms) — closing半开连接\n", static_cast<int>(idleCloseMs));
        endpoint->close(hdl, websocketpp::close::status::going_away, "idle timeout");
      }
    }
  }

  void stopWatchdog() {
    {
      std::lock_guard<std::mutex> lock(watchdogMutex);
      // Set under the mutex so the change cannot slip in between the watchdog's test and its wait,
      // which would delay the stop by a whole interval.
      watchdogStop = true;
    }
    watchdogWake.notify_all();
    if (watchdog.joinable()) watchdog.join();
  }

  void stop() {
    // Only the call that turns started from true to false goes on, so repeated stops do nothing.
    // It also guards the null endpoint of a failed TLS load, which never gets started.
    if (!started.exchange(false)) return;
    endpoint->stopListening(ioThread, kLogName);
    endpoint->stop();
    // A thread cannot join itself, so the join is skipped when stop() is called from the I/O
    // thread.
    if (ioThread.joinable() && ioThread.get_id() != std::this_thread::get_id()) ioThread.join();
    TracePrintUtf8("[WebSocketCommandServer::stop] stopped (was on port %d)\n", port.load());
  }
};

WebSocketCommandServer::WebSocketCommandServer(std::string token)
    : impl_(std::make_shared<Impl>(ExpectedToken{std::move(token), {}}, nullptr)) {}

WebSocketCommandServer::WebSocketCommandServer(const TlsServerSettings& tls)
    : impl_(std::make_shared<Impl>(ExpectedToken{{}, tls.tokenSha256}, &tls)) {}

WebSocketCommandServer::~WebSocketCommandServer() {
  // The watchdog goes first because it uses the endpoint that stop() shuts down. Both threads hold
  // plain references to Impl, so they must end before impl_ is released.
  impl_->stopWatchdog();
  impl_->stop();
  std::lock_guard<std::mutex> lock(impl_->sessionMutex);
  impl_->sessions.clear();
}

void WebSocketCommandServer::setSyncHandler(SyncHandler handler) {
  std::lock_guard<std::mutex> lock(impl_->handlerMutex);
  impl_->syncHandler = std::move(handler);
}

void WebSocketCommandServer::setAsyncHandler(AsyncHandler handler) {
  std::lock_guard<std::mutex> lock(impl_->handlerMutex);
  impl_->asyncHandler = std::move(handler);
}

int WebSocketCommandServer::start(int basePort) { return listenOn(kLoopbackAddress, basePort, 11); }

int WebSocketCommandServer::startOn(const std::string& address, int port) { return listenOn(address, port, 1); }

// Tries ports upward from basePort and returns the bound one. A second call on a running server
// returns its current port and ignores the new address.
int WebSocketCommandServer::listenOn(const std::string& address, int basePort, int tries) {
  Impl& s = *impl_;
  if (!s.endpoint) {
    TracePrintUtf8("[WebSocketCommandServer::start] TLS refused: %s\n", s.endpointError.c_str());
    return -1;
  }
  if (s.started.load()) return s.port.load();
  {
    std::lock_guard<std::mutex> lock(s.handlerMutex);
    if (!s.syncHandler && !s.asyncHandler) {
      TracePrintUtf8("[WebSocketCommandServer::start] no handler set — refusing to start\n");
      return -1;
    }
  }
  // Installed before listening, so the first connection already finds its handlers.
  s.installHandlers();
  const int bound = s.endpoint->listen(address, basePort, tries, kLogName);
  // Leaves before the threads exist, so a failed listen has nothing to join and may be tried
  // again.
  if (bound < 0) return -1;
  s.watchdog = std::thread([&s] { s.runWatchdog(); });
  s.ioThread = std::thread([&s] { s.endpoint->runLoop(kLogName); });
  s.port.store(bound);
  s.started.store(true);
  TracePrintUtf8("[WebSocketCommandServer::start] listening on %s:%d%s\n", address.c_str(), bound,
                 s.tls ? " (TLS)" : "");
  return bound;
}

void WebSocketCommandServer::stop() { impl_->stop(); }

// Leaves started() true and the threads running; a later stop() is still needed.
void WebSocketCommandServer::stopListening() {
  if (impl_->endpoint) impl_->endpoint->stopListening(impl_->ioThread, kLogName);
}
int WebSocketCommandServer::port() const noexcept { return impl_->port.load(); }
bool WebSocketCommandServer::started() const noexcept { return impl_->started.load(); }
uint64_t WebSocketCommandServer::refusedHandshakes() const noexcept { return impl_->refused.load(); }

std::size_t WebSocketCommandServer::sessionCount() const {
  std::lock_guard<std::mutex> lock(impl_->sessionMutex);
  return impl_->sessions.size();
}

std::size_t WebSocketCommandServer::connectionCount() const {
  return impl_->endpoint ? impl_->endpoint->connectionCount() : 0;
}
