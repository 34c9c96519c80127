#pragma once
// The back end's end of the event stream: a WebSocket server on 127.0.0.1 (or, built with TLS
// settings, a WebSocket-over-TLS server on a configured address, for remote front ends) that admits
// clients presenting the token (and no Origin header), takes their subscription op frames, files each
// published event under its subscription type and sends it to every connection whose subscriptions
// match (an empty key takes every key of the type). The last funds event of every account is kept and
// replayed to each new subscriber of the funds type. Contract tables go out as bulk frames.
//
// Each connection has a cap on the bytes queued for it: past the cap, droppable events (ticks,
// message volumes) are dropped and counted; a connection that stays over the cap, or grows to four
// times it, is closed, so a stalled client never grows the back end's memory without bound.
//
// publish* may be called from any thread and take no lock of the server's own per event (a funds
// event takes it to be kept): each publishing thread reads its own reference to an immutable copy of
// the connection table, which opening, closing and subscription changes republish under the table's
// mutex (a thread takes the mutex once to pick up a new copy); the mutex is never held while
// sending. A tick allocates nothing in the server itself; the socket library queues its frame.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "shared/records/wire_records.h"
#include "transport/tls_settings.h"

class WebSocketStreamServer {
 public:
  explicit WebSocketStreamServer(std::string token);
  // A server that speaks TLS with the certificate and key of the settings and admits the token
  // whose digest they hold.
  explicit WebSocketStreamServer(const TlsServerSettings& tls);
  ~WebSocketStreamServer();
  WebSocketStreamServer(const WebSocketStreamServer&) = delete;
  WebSocketStreamServer& operator=(const WebSocketStreamServer&) = delete;

  // Listens on 127.0.0.1 from basePort upward (11 ports); the port, or -1.
  int start(int basePort);
  // Listens on address:port only; the port, or -1 (also when the TLS files did not load).
  int startOn(const std::string& address, int port);
  void stop();
  int port() const noexcept;
  bool started() const noexcept;

  void publishEvent(const StreamEvent& event);
  void publishBulkFrame(int32_t subscriptionType, const void* bytes, std::size_t length);
  // Cuts a table of 728-byte contract records into bulk frames of at most 1440 records.
  void publishContractTable(int32_t exchangeKind, const char* sourceKey, const void* records, int count);

  std::size_t connectionCount() const;
  // Connections whose subscriptions were applied (for tests that wait for their op frames).
  std::size_t subscriptionCount() const;
  uint64_t droppedEvents() const noexcept;
  uint64_t stalledClosed() const noexcept;
  uint64_t refusedHandshakes() const noexcept;

  struct Impl;

 private:
  int listenOn(const std::string& address, int basePort, int tries);
  std::shared_ptr<Impl> impl_;
};
