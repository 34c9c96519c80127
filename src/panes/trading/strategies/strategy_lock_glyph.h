#pragma once
// The padlock a strategy-name cell carries while the strategy or one of its legs is trade-locked: a
// square 9 px wide (times the UI scale), its right edge 2 px left of the cell's, vertically centred;
// closed and red when the strategy itself is locked, open and orange when only legs are. UI thread.

#include "platform/gfx/dc.h"
#include "platform/ui/types.h"

namespace panes::trading {

inline constexpr platform::ui::COLORREF kLockClosed = 0x0000FF;  // (255, 0, 0)
inline constexpr platform::ui::COLORREF kLockOpen = 0x00A5FF;    // (255, 165, 0)

platform::ui::RECT lockGlyphRect(const platform::ui::RECT& cell, float scale);
void drawLockGlyph(platform::gfx::DC& dc, const platform::ui::RECT& cell, float scale, bool closed);

}  // namespace panes::trading
