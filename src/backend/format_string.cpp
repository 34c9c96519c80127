/*
 * Formats through vsnprintf twice, first without a buffer to learn the length, then into a string
 * of that size.
 */
#include "backend/format_string.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

std::string formatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  // Measuring uses up its argument list, so it works on a copy.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0 || length > 2147483646) {
    va_end(args);
    throw std::runtime_error("Error during formatting.");
  }
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.resize(static_cast<std::size_t>(length));
  return text;
}
