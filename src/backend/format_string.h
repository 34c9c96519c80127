#pragma once
// printf-style formatting into a string: the result is measured first, then written.

#include <string>

// Throws std::runtime_error("Error during formatting.") for a format the C library cannot render or
// a result longer than 2,147,483,646 bytes.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
