#pragma once
// Test support: what the window system shows of a window, as opposed to what its paints left on the
// surface the layer keeps for it (testing.h, KeptClientPixels).

#include <cstdint>
#include <vector>

#include "platform/ui/types.h"

namespace platform::ui::testing {

// What the window system shows of the window's client area now (its top-level's surface as last
// flushed, nothing painted for it), as 0xAARRGGBB pixels row by row; empty when it shows nothing.
std::vector<uint32_t> ShownClientPixels(HWND h, int* width = nullptr, int* height = nullptr);

}  // namespace platform::ui::testing
