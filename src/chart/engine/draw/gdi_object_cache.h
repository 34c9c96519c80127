#pragma once
// Process-wide caches of GDI pens (solid, by width and colour) and solid brushes (by colour), so that
// painting never creates them again. Entries stay until the close sequence empties both caches after
// the UI font sets are destroyed. A failed creation returns null and is not cached. Any thread; each
// cache has its own mutex, held for the lookup and the insertion.

#include <cstddef>

#include "platform/gfx/gdi_objects.h"

namespace chart::engine {

platform::gfx::HPEN getCachedPen(int width, platform::gfx::COLORREF colour);
platform::gfx::HBRUSH getCachedSolidBrush(platform::gfx::COLORREF colour);

// The close sequence's step: deletes every cached pen and brush.
void clearGdiObjectCaches();

struct GdiObjectCacheSizes {
  size_t pens = 0, brushes = 0;
};
GdiObjectCacheSizes gdiObjectCacheSizes();

}  // namespace chart::engine
