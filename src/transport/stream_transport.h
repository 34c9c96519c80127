#pragma once
// The client end of the event stream. It keeps the set of (subscription type, key) pairs the client
// wants and sends them as op frames, resends the whole set after every (re)connection, and hands each
// incoming frame to the stream decoders, or, for an event they do not take, to its own handler. Op
// frames of subscribe, unsubscribe and the resend go out in one serialised order. Reconnection and
// pings are those of the command transport (WsClientChannel).
//
// Frames, opens and closes arrive on the transport's I/O thread: the decoders, the handler and the
// reconnection handler run there, one frame at a time, with no transport lock held.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "transport/tls_settings.h"

class IStreamTransport {
 public:
  using Handler = std::function<void(int32_t type, const char* key, const unsigned char* payload)>;
  virtual ~IStreamTransport() = default;
  virtual void subscribe(int32_t subType, const char* key) = 0;
  virtual void unsubscribe(int32_t subType, const char* key) = 0;
  virtual void unsubscribeAll(int32_t subType) = 0;
  virtual void setHandler(Handler handler) = 0;
  virtual void setReconnectHandler(std::function<void()> handler) = 0;
  virtual bool connect(const char* host, int32_t port) = 0;
  virtual void disconnect() = 0;
  virtual bool isConnected() const = 0;
  virtual bool authenticate(const char* token) = 0;
};

class WebSocketStreamTransport final : public IStreamTransport {
 public:
  WebSocketStreamTransport();
  // Over TLS (wss), the server's certificate verified as the settings say.
  explicit WebSocketStreamTransport(const TlsClientSettings& tls);
  ~WebSocketStreamTransport() override;

  void subscribe(int32_t subType, const char* key) override;
  void unsubscribe(int32_t subType, const char* key) override;
  void unsubscribeAll(int32_t subType) override;
  void setHandler(Handler handler) override;
  void setReconnectHandler(std::function<void()> handler) override;
  bool connect(const char* host, int32_t port) override;
  void disconnect() override;
  bool isConnected() const override;
  bool authenticate(const char* token) override;
  // Why the transport refused to connect, or its last attempt was refused; empty once open.
  std::string refusal() const;

  // Pairs held for resending.
  std::size_t subscriptionCount() const;

  struct Impl;

 private:
  explicit WebSocketStreamTransport(const TlsClientSettings* tls);
  std::unique_ptr<Impl> impl_;
};
