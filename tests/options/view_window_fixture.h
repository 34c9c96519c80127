#pragma once
// A window context on no window for the option views' pictures, at UI scale 1 or another scale: the
// frame's pixels are w x h whatever the scale, the text formats those of the scale.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "platform/ui/testing.h"
#include "scale_at_dpi.h"

class ViewWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::ui::testing::StartOffscreen(); }
    void SetUp() override { ASSERT_TRUE(global.create()); }
    void TearDown() override {
        if (ctx) ctx->releaseResources();
        kestrune_ui_test::resetScale();
    }
    void window(int w, int h, float scale = 1.0f) {
        if (scale != 1.0f)
            kestrune_ui_test::scaleAtDpi(static_cast<std::uint32_t>(96 * scale));
        else
            kestrune_ui_test::resetScale();
        if (ctx) ctx->releaseResources();
        ctx = std::make_unique<tillerbay::D3DWindowContext>(&global, nullptr);
        ASSERT_TRUE(ctx->initDxgi(scale));
        const auto lw = static_cast<std::uint32_t>(w / scale), lh = static_cast<std::uint32_t>(h / scale);
        ctx->onSize(0, lw | (lh << 16), scale);
        width = w;
        height = h;
    }
    // Opens a frame's 2-D pass; endFrame closes it and gives the frame's pixels.
    void beginFrame() {
        ctx->beginFrame(platform::gfx::RECT{0, 0, width, height}, false);
        ctx->beginDirect2DPass();
        ctx->d2dContext->BeginDraw();
    }
    const platform::gfx::Image& endFrame() {
        EXPECT_GE(ctx->d2dContext->EndDraw(), 0);
        ctx->endFrame(0);
        return ctx->swapChain->Color().image();
    }

    tillerbay::D3DGlobalContext global;
    std::unique_ptr<tillerbay::D3DWindowContext> ctx;
    int width = 0, height = 0;
};
