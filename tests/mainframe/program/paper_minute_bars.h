#pragma once
// The data service's answer of one-minute bars for the paper runs: n bars from 2024-06-07 09:00 China
// time, the trading day before the replay day (the chart of a paper contract drops the bars from the
// replay clock on), as the K-line interface frames them; and the application tests' local HTTPS
// server answering the K-line interface with 120 of them, trusted while it stands.

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/http_client.h"
#include "app/https_test_server.h"
#include "app/md_http_client.h"

namespace program_wiring_test {

template <typename T>
void putFrameValue(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

inline std::string minuteBarFrame(int32_t n) {
  std::string f;
  putFrameValue<uint32_t>(f, kMarketFrameTag);
  putFrameValue<int32_t>(f, n);
  for (int32_t i = 0; i < n; ++i) {
    putFrameValue<int64_t>(f, 1717722000 + 60 * static_cast<int64_t>(i));
    const float open = 3490.0f + static_cast<float>(i % 7), close = open + 2.0f;
    for (const float v : {open, close + 1.0f, open - 1.0f, close}) putFrameValue<float>(f, v);
    putFrameValue<int32_t>(f, 10 + i);
  }
  return f;
}

class MinuteBarService {
 public:
  explicit MinuteBarService(const std::filesystem::path& folder) : server(makeFolder(folder)) {
    server.route("/api/v1/kline", [](const test_http::Request&) {
      return test_http::Reply::text(200, minuteBarFrame(120), "application/octet-stream");
    });
    setHttpCaFile(server.caFile());
  }
  ~MinuteBarService() { setHttpCaFile({}); }

  test_http::HttpsTestServer server;

 private:
  static std::string makeFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    return folder.string();
  }
};

}  // namespace program_wiring_test
