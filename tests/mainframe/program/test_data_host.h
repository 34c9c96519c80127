#pragma once
// The address of the market-data service a test serves from its own HTTPS server while that server
// stands: the program fixture's start() names it as DATA_HOST_URL in conf/config.json, so the program
// chooses that service for its market data as it would a configured one. Empty: none (the program
// then serves its market data from the local service).

#include <string>

namespace program_wiring_test {

inline std::string& testDataHost() {
  static std::string host;
  return host;
}

// Names the host for its lifetime.
class TestDataHost {
 public:
  explicit TestDataHost(std::string base) { testDataHost() = std::move(base); }
  ~TestDataHost() { testDataHost().clear(); }
  TestDataHost(const TestDataHost&) = delete;
  TestDataHost& operator=(const TestDataHost&) = delete;
};

}  // namespace program_wiring_test
