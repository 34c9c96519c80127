#pragma once
// A window context on the offscreen window layer, inside a Direct2D pass, whose line batch the tests
// read back as the recording of what was drawn.

#include <gtest/gtest.h>

#include <memory>

#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/zr_render.h"
#include "platform/ui/testing.h"

class ContextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::ui::testing::StartOffscreen(); }
  void SetUp() override {
    ASSERT_TRUE(global_.create());
    ctx_ = std::make_unique<tillerbay::D3DWindowContext>(&global_, nullptr);
    ASSERT_TRUE(ctx_->initDxgi(1.0f));
    ctx_->onSize(0, 400u | (300u << 16), 1.0);
    ctx_->beginFrame(platform::gfx::RECT{0, 0, 400, 300});
    ctx_->beginDirect2DPass();
    ctx_->d2dContext->BeginDraw();
  }
  void TearDown() override {
    ctx_->activeLineBatch = nullptr;
    ctx_->lineBatch.release();
    ctx_->d2dContext->EndDraw();
    ctx_->endFrame(0);
    ctx_->releaseResources();
  }
  tillerbay::D3DGlobalContext global_;
  std::unique_ptr<tillerbay::D3DWindowContext> ctx_;
};

// The plot a renderer draws for: the pass, the value axis on the right and the axes handed to it.
struct FixturePlot : chart::engine::RendererPlot {
  bool history = true;
  const tillerbay::ZROHLCDataSerial* main = nullptr;
  const chart::engine::ZRDateAxis* dates = nullptr;
  const chart::engine::ZRValueAxis* values = nullptr;
  bool drawingLeftPass() const override { return history; }
  int32_t valueAxisEdge() const override { return 2; }
  const tillerbay::ZROHLCDataSerial* mainSeries() const override { return main; }
  const chart::engine::ZRValueAxis* plotValueAxis() const override { return values; }
  const chart::engine::ZRDateAxis* plotDateAxis() const override { return dates; }
};
