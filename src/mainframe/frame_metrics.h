#pragma once
// The lengths and fonts the main frame draws its rows with, at the current UI scale: the height of the
// caption and status rows, and the UI fonts by slot (1 the caption buttons, 2 the tab titles and the
// status row). UI thread only.

#include <cmath>

#include "platform/gfx/gdi_objects.h"
#include "platform/ui/types.h"

// round(length × scale), the frame's way of scaling its 96-DPI lengths.
inline int scaledLength(float length, float scale) { return static_cast<int>(std::lround(length * scale)); }

// Whether the point lies in the rectangle (right and bottom edges excluded).
inline bool rectContains(const platform::ui::RECT& r, platform::ui::POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

float frameUiScale();
// Height of the caption row and of the status row.
int frameBarHeight();
platform::gfx::HFONT frameFont(int slot);
