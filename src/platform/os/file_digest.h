#pragma once
// SHA-256 digests of a file's bytes and of bytes in memory.

#include <string>
#include <string_view>

namespace platform::os {

// Lower-case hexadecimal (64 characters), or empty when the file cannot be read.
std::string sha256FileHex(const std::string& path);
// Lower-case hexadecimal (64 characters) of `bytes`.
std::string sha256Hex(std::string_view bytes);

}  // namespace platform::os
