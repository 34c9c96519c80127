#pragma once
// The look the generator view and the spread composer share for their leg tables: the theme colours
// (COLORREF), the open and delete icons, and lengths at the UI scale.

#include <cmath>

#include "platform/gfx/dc.h"

namespace panes::contracts::leg_table {

inline constexpr platform::gfx::COLORREF kWhite = 0xFFFFFF, kGrey = 0x808080, kHeader = 0x302820, kShade = 0x1E1A18,
                                         kHover = 0x502822, kSelected = 0x6E4A2A, kBuy = 0x3232FF, kSell = 0x35AC35,
                                         kSeparator = 0x5A5A5A, kFrame = 0x82604D;
inline constexpr int kOpenIcon = 372, kDeleteIcon = 376;

// A 96-DPI length at the scale, rounded.
inline int scaled(int pixels, float scale) { return static_cast<int>(std::lround(pixels * scale)); }

}  // namespace panes::contracts::leg_table
