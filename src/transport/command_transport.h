#pragma once
// The client end of the command channel. Every command gets a request id (1 upward, wrapping back to
// 1), travels as one binary message and is answered exactly once: by the server's response, or locally
// with 2003 (not connected, or the transport disconnected), 1010 (the send failed) or 2004 (no answer
// by the transport deadline of its code, settled by the housekeeping tick). Reconnects with back-off
// and keeps the connection alive with pings (see WsClientChannel).
//
// Completions run on the thread that settles the request (the I/O thread for answers, the
// housekeeping thread for time-outs, the caller's thread for local answers); no lock is held while one
// runs.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "transport/tls_settings.h"

#include "shared/records/wire_records.h"

class ICommandTransport {
 public:
  using Completion = std::function<void(const QKResponse&)>;
  virtual ~ICommandTransport() = default;
  virtual std::future<QKResponse> sendCommand(const QKCommand& command) = 0;
  virtual void sendCommand(const QKCommand& command, Completion completion) = 0;
  virtual bool connect(const char* host, int32_t port) = 0;
  virtual void disconnect() = 0;
  virtual bool isConnected() const = 0;
  virtual bool authenticate(const char* token) = 0;
  virtual const char* token() const = 0;
};

class WebSocketCommandTransport final : public ICommandTransport {
 public:
  WebSocketCommandTransport();
  // Over TLS (wss), the server's certificate verified as the settings say.
  explicit WebSocketCommandTransport(const TlsClientSettings& tls);
  ~WebSocketCommandTransport() override;

  std::future<QKResponse> sendCommand(const QKCommand& command) override;
  void sendCommand(const QKCommand& command, Completion completion) override;
  // Starts connecting in the background; always false (poll isConnected).
  bool connect(const char* host, int32_t port) override;
  void disconnect() override;
  bool isConnected() const override;
  // Stores the token presented in every later handshake; always false (not verified here).
  bool authenticate(const char* token) override;
  // Why the transport refused to connect, or its last attempt was refused; empty once open.
  std::string refusal() const;
  const char* token() const override;

  // Called after every opening handshake, the first included.
  void setOpenHandler(std::function<void()> handler);
  // Requests waiting for their answer.
  std::size_t pendingCount() const;
  // Test aid: the next request id to hand out.
  void setNextRequestIdForTest(int32_t id);

  struct Impl;

 private:
  explicit WebSocketCommandTransport(const TlsClientSettings* tls);
  std::unique_ptr<Impl> impl_;
};
