#pragma once
// The back end's end of the command channel: a WebSocket server on 127.0.0.1 that admits clients
// presenting this run's token (and no Origin header), numbers each connection as a session from 100,
// rebuilds every binary message into a command stamped with its session, hands it to the installed
// handler and sends the response back on the same connection. Sessions silent longer than the idle
// interval are closed ("idle timeout", 1001); a closed session is reported to the session-close hook.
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

class WebSocketCommandServer {
 public:
  using Reply = std::function<void(const QKResponse&)>;
  using SyncHandler = std::function<QKResponse(const QKCommand&)>;
  using AsyncHandler = std::function<void(const QKCommand&, Reply)>;

  // token: the Bearer credential every client must present.
  explicit WebSocketCommandServer(std::string token);
  ~WebSocketCommandServer();
  WebSocketCommandServer(const WebSocketCommandServer&) = delete;
  WebSocketCommandServer& operator=(const WebSocketCommandServer&) = delete;

  void setSyncHandler(SyncHandler handler);
  void setAsyncHandler(AsyncHandler handler);

  // Listens on the first free port of basePort .. basePort + 10; the bound port, or -1.
  int start(int basePort);
  void stop();
  // Refuses new connections; open sessions and replies in flight carry on (the back end's shut-down).
  void stopListening();
  int port() const noexcept;
  bool started() const noexcept;
  std::size_t sessionCount() const;
  // Handshakes refused so far (missing or wrong token, Origin header).
  uint64_t refusedHandshakes() const noexcept;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};
