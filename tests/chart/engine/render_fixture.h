#pragma once
// The drawing back end's tests: a global context of their own (not the process-wide one), a window
// context on no window sized like a pane, on the offscreen GUI.

#include <memory>

#include <gtest/gtest.h>

#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/frame_stats.h"
#include "gfx_test_support.h"

namespace chart_test {

inline std::uint32_t packedSize(int w, int h) { return static_cast<std::uint32_t>(w) | (static_cast<std::uint32_t>(h) << 16); }

class RenderTest : public GfxTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(global.create());
        tillerbay::frameStats() = tillerbay::FrameStats{};
    }

    std::unique_ptr<tillerbay::D3DWindowContext> makeWindow(int w, int h, float scale = 1.0f) {
        auto ctx = std::make_unique<tillerbay::D3DWindowContext>(&global, nullptr);
        EXPECT_TRUE(ctx->initDxgi(scale));
        ctx->onSize(0, packedSize(w, h), scale);
        return ctx;
    }

    tillerbay::D3DGlobalContext global;
};

}  // namespace chart_test
