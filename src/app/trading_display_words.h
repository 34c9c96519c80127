#pragma once
// Display words of the trading panes, read by position: the DOM ladder's offset modes (UTF-8), the
// column titles of the multi-leg property pane's leg grid (GBK, drawn with the ANSI text calls) and the
// trailing-distance choices of a strategy's stop menu (ASCII; item i carries command 10400 + i).

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kDomOffsetModeCount = 4;
inline constexpr std::size_t kMultilegLegColumnCount = 19;
inline constexpr std::size_t kTrailingTickChoiceCount = 11;
inline constexpr int32_t kTrailingTickFirstCommand = 10400;

extern const char* const DOM_OFFSET_MODE_NAMES[kDomOffsetModeCount];       // 自动 开仓 平仓 平今
extern const char* const MULTILEG_LEG_COLUMN_TITLES[kMultilegLegColumnCount];
extern const char* const TRAILING_TICK_CHOICES[kTrailingTickChoiceCount];  // "3 tick" .. "100 tick"

// The position of the trailing choice whose label equals "<ticks> tick", or -1: the item checked in a
// strategy's stop menu while its trailing stop is on.
int trailingTickChoiceOf(int32_t ticks) noexcept;
