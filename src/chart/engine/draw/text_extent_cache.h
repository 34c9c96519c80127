#pragma once
// GDI text extents: the pixel size of a GBK text in a font, measured on a device context, and the
// process-wide cache of them (1,000 entries, the least recently used evicted). A font is known by its
// object: a font that died and another made at the same address never share entries. A text longer
// than a key holds (4,095 bytes) is measured without the cache. Failures are not cached. Any thread:
// one mutex guards the cache, held for the lookup and the insertion, never while measuring.

#include <cstddef>

#include "platform/gfx/dc.h"

namespace chart::engine {

inline constexpr size_t kTextExtentCacheEntries = 1000;
inline constexpr size_t kTextExtentKeyBytes = 4095;

// (0, 0) for a null DC or a null or empty text.
platform::gfx::SIZE getCachedTextExtent(platform::gfx::DC* hdc, const char* text, const platform::gfx::HFONT& font);
platform::gfx::SIZE measureTextExtent(platform::gfx::DC* hdc, const char* text, const platform::gfx::HFONT& font);

// Tests and diagnostics.
size_t textExtentCacheSize();
bool textExtentCached(const char* text, const platform::gfx::HFONT& font);
void clearTextExtentCache();

}  // namespace chart::engine
