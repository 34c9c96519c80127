/*
 * Builds the OpenSSL contexts for the server and client ends, and tells whether a host is a
 * loopback literal. Both builders set the TLS version floor before loading any file, and the first
 * step that fails ends the build with null and a reason. The client's certificate check runs
 * later, during the handshake, and leaves its reason in the shared TlsVerifyFailure, from which
 * the channel can take it.
 */
#include "transport/tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/ssl/host_name_verification.hpp>

#include <utility>

namespace {
namespace ssl = websocketpp::lib::asio::ssl;

// Appends the earliest error still in OpenSSL's per-thread queue to the library's own message,
// then empties the queue so that a later failure on this thread does not report a stale cause.
std::string sslErrorText(const websocketpp::lib::asio::error_code& ec) {
  std::string text = ec.message();
  const unsigned long queued = ERR_get_error();
  if (queued != 0) {
    char buffer[256];
    ERR_error_string_n(queued, buffer, sizeof buffer);
    text += " (";
    text += buffer;
    text += ")";
  }
  ERR_clear_error();
  return text;
}

// TLS 1.2 at the least; compression and renegotiation of old versions off.
bool restrictProtocols(ssl::context& ctx, std::string* error) {
  websocketpp::lib::asio::error_code ec;
  ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                      ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::no_compression,
                  ec);
  if (!ec && SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_2_VERSION) == 1) return true;
  if (error) *error = "cannot restrict the TLS versions: " + sslErrorText(ec);
  return false;
}
}  // namespace

void TlsVerifyFailure::set(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  text_ = text;
}

// Reading and clearing happen under one lock, so a reason is reported once and cannot be blamed on
// a later attempt.
std::string TlsVerifyFailure::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(text_, std::string());
}

TlsContextPtr makeServerTlsContext(const TlsServerSettings& settings, std::string* error) {
  auto ctx = websocketpp::lib::make_shared<ssl::context>(ssl::context::tls_server);
  if (!restrictProtocols(*ctx, error)) return nullptr;
  websocketpp::lib::asio::error_code ec;
  ctx->use_certificate_chain_file(settings.certFile, ec);
  if (ec) {
    if (error) *error = "cannot load the certificate " + settings.certFile + ": " + sslErrorText(ec);
    return nullptr;
  }
  ctx->use_private_key_file(settings.keyFile, ssl::context::pem, ec);
  if (ec) {
    if (error) *error = "cannot load the private key " + settings.keyFile + ": " + sslErrorText(ec);
    return nullptr;
  }
  // A certificate and a key can each load and still not match; this compares the two. The message
  // needs no queue text, so the queue is cleared by hand here.
  if (SSL_CTX_check_private_key(ctx->native_handle()) != 1) {
    ERR_clear_error();
    if (error) *error = "the private key " + settings.keyFile + " does not belong to the certificate " + settings.certFile;
    return nullptr;
  }
  return ctx;
}

// The callback outlives this call, so it holds its own copy of the host and shares ownership of
// the failure record. That record must not be null: it is written without a check.
TlsContextPtr makeClientTlsContext(const TlsClientSettings& settings, const std::string& host,
                                   std::shared_ptr<TlsVerifyFailure> failure, std::string* error) {
  auto ctx = websocketpp::lib::make_shared<ssl::context>(ssl::context::tls_client);
  if (!restrictProtocols(*ctx, error)) return nullptr;
  websocketpp::lib::asio::error_code ec;
  // A named CA file replaces the system's trust store and does not add to it.
  if (settings.caFile.empty())
    ctx->set_default_verify_paths(ec);
  else
    ctx->load_verify_file(settings.caFile, ec);
  if (ec) {
    if (error)
      *error = (settings.caFile.empty() ? std::string("cannot load the system's trust store")
                                        : "cannot load the CA file " + settings.caFile) +
               ": " + sslErrorText(ec);
    return nullptr;
  }
  ctx->set_verify_mode(ssl::verify_peer | ssl::verify_fail_if_no_peer_cert, ec);
  if (!ec)
    ctx->set_verify_callback(
        [check = ssl::host_name_verification(host), host, failure](bool preverified, ssl::verify_context& vc) {
          // Runs for the certificates of the chain in turn. An issuer's certificate passes on the
          // chain check alone; the server's own must also carry the host's name.
          if (check(preverified, vc)) return true;
          X509_STORE_CTX* store = vc.native_handle();
          const int code = X509_STORE_CTX_get_error(store);
          // When the chain check passed, the refusal can only come from the name comparison, for
          // which the store holds no error code.
          if (!preverified && code != X509_V_OK)
            failure->set(X509_verify_cert_error_string(code));
          else
            failure->set("the certificate was not issued for " + host);
          return false;
        },
        ec);
  if (ec) {
    if (error) *error = "cannot set up certificate verification: " + sslErrorText(ec);
    return nullptr;
  }
  return ctx;
}

// No name is looked up, so "localhost" gives false, as does an empty string. Brackets are stripped
// first: "[::1]" has 5 characters, and substr(1, 3) leaves "::1", which is loopback.
bool isLoopbackHost(const std::string& host) {
  websocketpp::lib::asio::error_code ec;
  std::string literal = host;
  if (literal.size() > 2 && literal.front() == '[' && literal.back() == ']') literal = literal.substr(1, literal.size() - 2);
  const auto address = websocketpp::lib::asio::ip::make_address(literal, ec);
  return !ec && address.is_loopback();
}
