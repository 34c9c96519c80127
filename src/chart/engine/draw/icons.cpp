/*
 * Turns an icon id and a size into pixels: the table may swap the id for a larger variant, the
 * cache supplies the decoded PNG, and the image is scaled and centred in the rectangle. An id
 * without a usable image draws nothing. Cached images are owned here and no entry is ever removed,
 * so the pointers handed out stay valid while the process runs.
 */
#include "chart/engine/draw/icons.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

#include "chart/engine/draw/named_images.h"
#include "platform/gfx/resources.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

constexpr IconPair kIcons[kIconPairs] = {
    {377, 420, 24}, {376, 421, 24}, {375, 422, 24}, {378, 423, 24}, {374, 424, 24}, {373, 425, 24}, {400, 426, 24},
    {404, 427, 24}, {384, 428, 24}, {383, 429, 24}, {394, 430, 24}, {393, 431, 24}, {386, 432, 24}, {385, 433, 24},
    {392, 434, 16}, {382, 435, 24}, {381, 436, 24}, {380, 437, 24}, {379, 438, 24}, {372, 439, 24}, {410, 440, 24},
    {409, 441, 24}, {399, 442, 24}, {403, 443, 24}, {401, 444, 24}, {402, 445, 24}, {395, 446, 24}, {387, 447, 16},
    {391, 448, 16}, {389, 449, 16}, {388, 450, 16}, {390, 451, 16}, {396, 452, 24}, {397, 453, 24}, {398, 454, 24},
};

std::unordered_map<int, std::unique_ptr<gfx::Image>>& cache() {
  // Allocated once and never deleted, so no destructor runs on the images at process exit.
  static auto* images = new std::unordered_map<int, std::unique_ptr<gfx::Image>>;
  return *images;
}

}  // namespace

const IconPair (&iconTable())[kIconPairs] { return kIcons; }

// The comparison is strict: icon 377 stays 377 at size 24 and becomes 420 at 25. Large ids do not
// occur in the small column, so mapping an id twice is harmless.
int mapIconId(int iconId, int size) {
  for (const IconPair& p : kIcons)
    if (p.smallId == iconId) return size > p.threshold ? p.largeId : iconId;
  return iconId;
}

const gfx::Image* getCachedImage(int resourceId) {
  auto& images = cache();
  if (auto it = images.find(resourceId); it != images.end()) return it->second.get();
  // Runs on each cache miss, ahead of the resource lookup below.
  registerChartImages();
  std::unique_ptr<gfx::Image> image;
  if (const auto bytes = gfx::ResourcePng(resourceId & 0xFFFF); !bytes.empty())
    if (std::optional<gfx::Image> decoded = gfx::DecodePng(bytes)) image = std::make_unique<gfx::Image>(std::move(*decoded));
  // The raw pointer must be taken before the move empties `image`.
  const gfx::Image* result = image.get();
  images.emplace(resourceId, std::move(image));
  return result;
}

void drawImageCentered(gfx::DC& graphics, const gfx::Image* image, const gfx::RECT& rect, int width, int height,
                       float opacity) {
  if (image == nullptr || image->isNull() || width <= 0 || height <= 0) return;
  // An odd remainder rounds towards zero: width 16 in a 25-pixel rectangle starts at 4. An image
  // wider than the rectangle overhangs both sides.
  const int x = rect.left + (rect.right - rect.left - width) / 2;
  const int y = rect.top + (rect.bottom - rect.top - height) / 2;
  const float alpha = opacity >= 0.999f ? 1.0f : std::max(opacity, 0.0f);
  graphics.GpDrawImage(*image, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                       static_cast<float>(height), alpha, gfx::Interpolation::HighQualityBicubic);
}

void drawIconGdiplus(gfx::DC* hdc, const gfx::RECT& rect, int iconId, int size, float opacity) {
  if (hdc == nullptr) return;
  drawImageCentered(*hdc, getCachedImage(mapIconId(iconId, size)), rect, size, size, opacity);
}

}  // namespace chart::engine
