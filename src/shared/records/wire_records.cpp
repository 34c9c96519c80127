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

void setResponse(QKResponse& response, int32_t requestId, int32_t result, const char* message) noexcept {
  response.requestId = requestId;
  response.result = result;
  copyFixedText(response.message, message);
}
