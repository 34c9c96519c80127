#pragma once
// An off-screen window context in which a test draws a control inside a Direct2D frame as a pane's
// paint does: a line batch and the glyph atlas active around the drawing, the frame ended and its
// pixels returned.

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "platform/gfx/image.h"

namespace kestrune_ui_test {

class D2DFrame {
 public:
  // Fails the test when no context can be made.
  void open(int width, int height) {
    width_ = width;
    height_ = height;
    ASSERT_TRUE(global_.create());
    ctx_ = std::make_unique<tillerbay::D3DWindowContext>(&global_, nullptr);
    ASSERT_TRUE(ctx_->initDxgi(1.0f));
    ctx_->onSize(0, static_cast<uint32_t>(width) | (static_cast<uint32_t>(height) << 16), 1.0);
  }
  ~D2DFrame() {
    if (ctx_) ctx_->releaseResources();
  }
  template <class Draw>
  const platform::gfx::Image& draw(Draw&& drawing) {
    ctx_->beginFrame(platform::gfx::RECT{0, 0, width_, height_}, false);
    ctx_->beginDirect2DPass();
    ctx_->d2dContext->BeginDraw();
    ctx_->activeLineBatch = &ctx_->lineBatch;
    ctx_->activeGlyphAtlas = &ctx_->glyphAtlas;
    drawing(ctx_.get());
    ctx_->activeLineBatch = nullptr;
    ctx_->activeGlyphAtlas = nullptr;
    ctx_->d2dContext->EndDraw();
    ctx_->endFrame(0);
    return ctx_->swapChain->Color().image();
  }
  tillerbay::D3DWindowContext* context() { return ctx_.get(); }

 private:
  int width_ = 0, height_ = 0;
  tillerbay::D3DGlobalContext global_;
  std::unique_ptr<tillerbay::D3DWindowContext> ctx_;
};

}  // namespace kestrune_ui_test
