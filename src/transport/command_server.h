#pragma once
// The back end's end of the command channel: a WebSocket server on 127.0.0.1 (or, built with TLS
// settings, a WebSocket-over-TLS server on a configured address, for remote front ends) that admits
// clients presenting the token (and no Origin header), numbers each connection as a session (one
// count from 100 for all the command servers of the process), rebuilds every binary message into a
// command stamped with its session, hands it to the installed handler and sends the response back on
// the same connection. Sessions silent longer than the idle interval are closed ("idle timeout",
// 1001); a closed session is reported to the session-close hook.
//
// Threads: the I/O thread runs the library's handlers and never waits for a worker (the handler
// returns at once and replies later, from any thread); the idle watchdog wakes periodically. The
// reply callback may outlive the server: it then sends nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shared/records/wire_records.h"
#include "transport/tls_settings.h"

class WebSocketCommandServer {
 public:
  using Reply = std::function<void(const QKResponse&)>;
  using SyncHandler = std::function<QKResponse(const QKCommand&)>;
  using AsyncHandler = std::function<void(const QKCommand&, Reply)>;

  // token: the Bearer credential every client must present.
  explicit WebSocketCommandServer(std::string token);
  // A server that speaks TLS with the certificate and key of the settings and admits the token
  // whose digest they hold.
  explicit WebSocketCommandServer(const TlsServerSettings& tls);
  ~WebSocketCommandServer();
  WebSocketCommandServer(const WebSocketCommandServer&) = delete;
  WebSocketCommandServer& operator=(const WebSocketCommandServer&) = delete;

  void setSyncHandler(SyncHandler handler);
  void setAsyncHandler(AsyncHandler handler);

  // Listens on the first free port of basePort .. basePort + 10; the bound port, or -1.
  int start(int basePort);
  // Listens on address:port only; the port, or -1 (also when the TLS files did not load).
  int startOn(const std::string& address, int port);
  void stop();
  // Refuses new connections; open sessions and replies in flight carry on (the back end's shut-down).
  void stopListening();
  int port() const noexcept;
  bool started() const noexcept;
  std::size_t sessionCount() const;
  // The connections the listener holds now, in their handshake or open (at most its cap).
  std::size_t connectionCount() const;
  // Handshakes refused so far (missing or wrong token, Origin header).
  uint64_t refusedHandshakes() const noexcept;

  struct Impl;

 private:
  int listenOn(const std::string& address, int basePort, int tries);
  std::shared_ptr<Impl> impl_;
};
