#pragma once
// The OpenSSL contexts of the TLS channels, for the websocketpp units (compiled as C++17) only. A
// server context loads the certificate chain and key; a client context verifies the peer's chain
// against the trust store (system or CA file) and the certificate's names against the dialled host,
// and records why a verification failed so the channel can say so.

#include <websocketpp/common/asio.hpp>
#include <websocketpp/common/asio_ssl.hpp>
#include <websocketpp/common/memory.hpp>
#include <websocketpp/common/system_error.hpp>

#include <memory>
#include <mutex>
#include <string>

#include "transport/tls_settings.h"

using TlsContextPtr = websocketpp::lib::shared_ptr<websocketpp::lib::asio::ssl::context>;

// The reason of the last failed certificate verification of one client context.
class TlsVerifyFailure {
 public:
  void set(const std::string& text);
  // The recorded reason, cleared by the call; empty when none.
  std::string take();

 private:
  std::mutex mutex_;
  std::string text_;
};

// Null with the reason in error when the files cannot be loaded or do not belong together.
TlsContextPtr makeServerTlsContext(const TlsServerSettings& settings, std::string* error);
// Null with the reason in error when the trust store cannot be loaded.
TlsContextPtr makeClientTlsContext(const TlsClientSettings& settings, const std::string& host,
                                   std::shared_ptr<TlsVerifyFailure> failure, std::string* error);
