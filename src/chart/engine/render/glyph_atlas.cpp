/*
 * Packs rendered characters into one bitmap and replays them as tinted sprites. build lays out the
 * ASCII set and leaves a cursor below it; flushPending goes on from that cursor with the
 * characters ensureGlyphs has queued, and both render through one helper that borrows the device
 * context. addRun only turns characters into source and destination rectangles, which collect in
 * sprites until flush submits them in one draw. ready is set last in build and cleared by release,
 * and addRun, flush and flushPending draw nothing without it.
 */
#include "chart/engine/render/glyph_atlas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "chart/engine/render/window_drawing_resources.h"
#include "chart/engine/render/frame_stats.h"
#include "core/trace_print.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"

namespace tillerbay {

namespace gfx = platform::gfx;

namespace {

// A font index outside 0 to 2 gives null, as does a format the window does not hold; build and
// flushPending both take null as nothing to render.
const gfx::TextFormat* atlasFormat(WindowDrawingResources* ctx, int font) {
    switch (font) {
    case 0: return ctx->smallFormat.get();
    case 1: return ctx->bodyFormat.get();
    case 2: return ctx->decorativeFormat.get();
    default: return nullptr;
    }
}

// The font takes the low 8 bits, so keys stay distinct for font indices 0 to 255: 'A' (65) in font
// 1 gives 65 x 256 + 1 = 16641.
std::uint32_t keyOf(std::uint16_t c, int font) { return static_cast<std::uint32_t>(c) * 256u + static_cast<std::uint32_t>(font); }

// A negative overhang means the ink stays inside the layout box, so it adds no room; an overhang
// of 1.2 reserves 2 whole pixels.
float positiveCeil(float v) { return v > 0 ? std::ceil(v) : 0.0f; }

struct KeptLayout {
    std::shared_ptr<gfx::TextLayout> layout;
    gfx::PointF origin;
};

// Draws layouts in white onto the atlas bitmap; the result of EndDraw. The context's target and text
// antialias mode are restored.
gfx::HRESULT drawIntoAtlas(gfx::DeviceContext& dc, gfx::Bitmap& atlas, bool clear, const std::vector<KeptLayout>& layouts) {
    gfx::Bitmap* oldTarget = dc.GetTarget();
    const gfx::TextAntialiasMode oldMode = dc.GetTextAntialiasMode();
    dc.SetTarget(&atlas);
    // Greyscale gives the three colour channels the same coverage, so a white glyph can be tinted
    // later; ClearType's separate coverage per channel would leave coloured fringes.
    dc.SetTextAntialiasMode(gfx::TextAntialiasMode::Grayscale);
    // Direct2D does not allow BeginDraw inside another BeginDraw of the same context, so this
    // helper has to run while no frame is open.
    dc.BeginDraw();
    if (clear) dc.Clear(gfx::ColorF{0, 0, 0, 0});
    const auto white = dc.CreateSolidColorBrush(gfx::ColorF{1, 1, 1, 1});
    for (const KeptLayout& kept : layouts) dc.DrawTextLayout(kept.origin, *kept.layout, *white);
    // Errors of the draw calls above are reported here, so this result decides whether the glyphs
    // count as stored. The mode and target are put back on failure too.
    const gfx::HRESULT hr = dc.EndDraw();
    dc.SetTextAntialiasMode(oldMode);
    dc.SetTarget(oldTarget);
    return hr;
}

}  // namespace

GlyphAtlas::~GlyphAtlas() { release(); }

// May be called again and again: a built atlas returns at once, and a false result leaves ready
// unset so that a later call starts over. The small and body formats are required, while a missing
// decorative format only skips its row.
bool GlyphAtlas::build(WindowDrawingResources* ctx) {
    if (ready) return true;
    if (ctx == nullptr || !ctx->d2dContext) return false;
    context3 = ctx->d2dContext.get();
    if (!ctx->smallFormat || !ctx->bodyFormat) return false;
    gfx::Factory& factory = ctx->dwriteFactory != nullptr ? *ctx->dwriteFactory : gfx::Factory::instance();
    std::vector<KeptLayout> layouts;
    float y = 0;
    for (int font = 0; font < kFonts; ++font) {
        const gfx::TextFormat* format = atlasFormat(ctx, font);
        if (format == nullptr) continue;
        const float step = format->GetFontSize() * 1.6f;
        float x = 0, rowMax = 0;
        for (int c = kAsciiFirst; c < kAsciiFirst + kAsciiCount; ++c) {
            const char16_t ch = static_cast<char16_t>(c);
            auto layout = factory.CreateTextLayout(std::u16string_view(&ch, 1), *format, 64, 64);
            if (!layout) continue;
            const gfx::TextMetrics m = layout->GetMetrics();
            const float w = m.widthIncludingTrailingWhitespace, h = m.height;
            float ol = 0, ot = 0, orr = 0, ob = 0;
            // The decorative font may draw outside its layout box, so its atlas box grows by the
            // overhang. With ol = 3 the text is rendered at x + 3 and offsetX is -3: the sprite
            // then starts 3 pixels left of the pen and the character itself still lands on it.
            if (font == 2) {
                const gfx::OverhangMetrics o = layout->GetOverhangMetrics();
                ol = positiveCeil(o.left), ot = positiveCeil(o.top), orr = positiveCeil(o.right), ob = positiveCeil(o.bottom);
            }
            const float boxWidth = ol + w + orr;
            if (x + boxWidth + 2 > 2048) {
                x = 0;
                y += step;
            }
            // Boxes start on whole pixels so that flush can copy them pixel for pixel. At x = 10 a
            // glyph 7.3 wide gets right = int(18.299) = 18, and the next one starts at floor(19.3)
            // = 19, which leaves an empty column between neighbours.
            x = std::floor(x);
            y = std::floor(y);
            GlyphEntry& e = asciiGlyphs[font][c - kAsciiFirst];
            e.left = static_cast<std::int32_t>(x);
            e.top = static_cast<std::int32_t>(y);
            e.right = static_cast<std::int32_t>(x + boxWidth + 0.999f);
            e.bottom = static_cast<std::int32_t>(y + ot + h + ob + 0.999f);
            e.advance = w;
            e.offsetX = -ol;
            e.offsetY = -ot;
            layouts.push_back(KeptLayout{std::move(layout), gfx::PointF{x + ol, y + ot}});
            x += boxWidth + 2;
            rowMax = std::max(rowMax, ot + h + ob);
        }
        rowHeight[font] = rowMax;
        y += rowMax + 2;
    }
    // Characters added later start on a fresh row under the ASCII set, so they never overlap a
    // partly filled row of it.
    cursorX = 0;
    cursorY = y + 2;
    atlasWidth = 2048;
    atlasHeight = 1024;
    gfx::BitmapProperties props;
    props.target = true;
    atlasBitmap = std::make_shared<gfx::Bitmap>(gfx::SizeU{2048, 1024}, props);
    const gfx::HRESULT hr = drawIntoAtlas(*context3, *atlasBitmap, true, layouts);
    if (hr >= 0) spriteBatch = context3->CreateSpriteBatch();
    if (hr < 0 || !spriteBatch) {
        atlasBitmap.reset();
        return false;
    }
    sprites.reserve(1024);
    ready = true;
    return true;
}

// Goes through the whole text instead of stopping at the first gap, so one call queues everything
// the text lacks. A character that is already pending still makes the result false, because it has
// no box until flushPending has rendered it.
bool GlyphAtlas::ensureGlyphs(const std::uint16_t* text, int count, int fontIndex) {
    bool all = true;
    for (int i = 0; i < count; ++i) {
        const std::uint16_t c = text[i];
        if ((c >= kAsciiFirst && c < kAsciiFirst + kAsciiCount) || dynamicGlyphs.count(keyOf(c, fontIndex)) != 0) continue;
        all = false;
        const std::pair<std::uint16_t, std::int32_t> wanted{c, fontIndex};
        if (std::find(pending.begin(), pending.end(), wanted) == pending.end()) pending.push_back(wanted);
    }
    return all;
}

void GlyphAtlas::addRun(const std::uint16_t* text, int count, float x, float y, std::uint32_t colorRef, int fontIndex) {
    // An index outside the fonts would read past asciiGlyphs below.
    if (!ready || fontIndex < 0 || fontIndex >= kFonts) return;
    const gfx::ColorF colour = gfx::ColorFromRef(colorRef & 0xFFFFFFu);
    for (int i = 0; i < count; ++i) {
        const std::uint16_t c = text[i];
        const GlyphEntry* e = nullptr;
        if (c >= kAsciiFirst && c < kAsciiFirst + kAsciiCount) {
            e = &asciiGlyphs[fontIndex][c - kAsciiFirst];
        } else if (auto it = dynamicGlyphs.find(keyOf(c, fontIndex)); it != dynamicGlyphs.end()) {
            e = &it->second;
        }
        if (e == nullptr) continue;  // not in the atlas: skipped without advancing
        const float w = static_cast<float>(e->right - e->left);
        // A space only moves the pen; a sprite for it would be invisible.
        if (c != u' ' && w > 0.5f) {
            if (sprites.size() == sprites.capacity()) sprites.reserve(sprites.capacity() == 0 ? 1024 : sprites.capacity() * 2);
            // Rounds to the nearest whole pixel, which the nearest-neighbour copy in flush needs
            // to stay sharp: pen x 100.6 with offset -2 gives floor(99.1) = 99. The pen itself
            // keeps its fraction, so rounding errors do not add up along the run.
            const float left = std::floor(x + e->offsetX + 0.5f), top = std::floor(y + e->offsetY + 0.5f);
            sprites.push_back(GlyphSprite{
                gfx::RectF{left, top, left + w, top + static_cast<float>(e->bottom - e->top)},
                gfx::RectU{static_cast<std::uint32_t>(e->left), static_cast<std::uint32_t>(e->top),
                           static_cast<std::uint32_t>(e->right), static_cast<std::uint32_t>(e->bottom)},
                colour});
            // Registers once per batch: pendingOn_ stays set until flush or release withdraws it.
            if (drawsInCallOrder && pendingOn_ == nullptr && context3 != nullptr) {
                pendingOn_ = context3;
                pendingOn_->SetPendingDrawing(&GlyphAtlas::drawBeforeNextCall, this);
            }
        }
        x += e->advance;
    }
}

void GlyphAtlas::drawBeforeNextCall(void* atlas) { static_cast<GlyphAtlas*>(atlas)->flush(); }

void GlyphAtlas::forgetPendingDrawing() {
    if (pendingOn_ != nullptr) pendingOn_->CancelPendingDrawing(this);
    pendingOn_ = nullptr;
}

void GlyphAtlas::flush() {
    // Withdrawn before the context calls below, since a state change or a draw is itself a call
    // that sets off pending drawing. It also lets the next addRun register again.
    forgetPendingDrawing();
    if (sprites.empty()) return;
    if (!ready || context3 == nullptr) {
        sprites.clear();
        return;
    }
    FrameStats& stats = frameStats();
    stats.glyphSprites += static_cast<std::int32_t>(sprites.size());
    stats.glyphSpriteDraws += 1;
    spriteBatch->Clear();
    // The three arrays are fields of the same GlyphSprite elements, hence the stride of one whole
    // sprite for each; there are no transforms, so their stride is 0.
    spriteBatch->AddSprites(static_cast<std::uint32_t>(sprites.size()), &sprites[0].dest, &sprites[0].source,
                            &sprites[0].colour, nullptr, sizeof(GlyphSprite), sizeof(GlyphSprite), sizeof(GlyphSprite), 0);
    const gfx::AntialiasMode mode = context3->GetAntialiasMode();
    // Direct2D draws sprite batches only in aliased mode; the caller's mode is put back
    // afterwards.
    context3->SetAntialiasMode(gfx::AntialiasMode::Aliased);
    context3->DrawSpriteBatch(*spriteBatch, 0, static_cast<std::uint32_t>(sprites.size()), *atlasBitmap,
                              gfx::BitmapInterpolationMode::NearestNeighbor);
    context3->SetAntialiasMode(mode);
    sprites.clear();
}

void GlyphAtlas::release() {
    // Comes first, while context3's registration still names this atlas; otherwise the context
    // could call back into an atlas that has been emptied or destroyed.
    forgetPendingDrawing();
    context3 = nullptr;
    atlasBitmap.reset();
    spriteBatch.reset();
    dynamicGlyphs.clear();
    pending.clear();
    sprites.clear();
    ready = false;
}

void flushPending(GlyphAtlas* atlas, WindowDrawingResources* ctx) {
    if (atlas == nullptr || ctx == nullptr || atlas->pending.empty() || !atlas->ready || !ctx->d2dContext) return;
    gfx::Factory& factory = ctx->dwriteFactory != nullptr ? *ctx->dwriteFactory : gfx::Factory::instance();
    // Kept so that a failed draw can hand the same space out again.
    const float savedX = atlas->cursorX, savedY = atlas->cursorY;
    std::vector<std::uint32_t> stored;
    std::vector<KeptLayout> layouts;
    for (const auto& [c, font] : atlas->pending) {
        const gfx::TextFormat* format = atlasFormat(ctx, font);
        const std::uint32_t key = keyOf(c, font);
        if (font > 2 || format == nullptr || atlas->dynamicGlyphs.count(key) != 0) continue;
        const char16_t ch = static_cast<char16_t>(c);
        auto layout = factory.CreateTextLayout(std::u16string_view(&ch, 1), *format, 64, 64);
        if (!layout) continue;
        const gfx::TextMetrics m = layout->GetMetrics();
        const float u = m.widthIncludingTrailingWhitespace, v = m.height, t = atlas->rowHeight[font];
        // At cursorX 2040 a glyph 9 wide needs 2051 > 2048, so it starts a new row, lower by the
        // larger of the font's ASCII row height and its own height, plus 2.
        if (atlas->cursorX + u + 2 > static_cast<float>(atlas->atlasWidth)) {
            atlas->cursorX = 0;
            atlas->cursorY += std::max(t, v) + 2;
        }
        // The glyphs placed so far are still rendered below.
        if (atlas->cursorY + v + 2 > static_cast<float>(atlas->atlasHeight)) break;  // full
        atlas->cursorX = std::floor(atlas->cursorX);
        atlas->cursorY = std::floor(atlas->cursorY);
        layouts.push_back(KeptLayout{std::move(layout), gfx::PointF{atlas->cursorX, atlas->cursorY}});
        // The offsets stay 0: these boxes reserve no overhang and start at the pen.
        GlyphEntry e;
        e.left = static_cast<std::int32_t>(atlas->cursorX);
        e.top = static_cast<std::int32_t>(atlas->cursorY);
        e.right = static_cast<std::int32_t>(atlas->cursorX + u + 0.999f);
        e.bottom = static_cast<std::int32_t>(atlas->cursorY + v + 0.999f);
        e.advance = u;
        atlas->dynamicGlyphs[key] = e;
        stored.push_back(key);
        atlas->cursorX += u + 2;
    }
    // Without clearing, as the bitmap already holds the glyphs of earlier calls.
    const gfx::HRESULT hr = drawIntoAtlas(*ctx->d2dContext, *atlas->atlasBitmap, false, layouts);
    if (hr < 0) {
        // The entries were added before the draw, so without this addRun would cut sprites from
        // boxes that were never rendered. pending is left as it is, which is what makes the retry
        // happen.
        for (const std::uint32_t key : stored) atlas->dynamicGlyphs.erase(key);
        atlas->cursorX = savedX;
        atlas->cursorY = savedY;
        TracePrint("[JITTER-ATLAS] flushPending EndDraw failed hr=0x%08X, rollback %zu glyphs, retry next frame\n",
                   static_cast<unsigned>(hr), stored.size());
        return;
    }
    // Also drops characters that were skipped or found no room; ensureGlyphs queues them again
    // when a text next needs them.
    atlas->pending.clear();
}

}  // namespace tillerbay
