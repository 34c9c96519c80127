#include "transport/command_server.h"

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
}  // namespace

struct WebSocketCommandServer::Impl : std::enable_shared_from_this<WebSocketCommandServer::Impl> {
  explicit Impl(std::string t) : token(std::move(t)) {
    configureWsServer(server);
    const TransportTimings timings = transportTimings();
    idleCloseMs = timings.idleCloseMs;
    watchdogWakeMs = timings.idleWatchdogWakeMs;
  }

  WsServer server;
  const std::string token;
  std::atomic<bool> started{false};
  std::atomic<int> port{-1};
  std::atomic<uint64_t> refused{0};
  std::atomic<uint64_t> nextSessionId{100};
  int64_t idleCloseMs;
  int64_t watchdogWakeMs;

  std::mutex handlerMutex;
  SyncHandler syncHandler;    // guarded by handlerMutex
  AsyncHandler asyncHandler;  // guarded by handlerMutex

  mutable std::mutex sessionMutex;
  std::map<websocketpp::connection_hdl, CommandSession, std::owner_less<websocketpp::connection_hdl>>
      sessions;  // guarded by sessionMutex

  std::thread ioThread;
  std::thread watchdog;
  std::mutex watchdogMutex;
  std::condition_variable watchdogWake;
  bool watchdogStop = false;  // guarded by watchdogMutex

  void installHandlers() {
    installHandshakeCheck(server, token, kLogName, refused);
    server.set_open_handler([this](websocketpp::connection_hdl hdl) { onOpen(hdl); });
    server.set_close_handler([this](websocketpp::connection_hdl hdl) { onClose(hdl); });
    server.set_ping_handler([this](websocketpp::connection_hdl hdl, std::string) {
      touch(hdl);
      return true;
    });
    server.set_message_handler(
        [this](websocketpp::connection_hdl hdl, WsServer::message_ptr msg) { onMessage(hdl, msg); });
  }

  void onOpen(websocketpp::connection_hdl hdl) {
    const uint64_t id = nextSessionId.fetch_add(1);
    std::size_t total;
    {
      std::lock_guard<std::mutex> lock(sessionMutex);
      sessions[hdl] = CommandSession{id, platform::os::steadyMs()};
      total = sessions.size();
    }
    TracePrintUtf8("[WebSocketCommandServer] open: session=%llu (total=%zu)\n", static_cast<unsigned long long>(id),
                   total);
  }

  void onClose(websocketpp::connection_hdl hdl) {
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
    if (id != 0)
      if (SessionCloseHook hook = sessionCloseHook()) hook(id);
  }

  uint64_t touch(websocketpp::connection_hdl hdl) {
    std::lock_guard<std::mutex> lock(sessionMutex);
    auto it = sessions.find(hdl);
    if (it == sessions.end()) return 0;
    it->second.lastActivityMs = platform::os::steadyMs();
    return it->second.sessionId;
  }

  void onMessage(websocketpp::connection_hdl hdl, WsServer::message_ptr msg) {
    const std::string& bytes = msg->get_payload();
    auto command = std::make_unique<QKCommand>();
    if (!rebuildCommand(bytes.data(), bytes.size(), *command)) {
      TracePrintUtf8("[WebSocketCommandServer] on_message decode failed (len=%zu)\n", bytes.size());
      return;
    }
    command->sessionId = touch(hdl);
    AsyncHandler async;
    SyncHandler sync;
    {
      std::lock_guard<std::mutex> lock(handlerMutex);
      async = asyncHandler;
      sync = syncHandler;
    }
    std::weak_ptr<Impl> self = weak_from_this();
    const int32_t requestId = command->requestId;
    Reply reply = [self, hdl, requestId](const QKResponse& r) {
      if (std::shared_ptr<Impl> impl = self.lock()) impl->sendResponse(hdl, requestId, r);
    };
    if (async) {
      async(*command, std::move(reply));
    } else if (sync) {
      reply(sync(*command));
    }
  }

  void sendResponse(websocketpp::connection_hdl hdl, int32_t requestId, const QKResponse& response) {
    auto copy = std::make_unique<QKResponse>(response);
    if (copy->requestId == 0) copy->requestId = requestId;
    websocketpp::lib::error_code ec;
    server.send(hdl, copy.get(), responseWireLength(*copy), websocketpp::frame::opcode::binary, ec);
    if (ec)
      TracePrintUtf8("[WebSocketCommandServer] response send failed rid=%d msg=%s\n", requestId, ec.message().c_str());
  }

  void runWatchdog() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(watchdogMutex);
        watchdogWake.wait_for(lock, std::chrono::milliseconds(watchdogWakeMs), [this] { return watchdogStop; });
        if (watchdogStop) return;
      }
      std::vector<websocketpp::connection_hdl> idle;
      const int64_t now = platform::os::steadyMs();
      {
        std::lock_guard<std::mutex> lock(sessionMutex);
        for (const auto& [hdl, session] : sessions)
          if (now - session.lastActivityMs > idleCloseMs) idle.push_back(hdl);
      }
      for (const auto& hdl : idle) {
        TracePrintUtf8("[WebSocketCommandServer] idle timeout (>%dms) — closing半开连接\n", static_cast<int>(idleCloseMs));
        websocketpp::lib::error_code ec;
        WsServer::connection_ptr con = server.get_con_from_hdl(hdl, ec);
        if (!ec && con) con->close(websocketpp::close::status::going_away, "idle timeout", ec);
      }
    }
  }

  void stopWatchdog() {
    {
      std::lock_guard<std::mutex> lock(watchdogMutex);
      watchdogStop = true;
    }
    watchdogWake.notify_all();
    if (watchdog.joinable()) watchdog.join();
  }

  void stop() {
    if (!started.exchange(false)) return;
    stopListeningOnIoThread(server, ioThread, kLogName);
    server.stop();
    if (ioThread.joinable() && ioThread.get_id() != std::this_thread::get_id()) ioThread.join();
    TracePrintUtf8("[WebSocketCommandServer::stop] stopped (was on port %d)\n", port.load());
  }
};

WebSocketCommandServer::WebSocketCommandServer(std::string token) : impl_(std::make_shared<Impl>(std::move(token))) {}

WebSocketCommandServer::~WebSocketCommandServer() {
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

int WebSocketCommandServer::start(int basePort) {
  Impl& s = *impl_;
  if (s.started.load()) return s.port.load();
  {
    std::lock_guard<std::mutex> lock(s.handlerMutex);
    if (!s.syncHandler && !s.asyncHandler) {
      TracePrintUtf8("[WebSocketCommandServer::start] no handler set — refusing to start\n");
      return -1;
    }
  }
  s.installHandlers();
  const int bound = listenOnLoopback(s.server, basePort, kLogName);
  if (bound < 0) return -1;
  s.watchdog = std::thread([&s] { s.runWatchdog(); });
  s.ioThread = std::thread([&s] { runWsServerLoop(s.server, kLogName); });
  s.port.store(bound);
  s.started.store(true);
  TracePrintUtf8("[WebSocketCommandServer::start] listening on %s:%d\n", "127.0.0.1", bound);
  return bound;
}

void WebSocketCommandServer::stop() { impl_->stop(); }

void WebSocketCommandServer::stopListening() { stopListeningOnIoThread(impl_->server, impl_->ioThread, kLogName); }
int WebSocketCommandServer::port() const noexcept { return impl_->port.load(); }
bool WebSocketCommandServer::started() const noexcept { return impl_->started.load(); }
uint64_t WebSocketCommandServer::refusedHandshakes() const noexcept { return impl_->refused.load(); }

std::size_t WebSocketCommandServer::sessionCount() const {
  std::lock_guard<std::mutex> lock(impl_->sessionMutex);
  return impl_->sessions.size();
}
