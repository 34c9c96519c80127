/*
 * Turns random bytes from OpenSSL into hexadecimal text and compares texts through CRYPTO_memcmp.
 */
#include "transport/random_token.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

std::string makeChannelToken() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (unsigned char b : bytes) {
    // High half first: byte 0xA7 becomes "a7".
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  // Wipes the raw bytes from the stack; a plain memset before return could be optimised away.
  OPENSSL_cleanse(bytes, sizeof bytes);
  return out;
}

std::string makeIdempotencyKey() {
  unsigned char bytes[12];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  uint64_t hi = 0;
  uint32_t lo = 0;
  std::memcpy(&hi, bytes, 8);
  std::memcpy(&lo, bytes + 8, 4);
  char text[40];
  std::snprintf(text, sizeof text, "%016llX-%08llX", static_cast<unsigned long long>(hi),
                static_cast<unsigned long long>(lo));
  return text;
}

bool constantTimeEquals(const std::string& a, const std::string& b) noexcept {
  // Unequal lengths return at once, since CRYPTO_memcmp takes one length for both sides.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
