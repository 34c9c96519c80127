/*
 * Judges an opening handshake from its Authorization and Origin headers and builds the matching
 * client header. The checks run in a fixed order: origin, scheme, presence of a token, then the
 * token itself, compared either directly or by its SHA-256 digest. The first check that fails
 * decides the verdict.
 */
#include "transport/handshake_policy.h"

#include <openssl/evp.h>

#include <cctype>

#include "transport/random_token.h"

namespace {
std::string lowerCase(std::string text) {
  // The cast to unsigned char matters, since tolower is undefined for negative char values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

HandshakeVerdict checkHandshake(const std::string& authorization, const std::string& origin,
                                const ExpectedToken& expected) {
  // Tested first, so even a correct token is refused when an Origin header comes with it.
  if (!origin.empty()) return HandshakeVerdict::OriginRefused;
  static const char kScheme[] = "bearer ";
  // sizeof counts the closing zero, so this is 7: the word and one space. A header of 7 characters
  // or fewer has no room for a token.
  const std::size_t schemeLength = sizeof kScheme - 1;
  if (authorization.size() <= schemeLength) return HandshakeVerdict::MissingToken;
  for (std::size_t i = 0; i < schemeLength; ++i)
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != kScheme[i]) return HandshakeVerdict::MissingToken;
  // Spaces around the token are dropped: "Bearer   abc  " gives begin 9 and end 12, hence "abc".
  // Nothing but spaces counts as a missing token, not a wrong one.
  std::size_t begin = schemeLength;
  while (begin < authorization.size() && authorization[begin] == ' ') ++begin;
  std::size_t end = authorization.size();
  while (end > begin && authorization[end - 1] == ' ') --end;
  if (end == begin) return HandshakeVerdict::MissingToken;
  // A configured digest takes precedence and the plain token is then ignored. It is lower-cased
  // before the comparison because tokenSha256Hex writes lower-case digits.
  const std::string presented = authorization.substr(begin, end - begin);
  // An empty expected token never matches: a server without a token admits nobody.
  const bool matches = expected.sha256Hex.empty()
                           ? !expected.token.empty() && constantTimeEquals(presented, expected.token)
                           : constantTimeEquals(tokenSha256Hex(presented), lowerCase(expected.sha256Hex));
  return matches ? HandshakeVerdict::Accept : HandshakeVerdict::WrongToken;
}

HandshakeVerdict checkHandshake(const std::string& authorization, const std::string& origin,
                                const std::string& expectedToken) {
  return checkHandshake(authorization, origin, ExpectedToken{expectedToken, {}});
}

std::string tokenSha256Hex(const std::string& token) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(token.data(), token.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  // High half first: byte 0xAF becomes "af".
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 15]);
  }
  return out;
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
