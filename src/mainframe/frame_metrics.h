#pragma once
// The lengths and fonts the main frame draws its rows with, at the current UI scale: the height of the
// caption and status rows, and the UI fonts by slot (1 the caption buttons, 2 the tab titles and the
// status row). UI thread only.

#include <cmath>

#include "platform/gfx/gdi_objects.h"

// round(length × scale), the frame's way of scaling its 96-DPI lengths.
inline int scaledLength(float length, float scale) { return static_cast<int>(std::lround(length * scale)); }

float frameUiScale();
// Height of the caption row and of the status row.
int frameBarHeight();
platform::gfx::HFONT frameFont(int slot);
