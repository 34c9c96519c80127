#pragma once
#include <cstddef>

// The one cache-line size the project pads shared indices and counters to.
inline constexpr std::size_t kCacheLineSize = 64;
