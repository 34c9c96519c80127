#pragma once
// The paged answer of a list query (accounts, options, run states) as a scripted back end gives it:
// the 24-byte page header, then `count` copies of one record.

#include <cstdint>
#include <cstring>
#include <vector>

#include "proxy_test_support.h"

namespace settings_ui_test {

inline QKResponse answeredPage(std::size_t recordSize, const void* row, int32_t count) {
  std::vector<unsigned char> body(24 + recordSize * static_cast<std::size_t>(count));
  const int32_t header[6] = {24, static_cast<int32_t>(recordSize), count, count, 0, 0};
  std::memcpy(body.data(), header, sizeof header);
  for (int32_t i = 0; i < count; ++i) std::memcpy(body.data() + 24 + recordSize * static_cast<std::size_t>(i), row, recordSize);
  return proxy_test::AnsweringCommandTransport::response(0, "", body.data(), static_cast<int32_t>(body.size()));
}

}  // namespace settings_ui_test
