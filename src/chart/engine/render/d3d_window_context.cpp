#include "chart/engine/render/d3d_window_context.h"

#include <optional>
#include <string>

#include "platform/gfx/resources.h"

namespace gfx = platform::gfx;

gfx::SolidColorBrush* D3DWindowContext::getSolidBrush(uint32_t colorRef, float opacity) {
  const uint32_t key = (static_cast<uint32_t>(opacity * 255) << 24) | (colorRef & 0xFFFFFF);
  auto& brush = brushCache_[key];
  if (!brush) brush = std::make_shared<gfx::SolidColorBrush>(gfx::ColorFromRef(colorRef), opacity);
  return brush.get();
}

gfx::Bitmap* D3DWindowContext::getBitmapByResourceId(int id) {
  const std::string key = "#" + std::to_string(id);
  const std::u16string wide(key.begin(), key.end());
  if (auto it = bitmapCache_.find(wide); it != bitmapCache_.end()) return it->second.get();
  if (!d2dContext) return nullptr;
  std::optional<gfx::Image> image = gfx::DecodePng(gfx::ResourcePng(id));
  if (!image) return nullptr;
  auto bitmap = std::make_shared<gfx::Bitmap>(std::move(*image));
  bitmapCache_[wide] = bitmap;
  return bitmap.get();
}
