#pragma once
// The drawing helpers every self-drawn scroll bar shares, so all of them look alike: an arrow button
// and a thumb in the theme's scroll colours.

#include "platform/gfx/dc.h"

namespace ui::docking {

// `first`: the left (horizontal) or upper (vertical) button.
void drawScrollArrowButton(platform::gfx::DC& dc, const platform::gfx::RECT& r, bool horizontal, bool hot, bool pressed,
                           bool first);
void drawScrollThumb(platform::gfx::DC& dc, const platform::gfx::RECT& r, bool hot, bool pressed);

}  // namespace ui::docking
