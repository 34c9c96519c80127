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

}  // namespace plot_bench
