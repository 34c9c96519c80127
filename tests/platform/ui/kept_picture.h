#pragma once
// A window's client area as its paints left it on the surface the window layer keeps (nothing is
// painted for the picture), as an opaque image for the kept-picture comparisons.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/ui/testing.h"

namespace kept_picture {

inline platform::gfx::Image keptClientPicture(platform::ui::HWND h) {
  int w = 0, hgt = 0;
  const std::vector<uint32_t> px = platform::ui::testing::KeptClientPixels(h, &w, &hgt);
  platform::gfx::Image img(std::max(1, w), std::max(1, hgt), platform::gfx::PixelFormat::Argb32Premultiplied);
  for (int y = 0; y < hgt; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, px[static_cast<size_t>(y * w + x)] | 0xFF000000u);
  return img;
}

}  // namespace kept_picture
