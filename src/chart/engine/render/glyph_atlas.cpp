#include "chart/engine/render/glyph_atlas.h"

#include <algorithm>

#include "chart/engine/render/d3d_window_context.h"

namespace gfx = platform::gfx;

namespace {
const gfx::TextFormat* formatOf(D3DWindowContext* ctx, int fontIndex) {
  if (ctx == nullptr) return nullptr;
  switch (fontIndex) {
    case 0: return ctx->smallFormat.get();
    case 1: return ctx->bodyFormat.get();
    case 2: return ctx->decorativeFormat.get();
    default: return nullptr;
  }
}

GlyphEntry entryOf(const gfx::TextFormat& format, char16_t ch) {
  GlyphEntry e;
  e.advance = format.font().advance(std::u16string_view(&ch, 1));
  e.right = static_cast<int32_t>(e.advance + 0.999f);
  e.bottom = static_cast<int32_t>(format.lineHeight() + 0.999f);
  return e;
}
}  // namespace

bool GlyphAtlas::build(D3DWindowContext* ctx) {
  if (ready) return true;
  if (formatOf(ctx, 0) == nullptr || formatOf(ctx, 1) == nullptr) return false;
  ctx_ = ctx;
  for (int f = 0; f < 3; ++f) {
    const gfx::TextFormat* format = formatOf(ctx, f);
    if (format == nullptr) continue;
    for (int c = 32; c <= 126; ++c) asciiGlyphs[static_cast<size_t>(f)][static_cast<size_t>(c - 32)] = entryOf(*format, static_cast<char16_t>(c));
    rowHeight[static_cast<size_t>(f)] = format->lineHeight();
  }
  ready = true;
  return true;
}

const GlyphEntry* GlyphAtlas::glyph(uint16_t ch, int fontIndex) const {
  if (fontIndex < 0 || fontIndex > 2) return nullptr;
  if (ch >= 32 && ch <= 126) return &asciiGlyphs[static_cast<size_t>(fontIndex)][ch - 32u];
  auto it = dynamicGlyphs.find(static_cast<uint32_t>(ch) * 256u + static_cast<uint32_t>(fontIndex));
  return it == dynamicGlyphs.end() ? nullptr : &it->second;
}

bool GlyphAtlas::ensureGlyphs(const uint16_t* text, int count, int fontIndex) {
  bool all = true;
  for (int i = 0; i < count; ++i) {
    if (glyph(text[i], fontIndex) != nullptr) continue;
    all = false;
    const std::pair<uint16_t, int32_t> want{text[i], fontIndex};
    if (std::find(pending.begin(), pending.end(), want) == pending.end()) pending.push_back(want);
  }
  return all;
}

void GlyphAtlas::addRun(const uint16_t* text, int count, float x, float y, uint32_t colorRef, int fontIndex) {
  if (!ready) return;
  runs.push_back(Run{std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(count)), x, y, colorRef, fontIndex});
}

void GlyphAtlas::flush() {
  if (!ready || ctx_ == nullptr || !ctx_->d2dContext) {
    runs.clear();
    return;
  }
  for (const Run& run : runs) {
    const gfx::TextFormat* format = formatOf(ctx_, run.fontIndex);
    gfx::SolidColorBrush* brush = ctx_->getSolidBrush(run.colour, 1.0f);
    if (format == nullptr || brush == nullptr) continue;
    ctx_->d2dContext->DrawText(run.text, *format, gfx::RectF{run.x, run.y, run.x + 4096, run.y + 256}, *brush);
  }
  runs.clear();
}

void GlyphAtlas::release() {
  dynamicGlyphs.clear();
  pending.clear();
  runs.clear();
  ready = false;
}

void flushPending(GlyphAtlas* atlas, D3DWindowContext* ctx) {
  if (atlas == nullptr || ctx == nullptr || !atlas->ready) return;
  for (const auto& [ch, font] : atlas->pending)
    if (const gfx::TextFormat* format = formatOf(ctx, font))
      atlas->dynamicGlyphs[static_cast<uint32_t>(ch) * 256u + static_cast<uint32_t>(font)] = entryOf(*format, ch);
  atlas->pending.clear();
}
