#pragma once
// The colours both paint paths of the scrolling table use (COLORREF, 0x00BBGGRR).

#include "platform/gfx/win_types.h"

namespace ui::controls::table_colours {

inline constexpr platform::gfx::COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF, kGrey = 0x808080,
                                         kHighlight = 0x502822, kOddRow = 0x29201D, kHoverCell = 0x825046,
                                         kDropLine = 0xCC7A00;

}  // namespace ui::controls::table_colours
