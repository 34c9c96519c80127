#pragma once
// Row tables in a response body: a 24-byte page header (header size, record size, count, total,
// offset) followed by `count` packed records. A table is accepted only when the answer succeeded, the
// record size is the one expected, the count is not negative and the body holds every announced row.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/records/wire_records.h"

struct PageHeader {
  int32_t headerSize;
  int32_t recordSize;
  int32_t count;
  int32_t total;
  int32_t offset;
  int32_t zero;
};
static_assert(sizeof(PageHeader) == 24);

using RowBytes = std::vector<std::vector<unsigned char>>;

struct RowTable {
  int32_t code = kResultInvalidArgument;  // the response's result, or 1009 for a rejected table
  int32_t count = 0;
  int32_t total = 0;
  bool truncated = false;  // fewer rows than the answer holds in all
};

// Checks the body; on acceptance appends the rows (each recordSize bytes) to `out` when given.
RowTable readRowTable(const QKResponse& response, int32_t recordSize, RowBytes* out);

// The body as text: up to bodyLength bytes, or to its NUL when no length is declared.
std::string responseBodyText(const QKResponse& response, std::size_t limit = kResponseBodyCapacity);
