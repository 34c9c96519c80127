#pragma once
// Who may open a loopback channel: a client that presents this run's token as a Bearer credential in
// the opening handshake, and no browser page (a handshake that carries an Origin header is refused,
// so a web page cannot reach the channels through the user's browser).

#include <string>

enum class HandshakeVerdict { Accept, MissingToken, WrongToken, OriginRefused };

// authorization and origin are the request's header values (empty when absent).
HandshakeVerdict checkHandshake(const std::string& authorization, const std::string& origin,
                                const std::string& expectedToken);
const char* handshakeVerdictText(HandshakeVerdict verdict) noexcept;
// The Authorization header value a client presents for a token ("Bearer <token>").
std::string bearerHeaderValue(const std::string& token);
