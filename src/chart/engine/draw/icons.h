#pragma once
// Icons and images by resource id: the process-wide cache of decoded PNG resources, the icon table that
// gives a small icon's 96-pixel variant when it is asked for larger than the small icon, and the
// drawing of an image centred in a rectangle at an opacity, on a GDI device context or (d2dDrawIcon) on
// a window's Direct2D context. UI thread only: the cache has no lock.

#include <cstddef>

#include "platform/gfx/dc.h"
#include "platform/gfx/image.h"

namespace chart::engine {

struct IconPair {
  int smallId, largeId, threshold;
};
inline constexpr size_t kIconPairs = 35;
const IconPair (&iconTable())[kIconPairs];

// The id to draw for an icon at a size: its large variant when it is in the table and size > threshold.
int mapIconId(int iconId, int size);

// The decoded PNG resource of an id, or null (a missing or undecodable resource, cached as null).
const platform::gfx::Image* getCachedImage(int resourceId);

// Draws `image` scaled to width × height centred in `rect` (integer halves) with high-quality bicubic
// interpolation; opacity at 0.999 and above draws it plain, below scales its alpha (never below 0).
void drawImageCentered(platform::gfx::DC& graphics, const platform::gfx::Image* image, const platform::gfx::RECT& rect,
                       int width, int height, float opacity);
void drawIconGdiplus(platform::gfx::DC* hdc, const platform::gfx::RECT& rect, int iconId, int size, float opacity);

}  // namespace chart::engine
