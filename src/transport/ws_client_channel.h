#pragma once
// The client end of one loopback channel, shared by the command and stream transports: a websocketpp
// client on its own I/O thread (perpetual, restarted after an exception), the current connection and
// its open flag, the Bearer token presented in every handshake, and a housekeeping thread that on each
// tick runs the owner's own step, reconciles a lost handshake, pings, drops a peer that stopped
// answering pings, and reconnects with a growing back-off. A new attempt first ends an attempt that is
// still in its handshake; only the attempt in progress ever becomes the open connection. Every call into a websocketpp connection (connect, send, ping, close,
// terminate) is posted to the client's I/O context and runs on its I/O thread. Plain WebSocket or
// WebSocket over TLS, chosen when it is built. Included only by the C++17 units of the transports.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "transport/tls_settings.h"

class WsClientChannel {
 public:
  struct Hooks {
    std::function<void()> onOpen;                      // I/O thread, after every opening handshake
    std::function<void(const std::string&)> onMessage;  // I/O thread, every message
    std::function<void()> onTick;                      // housekeeping thread, every tick, first
    std::function<void(const std::string&)> onPong;     // I/O thread, every pong, with its payload
  };

  // logName: "WebSocketCommandTransport" or "WebSocketStreamTransport"; path: "/cmd" or "/stream".
  WsClientChannel(const char* logName, const char* path, Hooks hooks);
  // A channel over TLS (wss): the server's certificate is verified as the settings say before the
  // handshake, and so before the token, goes out.
  WsClientChannel(const char* logName, const char* path, Hooks hooks, const TlsClientSettings& tls);
  ~WsClientChannel();
  WsClientChannel(const WsClientChannel&) = delete;
  WsClientChannel& operator=(const WsClientChannel&) = delete;

  // Ends reconnection, closes the connection and joins the channel's threads: no hook runs once it
  // returns. The owner calls it before it lets the channel go, while its hooks can still reach the
  // channel; the destructor does the same when it was not called.
  void shutdown();
  // Stores the target, arms reconnection and makes the first attempt at once. A plain channel
  // refuses any host but a literal loopback address (the token would travel in the clear).
  void connect(const std::string& host, int port);
  // Ends reconnection and closes the current connection (1000 "client disconnect").
  void disconnect();
  bool isConnected() const noexcept;
  bool isOpen() const noexcept;
  void setToken(const std::string& token);
  std::string token() const;
  // Why the channel refused to connect or its last attempt was refused (a plain channel to another
  // host, a trust store that does not load, a certificate that failed verification, a handshake the
  // back end answered 401 "token refused by the back end" or 403 "origin refused"); empty after an
  // opening. After a 401 or 403 the channel makes no further attempt until setToken gives another
  // token or connect is called again.
  std::string refusal() const;
  // A send the connection refused, with the error's text (I/O thread).
  using Failed = std::function<void(const std::string&)>;
  // Queues one binary message (a copy) for the current connection, in the order of the calls; false
  // with "not connected" when there is no open connection. The connection takes it on the I/O
  // thread, where a refusal calls onFailed.
  bool send(const void* data, std::size_t length, std::string* error, Failed onFailed = {});
  // Queues a ping carrying the payload behind every message sent before it; false with "not
  // connected" when there is no open connection (a failure on the I/O thread is logged). The peer
  // reads its frames in order, so the pong comes after it has taken those messages.
  bool ping(const std::string& payload, std::string* error);
  // Times the channel opened since it was built.
  uint64_t openCount() const noexcept;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
