#pragma once
// Fields of fixed-layout byte records (command payloads, wire records): a number copied in or out
// whatever its alignment, a text up to its terminating NUL or the end of its field, and a text cut
// to a field by bytes (for fields whose sizes are chosen to hold whole texts).

#include <cstddef>
#include <cstring>
#include <string>

template <typename T>
T numberAt(const unsigned char* record, std::size_t offset) noexcept {
  T v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}

template <typename T>
void putNumberAt(unsigned char* record, std::size_t offset, T v) noexcept {
  std::memcpy(record + offset, &v, sizeof v);
}

inline std::string textAt(const unsigned char* record, std::size_t offset, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(record + offset);
  return std::string(text, strnlen(text, size));
}

// The text at `src` up to its NUL, at most `maxBytes` bytes of it, copied to `dst` and terminated
// there (the bytes after the terminator are left as they are).
inline void copyTextCut(char* dst, const char* src, std::size_t maxBytes) noexcept {
  const std::size_t n = strnlen(src, maxBytes);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// Field to field: at most N-1 bytes, never reading past the source field.
template <std::size_t N, std::size_t M>
void copyTextCut(char (&dst)[N], const char (&src)[M]) noexcept {
  copyTextCut(dst, src, N - 1 < M ? N - 1 : M);
}

// A string (up to its first NUL) into a field: at most N-1 bytes.
template <std::size_t N>
void copyTextCut(char (&dst)[N], const std::string& src) noexcept {
  copyTextCut(dst, src.c_str(), N - 1 < src.size() ? N - 1 : src.size());
}
