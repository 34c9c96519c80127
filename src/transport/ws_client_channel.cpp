#include "transport/ws_client_channel.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include <chrono>
#include <cstdio>
#include <exception>

#include "core/trace_print_utf8.h"
#include "transport/handshake_policy.h"
#include "transport/transport_timings.h"

namespace {
using WsClient = websocketpp::client<websocketpp::config::asio_client>;
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

struct WsClientChannel::Impl {
  Impl(const char* name, const char* p, Hooks h) : logName(name), path(p), hooks(std::move(h)) {
    const TransportTimings t = transportTimings();
    tickMs = t.housekeepingTickMs;
    pingIntervalMs = t.pingIntervalMs;
    pongTimeoutMs = t.pongTimeoutMs;
    backoffBaseMs = t.backoffBaseMs;
    backoffCapMs = t.backoffCapMs;
    client.init_asio();
    client.clear_access_channels(websocketpp::log::alevel::all);
    client.clear_error_channels(websocketpp::log::elevel::all);
    client.set_error_channels(websocketpp::log::elevel::rerror | websocketpp::log::elevel::fatal);
    client.start_perpetual();
    ioThread = std::thread([this] { runIo(); });
    housekeeper = std::thread([this] { runHousekeeping(); });
  }

  const char* logName;
  const char* path;
  Hooks hooks;
  int64_t tickMs, pingIntervalMs, pongTimeoutMs, backoffBaseMs, backoffCapMs;

  WsClient client;
  std::thread ioThread;
  std::thread housekeeper;

  mutable std::mutex conMutex;
  WsClient::connection_ptr current;  // guarded by conMutex
  WsClient::connection_ptr pending;  // guarded by conMutex: an attempt still in its handshake
  std::string host;                  // guarded by conMutex
  int port = 0;                      // guarded by conMutex
  std::string tokenText;             // guarded by conMutex

  std::atomic<bool> open{false};
  std::atomic<bool> connected{false};
  std::atomic<bool> stopping{false};
  std::atomic<bool> shouldReconnect{false};
  std::atomic<int> attempts{0};
  std::atomic<int64_t> nextAttemptMs{0};
  std::atomic<int64_t> lastPingMs{0};
  std::atomic<int64_t> lastPongMs{0};
  std::atomic<uint64_t> opens{0};

  std::mutex wakeMutex;
  std::condition_variable wake;
  bool stopFlag = false;  // guarded by wakeMutex

  void runIo() {
    for (;;) {
      try {
        client.run();
        return;
      } catch (const std::exception& e) {
        TracePrintUtf8("[%s] io thread exception: %s — restarting io loop\n", logName, e.what());
      } catch (...) {
        TracePrintUtf8("[%s] io thread unknown exception — restarting io loop\n", logName);
      }
      if (stopping.load()) return;
      open.store(false);
      client.get_io_service().restart();
    }
  }

  // Every call into a connection runs on the I/O thread, which also runs the connection's own
  // handlers and reads; a connection is never entered from two threads at once.
  template <class Call>
  void onIoThread(Call call) {
    websocketpp::lib::asio::post(client.get_io_service(), std::move(call));
  }

  // Ends a connection at once, without a closing handshake, on the I/O thread.
  void dropOnIoThread(WsClient::connection_ptr con) {
    if (!con) return;
    onIoThread([con] {
      websocketpp::lib::error_code ec;
      con->terminate(ec);
    });
  }

  // Starts the closing handshake on the I/O thread; an error is logged there when `logged`.
  void closeOnIoThread(WsClient::connection_ptr con, websocketpp::close::status::value code, const char* reason,
                       bool logged) {
    if (!con) return;
    onIoThread([this, con, code, reason, logged] {
      websocketpp::lib::error_code ec;
      con->close(code, reason, ec);
      if (ec && logged) TracePrintUtf8("[%s::disconnect] close error: %s\n", logName, ec.message().c_str());
    });
  }

  bool attemptConnect() {
    std::string uri, token;
    WsClient::connection_ptr stale;
    {
      std::lock_guard<std::mutex> lock(conMutex);
      char text[300];
      std::snprintf(text, sizeof text, "ws://%.255s:%d%s", host.empty() ? "127.0.0.1" : host.c_str(), port, path);
      uri = text;
      token = tokenText;
      stale = std::move(pending);
      pending.reset();
    }
    dropOnIoThread(stale);
    websocketpp::lib::error_code ec;
    WsClient::connection_ptr con = client.get_connection(uri, ec);
    if (ec || !con) {
      TracePrintUtf8("[%s::attemptConnect] get_connection failed uri=%s msg=%s\n", logName, uri.c_str(),
                     ec.message().c_str());
      return false;
    }
    if (!token.empty()) con->append_header("Authorization", bearerHeaderValue(token));
    std::weak_ptr<WsClient::connection_type> weak = con;
    con->set_open_handler([this, weak](websocketpp::connection_hdl) { onOpen(weak.lock()); });
    con->set_fail_handler([this, weak](websocketpp::connection_hdl) { onFail(weak.lock()); });
    con->set_close_handler([this, weak](websocketpp::connection_hdl) { onClose(weak.lock()); });
    con->set_message_handler([this](websocketpp::connection_hdl, WsClient::message_ptr msg) {
      if (hooks.onMessage) hooks.onMessage(msg->get_payload());
    });
    con->set_pong_handler([this](websocketpp::connection_hdl, std::string payload) {
      lastPongMs.store(nowMs());
      if (hooks.onPong) hooks.onPong(payload);
    });
    {
      std::lock_guard<std::mutex> lock(conMutex);
      pending = con;
    }
    onIoThread([this, con] { client.connect(con); });
    return true;
  }

  void onOpen(WsClient::connection_ptr con) {
    {
      std::lock_guard<std::mutex> lock(conMutex);
      current = con;
      if (pending == con) pending.reset();
    }
    opens.fetch_add(1);  // counted before the channel reads as open, for the open handler's users
    open.store(true);
    connected.store(true);
    lastPingMs.store(nowMs());
    lastPongMs.store(nowMs());
    attempts.store(0);
    if (hooks.onOpen) hooks.onOpen();
  }

  void onFail(WsClient::connection_ptr con) {
    {
      std::lock_guard<std::mutex> lock(conMutex);
      if (pending == con) pending.reset();
      if (current && current != con) return;  // an abandoned attempt failed; the open channel stays
    }
    open.store(false);
    connected.store(false);
    TracePrintUtf8("[%s] fail: handshake failed (sweeper will retry if should_reconnect=true)\n", logName);
  }

  void onClose(WsClient::connection_ptr con) {
    {
      std::lock_guard<std::mutex> lock(conMutex);
      if (current != con) {
        TracePrintUtf8("[%s] close: 陈旧连接的迟到 close, 忽略(当前连接不受影响)\n", logName);
        return;
      }
      current.reset();
    }
    open.store(false);
    connected.store(false);
    TracePrintUtf8("[%s] close: connection closed (sweeper will retry if should_reconnect=true)\n", logName);
  }

  WsClient::connection_ptr currentConnection() const {
    std::lock_guard<std::mutex> lock(conMutex);
    return current;
  }

  void runHousekeeping() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(wakeMutex);
        wake.wait_for(lock, std::chrono::milliseconds(tickMs), [this] { return stopFlag; });
        if (stopFlag) return;
      }
      if (hooks.onTick) hooks.onTick();
      const int64_t now = nowMs();
      if (connected.load() && !open.load()) {
        TracePrintUtf8("[%s] state reconcile: handshake lost, mark disconnected for reconnect\n", logName);
        connected.store(false);
      }
      if (connected.load() && open.load() && now - lastPingMs.load() >= pingIntervalMs) {
        WsClient::connection_ptr con = currentConnection();
        if (now - lastPongMs.load() <= pongTimeoutMs) {
          if (con)
            onIoThread([this, con] {
              websocketpp::lib::error_code ec;
              con->ping("ping", ec);
              if (ec) TracePrintUtf8("[%s] heartbeat: ping send failed: %s\n", logName, ec.message().c_str());
            });
          lastPingMs.store(now);
        } else {
          TracePrintUtf8("[%s] heartbeat: 3+ missed pongs (>%lldms), forcing close to trigger reconnect\n", logName,
                         static_cast<long long>(pongTimeoutMs));
          dropOnIoThread(con);
          open.store(false);
          connected.store(false);
          lastPingMs.store(now);
          lastPongMs.store(now);
        }
      }
      if (shouldReconnect.load() && !connected.load() && now >= nextAttemptMs.load()) {
        const int n = attempts.load();
        const int64_t backoff = reconnectBackoffMs(n, backoffBaseMs, backoffCapMs);
        TracePrintUtf8("[%s] reconnect attempt #%d (next backoff if fail: %lldms)\n", logName, n + 1,
                       static_cast<long long>(backoff));
        attemptConnect();
        attempts.fetch_add(1);
        nextAttemptMs.store(now + backoff);
      }
    }
  }
};

WsClientChannel::WsClientChannel(const char* logName, const char* path, Hooks hooks)
    : impl_(std::make_unique<Impl>(logName, path, std::move(hooks))) {}

WsClientChannel::~WsClientChannel() {
  Impl& s = *impl_;
  disconnect();
  {
    std::lock_guard<std::mutex> lock(s.wakeMutex);
    s.stopFlag = true;
  }
  s.wake.notify_all();
  if (s.housekeeper.joinable()) s.housekeeper.join();
  s.stopping.store(true);
  s.client.stop_perpetual();
  if (WsClient::connection_ptr con = s.currentConnection())
    s.closeOnIoThread(con, websocketpp::close::status::going_away, "shutdown", false);
  // Behind the close, so that it is started before the I/O context stops.
  s.onIoThread([&s] { s.client.stop(); });
  if (s.ioThread.joinable()) s.ioThread.join();
}

void WsClientChannel::connect(const std::string& host, int port) {
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> lock(s.conMutex);
    s.host = host;
    s.port = port;
  }
  s.shouldReconnect.store(true);
  s.attempts.store(0);
  s.nextAttemptMs.store(nowMs());
  s.attemptConnect();
  // The first attempt counts: the housekeeper's next try waits for the first back-off.
  s.attempts.store(1);
  s.nextAttemptMs.store(nowMs() + s.backoffBaseMs);
}

void WsClientChannel::disconnect() {
  Impl& s = *impl_;
  s.shouldReconnect.store(false);
  s.connected.store(false);
  WsClient::connection_ptr con, attempt;
  {
    std::lock_guard<std::mutex> lock(s.conMutex);
    con = s.current;
    attempt = std::move(s.pending);
    s.pending.reset();
  }
  s.dropOnIoThread(attempt);
  if (con && s.open.load()) s.closeOnIoThread(con, websocketpp::close::status::normal, "client disconnect", true);
  s.open.store(false);
}

bool WsClientChannel::isConnected() const noexcept { return impl_->connected.load(); }
bool WsClientChannel::isOpen() const noexcept { return impl_->open.load(); }
uint64_t WsClientChannel::openCount() const noexcept { return impl_->opens.load(); }

void WsClientChannel::setToken(const std::string& token) {
  std::lock_guard<std::mutex> lock(impl_->conMutex);
  impl_->tokenText = token;
}

std::string WsClientChannel::token() const {
  std::lock_guard<std::mutex> lock(impl_->conMutex);
  return impl_->tokenText;
}

bool WsClientChannel::send(const void* data, std::size_t length, std::string* error, Failed onFailed) {
  Impl& s = *impl_;
  WsClient::connection_ptr con = s.currentConnection();
  if (!con || !s.open.load()) {
    if (error) *error = "not connected";
    return false;
  }
  auto bytes = std::make_shared<std::string>(static_cast<const char*>(data), length);
  s.onIoThread([con, bytes, onFailed = std::move(onFailed)] {
    const websocketpp::lib::error_code ec = con->send(bytes->data(), bytes->size(), websocketpp::frame::opcode::binary);
    // The connection keeps its own copy; this one goes, as a command may carry a password.
    volatile char* p = bytes->data();
    for (std::size_t i = 0; i < bytes->size(); ++i) p[i] = 0;
    if (ec && onFailed) onFailed(ec.message());
  });
  return true;
}

bool WsClientChannel::ping(const std::string& payload, std::string* error) {
  Impl& s = *impl_;
  WsClient::connection_ptr con = s.currentConnection();
  if (!con || !s.open.load()) {
    if (error) *error = "not connected";
    return false;
  }
  s.onIoThread([&s, con, payload] {
    websocketpp::lib::error_code ec;
    con->ping(payload, ec);
    if (ec) TracePrintUtf8("[%s] ping failed: %s\n", s.logName, ec.message().c_str());
  });
  return true;
}
