#pragma once
// Fields of fixed-layout byte records (command payloads, wire records): a number copied out whatever
// its alignment, and a text up to its terminating NUL or the end of its field.

#include <cstddef>
#include <cstring>
#include <string>

template <typename T>
T numberAt(const unsigned char* record, std::size_t offset) noexcept {
  T v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}

inline std::string textAt(const unsigned char* record, std::size_t offset, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(record + offset);
  return std::string(text, strnlen(text, size));
}
