#pragma once
// GlyphAtlas: label text of the three atlas fonts (0 small, 1 body, 2 decorative format of the
// window) drawn as coloured sprites cut from one 2048 x 1024 grey-scale atlas, one sprite-batch call
// per chart element. The printable ASCII characters of each font are rendered when the atlas is
// built; any other character is queued by ensureGlyphs and rendered at the start of the next frame
// (flushPending), its text meanwhile going through ordinary text layouts. A failed draw of new glyphs
// rolls them back and retries next frame; a full atlas leaves the rest to the layouts.
// UI thread only; the per-frame counters go to frameStats().

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gfx/d2d_resources.h"
#include "platform/gfx/d2d_types.h"

namespace platform::gfx {
class DeviceContext;
}

namespace tillerbay {

class WindowDrawingResources;

struct GlyphEntry {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // box in the atlas, pixels
    float advance = 0;                                      // pen advance
    float offsetX = 0, offsetY = 0;                         // box position relative to the pen
};

struct GlyphSprite {
    platform::gfx::RectF dest;
    platform::gfx::RectU source;
    platform::gfx::ColorF colour;
};
static_assert(sizeof(GlyphSprite) == 48);

class GlyphAtlas {
public:
    static constexpr int kFonts = 3;
    static constexpr int kAsciiFirst = 32, kAsciiCount = 95;

    GlyphAtlas() = default;
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    bool build(WindowDrawingResources* ctx);
    // True when every character is in the atlas; queues the others once each.
    bool ensureGlyphs(const std::uint16_t* text, int count, int fontIndex);
    // Queues the sprites of a run whose pen starts at (x, y); characters not in the atlas are skipped.
    void addRun(const std::uint16_t* text, int count, float x, float y, std::uint32_t colorRef, int fontIndex);
    void flush();
    void release();

    // Set while the sprites queued are to land where text drawn at once would: they are also drawn just
    // before the next call of the render target (a direct draw, a state change, the end of the frame),
    // so what an element draws directly after a label covers it, and a flush before the element's line
    // batch lets the batch's fills cover it as well.
    bool drawsInCallOrder = false;

    GlyphEntry asciiGlyphs[kFonts][kAsciiCount] = {};
    float rowHeight[kFonts] = {};
    std::map<std::uint32_t, GlyphEntry> dynamicGlyphs;  // key = character x 256 + font index
    std::vector<std::pair<std::uint16_t, std::int32_t>> pending;
    float cursorX = 0, cursorY = 0;
    std::int32_t atlasWidth = 2048, atlasHeight = 1024;
    std::vector<GlyphSprite> sprites;  // capacity 1024, then doubling
    platform::gfx::DeviceContext* context3 = nullptr;
    std::shared_ptr<platform::gfx::Bitmap> atlasBitmap;
    std::shared_ptr<platform::gfx::SpriteBatch> spriteBatch;
    bool ready = false;

private:
    platform::gfx::DeviceContext* pendingOn_ = nullptr;  // where the queued sprites wait for the next call
    static void drawBeforeNextCall(void* atlas);
    void forgetPendingDrawing();
};

// Renders the pending glyphs of the atlas into it (start of each window frame and compose).
void flushPending(GlyphAtlas* atlas, WindowDrawingResources* ctx);

}  // namespace tillerbay
