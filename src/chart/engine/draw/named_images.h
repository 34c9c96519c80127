#pragma once
// The built-in named images: 119 small PNG pictures under lower-case names (drawing tools, cursors,
// toolbar tools, labels, strategy states), named by menu items and chart tools. The bytes are compiled
// into the program; `getNamedImage` decodes each name once and keeps the result (null included) for
// the life of the process. UI thread only: the decoded cache has no lock.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/gfx/image.h"

namespace chart::engine {

inline constexpr int kBuiltInImageCount = 119;

// The PNG bytes of a name (exact, case-sensitive); empty for a name not in the table. Any thread.
std::span<const uint8_t> builtInImageBytes(std::string_view name);
// The names in table order.
std::span<const char* const> builtInImageNames();

// The decoded image of a name, or null when no entry has that name or its bytes do not decode. The
// image belongs to the cache.
const platform::gfx::Image* getNamedImage(std::string_view name);
// How many names the cache holds (tests).
size_t namedImageCacheSize();

// Registers the compiled-in tables with the graphics layer's resource lookup (once; any later call
// does nothing). The lookups here call it themselves.
void registerChartImages();

}  // namespace chart::engine
