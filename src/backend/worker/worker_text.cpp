/*
 * Bounded text copies that end on a character boundary, and a comparison that ignores outer
 * spaces.
 */
#include "backend/worker/worker_text.h"

#include <cstring>

void copyUtf8Cut(char* field, std::size_t capacity, const char* text) noexcept {
  if (capacity == 0) return;
  const char* src = text ? text : "";
  std::size_t n = std::strlen(src);
  if (n > capacity - 1) {
    // src[n] is the first byte left out; while it is a continuation byte the cut would split a
    // character. One 3-byte character at capacity 3 goes from 2 to 0.
    n = capacity - 1;
    while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, src, n);
  field[n] = '\0';
}

void copyGbkCut(char* field, std::size_t capacity, const char* text) noexcept {
  if (capacity == 0) return;
  const char* src = text ? text : "";
  const std::size_t limit = capacity - 1;
  std::size_t n = 0;
  while (src[n] != '\0') {
    // A trail byte can equal an ASCII byte, so boundaries are found only by scanning from the
    // start.
    const std::size_t width = static_cast<unsigned char>(src[n]) >= 0x81 && src[n + 1] != '\0' ? 2 : 1;
    if (n + width > limit) break;
    n += width;
  }
  std::memcpy(field, src, n);
  field[n] = '\0';
}

bool sameTrimmedText(const char* a, const char* b) noexcept {
  if (a == nullptr || b == nullptr) return false;
  const auto span = [](const char*& text) {
    while (*text == ' ') ++text;
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    return n;
  };
  const std::size_t na = span(a), nb = span(b);
  return na != 0 && na == nb && std::memcmp(a, b, na) == 0;
}
