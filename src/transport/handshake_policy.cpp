#include "transport/handshake_policy.h"

#include <cctype>

#include "transport/random_token.h"

HandshakeVerdict checkHandshake(const std::string& authorization, const std::string& origin,
                                const std::string& expectedToken) {
  if (!origin.empty()) return HandshakeVerdict::OriginRefused;
  static const char kScheme[] = "bearer ";
  const std::size_t schemeLength = sizeof kScheme - 1;
  if (authorization.size() <= schemeLength) return HandshakeVerdict::MissingToken;
  for (std::size_t i = 0; i < schemeLength; ++i)
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != kScheme[i]) return HandshakeVerdict::MissingToken;
  std::size_t begin = schemeLength;
  while (begin < authorization.size() && authorization[begin] == ' ') ++begin;
  std::size_t end = authorization.size();
  while (end > begin && authorization[end - 1] == ' ') --end;
  if (end == begin) return HandshakeVerdict::MissingToken;
  // An empty expected token never matches: a server without a token admits nobody.
  if (expectedToken.empty() || !constantTimeEquals(authorization.substr(begin, end - begin), expectedToken))
    return HandshakeVerdict::WrongToken;
  return HandshakeVerdict::Accept;
}

const char* handshakeVerdictText(HandshakeVerdict verdict) noexcept {
  switch (verdict) {
    case HandshakeVerdict::Accept: return "accepted";
    case HandshakeVerdict::MissingToken: return "no bearer token";
    case HandshakeVerdict::WrongToken: return "wrong token";
    case HandshakeVerdict::OriginRefused: return "origin header refused";
  }
  return "?";
}

std::string bearerHeaderValue(const std::string& token) { return "Bearer " + token; }
