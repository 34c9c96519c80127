#pragma once
// The options record (738) of the spread maker the paper runs trade: leg B m2409 at its bid against
// leg A rb2410 at its last price, one lot each; one extra tick of leg A as cost, a first batch of 1
// and at most 2; one buy tier at 500 for up to 3 lots with a take-profit of 2 ticks.

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/byte_fields.h"
#include "shared/autotrade_model/zr_auto_trade_tools.h"

inline std::vector<unsigned char> spreadTierOptionsRecord(std::int64_t autoTradeId) {
  std::vector<unsigned char> r(tillerbay::kSpreadTierOptionsBytes, 0);
  putNumberAt<std::int32_t>(r.data(), 0, 1);
  putNumberAt<std::int32_t>(r.data(), 4, 1);
  putNumberAt<std::int64_t>(r.data(), 8, autoTradeId);
  std::memcpy(r.data() + 16, "rb2410", 6);
  std::memcpy(r.data() + 49, "m2409", 5);
  const std::int32_t legs[4] = {0, 1, 1, 1};
  for (int i = 0; i < 4; ++i) putNumberAt(r.data(), 128 + 4 * static_cast<std::size_t>(i), legs[i]);
  const std::int32_t settings[10] = {1, 0, 2, 1, 2, 3, 470, 470, 3800, 3800};
  for (int i = 0; i < 10; ++i) putNumberAt(r.data(), 144 + 4 * static_cast<std::size_t>(i), settings[i]);
  unsigned char* tier = r.data() + 184;
  tier[0] = 1;
  tier[1] = 1;
  putNumberAt<std::int32_t>(tier, 4, 3);
  putNumberAt<std::int32_t>(tier, 8, 2);
  putNumberAt<double>(tier, 16, 500.0);
  return r;
}
