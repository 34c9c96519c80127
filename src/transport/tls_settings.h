#pragma once
// What a channel needs to run over TLS. The server presents a certificate chain and its private key
// (PEM files) and admits the clients whose token has the configured digest; the client verifies the server's certificate against the system's trust store, or
// against the certificates of a CA file when one is named, and checks that it was issued for the
// host it dialled.

#include <string>

struct TlsServerSettings {
  std::string certFile;     // PEM: the server's certificate, then any intermediates
  std::string keyFile;      // PEM: its private key
  std::string tokenSha256;  // the SHA-256 digest (hex) of the token remote clients present
};

struct TlsClientSettings {
  std::string caFile;  // PEM bundle of trusted certificates; empty: the system's trust store
};

// True for a literal loopback address (127.0.0.0/8, ::1): the only hosts a plain channel may reach.
bool isLoopbackHost(const std::string& host);
