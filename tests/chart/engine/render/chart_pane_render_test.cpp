#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "chart/engine/render/d3d_pane_surface.h"
#include "chart_scene.h"
#include "platform/gfx/device_context.h"
#include "render_fixture.h"

using namespace tillerbay;
namespace gfx = platform::gfx;

namespace {

class RenderBackendPane : public chart_test::RenderTest {
protected:
    // What the window would show: the presented frame put on a target by the pane base's hook.
    gfx::Image screenshot(const D3DPaneSurface& pane, int w, int h) {
        gfx::Image shown(w, h, gfx::PixelFormat::Argb32Premultiplied);
        auto target = gfx::DeviceContext::ForImage(shown);
        target->BeginDraw();
        pane.presentOnto(*target);
        EXPECT_GE(target->EndDraw(), 0);
        return shown;
    }
};

}  // namespace

TEST_F(RenderBackendPane, ThreeLayersDrawTheChartAndOnlyDirtyLayersAreRedrawn) {
    const chart_test::SceneSpec spec;
    const std::vector<chart_test::SceneBar> bars = chart_test::sceneBars(spec.candles);
    D3DPaneSurface pane(nullptr, &global);
    ASSERT_TRUE(pane.init(1.0f));
    pane.onSize(0, spec.width, spec.height, 1.0f);
    chart_test::registerSceneLayers(pane, bars, spec);
    ASSERT_TRUE(pane.renderFrame());
    EXPECT_GT(frameStats().lastPrimitives, 1000);  // 500 wicks and bodies, the polyline, the labels
    EXPECT_GT(frameStats().lastDrawCalls, 0);
    const gfx::Image first = screenshot(pane, spec.width, spec.height);
    expectMatchesReference(first, "chart_pane_three_layers", 24, 60);

    D3DLayerCompositor& layers = pane.compositor();
    EXPECT_EQ(layers.redraws("backgound_k"), 1u);
    layers.markLayerDirty(2);
    ASSERT_TRUE(pane.renderFrame());
    EXPECT_EQ(layers.redraws("backgound_k"), 1u);
    EXPECT_EQ(layers.redraws("toolbar"), 1u);
    EXPECT_EQ(layers.redraws("realtime_k"), 2u);
    EXPECT_EQ(comparePixels(screenshot(pane, spec.width, spec.height), first, 0).differing, 0);

    // A failed EndDraw: the frame is not presented, the context is built again at the next frame and
    // every layer redrawn, giving the same picture.
    gfx::DeviceContext::InjectEndDrawFailure(gfx::D2DERR_RECREATE_TARGET);
    EXPECT_FALSE(pane.renderFrame());
    EXPECT_TRUE(pane.recreatePending());
    const std::uint64_t presented = pane.presented();
    ASSERT_TRUE(pane.renderFrame());
    EXPECT_EQ(pane.rebuilds(), 1u);
    EXPECT_EQ(pane.presented(), presented + 1);
    EXPECT_EQ(layers.redraws("backgound_k"), 2u);
    expectMatchesReference(screenshot(pane, spec.width, spec.height), "chart_pane_three_layers", 24, 60);

    // A layer whose own EndDraw fails stays dirty and is drawn again next frame.
    layers.markLayerDirty(1);
    gfx::DeviceContext::InjectEndDrawFailure(gfx::E_FAIL);
    pane.renderFrame();
    EXPECT_TRUE(layers.isDirty("backgound_k"));
    ASSERT_TRUE(pane.renderFrame());
    EXPECT_FALSE(layers.isDirty("backgound_k"));
    expectMatchesReference(screenshot(pane, spec.width, spec.height), "chart_pane_three_layers", 24, 60);

    // Minimized: no frame.
    pane.onSize(1, 0, 0, 1.0f);
    EXPECT_FALSE(pane.renderFrame());
}

TEST_F(RenderBackendPane, ARedrawnLayerLeavesNothingOfWhatItDrewBefore) {
    // The realtime layer moves a box from one corner to the other, over a background with a frame; the
    // kept frame is composed again only where the box was or is, and equals a pane drawn afresh.
    constexpr int kW = 200, kH = 120;
    auto paint = [](D3DPaneSurface& pane, const int* boxAt) {
        pane.compositor().registerLayer("backgound_k", 1, [](D3DWindowContext* ctx, const gfx::RectF&, bool) {
            ctx->lineBatch.addRectFrame(0, 0, kW, kH, 0x505050);
            ctx->lineBatch.addRect(90, 40, 110, 80, 0x3232FF);
            ctx->lineBatch.flush(ctx);
        });
        pane.compositor().registerLayer("realtime_k", 2, [boxAt](D3DWindowContext* ctx, const gfx::RectF&, bool) {
            ctx->lineBatch.addRect(static_cast<float>(*boxAt), 10, static_cast<float>(*boxAt + 30), 40, 0x00FFFF);
            ctx->lineBatch.flush(ctx);
        });
    };
    int boxAt = 5;
    D3DPaneSurface kept(nullptr, &global);
    ASSERT_TRUE(kept.init(1.0f));
    kept.onSize(0, kW, kH, 1.0f);
    paint(kept, &boxAt);
    ASSERT_TRUE(kept.renderFrame());
    const std::uint64_t background = kept.compositor().redraws("backgound_k");
    for (int x : {160, 100, 5}) {
        boxAt = x;
        kept.compositor().markLayerDirty(2);
        ASSERT_TRUE(kept.renderFrame());
        int fresh = x;
        D3DPaneSurface other(nullptr, &global);
        ASSERT_TRUE(other.init(1.0f));
        other.onSize(0, kW, kH, 1.0f);
        paint(other, &fresh);
        ASSERT_TRUE(other.renderFrame());
        EXPECT_EQ(comparePixels(screenshot(kept, kW, kH), screenshot(other, kW, kH), 0).differing, 0) << x;
    }
    EXPECT_EQ(kept.compositor().redraws("backgound_k"), background);
    // A frame with 3-D drawing under the layers is composed whole again.
    ASSERT_TRUE(kept.renderFrame([](D3DWindowContext&) {}));
    EXPECT_FALSE(kept.compositor().holdsLastFrame());
    ASSERT_TRUE(kept.renderFrame());
    EXPECT_TRUE(kept.compositor().holdsLastFrame());
}

TEST_F(RenderBackendPane, PixelsALayerDrewBeyondTheViewportAreGoneWhenThePaneWidens) {
    // At 200 pixels wide the layer draws a box at x 210 to 230, on its texture (256 wide) but past the
    // viewport; widened to 240 within the same textures it draws only a dot inside where the box was,
    // so only the dot shows there.
    int width = 200;
    D3DPaneSurface pane(nullptr, &global);
    ASSERT_TRUE(pane.init(1.0f));
    pane.onSize(0, width, 100, 1.0f);
    pane.compositor().registerLayer("realtime_k", 2, [&width](D3DWindowContext* ctx, const gfx::RectF&, bool) {
        if (width == 200) ctx->lineBatch.addRect(210, 20, 230, 60, 0x00FFFF);
        else ctx->lineBatch.addRect(220, 40, 221, 41, 0xFFFFFF);
        ctx->lineBatch.addRect(10, 10, 30, 30, 0x3232FF);
        ctx->lineBatch.flush(ctx);
    });
    ASSERT_TRUE(pane.renderFrame());
    width = 240;
    pane.onSize(0, width, 100, 1.0f);
    EXPECT_EQ(pane.compositor().textureWidth(), 256);
    ASSERT_TRUE(pane.renderFrame());
    const gfx::Image shown = screenshot(pane, 240, 100);
    int box = 0;
    for (int y = 20; y < 60; ++y)
        for (int x = 210; x < 230; ++x) box += (x != 220 || y != 40) && shown.pixel(x, y) != 0xFF000000u;
    EXPECT_EQ(box, 0);
    EXPECT_EQ(shown.pixel(220, 40), 0xFFFFFFFFu);
    EXPECT_NE(shown.pixel(20, 20), 0xFF000000u);
}

TEST_F(RenderBackendPane, AFrameComposedOnTheShownImageEqualsOneComposedOnTheBackBufferAndCopied) {
    // One pane renders its frames (straight on the image the window shows); the other is driven the
    // way frames were composed on the back buffer and copied to the shown image. Through full frames,
    // kept frames redrawing one layer, a hidden layer, a resize and a frame with 3-D drawing, the two
    // show the same pixels.
    chart_test::SceneSpec spec;
    spec.width = 300;
    spec.height = 160;
    spec.candles = 120;
    spec.labels = 30;
    spec.volume = true;
    const std::vector<chart_test::SceneBar> bars = chart_test::sceneBars(spec.candles);
    D3DPaneSurface direct(nullptr, &global), copied(nullptr, &global);
    for (D3DPaneSurface* pane : {&direct, &copied}) {
        ASSERT_TRUE(pane->init(1.0f));
        pane->onSize(0, spec.width, spec.height, 1.0f);
        chart_test::registerSceneLayers(*pane, bars, spec);
    }
    int width = spec.width, height = spec.height;
    auto composeAndCopy = [&](D3DPaneSurface& pane) {
        D3DWindowContext* ctx = pane.context();
        D3DLayerCompositor& layers = pane.compositor();
        const bool keep = layers.holdsLastFrame();
        ctx->beginFrame(gfx::RECT{0, 0, width, height}, false, true);
        ctx->beginDirect2DPass();
        const gfx::HRESULT hr = layers.compose(ctx, keep, true);
        const gfx::DirtyRegion composed = layers.composedArea();
        ctx->endFrame(hr, keep ? &composed : nullptr);
        return hr >= 0;
    };
    struct Step {
        const char* what;
        std::function<void(D3DPaneSurface&)> change;
        bool with3D = false;
    };
    const Step steps[] = {
        {"the first frame", [](D3DPaneSurface&) {}},
        {"the labels' layer redrawn", [](D3DPaneSurface& p) { p.compositor().markLayerDirty(2); }},
        {"the candles' layer redrawn", [](D3DPaneSurface& p) { p.compositor().markLayerDirty(1); }},
        {"every layer redrawn", [](D3DPaneSurface& p) { p.compositor().markAllDirty(); }},
        {"the toolbar hidden", [](D3DPaneSurface& p) { p.compositor().setLayerVisible("toolbar", false); }},
        {"the toolbar shown", [](D3DPaneSurface& p) { p.compositor().setLayerVisible("toolbar", true); }},
        {"narrower", [&](D3DPaneSurface& p) { p.onSize(0, 240, 150, 1.0f); }},
        {"nothing changed", [](D3DPaneSurface&) {}},
        {"a frame with 3-D drawing", [](D3DPaneSurface& p) { p.compositor().markLayerDirty(2); }, true},
        {"after the 3-D frame", [](D3DPaneSurface& p) { p.compositor().markLayerDirty(2); }},
        {"wider than before", [&](D3DPaneSurface& p) { p.onSize(0, 320, 170, 1.0f); }},
        {"the labels again", [](D3DPaneSurface& p) { p.compositor().markLayerDirty(2); }},
    };
    for (const Step& step : steps) {
        step.change(direct);
        step.change(copied);
        width = direct.context()->width;
        height = direct.context()->height;
        if (step.with3D) {
            ASSERT_TRUE(direct.renderFrame([](D3DWindowContext&) {})) << step.what;
            ASSERT_TRUE(copied.renderFrame([](D3DWindowContext&) {})) << step.what;
        } else {
            ASSERT_TRUE(direct.renderFrame()) << step.what;
            ASSERT_TRUE(composeAndCopy(copied)) << step.what;
        }
        EXPECT_EQ(comparePixels(screenshot(direct, width, height), screenshot(copied, width, height), 0).differing, 0)
            << step.what;
    }
}
