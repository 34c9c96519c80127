#pragma once
// Suspends a context's line batch for a scope, so that fills drawn in it appear in drawing order with
// the texts over them; the batch comes back when the scope ends.

#include "chart/engine/render/d3d_window_context.h"

namespace chart::engine {

class BatchPause {
 public:
  explicit BatchPause(tillerbay::D3DWindowContext* ctx) : ctx_(ctx), saved_(ctx ? ctx->activeLineBatch : nullptr) {
    if (ctx_) ctx_->activeLineBatch = nullptr;
  }
  ~BatchPause() {
    if (ctx_) ctx_->activeLineBatch = saved_;
  }
  BatchPause(const BatchPause&) = delete;
  BatchPause& operator=(const BatchPause&) = delete;

 private:
  tillerbay::D3DWindowContext* ctx_;
  tillerbay::LineBatch* saved_;
};

}  // namespace chart::engine
