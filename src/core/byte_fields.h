#pragma once
// Fields of fixed-layout byte records (command payloads, wire records, broker records): a record of
// zeros, a number copied in or out whatever its alignment, a text up to its terminating NUL or the end
// of its field, and a text cut to a field by bytes (for fields whose sizes are chosen to hold whole
// texts).

#include <cstddef>
#include <cstring>
#include <string>

// A record with every byte zero (broker records are filled field by field from there).
template <typename T>
T zeroed() noexcept {
  T record;
  std::memset(&record, 0, sizeof record);
  return record;
}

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

// The text of a field of `capacity` bytes, up to its NUL or the field's end.
inline std::string fieldText(const char* field, std::size_t capacity) {
  return std::string(field, strnlen(field, capacity));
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
