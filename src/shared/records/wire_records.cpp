#include "shared/records/wire_records.h"

#include <cstring>

void copyFixedText(char* field, std::size_t capacity, const char* text) noexcept {
  if (field == nullptr || capacity == 0) return;
  std::size_t n = 0;
  if (text != nullptr) {
    while (n + 1 < capacity && text[n] != '\0') ++n;
    std::memcpy(field, text, n);
  }
  std::memset(field + n, 0, capacity - n);
}

void setResponse(QKResponse& response, int32_t requestId, int32_t result, const char* message) noexcept {
  response.requestId = requestId;
  response.result = result;
  copyFixedText(response.message, message);
}
