#pragma once
// The least of the per-window drawing context that the drawing primitives draw on: the Direct2D-like
// target, the flag of the owner's Direct2D pass, the active line batch and glyph atlas (set around
// each chart element while batching is on), the three text formats the atlas serves, solid brushes by
// colour and opacity, and icon bitmaps by resource id. UI thread only.

#include <map>
#include <memory>
#include <string>

#include "chart/engine/render/glyph_atlas.h"
#include "chart/engine/render/line_batch.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/text_format.h"

class D3DWindowContext {
 public:
  std::unique_ptr<platform::gfx::DeviceContext> d2dContext;
  bool d2dPassActive = false;
  LineBatch* activeLineBatch = nullptr;
  GlyphAtlas* activeGlyphAtlas = nullptr;
  std::shared_ptr<platform::gfx::TextFormat> bodyFormat, decorativeFormat, smallFormat;
  LineBatch lineBatch;
  GlyphAtlas glyphAtlas;

  // Key: opacity × 255 (truncated) in the top byte, the colour below; made with the first opacity.
  platform::gfx::SolidColorBrush* getSolidBrush(uint32_t colorRef, float opacity);
  // The decoded PNG resource of an id, cached under "#<id>"; null when there is none.
  platform::gfx::Bitmap* getBitmapByResourceId(int id);

 private:
  std::map<uint32_t, std::shared_ptr<platform::gfx::SolidColorBrush>> brushCache_;
  std::map<std::u16string, std::shared_ptr<platform::gfx::Bitmap>> bitmapCache_;
};
