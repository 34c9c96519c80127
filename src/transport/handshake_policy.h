#pragma once
// Who may open a loopback channel: a client that presents this run's token as a Bearer credential in
// the opening handshake, and no browser page (a handshake that carries an Origin header is refused,
// so a web page cannot reach the channels through the user's browser).

#include <string>

enum class HandshakeVerdict { Accept, MissingToken, WrongToken, OriginRefused };

// What a server admits: this run's token itself, or, for a token kept in a configuration file, only
// its SHA-256 digest (the file never holds the token).
struct ExpectedToken {
  std::string token;      // compared as it is, when sha256Hex is empty
  std::string sha256Hex;  // when not empty: the digest of the presented token, in hex, must equal it
};

// authorization and origin are the request's header values (empty when absent).
HandshakeVerdict checkHandshake(const std::string& authorization, const std::string& origin,
                                const ExpectedToken& expected);
HandshakeVerdict checkHandshake(const std::string& authorization, const std::string& origin,
                                const std::string& expectedToken);
// The SHA-256 digest of a token as 64 lower-case hex digits; empty when the digest fails.
std::string tokenSha256Hex(const std::string& token);
const char* handshakeVerdictText(HandshakeVerdict verdict) noexcept;
// The Authorization header value a client presents for a token ("Bearer <token>").
std::string bearerHeaderValue(const std::string& token);
