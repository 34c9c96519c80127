#pragma once
// What the plot benchmarks share: a seeded random walk of one-minute bars, a 1920 x 1080 window
// context with batched drawing on, and the timing helpers of their paired runs.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/gui_instance.h"
#include "ui/docking/batch_render_stats.h"

namespace plot_bench {

using Clock = std::chrono::steady_clock;

inline constexpr int kW = 1920, kH = 1080;

inline double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// n bars from 3000 in steps of up to 6 with wicks of up to 8, the same for every seed of 11.
inline std::unique_ptr<tillerbay::ZROHLCDataSerial> seededBars(int32_t n, const char* code = "bench", int32_t period = 0) {
  auto s = std::make_unique<tillerbay::ZROHLCDataSerial>(code, period, n);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> step(-6, 6), wick(0, 8);
  std::uniform_int_distribution<int32_t> vol(10, 900);
  double price = 3000;
  for (int32_t i = 0; i < n; ++i) {
    const double open = price, close = price + step(rng);
    s->setBar(i, 1600000000 + i * 60, open, std::max(open, close) + wick(rng), std::min(open, close) - wick(rng), close,
              vol(rng));
    price = close;
  }
  return s;
}

// A window context of kW x kH with batched drawing on, released when it goes.
struct BenchWindow {
  BenchWindow() {
    platform::gfx::EnsureGuiInstance();
    global.create();
    ctx = std::make_unique<tillerbay::D3DWindowContext>(&global, nullptr);
    ctx->initDxgi(1.0f);
    ctx->onSize(0, static_cast<uint32_t>(kW) | (static_cast<uint32_t>(kH) << 16), 1.0);
    ui::docking::batchRenderingOn() = true;
  }
  ~BenchWindow() { ctx->releaseResources(); }
  BenchWindow(const BenchWindow&) = delete;
  BenchWindow& operator=(const BenchWindow&) = delete;
  tillerbay::D3DGlobalContext global;
  std::unique_ptr<tillerbay::D3DWindowContext> ctx;
};

// The bare side's rectangles: one-pixel white sprites tinted to their colours, handed to the target's
// sprite-batch call each frame as the line batch hands its rectangles (aliased, nearest neighbour), so
// a plot is timed against the fastest way the target has of drawing the same rectangles.
struct BareSprites {
  BareSprites(platform::gfx::DeviceContext& dc, std::vector<platform::gfx::RectF> r, std::vector<platform::gfx::ColorF> c)
      : rects(std::move(r)), colours(std::move(c)) {
    const uint32_t white = 0xFFFFFFFFu;
    pixel = dc.CreateBitmap(platform::gfx::SizeU{1, 1}, &white, 4);
    batch = dc.CreateSpriteBatch();
  }
  void draw(platform::gfx::DeviceContext& dc) const {
    namespace gfx = platform::gfx;
    batch->Clear();
    const gfx::RectU source{0, 0, 1, 1};
    batch->AddSprites(static_cast<uint32_t>(rects.size()), rects.data(), &source, colours.data(), nullptr,
                      sizeof(gfx::RectF), 0, sizeof(gfx::ColorF), 0);
    dc.SetAntialiasMode(gfx::AntialiasMode::Aliased);
    dc.DrawSpriteBatch(*batch, 0, static_cast<uint32_t>(rects.size()), *pixel, gfx::BitmapInterpolationMode::NearestNeighbor);
    dc.SetAntialiasMode(gfx::AntialiasMode::PerPrimitive);
  }
  std::vector<platform::gfx::RectF> rects;
  std::vector<platform::gfx::ColorF> colours;
  std::shared_ptr<platform::gfx::Bitmap> pixel;
  std::shared_ptr<platform::gfx::SpriteBatch> batch;
};

}  // namespace plot_bench
