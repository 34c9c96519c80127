/*
 * Checks the drawing back end piece by piece: device creation, window buffers, cached brushes,
 * formats and bitmaps, the line batch, the glyph atlas, the layer compositor and the camera. The
 * tests lean on the fixture's global device context and on the frameStats counters, which add up
 * until they are cleared. Shapes are queued, flushed and then finished by EndDraw, and pixels are
 * read after that, since held shapes may not be on the image earlier. Failures are staged through
 * a replaced device creator or an injected EndDraw result.
 */
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/ui_scale.h"
#include "chart/engine/render/camera.h"
#include "chart/engine/render/layer_compositor.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/resources.h"
#include "platform/os/debug_output.h"
#include "render_fixture.h"

using namespace tillerbay;
using chart_test::packedSize;
using chart_test::RenderTest;
namespace gfx = platform::gfx;

namespace {

// Replaces the device creator for one block. The destructor clears the message box hook too,
// although the constructor does not set it: tests install that hook inside the block, and neither
// callback may stay behind with references to locals of a block that has ended.
struct CreatorScope {
    explicit CreatorScope(D3DDeviceCreator creator) { D3DGlobalContext::setDeviceCreatorForTest(std::move(creator)); }
    ~CreatorScope() {
        D3DGlobalContext::setDeviceCreatorForTest({});
        D3DGlobalContext::setMessageBoxForTest({});
    }
};

}  // namespace

TEST_F(RenderTest, RenderBackendDeviceCreationFallsBackAndReportsFailures) {
    {
        std::vector<std::pair<D3DDriverType, int>> calls;
        CreatorScope scope([&](D3DDriverType driver, const D3DFeatureLevel* levels, int count) {
            calls.emplace_back(driver, count);
            D3DDeviceCreation made;
            // The first request offers two feature levels and is refused as an invalid argument,
            // so create must ask again with one. levels[0] of that second request is 11_0, the
            // level the context then reports.
            if (count == 2) made.result = gfx::E_INVALIDARG;  // no 11_1 in this runtime
            made.level = levels[0];
            return made;
        });
        D3DGlobalContext ctx;
        ASSERT_TRUE(ctx.create());
        EXPECT_EQ(ctx.featureLevel, D3DFeatureLevel::Level11_0);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].second, 1);
        EXPECT_TRUE(ctx.meshSet && ctx.quadSet && ctx.solidSet);
        EXPECT_EQ(ctx.device->BufferSize(ctx.meshVertexBuffer), kMeshVertexBufferBytes);
    }
    {
        CreatorScope scope([](D3DDriverType driver, const D3DFeatureLevel* levels, int) {
            D3DDeviceCreation made;
            made.result = driver == D3DDriverType::Hardware ? gfx::E_FAIL : gfx::S_OK;
            made.level = levels[0];
            return made;
        });
        D3DGlobalContext ctx;
        ASSERT_TRUE(ctx.create());
        EXPECT_EQ(ctx.driverType, D3DDriverType::Warp);
    }
    struct Failure {
        D3DDeviceCreation made;
        const char* message;
    };
    // The first entry fails for hardware and WARP alike, as the creator ignores the driver. The
    // second does create a device, but at level 10_1, so a successful call is not enough.
    const Failure failures[] = {{{gfx::E_FAIL, D3DFeatureLevel::Level11_0, true}, "D3D11CreateDevice Failed."},
                                {{gfx::S_OK, D3DFeatureLevel::Level10_1, true}, "Direct3D Feature Level 11 unsupported."}};
    for (const Failure& f : failures) {
        CreatorScope scope([&](D3DDriverType, const D3DFeatureLevel*, int) { return f.made; });
        std::vector<std::string> shown;
        D3DGlobalContext::setMessageBoxForTest([&](const char* text) { shown.emplace_back(text); });
        D3DGlobalContext ctx;
        EXPECT_FALSE(ctx.create());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], f.message);
        D3DWindowContext window(&ctx, nullptr);
        EXPECT_FALSE(window.initDxgi(1.0f));
    }
    {
        CreatorScope scope([](D3DDriverType, const D3DFeatureLevel* levels, int) {
            // The third field, false, means no DXGI 1.2 factory. create still succeeds; the lack
            // is reported when a window sets up its swap chain.
            return D3DDeviceCreation{gfx::S_OK, levels[0], false};
        });
        D3DGlobalContext ctx;
        EXPECT_TRUE(ctx.create());
        EXPECT_FALSE(ctx.dxgiFactory2);
        platform::os::DebugCapture debug;
        D3DWindowContext window(&ctx, nullptr);
        EXPECT_FALSE(window.initDxgi(1.0f));
        EXPECT_TRUE(debug.contains("[d3dapp] FATAL: IDXGIFactory2 unavailable (DXGI 1.2 required)"));
    }
    // The pattern these values pin: a leading 1 and at most seven characters. 1abc counts as on,
    // while 12345678 is off for its length.
    const std::pair<const char*, bool> flips[] = {{"1", true}, {"1234567", true}, {"1abc", true}, {"12345678", false},
                                                  {"0", false},  {"true", false},   {"", false},     {nullptr, false}};
    for (const auto& [value, on] : flips) EXPECT_EQ(flipModelRequested(value), on) << (value ? value : "unset");
}

TEST_F(RenderTest, RenderBackendWindowSizesItsBuffersFromSizeMessages) {
    D3DWindowContext ctx(&global, nullptr);
    ASSERT_TRUE(ctx.initDxgi(0.0f));
    EXPECT_EQ(ctx.dpiScale, 1.0f);
    EXPECT_EQ(ctx.swapChainDesc.bufferCount, 1);
    EXPECT_FALSE(ctx.depthStencilReady);  // no depth buffer before the first size message
    // No size has arrived, so the ratio is not a number; std::isnan is needed because NaN equals
    // nothing, itself included.
    EXPECT_TRUE(std::isnan(ctx.camera->aspectRatio));
    // The first argument is the WM_SIZE kind: 0 restored, 1 minimized, 2 maximized. Minimizing
    // sets the flag and leaves the buffers alone.
    ctx.onSize(1, 0, 1.0);
    EXPECT_TRUE(ctx.minimized);
    EXPECT_EQ(ctx.buffersResized, 0u);
    // Packed sizes are unscaled. 101 x 67 at 1.5 is 151.5 x 100.5, cut to 151 x 100, while the
    // camera keeps the unscaled ratio 101 / 67.
    ctx.onSize(0, packedSize(101, 67), 1.5);
    EXPECT_FALSE(ctx.minimized);
    EXPECT_EQ(ctx.buffersResized, 1u);
    EXPECT_EQ(ctx.swapChain->width(), 151);
    EXPECT_EQ(ctx.swapChain->height(), 100);
    EXPECT_EQ(ctx.viewport.w, 151);
    EXPECT_FLOAT_EQ(ctx.camera->aspectRatio, 101.0f / 67.0f);
    ctx.onSize(2, packedSize(200, 100), 1.0);
    EXPECT_TRUE(ctx.maximized);
    EXPECT_EQ(ctx.swapChain->width(), 200);
    // Kind 7 is none of the WM_SIZE values, so the message is ignored and the count stays at 2.
    ctx.onSize(7, packedSize(300, 100), 1.0);
    EXPECT_EQ(ctx.buffersResized, 2u);

    // The flag sits on the shared global context, so it has to be set before a window describes
    // its swap chain. DXGI's flip model needs at least two buffers, hence the different count.
    global.flipModel = true;
    D3DWindowContext flip(&global, nullptr);
    ASSERT_TRUE(flip.initDxgi(1.0f));
    EXPECT_EQ(flip.swapChainDesc.bufferCount, 2);
    EXPECT_TRUE(flip.swapChainDesc.flipDiscard);
    EXPECT_EQ(flip.swapChainDesc.maximumFrameLatency, 2);
    EXPECT_NE(flip.swapChainFlags, 0u);
}

TEST_F(RenderTest, RenderBackendBrushesStrokesAndTextFormats) {
    auto ctx = makeWindow(200, 100);
    gfx::SolidColorBrush* half = ctx->getSolidBrush(0x00336699, 0.5f);
    ASSERT_NE(half, nullptr);
    // Opacity enters the cache key as a byte: 0.5 * 255 = 127.5 and 0.501 * 255 = 127.755 are both
    // cut to 127, so the second request gets the first brush, opacity 0.5 included.
    EXPECT_EQ(ctx->getSolidBrush(0x00336699, 0.501f), half);  // key byte 127 for both
    EXPECT_FLOAT_EQ(half->GetOpacity(), 0.5f);
    EXPECT_NE(ctx->getSolidBrush(0x00336699, 1.0f), ctx->getSolidBrush(0x00336699, 0.99f));
    EXPECT_EQ(ctx->getSolidBrush(0xAB336699, 0.5f), half);  // the top byte is ignored
    EXPECT_EQ(ctx->brushCache.size(), 3u);

    for (const auto& brush : ctx->presetBrushes) ASSERT_TRUE(brush);
    EXPECT_EQ(ctx->presetBrushes[0]->GetColor().a, 0.0f);
    EXPECT_EQ(ctx->presetBrushes[30]->GetColor(), (gfx::ColorF{0, 120 / 255.0f, 212 / 255.0f, 1}));
    ASSERT_TRUE(ctx->strokeStyles[3]);
    EXPECT_EQ(ctx->strokeStyles[3]->dashes(), (std::vector<float>{4, 2, 1, 2}));
    EXPECT_EQ(ctx->strokeStyles[1]->dashes(), (std::vector<float>{8, 4}));

    ASSERT_TRUE(ctx->bodyFormat && ctx->titleFormat && ctx->smallFormat && ctx->decorativeFormat && ctx->uiFormat);
    EXPECT_FLOAT_EQ(ctx->titleFormat->GetFontSize(), ctx->bodyFormat->GetFontSize() + 6);
    EXPECT_EQ(ctx->titleFormat->GetFontWeight(), 700);
    for (const std::int32_t h : ctx->lineHeights) EXPECT_GT(h, 0);

    // An out-of-range font-size setting still gives text of at least 6 pixels.
    const int savedIndex = uiFontClassIndex();
    setUiFontClassIndex(42);
    ctx->createTextFormats();
    // Restored before the next assertion: ASSERT_TRUE leaves the function when it fails, and the
    // setting would then stay at 42 for later tests.
    setUiFontClassIndex(savedIndex);
    ASSERT_TRUE(ctx->smallFormat);
    EXPECT_FLOAT_EQ(ctx->bodyFormat->GetFontSize(), 6);
    EXPECT_GT(ctx->lineHeights[4], 0);

    platform::os::DebugCapture debug;
    std::shared_ptr<gfx::TextFormat> format;
    EXPECT_EQ(CreateTextFormatWithFallback(&gfx::Factory::instance(), 0, 400, &format, nullptr, 0), gfx::E_INVALIDARG);
    EXPECT_EQ(CreateTextFormatWithFallback(nullptr, 12, 400, &format, nullptr, 0), gfx::E_INVALIDARG);
    // A family that is not installed is no error: the call falls back to another font and still
    // returns a format that can be measured.
    const char16_t* const missing[] = {u"No Such Family Kestrune"};
    EXPECT_EQ(CreateTextFormatWithFallback(&gfx::Factory::instance(), 12, 400, &format, missing, 1), gfx::S_OK);
    ASSERT_TRUE(format);
    EXPECT_GT(measureLineHeight(format.get()), 0);
    EXPECT_EQ(measureLineHeight(nullptr), 0);
    EXPECT_EQ(debug.texts().size(), 3u);
}

TEST_F(RenderTest, RenderBackendBitmapsComeFromResourcesAndTheIconTable) {
    auto ctx = makeWindow(64, 64);
    int count = 0;
    const char* const* names = chartIconNames(&count);
    ASSERT_EQ(count, 119);
    for (int i = 0; i < count; ++i) EXPECT_FALSE(chartIconPng(names[i]).empty()) << names[i];

    gfx::Bitmap* zoom = ctx->getBitmapByName(u"tool_zoom");
    ASSERT_NE(zoom, nullptr);
    EXPECT_GT(zoom->GetPixelSize().width, 0u);
    EXPECT_EQ(ctx->getBitmapByName(u"tool_zoom"), zoom);
    EXPECT_EQ(ctx->getBitmapByName(u"no_such_icon"), nullptr);
    // Asked twice to see that a miss gives null again and takes no cache entry; the size below
    // counts tool_zoom alone.
    EXPECT_EQ(ctx->getBitmapByName(u"no_such_icon"), nullptr);
    EXPECT_EQ(ctx->bitmapCache.size(), 1u);

    // Static, because the resource entry holds a raw pointer into these bytes and the test does
    // not undo the registration when it ends.
    static const std::string png = *gfx::Image(3, 2, gfx::PixelFormat::Argb32Premultiplied).encodePng();
    static const gfx::ResourceEntry entries[] = {
        {101, nullptr, reinterpret_cast<const unsigned char*>(png.data()), png.size()}};
    gfx::RegisterResources(entries);
    gfx::Bitmap* byId = ctx->getBitmapByResourceId(101);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(byId->GetPixelSize().width, 3u);
    // A name made of # and digits is looked up as an id and shares that cache entry, so the same
    // bitmap comes back.
    EXPECT_EQ(ctx->getBitmapByName(u"#101"), byId);
    EXPECT_EQ(ctx->getBitmapByResourceId(99999), nullptr);
    EXPECT_EQ(decodeImageToBitmap(ctx->d2dContext.get(), nullptr, 0), nullptr);
}

TEST_F(RenderTest, RenderBackendLineBatchTurnsAxisLinesIntoSprites) {
    auto ctx = makeWindow(120, 120);
    LineBatch& batch = ctx->lineBatch;
    struct Case {
        float x1, y1, x2, y2, w;
        RectSprite expected;
    };
    // Half the width goes to each side of the line: width 3 at y 20 gives 18.5 to 21.5. Below one
    // pixel, the left edge still uses the asked width and the right edge is pushed out: 10 - 0.2 =
    // 9.8, then 9.8 + 1 = 10.8.
    const Case cases[] = {
        {10, 5, 10, 5, 1, {10, 4.5f, 10, 5.5f, 0, 0, 0, 1}},      // a point: horizontal, zero width
        {10, 0, 10, 100, 0.4f, {9.8f, 0, 10.8f, 100, 0, 0, 0, 1}}, // vertical, at least one pixel
        {0, 20, 50, 20, 3, {0, 18.5f, 50, 21.5f, 0, 0, 0, 1}},     // horizontal
        {60, 40, 20, 40, 1, {20, 39.5f, 60, 40.5f, 0, 0, 0, 1}},   // drawn leftwards: the same rectangle
        {10, 100, 10, 0, 0.4f, {9.8f, 0, 10.8f, 100, 0, 0, 0, 1}}, // drawn upwards: the same rectangle
    };
    for (const Case& c : cases) {
        batch.addLine(c.x1, c.y1, c.x2, c.y2, 0x0000FF, c.w);
        const RectSprite& r = batch.rects[batch.rectCount - 1];
        EXPECT_FLOAT_EQ(r.left, c.expected.left);
        EXPECT_FLOAT_EQ(r.top, c.expected.top);
        EXPECT_FLOAT_EQ(r.right, c.expected.right);
        EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom);
        // Red comes from the lowest byte of the packed colour, so 0x0000FF is pure red.
        EXPECT_FLOAT_EQ(r.r, 1.0f);
        EXPECT_FLOAT_EQ(r.a, 1.0f);
    }
    batch.addLine(0, 0, 10, 10, 0x00FF00, 1);
    batch.addLine(0, 10, 10, 0, 0x00FF00, 1);
    batch.addLine(0, 0, NAN, 5, 0xFF0000, 1);
    // The size counts colours, not lines: the two green lines share one entry, and the NaN line,
    // which compares equal to nothing and so is not axis-aligned, makes the second. The counters
    // below agree: 3 lines in 2 groups.
    EXPECT_EQ(batch.slantedLines.size(), 2u);
    batch.addRectFrame(10, 10, 30, 20, 0xFFFFFF);
    // Five axis lines plus four edges. Index 6 is the bottom edge, at 20 - 1 = 19, and index 8 the
    // right one, at 30 - 1 = 29, so the frame stays inside its rectangle.
    EXPECT_EQ(batch.rectCount, 9u);
    EXPECT_FLOAT_EQ(batch.rects[6].top, 19);
    EXPECT_FLOAT_EQ(batch.rects[8].left, 29);

    const gfx::PointF points[] = {{0, 50}, {40, 60}, {80, 55}};
    // The first flush also draws the rectangles and slanted lines queued above; the second has the
    // polyline alone. The counters are not cleared in between, hence 9 rectangles in one draw but
    // 2 polylines with 6 points.
    for (int frame = 0; frame < 2; ++frame) {
        batch.addPolyline(PolylineEntry{{points, points + 3}, 0x00FFFF, 1.5f, 77, 3, nullptr});
        ctx->d2dContext->BeginDraw();
        batch.flush(ctx.get());
        ASSERT_GE(ctx->d2dContext->EndDraw(), 0);
    }
    EXPECT_EQ(batch.geometriesBuilt, 1u);  // same key and version: built once
    const FrameStats& stats = frameStats();
    EXPECT_EQ(stats.batchedRects, 9);
    EXPECT_EQ(stats.rectSpriteDraws, 1);
    EXPECT_EQ(stats.diagonalLines, 3);
    EXPECT_EQ(stats.diagonalColourGroups, 2);
    EXPECT_EQ(stats.polylines, 2);
    EXPECT_EQ(stats.polylinePoints, 6);
    EXPECT_EQ(batch.rectCount, 0u);
    EXPECT_TRUE(batch.slantedLines.empty());
    const gfx::Image& image = ctx->swapChain->Color().image();
    EXPECT_EQ(image.pixel(10, 50) & 0xFFFFFF, 0xFF0000u);  // the vertical red line, as a sprite
    EXPECT_EQ(image.pixel(20, 15) & 0xFFFFFF, 0u);         // inside the frame: untouched
    EXPECT_EQ(image.pixel(20, 10) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(RenderTest, RenderBackendLineBatchAppendsKeptSpritesAfterWhatIsQueued) {
    LineBatch batch;
    batch.addRect(1, 2, 3, 4, 0x0000FF);
    // More than the first capacity of 1,024 at once, so the array grows while keeping the queued one.
    std::vector<RectSprite> kept(2500);
    for (size_t i = 0; i < kept.size(); ++i) {
        const float f = static_cast<float>(i);
        kept[i] = RectSprite{f, f + 1, f + 2, f + 3, 0.25f, 0.5f, 0.75f, 1};
    }
    batch.appendRects(kept.data(), kept.size());
    batch.appendRects(kept.data(), 0);
    ASSERT_EQ(batch.rectCount, 2501u);
    EXPECT_GE(batch.rectCapacity, 2501u);
    EXPECT_FLOAT_EQ(batch.rects[0].left, 1);
    EXPECT_FLOAT_EQ(batch.rects[0].r, 1);
    // The rectangle queued first shifts the rest by one: kept[1023] lands in slot 1024, the first
    // beyond the old capacity, so these indices show whether growth lost or moved anything.
    for (size_t i : {size_t{0}, size_t{1023}, size_t{1024}, size_t{2499}}) {
        EXPECT_FLOAT_EQ(batch.rects[i + 1].left, static_cast<float>(i));
        EXPECT_FLOAT_EQ(batch.rects[i + 1].bottom, static_cast<float>(i) + 3);
        EXPECT_FLOAT_EQ(batch.rects[i + 1].b, 0.75f);
    }
    batch.addRect(5, 6, 7, 8, 0x00FF00);
    EXPECT_EQ(batch.rectCount, 2502u);
    EXPECT_FLOAT_EQ(batch.rects[2501].g, 1);
}

TEST_F(RenderTest, RenderBackendLineBatchHeldQueuesGiveThePixelsOfAFlushAfterEachElement) {
    // Elements queue into the batch and draw straight on the target; each case runs once with a flush
    // after every element and once with the queue held, and the pixels must be the same.
    struct Elements {
        D3DWindowContext& ctx;
        bool holding;
        LineBatch& batch() { return ctx.lineBatch; }
        // Ends one element. Held shapes stay queued so that later ones can join them; the batch
        // has to draw them early whenever joining would change the picture.
        void end() { holding ? batch().hold(&ctx) : batch().flush(&ctx); }
        void fill(float l, float t, float r, float b, float red) {
            gfx::SolidColorBrush brush(gfx::ColorF{red, 0.5f, 0, 1});
            ctx.d2dContext->FillRectangle(gfx::RectF{l, t, r, b}, brush);
        }
    };
    struct Case {
        const char* what;
        void (*run)(Elements&);
        int spriteDraws;  // with the queues held
    };
    const Case cases[] = {
        {"rectangles after rectangles join", [](Elements& e) {
             e.batch().addRect(2, 2, 30, 30, 0x0000FF);
             e.end();
             e.batch().addRect(10, 10, 40, 40, 0x00FF00);
             e.batch().addLine(0, 5, 60, 5, 0xFFFFFF, 1);
             e.end();
         }, 1},
        {"a rectangle over an earlier slanted line", [](Elements& e) {
             e.batch().addLine(0, 0, 60, 60, 0x00FFFF, 2);
             e.end();
             // Must cover the line where they cross, so joining may not reorder the two kinds,
             // which the batch keeps in separate queues.
             e.batch().addRect(20, 20, 40, 40, 0x0000FF);
             e.end();
         }, 1},
        {"a rectangle over an earlier polyline", [](Elements& e) {
             const gfx::PointF points[] = {{0, 30}, {30, 10}, {60, 40}};
             e.batch().addPolyline(PolylineEntry{{points, points + 3}, 0xFF00FF, 3, 0, 0, nullptr});
             e.end();
             e.batch().addRect(10, 10, 50, 30, 0x00FF00);
             e.end();
         }, 1},
        {"a slanted line of a lower colour over an earlier one", [](Elements& e) {
             // Lines are grouped by colour. 0x0000FF is below 0xFFFF00, so drawing one joined
             // queue in ascending colour order would put the later line underneath.
             e.batch().addLine(0, 0, 60, 60, 0xFFFF00, 3);
             e.end();
             e.batch().addLine(60, 0, 0, 60, 0x0000FF, 3);
             e.end();
         }, 0},
        {"slanted lines of the same and higher colours join", [](Elements& e) {
             e.batch().addLine(0, 0, 60, 60, 0x0000FF, 3);
             e.end();
             e.batch().addLine(60, 0, 0, 60, 0x0000FF, 1);
             // Half a pixel of slant is enough to keep this line out of the sprites: the case
             // expects no sprite draw.
             e.batch().addLine(30, 0, 30.5f, 60, 0xFF0000, 2);
             e.end();
         }, 0},
        {"a fill drawn straight over held rectangles", [](Elements& e) {
             e.batch().addRect(0, 0, 40, 40, 0x0000FF);
             e.end();
             // Goes to the target without passing through the batch and overlaps both rectangles,
             // so one must be drawn before it and the other after: two sprite draws.
             e.fill(20.5f, 20.5f, 50, 50, 1);
             e.batch().addRect(30, 30, 60, 60, 0xFFFFFF);
             e.end();
         }, 2},
        {"held rectangles drawn at the transform they were queued under", [](Elements& e) {
             e.batch().addRect(0, 0, 20, 20, 0x0000FF);
             e.end();
             // The same coordinates now mean 15 to 35 across and 10 to 30 down. The held rectangle
             // still belongs at 0 to 20, so the two cannot share a draw.
             e.ctx.d2dContext->SetTransform(gfx::Matrix3x2F::Translation(15, 10));
             e.batch().addRect(0, 0, 20, 20, 0x00FF00);
             e.end();
             e.batch().flush(&e.ctx);
             e.ctx.d2dContext->SetTransform(gfx::Matrix3x2F::Identity());
         }, 2},
        {"an element's own flush draws what is held first", [](Elements& e) {
             e.batch().addLine(0, 60, 60, 0, 0x00FFFF, 2);
             e.end();
             e.batch().addRect(20, 20, 40, 40, 0x0000FF);
             e.batch().flush(&e.ctx);
             e.fill(30, 30, 50, 50, 0);
             e.end();
         }, 1},
    };
    for (const Case& c : cases) {
        gfx::Image pictures[2];
        int spriteDraws[2] = {};
        for (const bool holding : {false, true}) {
            auto ctx = makeWindow(64, 64);
            // The counters run on from one window to the next, so they are cleared here to make
            // spriteDraws cover this run alone.
            frameStats().zeroFrameCounters();
            ctx->beginFrame(gfx::RECT{0, 0, 64, 64});
            ctx->beginDirect2DPass();
            ctx->d2dContext->BeginDraw();
            Elements e{*ctx, holding};
            c.run(e);
            EXPECT_EQ(ctx->lineBatch.holding(), holding && ctx->lineBatch.rectCount + ctx->lineBatch.polylines.size() +
                                                                 ctx->lineBatch.slantedLines.size() > 0)
                << c.what;
            ASSERT_GE(ctx->d2dContext->EndDraw(), 0) << c.what;  // draws what is still held
            EXPECT_FALSE(ctx->lineBatch.holding()) << c.what;
            EXPECT_EQ(ctx->lineBatch.rectCount, 0u) << c.what;
            EXPECT_TRUE(ctx->lineBatch.slantedLines.empty()) << c.what;
            pictures[holding ? 1 : 0] = ctx->swapChain->Color().image();
            spriteDraws[holding ? 1 : 0] = frameStats().rectSpriteDraws;
        }
        EXPECT_EQ(comparePixels(pictures[1], pictures[0], 0).differing, 0) << c.what;
        EXPECT_EQ(spriteDraws[1], c.spriteDraws) << c.what;
    }
}

TEST_F(RenderTest, RenderBackendGlyphAtlasRunsAndPendingGlyphs) {
    auto ctx = makeWindow(200, 60);
    GlyphAtlas& atlas = ctx->glyphAtlas;
    ASSERT_TRUE(atlas.ready);
    const GlyphEntry& space = atlas.asciiGlyphs[1][0];
    const GlyphEntry& a = atlas.asciiGlyphs[1]['A' - 32];
    EXPECT_GT(a.right - a.left, 0);
    EXPECT_GT(space.advance, 0);

    const std::u16string run = u"A A";
    atlas.addRun(reinterpret_cast<const std::uint16_t*>(run.data()), 3, 10, 10, 0x0000FF, 1);
    ASSERT_EQ(atlas.sprites.size(), 2u);  // the space advances without a sprite
    // The start at 10, plus the advances of A and the space, plus the glyph's offset, rounded to a
    // whole pixel by floor(v + 0.5).
    EXPECT_FLOAT_EQ(atlas.sprites[1].dest.left, std::floor(10 + a.advance + space.advance + a.offsetX + 0.5f));

    const std::u16string chinese = u"价A价";
    const auto* text = reinterpret_cast<const std::uint16_t*>(chinese.data());
    atlas.sprites.clear();
    atlas.addRun(text, 3, 10, 10, 0, 1);
    ASSERT_EQ(atlas.sprites.size(), 1u);  // the missing glyph is skipped without advancing
    EXPECT_FLOAT_EQ(atlas.sprites[0].dest.left, std::floor(10 + a.offsetX + 0.5f));
    // False means the text cannot be drawn in full yet. The missing character occurs twice in the
    // text and is asked for twice, yet waits as one entry.
    EXPECT_FALSE(atlas.ensureGlyphs(text, 3, 1));
    EXPECT_FALSE(atlas.ensureGlyphs(text, 3, 1));
    EXPECT_EQ(atlas.pending.size(), 1u);  // queued once

    // A failed draw of the new glyphs rolls them back and keeps them pending.
    const float x = atlas.cursorX, y = atlas.cursorY;
    gfx::DeviceContext::InjectEndDrawFailure(gfx::D2DERR_RECREATE_TARGET);
    flushPending(&atlas, ctx.get());
    EXPECT_TRUE(atlas.dynamicGlyphs.empty());
    EXPECT_EQ(atlas.cursorX, x);
    EXPECT_EQ(atlas.cursorY, y);
    EXPECT_EQ(atlas.pending.size(), 1u);
    flushPending(&atlas, ctx.get());
    EXPECT_TRUE(atlas.pending.empty());
    EXPECT_EQ(atlas.dynamicGlyphs.size(), 1u);
    EXPECT_TRUE(atlas.ensureGlyphs(text, 3, 1));

    atlas.sprites.clear();
    atlas.addRun(text, 3, 10, 10, 0x00FF00, 1);
    EXPECT_EQ(atlas.sprites.size(), 3u);
    ctx->d2dContext->BeginDraw();
    atlas.flush();
    ASSERT_GE(ctx->d2dContext->EndDraw(), 0);
    // The runs cleared above were never flushed, so the counter shows these three glyphs alone, in
    // one draw.
    EXPECT_EQ(frameStats().glyphSprites, 3);
    EXPECT_EQ(frameStats().glyphSpriteDraws, 1);
    EXPECT_TRUE(atlas.sprites.empty());
}

TEST_F(RenderTest, RenderBackendCompositorSizesTexturesAndRedrawsOnlyDirtyLayers) {
    auto ctx = makeWindow(800, 600);
    D3DLayerCompositor compositor;
    ASSERT_EQ(compositor.createPipeline(ctx.get()), gfx::S_OK);
    int drawsA = 0, drawsB = 0;
    compositor.registerLayer("background", 1, [&](D3DWindowContext*, const gfx::RectF&, bool) { ++drawsA; });
    compositor.registerLayer("realtime", 2, [&](D3DWindowContext* c, const gfx::RectF&, bool) {
        ++drawsB;
        c->lineBatch.addRect(0, 0, 10, 10, 0xFF);
        c->lineBatch.flush(c);
    });
    // The null callback does not replace the first one: drawsA still rises below, and number 1
    // still marks this layer.
    compositor.registerLayer("background", 9, nullptr);  // a second registration keeps one place
    const std::string longName(40, 'n');
    compositor.registerLayer(longName.c_str(), 3, nullptr);
    EXPECT_EQ(compositor.layerOrder().size(), 3u);
    EXPECT_EQ(std::string(compositor.storedName(longName.c_str())), std::string(32, 'n'));

    compositor.resize(800, 600, 1.0f);
    // Texture sides fit steps of 256: 800 becomes 1024 and 600 becomes 768. The quad then samples
    // 800 / 1024 = 0.78125 of the width.
    EXPECT_EQ(compositor.textureWidth(), 1024);
    EXPECT_EQ(compositor.textureHeight(), 768);
    EXPECT_FLOAT_EQ(compositor.quad()[3].texcoord[0], 800.0f / 1024);
    ASSERT_GE(compositor.compose(ctx.get()), 0);
    EXPECT_EQ(drawsA, 1);
    EXPECT_EQ(drawsB, 1);
    EXPECT_EQ(frameStats().frameCount, 1u);
    EXPECT_EQ(frameStats().lastPrimitives, 1);

    compositor.resize(800, 600, 1.0f);  // the same size: nothing becomes dirty
    EXPECT_FALSE(compositor.isDirty("background"));
    compositor.markLayerDirty(2);
    EXPECT_TRUE(compositor.isDirty("realtime"));
    ASSERT_GE(compositor.compose(ctx.get()), 0);
    EXPECT_EQ(drawsA, 1);
    EXPECT_EQ(drawsB, 2);

    // One pixel more fits the same texture, but the layers must be drawn again for the new
    // viewport.
    compositor.resize(801, 600, 1.0f);
    EXPECT_EQ(compositor.textureWidth(), 1024);
    EXPECT_FLOAT_EQ(compositor.quad()[3].texcoord[0], 801.0f / 1024);
    EXPECT_TRUE(compositor.isDirty("background"));
    compositor.resize(800, 600, 1.25f);  // 1000 x 750 pixels
    EXPECT_EQ(compositor.textureWidth(), 1024);
    EXPECT_EQ(compositor.textureHeight(), 768);

    // A hidden layer is neither redrawn nor composited and stays dirty.
    compositor.setLayerVisible("background", false);
    ASSERT_GE(compositor.compose(ctx.get()), 0);
    EXPECT_EQ(drawsA, 1);
    EXPECT_TRUE(compositor.isDirty("background"));
    compositor.setLayerVisible("background", true);
    ASSERT_GE(compositor.compose(ctx.get()), 0);
    EXPECT_EQ(drawsA, 2);

    // A frame drawing nothing is not recorded.
    const std::uint64_t frames = frameStats().frameCount;
    // The background's callback raises its count but queues nothing, and the realtime layer is
    // kept, so no primitive is drawn.
    compositor.markLayerDirty(1);
    ASSERT_GE(compositor.compose(ctx.get()), 0);
    EXPECT_EQ(frameStats().frameCount, frames);

    // Marking from another thread while a layer draws does not wait for the frame.
    compositor.registerLayer("marker", 5, [&](D3DWindowContext*, const gfx::RectF&, bool) {
        std::thread other([&] { compositor.markLayerDirty(1); });
        // Waiting here, inside the callback, is the check: a lock held by compose while layers
        // draw would hang the test.
        other.join();
    });
    compositor.markAllDirty();
    ASSERT_GE(compositor.compose(ctx.get()), 0);
    EXPECT_TRUE(compositor.isDirty("background"));  // marked during the frame: drawn next frame

    // Width 0 does nothing, not even the pending glyphs.
    D3DLayerCompositor idle;
    idle.createPipeline(ctx.get());
    const std::u16string text = u"涨";
    ctx->glyphAtlas.ensureGlyphs(reinterpret_cast<const std::uint16_t*>(text.data()), 1, 0);
    EXPECT_EQ(idle.compose(ctx.get()), gfx::S_OK);
    EXPECT_EQ(ctx->glyphAtlas.pending.size(), 1u);
}

TEST_F(RenderTest, RenderBackendCameraMath) {
    auto ctx = makeWindow(400, 200);
    ASSERT_TRUE(ctx->camera);
    // The eye at (3, 0, -3) looks at the origin along (-1, 0, 1), a yaw of atan2(-1, 1) = -45
    // degrees without pitch or roll.
    EXPECT_NEAR(ctx->camera->transform.rotation[1], -0.78539816f, 1e-5);
    EXPECT_NEAR(ctx->camera->transform.rotation[0], 0, 1e-6);
    EXPECT_NEAR(ctx->camera->transform.rotation[2], 0, 1e-6);
    EXPECT_FLOAT_EQ(ctx->camera->aspectRatio, 2.0f);
    EXPECT_FLOAT_EQ(ctx->camera->fieldOfView, 0.7853982f);

    platform::gfx::Matrix4 down;
    // Forward, row 2, points down and up, row 1, points along +z: a pitch of 90 degrees. There yaw
    // and roll turn about the same axis and cannot be told apart, so roll is expected to be 0.
    down.m[2][1] = -1;
    down.m[1][1] = 0;
    down.m[1][2] = 1;
    down.m[2][2] = 0;
    const auto euler = eulerFromRotationMatrix(down);
    EXPECT_NEAR(euler[0], 1.5707963f, 1e-6);
    EXPECT_EQ(euler[2], 0);

    // The view is the inverse of the camera's world: the eye maps to the origin.
    const float eye[4] = {3, 0, -3, 1};
    float out[4] = {};
    for (int c = 0; c < 4; ++c) {
        // Row vector times matrix, with the translation in row 3; the eye's fourth component of 1
        // makes it count.
        for (int r = 0; r < 4; ++r) out[c] += eye[r] * ctx->constants.view[r][c];
    }
    EXPECT_NEAR(out[0], 0, 1e-5);
    EXPECT_NEAR(out[2], 0, 1e-5);
    // 1 / tan(22.5 degrees) = 2.4142, divided by the ratio 2 for x. With near 0.1 and far 1000,
    // depth runs from 0 to 1, and the 1 in [2][3] copies view z into w for the perspective divide.
    const float yScale = 1.0f / std::tan(0.7853982f / 2);
    EXPECT_NEAR(ctx->constants.proj[1][1], yScale, 1e-5);
    EXPECT_NEAR(ctx->constants.proj[0][0], yScale / 2, 1e-5);
    EXPECT_NEAR(ctx->constants.proj[3][2], -0.1f * 1000 / (1000 - 0.1f), 1e-5);
    EXPECT_EQ(ctx->constants.proj[2][3], 1);

    d3dgameapp::CameraTransform moved;
    moved.position = {1, 2, 3};
    moved.scale = {2, 2, 2};
    const auto world = moved.localToWorld();
    EXPECT_EQ(world.m[0][0], 2);
    EXPECT_EQ(world.m[3][1], 2);
    // The position is applied after the scale and so is not doubled: 3 stays 3, not 6.
    EXPECT_EQ(world.m[3][2], 3);

    ctx->releaseResources();
    EXPECT_FALSE(ctx->camera);
    EXPECT_EQ(ctx->constantBuffers[0], 0u);
    EXPECT_FALSE(ctx->glyphAtlas.ready);
}
