#include "app/trading_display_words.h"

#include <cstdio>
#include <cstring>

const char* const DOM_OFFSET_MODE_NAMES[kDomOffsetModeCount] = {"自动", "开仓", "平仓", "平今"};

// GBK (code page 936): 腿 合约 最新价 成本价 方向 腿数 持仓 持盈 浮盈 倍数, three untitled columns,
// Delta Gamma Theta Vega IV, 取价.
const char* const MULTILEG_LEG_COLUMN_TITLES[kMultilegLegColumnCount] = {
    "\xcd\xc8",
    "\xba\xcf\xd4\xbc",
    "\xd7\xee\xd0\xc2\xbc\xdb",
    "\xb3\xc9\xb1\xbe\xbc\xdb",
    "\xb7\xbd\xcf\xf2",
    "\xcd\xc8\xca\xfd",
    "\xb3\xd6\xb2\xd6",
    "\xb3\xd6\xd3\xaf",
    "\xb8\xa1\xd3\xaf",
    "\xb1\xb6\xca\xfd",
    "",
    "",
    "",
    "Delta",
    "Gamma",
    "Theta",
    "Vega",
    "IV",
    "\xc8\xa1\xbc\xdb",
};

const char* const TRAILING_TICK_CHOICES[kTrailingTickChoiceCount] = {
    "3 tick", "5 tick", "7 tick", "10 tick", "15 tick", "20 tick", "30 tick", "40 tick", "50 tick", "75 tick", "100 tick"};

int trailingTickChoiceOf(int32_t ticks) noexcept {
  char label[32];
  std::snprintf(label, sizeof label, "%d tick", ticks);
  for (std::size_t i = 0; i < kTrailingTickChoiceCount; ++i)
    if (std::strcmp(label, TRAILING_TICK_CHOICES[i]) == 0) return static_cast<int>(i);
  return -1;
}
