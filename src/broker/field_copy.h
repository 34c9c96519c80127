#pragma once
// Bounded copies between fixed text fields of broker records and of the program's records: at most
// the destination's size minus one bytes, cut at a character boundary, never reading past the source field (broker fields
// need not be terminated), always terminated and zero-padded.

#include <cstddef>
#include <cstring>

#include "core/text_util.h"

inline void copyField(char* dst, std::size_t dstSize, const char* src, std::size_t srcSize) noexcept {
  if (dstSize == 0) return;
  std::size_t n = src ? ::strnlen(src, srcSize) : 0;
  if (n > dstSize - 1) n = characterCutLength(src, n, dstSize - 1);  // never half a character
  if (n) std::memcpy(dst, src, n);
  std::memset(dst + n, 0, dstSize - n);
}

// Field to field.
template <std::size_t D, std::size_t S>
inline void copyField(char (&dst)[D], const char (&src)[S]) noexcept {
  copyField(dst, D, src, S);
}

// A NUL-terminated text (null counts as empty) into a field, at most maxChars characters.
template <std::size_t D>
inline void copyText(char (&dst)[D], const char* src, std::size_t maxChars = D - 1) noexcept {
  const std::size_t cap = maxChars + 1 < D ? maxChars + 1 : D;
  copyField(dst, cap, src, src ? cap : 0);
  if (cap < D) std::memset(dst + cap, 0, D - cap);
}
