/*
 * Keeps one client WebSocket connection alive, plain or over TLS. WsClientChannel picks the
 * variant when it is built and forwards its calls to it. Two threads serve a channel: the I/O
 * thread runs the connection's handlers and the work posted to it, while the housekeeper ticks,
 * pings, detects a silent peer and retries with back-off. An attempt waits in pending until its
 * handshake opens, then becomes current. The threads share state through atomics and conMutex. A
 * token has to be set before the connect that needs it, and shutdown ends the channel for good.
 */
#include "transport/ws_client_channel.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include <chrono>
#include <cstdio>
#include <exception>
#include <type_traits>

#include "core/trace_print_utf8.h"
#include "transport/handshake_policy.h"
#include "transport/tls_context.h"
#include "transport/transport_timings.h"
#include "transport/ws_no_delay.h"

namespace {
constexpr const char* kDefaultHost = "127.0.0.1";

// Steady clock, so a change of the system's time neither drops a live connection nor delays a
// retry.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// The channel's calls, the same over plain WebSocket and over TLS.
struct WsClientChannel::Impl {
  virtual ~Impl() = default;
  virtual void shutdown() = 0;
  virtual void connect(const std::string& host, int port) = 0;
  virtual void disconnect() = 0;
  virtual bool isConnected() const noexcept = 0;
  virtual bool isOpen() const noexcept = 0;
  virtual uint64_t openCount() const noexcept = 0;
  virtual void setToken(const std::string& token) = 0;
  virtual std::string token() const = 0;
  virtual std::string refusal() const = 0;
  virtual bool send(const void* data, std::size_t length, std::string* error, WsClientChannel::Failed onFailed) = 0;
  virtual bool ping(const std::string& payload, std::string* error) = 0;
};

namespace {

// Both variants share this code; the kTls branches cover the TLS context and the verification
// reason. Once a connection has been started, the public calls act on it only by posting to the
// I/O thread.
template <class Config>
struct ChannelOf final : WsClientChannel::Impl {
  using WsClient = websocketpp::client<Config>;
  using ConnectionPtr = typename WsClient::connection_ptr;
  static constexpr bool kTls = std::is_same_v<Config, websocketpp::config::asio_tls_client>;
  using Hooks = WsClientChannel::Hooks;

  ChannelOf(const char* name, const char* p, Hooks h, TlsClientSettings tls)
      : logName(name), path(p), hooks(std::move(h)), tlsSettings(std::move(tls)) {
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
    sendFramesWithoutDelay(client);
    if constexpr (kTls)
      client.set_tls_init_handler([this](websocketpp::connection_hdl) {
        std::lock_guard<std::mutex> lock(conMutex);
        return tlsContext;
      });
    // Keeps run() from returning while no connection exists; otherwise the I/O thread could end
    // before the first connect.
    client.start_perpetual();
    // The threads start in the constructor's body, when the members they use all exist, including
    // those declared after them. Nothing connects until connect arms reconnection.
    ioThread = std::thread([this] { runIo(); });
    housekeeper = std::thread([this] { runHousekeeping(); });
  }

  // Both texts are kept as pointers, so they must outlive the channel, as string literals do.
  const char* logName;
  const char* path;
  Hooks hooks;
  const TlsClientSettings tlsSettings;
  const std::shared_ptr<TlsVerifyFailure> verifyFailure = std::make_shared<TlsVerifyFailure>();
  int64_t tickMs, pingIntervalMs, pongTimeoutMs, backoffBaseMs, backoffCapMs;

  WsClient client;
  std::thread ioThread;
  std::thread housekeeper;

  mutable std::mutex conMutex;
  ConnectionPtr current;     // guarded by conMutex
  ConnectionPtr pending;     // guarded by conMutex: an attempt still in its handshake
  std::string host;          // guarded by conMutex
  int port = 0;              // guarded by conMutex
  std::string tokenText;     // guarded by conMutex
  TlsContextPtr tlsContext;  // guarded by conMutex: for the host of the last connect (TLS only)
  std::string refusalText;   // guarded by conMutex

  // open gates send and ping; connected is what the housekeeper judges retries by. An I/O restart
  // clears open alone, and the housekeeper's next tick then clears connected, which lets a retry
  // run.
  std::atomic<bool> open{false};
  std::atomic<bool> connected{false};
  std::atomic<bool> stopping{false};
  // Set as the channel's destruction begins: a handshake that completes meanwhile reaches no owner.
  std::atomic<bool> closing{false};
  std::atomic<bool> shutDown{false};  // the threads are (being) stopped and joined
  std::atomic<bool> shouldReconnect{false};
  std::atomic<bool> refusedByPeer{false};  // the last handshake was answered 401 or 403
  std::atomic<int> attempts{0};
  std::atomic<int64_t> nextAttemptMs{0};
  std::atomic<int64_t> lastPingMs{0};
  std::atomic<int64_t> lastPongMs{0};
  std::atomic<uint64_t> opens{0};

  std::mutex wakeMutex;
  std::condition_variable wake;
  bool stopFlag = false;  // guarded by wakeMutex

  // run() returns normally once the context has been stopped, and that ends the thread. An
  // exception leaving the thread would end the program, so it is logged and the loop goes on.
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
      // connected is left set: the housekeeper recognises the lost connection by finding it
      // without open.
      open.store(false);
      client.get_io_service().restart();
    }
  }

  // Every call into a connection runs on the I/O thread, which also runs the connection's own
  // handlers and reads; a connection is never entered from two threads at once.
  template <class Call>
  void onIoThread(Call call) {
    // post does not run the call inline, so a caller may hold conMutex, as onOpen does.
    websocketpp::lib::asio::post(client.get_io_service(), std::move(call));
  }

  // Ends a connection at once, without a closing handshake, on the I/O thread.
  void dropOnIoThread(ConnectionPtr con) {
    if (!con) return;
    onIoThread([con] {
      websocketpp::lib::error_code ec;
      con->terminate(ec);
    });
  }

  // Starts the closing handshake on the I/O thread; an error is logged there when `logged`.
  void closeOnIoThread(ConnectionPtr con, websocketpp::close::status::value code, const char* reason, bool logged) {
    if (!con) return;
    onIoThread([this, con, code, reason, logged] {
      websocketpp::lib::error_code ec;
      con->close(code, reason, ec);
      if (ec && logged) TracePrintUtf8("[%s::disconnect] close error: %s\n", logName, ec.message().c_str());
    });
  }

  // Starts one attempt with the present host, port and token. True means only that it was posted;
  // onOpen or onFail learns how it ended. An older attempt still in its handshake is dropped
  // first, so pending holds the newest one.
  bool attemptConnect() {
    std::string uri, token;
    ConnectionPtr stale;
    {
      std::lock_guard<std::mutex> lock(conMutex);
      char text[300];
      // A bare IPv6 host needs brackets, or its colons would run into the port: ::1 becomes [::1].
      // A host that already starts with a bracket stays as it is.
      const bool bareIpv6 = host.find(':') != std::string::npos && host[0] != '[';
      std::snprintf(text, sizeof text, "%s://%s%.255s%s:%d%s", kTls ? "wss" : "ws", bareIpv6 ? "[" : "", host.c_str(),
                    bareIpv6 ? "]" : "", port, path);
      uri = text;
      token = tokenText;
      stale = std::move(pending);
      pending.reset();
    }
    dropOnIoThread(stale);
    websocketpp::lib::error_code ec;
    // conMutex must be free here: over TLS this call runs the TLS init handler, which takes the
    // same lock.
    ConnectionPtr con = client.get_connection(uri, ec);
    if (ec || !con) {
      TracePrintUtf8("[%s::attemptConnect] get_connection failed uri=%s msg=%s\n", logName, uri.c_str(),
                     ec.message().c_str());
      return false;
    }
    if (!token.empty()) con->append_header("Authorization", bearerHeaderValue(token));
    // The handlers are stored inside the connection, so a shared pointer in them would keep it
    // alive for ever; the weak one avoids that cycle.
    std::weak_ptr<typename WsClient::connection_type> weak = con;
    con->set_open_handler([this, weak](websocketpp::connection_hdl) { onOpen(weak.lock()); });
    con->set_fail_handler([this, weak](websocketpp::connection_hdl) { onFail(weak.lock()); });
    con->set_close_handler([this, weak](websocketpp::connection_hdl) { onClose(weak.lock()); });
    con->set_message_handler([this](websocketpp::connection_hdl, typename WsClient::message_ptr msg) {
      if (hooks.onMessage) hooks.onMessage(msg->get_payload());
    });
    con->set_pong_handler([this](websocketpp::connection_hdl, std::string payload) {
      lastPongMs.store(nowMs());
      if (hooks.onPong) hooks.onPong(payload);
    });
    {
      // Has to come before the connect is posted, because onOpen accepts only the connection it
      // finds in pending.
      std::lock_guard<std::mutex> lock(conMutex);
      pending = con;
    }
    onIoThread([this, con] { client.connect(con); });
    return true;
  }

  void onOpen(ConnectionPtr con) {
    {
      std::lock_guard<std::mutex> lock(conMutex);
      // Only the attempt in progress becomes the connection: one the channel abandoned (a newer
      // attempt replaced it, or a disconnect ended it) that opens late is ended, never taken.
      if (!con || pending != con) {
        dropOnIoThread(con);
        return;
      }
      current = con;
      pending.reset();
      refusalText.clear();
    }
    opens.fetch_add(1);  // counted before the channel reads as open, for the open handler's users
    open.store(true);
    connected.store(true);
    lastPingMs.store(nowMs());
    lastPongMs.store(nowMs());
    attempts.store(0);
    // Called without conMutex, so the hook may itself call send or setToken, which take it.
    if (hooks.onOpen && !closing.load()) hooks.onOpen();
  }

  void onFail(ConnectionPtr con) {
    bool tokenSent = false;
    {
      std::lock_guard<std::mutex> lock(conMutex);
      if (pending == con) pending.reset();
      if (current && current != con) return;  // an abandoned attempt failed; the open channel stays
      tokenSent = !tokenText.empty();
    }
    open.store(false);
    connected.store(false);
    // The back end answered the handshake with a refusal: trying again with the same settings gets
    // the same answer, so reconnection waits for new ones (a token or a connect).
    const int status = con ? static_cast<int>(con->get_response_code()) : 0;
    // Switches the retries off until connect arms them again, or until setToken finds
    // refusedByPeer set and brings another token.
    if (status == 401 || status == 403) {
      refusedByPeer.store(true);
      shouldReconnect.store(false);
      const char* text = status == 403        ? "origin refused"
                         : tokenSent          ? "token refused by the back end"
                                              : "no token: the back end asks for one";
      setRefusal(text);
      TracePrintUtf8("[%s] fail: HTTP %d, %s: no further attempt until the settings change\n", logName, status, text);
      return;
    }
    if constexpr (kTls) {
      // Unlike a 401 or 403, a failed verification leaves shouldReconnect alone, so attempts go on
      // at the back-off's pace while refusal() tells the reason.
      const std::string reason = verifyFailure->take();
      if (!reason.empty()) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "the server's certificate failed verification (%.300s): connection refused, token not sent",
                      reason.c_str());
        setRefusal(text);
        TracePrintUtf8("[%s] fail: TLS: %s\n", logName, text);
        return;
      }
    }
    TracePrintUtf8("[%s] fail: handshake failed (sweeper will retry if should_reconnect=true)\n", logName);
  }

  void setRefusal(const std::string& text) {
    std::lock_guard<std::mutex> lock(conMutex);
    refusalText = text;
  }

  void onClose(ConnectionPtr con) {
    {
      std::lock_guard<std::mutex> lock(conMutex);
      // A replaced connection may report its close after the new one has opened; without this test
      // that would mark the new one as lost.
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

  ConnectionPtr currentConnection() const {
    std::lock_guard<std::mutex> lock(conMutex);
    return current;
  }

  void runHousekeeping() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(wakeMutex);
        // The flag is tested under wakeMutex, so a stop set just before the wait is not missed and
        // a spurious wake starts no early tick.
        wake.wait_for(lock, std::chrono::milliseconds(tickMs), [this] { return stopFlag; });
        if (stopFlag) return;
      }
      // Runs on this thread ahead of the checks below, so a slow hook delays pings and retries.
      if (hooks.onTick) hooks.onTick();
      const int64_t now = nowMs();
      if (connected.load() && !open.load()) {
        TracePrintUtf8("[%s] state reconcile: handshake lost, mark disconnected for reconnect\n", logName);
        connected.store(false);
      }
      if (connected.load() && open.load() && now - lastPingMs.load() >= pingIntervalMs) {
        ConnectionPtr con = currentConnection();
        // The age of the last pong is judged only when a ping is due. With the defaults and no
        // pong since the opening at 0 s, the checks near 30 and 60 s still ping, and the first one
        // past 90 s drops the connection.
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
          // Terminated rather than closed, as a peer that answers no ping can't be expected to
          // answer a closing handshake. The flags are cleared here without waiting for onClose, so
          // the retry below can run in this same tick.
          dropOnIoThread(con);
          open.store(false);
          connected.store(false);
          lastPingMs.store(now);
          lastPongMs.store(now);
        }
      }
      // connected stays false during a handshake, so one that outlasts the back-off is replaced:
      // attemptConnect drops it and starts anew.
      if (shouldReconnect.load() && !connected.load() && now >= nextAttemptMs.load()) {
        const int n = attempts.load();
        // connect leaves attempts at 1, so with the defaults and every try failing, the retries
        // come about 1, 3, 7, 15, 31 and 63 s after it, then every 60 s.
        const int64_t backoff = reconnectBackoffMs(n, backoffBaseMs, backoffCapMs);
        TracePrintUtf8("[%s] reconnect attempt #%d (next backoff if fail: %lldms)\n", logName, n + 1,
                       static_cast<long long>(backoff));
        attemptConnect();
        attempts.fetch_add(1);
        nextAttemptMs.store(now + backoff);
      }
    }
  }

  ~ChannelOf() override { shutdown(); }

  // Joins the housekeeper before stopping the I/O thread, since the housekeeper can post new
  // attempts. Once the first call has returned, no hook runs any more. A hook must not call this,
  // as its own thread would be joining itself.
  void shutdown() override {
    if (shutDown.exchange(true)) return;
    closing.store(true);
    disconnect();
    {
      std::lock_guard<std::mutex> lock(wakeMutex);
      stopFlag = true;
    }
    wake.notify_all();
    if (housekeeper.joinable()) housekeeper.join();
    stopping.store(true);
    client.stop_perpetual();
    // disconnect may have started this close already, so the error of a second one means nothing
    // and is not logged.
    if (ConnectionPtr con = currentConnection())
      closeOnIoThread(con, websocketpp::close::status::going_away, "shutdown", false);
    // Behind the close, so that it is started before the I/O context stops.
    onIoThread([this] { client.stop(); });
    if (ioThread.joinable()) ioThread.join();
  }

  void connect(const std::string& h, int p) override {
    const std::string target = h.empty() ? std::string(kDefaultHost) : h;
    if (!kTls && !isLoopbackHost(target)) {
      setRefusal("plain WebSocket only to a loopback address: " + target + " needs TLS (wss)");
      TracePrintUtf8("[%s::connect] refused: plain WebSocket only to a loopback address, %s needs TLS (wss)\n",
                     logName, target.c_str());
      return;
    }
    TlsContextPtr ctx;
    if constexpr (kTls) {
      std::string error;
      ctx = makeClientTlsContext(tlsSettings, target, verifyFailure, &error);
      if (!ctx) {
        setRefusal(error);
        TracePrintUtf8("[%s::connect] refused: %s\n", logName, error.c_str());
        return;
      }
    }
    {
      std::lock_guard<std::mutex> lock(conMutex);
      host = target;
      port = p;
      tlsContext = std::move(ctx);
    }
    // The first attempt counts: the housekeeper's next try waits for the first back-off. Both are set
    // before reconnection is armed, so the housekeeper never makes a second attempt beside the first.
    attempts.store(1);
    nextAttemptMs.store(nowMs() + backoffBaseMs);
    refusedByPeer.store(false);
    shouldReconnect.store(true);
    attemptConnect();
  }

  void disconnect() override {
    shouldReconnect.store(false);
    // With the refusal forgotten, a later setToken only stores its token; it takes a connect to
    // start attempts again.
    refusedByPeer.store(false);
    connected.store(false);
    ConnectionPtr con, attempt;
    {
      std::lock_guard<std::mutex> lock(conMutex);
      // Copied, not cleared: onClose compares against current to recognise the close that follows.
      con = current;
      attempt = std::move(pending);
      pending.reset();
    }
    dropOnIoThread(attempt);
    if (con && open.load()) closeOnIoThread(con, websocketpp::close::status::normal, "client disconnect", true);
    open.store(false);
  }

  bool isConnected() const noexcept override { return connected.load(); }
  bool isOpen() const noexcept override { return open.load(); }
  uint64_t openCount() const noexcept override { return opens.load(); }

  void setToken(const std::string& token) override {
    {
      std::lock_guard<std::mutex> lock(conMutex);
      // The same token would only get the same refusal. A different one leaves an open connection
      // alone and goes into the next handshake's header.
      if (tokenText == token) return;
      tokenText = token;
      if (!refusedByPeer.load()) return;
      refusalText.clear();
    }
    // Another token after a refusal: the channel tries again at once.
    refusedByPeer.store(false);
    attempts.store(0);
    // A due time of 0 has always passed, so the housekeeper makes the attempt at its next tick,
    // within about 500 ms by default; this call makes none itself.
    nextAttemptMs.store(0);
    shouldReconnect.store(true);
  }

  std::string token() const override {
    std::lock_guard<std::mutex> lock(conMutex);
    return tokenText;
  }

  // The last reason stays until a connection opens or another token follows a refusal; an ordinary
  // handshake failure does not clear it.
  std::string refusal() const override {
    std::lock_guard<std::mutex> lock(conMutex);
    return refusalText;
  }

  // True means only that the bytes were queued for the I/O thread. A failure there goes to
  // onFailed on that thread; when the result is false, onFailed is not called and error, if given,
  // says why.
  bool send(const void* data, std::size_t length, std::string* error, WsClientChannel::Failed onFailed) override {
    ConnectionPtr con = currentConnection();
    if (!con || !open.load()) {
      if (error) *error = "not connected";
      return false;
    }
    // Copied because the caller's buffer may be gone by the time the I/O thread sends.
    auto bytes = std::make_shared<std::string>(static_cast<const char*>(data), length);
    onIoThread([con, bytes, onFailed = std::move(onFailed)] {
      const websocketpp::lib::error_code ec = con->send(bytes->data(), bytes->size(), websocketpp::frame::opcode::binary);
      // The connection keeps its own copy; this one goes, as a command may carry a password.
      volatile char* p = bytes->data();
      for (std::size_t i = 0; i < bytes->size(); ++i) p[i] = 0;
      if (ec && onFailed) onFailed(ec.message());
    });
    return true;
  }

  // The answer reaches hooks.onPong with the same payload. The housekeeper's own pings, whose
  // payload is the word ping, arrive there too, so a caller that matches answers needs another
  // text. Either kind of pong renews lastPongMs.
  bool ping(const std::string& payload, std::string* error) override {
    ConnectionPtr con = currentConnection();
    if (!con || !open.load()) {
      if (error) *error = "not connected";
      return false;
    }
    onIoThread([this, con, payload] {
      websocketpp::lib::error_code ec;
      con->ping(payload, ec);
      if (ec) TracePrintUtf8("[%s] ping failed: %s\n", logName, ec.message().c_str());
    });
    return true;
  }
};

}  // namespace

// The empty TLS settings only fill the shared constructor's parameter; this variant does not read
// them.
WsClientChannel::WsClientChannel(const char* logName, const char* path, Hooks hooks) {
  impl_ = std::make_unique<ChannelOf<websocketpp::config::asio_client>>(logName, path, std::move(hooks),
                                                                         TlsClientSettings{});
}

WsClientChannel::WsClientChannel(const char* logName, const char* path, Hooks hooks, const TlsClientSettings& tls) {
  impl_ = std::make_unique<ChannelOf<websocketpp::config::asio_tls_client>>(logName, path, std::move(hooks), tls);
}

// Destroying impl_ runs shutdown, which waits for both threads, so a channel must not be destroyed
// from one of its own hooks.
WsClientChannel::~WsClientChannel() = default;

// Lets an owner end the hooks while the objects they use still exist; the destructor's later call
// then does nothing.
void WsClientChannel::shutdown() { impl_->shutdown(); }

void WsClientChannel::connect(const std::string& host, int port) { impl_->connect(host, port); }
void WsClientChannel::disconnect() { impl_->disconnect(); }
bool WsClientChannel::isConnected() const noexcept { return impl_->isConnected(); }
bool WsClientChannel::isOpen() const noexcept { return impl_->isOpen(); }
uint64_t WsClientChannel::openCount() const noexcept { return impl_->openCount(); }
void WsClientChannel::setToken(const std::string& token) { impl_->setToken(token); }
std::string WsClientChannel::token() const { return impl_->token(); }
std::string WsClientChannel::refusal() const { return impl_->refusal(); }

bool WsClientChannel::send(const void* data, std::size_t length, std::string* error, Failed onFailed) {
  return impl_->send(data, length, error, std::move(onFailed));
}

bool WsClientChannel::ping(const std::string& payload, std::string* error) { return impl_->ping(payload, error); }
