#pragma once
// The data service's answer of one-minute bars for the program's chart runs: n bars from 2024-06-07
// 09:00 China time, the trading day before the replay day (the chart of a paper contract drops the
// bars from the replay clock on), or from `start` when given, their opens from `base` (3490 unless
// given) up by 0 to 6.

#include <cstdint>
#include <string>

#include "app/md_http_client.h"

namespace program_wiring_test {

template <typename T>
void putRaw(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

inline std::string minuteBarFrame(int32_t n, float base = 3490.0f, int64_t start = 1717722000) {
  std::string f;
  putRaw<uint32_t>(f, kMarketFrameTag);
  putRaw<int32_t>(f, n);
  for (int32_t i = 0; i < n; ++i) {
    putRaw<int64_t>(f, start + 60 * static_cast<int64_t>(i));
    const float open = base + static_cast<float>(i % 7), close = open + 2.0f;
    for (const float v : {open, close + 1.0f, open - 1.0f, close}) putRaw<float>(f, v);
    putRaw<int32_t>(f, 10 + i);
  }
  return f;
}

}  // namespace program_wiring_test
