#include "shared/records/wire_records.h"

#include <cstring>

#include "core/text_util.h"

void copyFixedText(char* field, std::size_t capacity, const char* text) noexcept {
  if (field == nullptr || capacity == 0) return;
  std::size_t n = 0;
  if (text != nullptr) {
    // A few bytes past the field show whether the cut falls inside a character; never half a one.
    n = characterCutLength(text, ::strnlen(text, capacity + 4), capacity - 1);
    std::memcpy(field, text, n);
  }
  std::memset(field + n, 0, capacity - n);
}

std::size_t utf8BoundaryLength(const char* text, std::size_t n) noexcept {
  if (text == nullptr || n == 0) return 0;
  // The start of the last character, and the length its lead byte announces.
  std::size_t start = n;
  int back = 0;
  while (start > 0 && back < 4 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start, ++back;
  if (start == 0) return back > 0 ? 0 : n;
  const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
  const std::size_t need = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
  return (n - (start - 1)) >= need ? n : start - 1;
}

void copyUtf8Text(char* field, std::size_t capacity, const char* text) noexcept {
  if (field == nullptr || capacity == 0) return;
  std::size_t n = 0;
  if (text != nullptr) {
    while (n + 1 < capacity && text[n] != '\0') ++n;
    n = utf8BoundaryLength(text, n);
    std::memcpy(field, text, n);
  }
  std::memset(field + n, 0, capacity - n);
}

void setResponse(QKResponse& response, int32_t requestId, int32_t result, const char* message) noexcept {
  response.requestId = requestId;
  response.result = result;
  copyUtf8Text(response.message, message);
}
