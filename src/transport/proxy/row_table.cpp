/*
 * Turns the raw body of a reply into rows or text. readRowTable checks the result, the length and
 * the header in that order and fills counts and rows only once all have passed, so a rejected
 * table leaves out untouched. responseBodyText works independently of it.
 */
#include "transport/proxy/row_table.h"

#include <cstring>

RowTable readRowTable(const QKResponse& response, int32_t recordSize, RowBytes* out) {
  RowTable t;
  if (response.result != kResultOk) {
    t.code = response.result;
    return t;
  }
  const int64_t length = response.bodyLength;
  if (length < static_cast<int64_t>(sizeof(PageHeader)) || length > kResponseBodyCapacity) return t;
  PageHeader h;
  std::memcpy(&h, response.body, sizeof h);
  if (h.recordSize != recordSize || h.count < 0) return t;
  // 64-bit arithmetic: a huge count never wraps into an accepted size.
  if (length < static_cast<int64_t>(sizeof h) + static_cast<int64_t>(recordSize) * h.count) return t;
  t.code = kResultOk;
  t.count = h.count;
  t.total = h.total;
  t.truncated = h.count < h.total;
  if (out) {
    const unsigned char* p = response.body + sizeof h;
    // Rows go behind whatever out already holds. With a recordSize of 48, row 2 starts at body
    // byte 24 + 96 = 120.
    for (int32_t i = 0; i < h.count; ++i, p += recordSize) out->emplace_back(p, p + recordSize);
  }
  return t;
}

std::string responseBodyText(const QKResponse& response, std::size_t limit) {
  const char* body = reinterpret_cast<const char*>(response.body);
  std::size_t n;
  if (response.bodyLength > 0 && response.bodyLength <= kResponseBodyCapacity)
    n = static_cast<std::size_t>(response.bodyLength);
  else
    n = strnlen(body, sizeof response.body);
  if (n > limit) n = limit;
  // A text ends at its first NUL even when a length is declared.
  return std::string(body, strnlen(body, n));
}
