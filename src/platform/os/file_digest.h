#pragma once
// The SHA-256 digest of a file's bytes.

#include <string>

namespace platform::os {

// Lower-case hexadecimal (64 characters), or empty when the file cannot be read.
std::string sha256FileHex(const std::string& path);

}  // namespace platform::os
