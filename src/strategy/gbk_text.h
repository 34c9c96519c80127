#pragma once
// Cuts of texts in the system code page (GBK), where a byte from 0x81 to 0xFE starts a two-byte
// character: a cut never splits a character.

#include <cstddef>
#include <string>
#include <string_view>

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::string_view gbkPrefix(std::string_view text, std::size_t limit) noexcept;
// Copies the longest such prefix of at most capacity - 1 bytes into `out` and terminates it.
void copyGbkText(char* out, std::size_t capacity, std::string_view text) noexcept;
