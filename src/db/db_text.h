#pragma once
// Text helpers of the database layer's messages.

#include <cstddef>
#include <string>

// Cuts a UTF-8 text to at most `maxBytes` bytes without splitting a character.
std::string cutUtf8(std::string text, std::size_t maxBytes);

// printf-style formatting into at most `maxBytes` bytes (UTF-8, cut at a character boundary).
std::string formatUtf8Bounded(std::size_t maxBytes, const char* format, ...) __attribute__((format(printf, 2, 3)));
