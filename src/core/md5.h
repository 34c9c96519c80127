#pragma once
// MD5 digest (RFC 1321).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct Md5Context {
    std::uint32_t bitLength[2];  // low word first
    std::uint32_t state[4];
    std::uint8_t block[64];

    Md5Context() { reset(); }
    void reset();
    void update(const void* bytes, std::size_t count);
    void final(std::uint8_t digest[16]);
};

// A finished digest as 32 lower-case hexadecimal digits.
std::string md5DigestHex(const std::uint8_t digest[16]);

// Lower-case hexadecimal MD5 of a text (32 characters).
std::string md5Hex(std::string_view bytes);
