// The drawing resources against their bare references, each pair timed alternately in one run and
// reported as a ratio:
// - FontSet/Ratio: 10^7 warm getUIScaleFontSet calls against the bare thread-local compare of the same
//   scale and size (goal: ratio <= 2, allocations 0);
// - TextExtent/Ratio: a hit of the GDI text-extent cache against measuring the same text (goal:
//   speedup >= 20);
// - CandleFrame/Ratio: a 5,000-candle frame (bodies, wicks, volume bars, a grid and 300 labels) drawn
//   through the batched primitives, the line batch and the glyph atlas, against the same rectangles
//   and glyph sprites handed straight to the render target's batch calls (goal: ratio <= 1.2).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/ui_scale.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "core/code_page.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gui_instance.h"
#include "support/allocation_counter.h"

namespace {

using namespace chart::engine;
namespace gfx = platform::gfx;
using Clock = std::chrono::steady_clock;

// Fractional milliseconds, so a span shorter than one millisecond isn't rounded to zero; the
// steady clock can't jump when the system time is adjusted.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its argument by value, so sorting leaves the caller's samples in order. The vector must
// not be empty. An even count gives the upper middle sample: 30 samples yield index 15, not an
// average of two.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The bare reference: one thread-local pointer compared against the current scale and size.
struct BareCache {
  float scale = 0;
  int32_t size = 0;
  const void* set = nullptr;
};
thread_local BareCache t_bare;

// Kept out of line so that each pass of the timed loop pays for a real call, rather than a compare
// folded into the loop.
__attribute__((noinline)) const void* bareLookup() {
  const float scale = currentUiScale();
  const int32_t size = uiFontSize();
  if (t_bare.set != nullptr && t_bare.scale == scale && t_bare.size == size) return t_bare.set;
  // The set is only tested for null, so the cache's own address serves as a filled marker and no
  // font is created.
  t_bare = BareCache{scale, size, &t_bare};
  return t_bare.set;
}

void FontSetRatio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  constexpr int kCalls = 10'000'000;
  // Fills both caches before timing, so a first build and whatever it allocates stay out of the
  // loops.
  getUIScaleFontSet();
  bareLookup();
  std::vector<double> subject, bare;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = heapAllocations.load();
    auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(getUIScaleFontSet());
    const double ms = msSince(t0);
    // Read before push_back, whose growth could otherwise be counted as an allocation of the
    // lookup.
    allocations += heapAllocations.load() - before;
    subject.push_back(ms);
    t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(bareLookup());
    bare.push_back(msSince(t0));
  }
  state.counters["fontset_ms"] = median(subject);
  state.counters["bare_ms"] = median(bare);
  state.counters["ratio"] = median(subject) / median(bare);
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(FontSetRatio)->Name("FontSet/Ratio")->Iterations(5)->Unit(benchmark::kMillisecond);

void TextExtentRatio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  const std::string text = utf8ToAcpString("买入开仓 3手 @3856.2");
  // As in GDI, a negative height asks for a character height of 13 units rather than a cell
  // height.
  const gfx::HFONT font = gfx::CreateFontW(-13, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"微软雅黑");
  gfx::DC& dc = gfx::ScreenMeasuringDC();
  // Puts this text and font in the cache, so the first timed loop measures hits only.
  getCachedTextExtent(&dc, text.c_str(), font);
  constexpr int kCalls = 20'000;
  std::vector<double> hit, measured;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(getCachedTextExtent(&dc, text.c_str(), font));
    hit.push_back(msSince(t0));
    t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(measureTextExtent(&dc, text.c_str(), font));
    measured.push_back(msSince(t0));
  }
  // Milliseconds per loop become microseconds per call: a median of 2 ms over 20,000 calls reports
  // 0.1.
  state.counters["hit_us"] = median(hit) * 1000 / kCalls;
  state.counters["measure_us"] = median(measured) * 1000 / kCalls;
  state.counters["speedup"] = median(measured) / median(hit);
}
BENCHMARK(TextExtentRatio)->Name("TextExtent/Ratio")->Iterations(5)->Unit(benchmark::kMillisecond);

// Values are pixels, with y growing downwards: high is the smaller y and low the larger. The
// volume is a bar height measured up from the bottom edge.
struct Candle {
  float x, open, close, high, low, volume;
};

// Draws one scene two ways in every iteration. A preparatory pass captures the rectangles and
// glyph sprites that the primitives queue, and the loop then times queueing plus flushing against
// submitting the captured data directly. Both sides therefore draw the same content.
void CandleFrameRatio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  constexpr int kW = 1920, kH = 1080, kCandles = 5000, kLabels = 300;
  tillerbay::D3DGlobalContext global;
  global.create();
  tillerbay::D3DWindowContext ctx(&global, nullptr);
  ctx.initDxgi(1.0f);
  // Width goes in the low 16 bits and height in the high 16, as in a WM_SIZE parameter: 1920 by
  // 1080 packs to 0x04380780.
  ctx.onSize(0, static_cast<uint32_t>(kW) | (static_cast<uint32_t>(kH) << 16), 1.0);

  // The fixed seed repeats the same candles from run to run, so timings stay comparable.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> step(-6, 6), body(1, 14), wick(0, 10), vol(5, 120);
  std::vector<Candle> candles(kCandles);
  float price = 500;
  for (int i = 0; i < kCandles; ++i) {
    // Each candle opens at the previous close. The clamp keeps bodies within 80 to 880, so wicks
    // end by about 891 and stay clear of the volume bars, which start no higher than 960.
    const float open = price, close = std::clamp(price + step(rng), 80.0f, 880.0f);
    candles[static_cast<size_t>(i)] = Candle{i * (kW / static_cast<float>(kCandles)), open, close,
                                             std::min(open, close) - wick(rng), std::max(open, close) + wick(rng) + body(rng) * 0.1f, vol(rng)};
    price = close;
  }
  std::vector<std::string> labels(kLabels);
  for (int i = 0; i < kLabels; ++i) labels[static_cast<size_t>(i)] = std::to_string(3800 + i) + "." + std::to_string(i % 10);

  // Only queues into the two batches; the caller must flush or clear them before the next call, or
  // sprites from both passes pile up.
  auto frameThroughPrimitives = [&] {
    ctx.activeLineBatch = &ctx.lineBatch;
    ctx.activeGlyphAtlas = &ctx.glyphAtlas;
    for (int g = 0; g < 20; ++g) {
      const float y = 40.0f + g * 45, x = 60.0f + g * 95;
      d2dDrawLine(&ctx, {0, y}, {kW, y}, 0x313131, 1, 1, nullptr);
      d2dDrawLine(&ctx, {x, 0}, {x, kH}, 0x313131, 1, 1, nullptr);
    }
    for (const Candle& c : candles) {
      const COLORREF colour = c.close >= c.open ? 0x3232FF : 0x35AC35;
      d2dDrawLine(&ctx, {c.x + 0.5f, c.high}, {c.x + 0.5f, c.low}, colour, 1, 1, nullptr);
      // The extra pixel keeps a flat candle visible: open and close both at 500 fill 500 to 501.
      d2dDrawRect(&ctx, {c.x, std::min(c.open, c.close), c.x + 1, std::max(c.open, c.close) + 1}, 0, true, 1, 0, colour);
      d2dDrawRect(&ctx, {c.x, kH - c.volume, c.x + 1, static_cast<float>(kH)}, 0, true, 1, 0, colour);
    }
    for (int i = 0; i < kLabels; ++i)
      d2dDrawTextAt(&ctx, labels[static_cast<size_t>(i)].c_str(), {static_cast<float>(30 + (i % 15) * 120), 20.0f + (i / 15) * 50},
                    0xFFFFFF, ctx.smallFormat.get(), 1, 1, 0);
  };

  // The reference: the same rectangles and glyph sprites, collected once, handed straight to the
  // target's batch calls.
  ctx.beginFrame(gfx::RECT{0, 0, kW, kH});
  ctx.beginDirect2DPass();
  frameThroughPrimitives();  // queues the atlas's missing glyphs, if any
  // The first pass may lack glyphs that weren't in the atlas yet, so its output is dropped, the
  // pending glyphs are processed and the scene is queued again for a complete capture.
  ctx.lineBatch.release();
  ctx.glyphAtlas.sprites.clear();
  tillerbay::flushPending(&ctx.glyphAtlas, &ctx);
  frameThroughPrimitives();
  std::vector<gfx::RectF> rects(ctx.lineBatch.rectCount);
  std::vector<gfx::ColorF> colours(ctx.lineBatch.rectCount);
  for (size_t i = 0; i < rects.size(); ++i) {
    const tillerbay::RectSprite& r = ctx.lineBatch.rects[i];
    rects[i] = gfx::RectF{r.left, r.top, r.right, r.bottom};
    colours[i] = gfx::ColorF{r.r, r.g, r.b, r.a};
  }
  // A copy, because the atlas's own list is cleared just below and refilled by every timed frame.
  const std::vector<tillerbay::GlyphSprite> glyphs = ctx.glyphAtlas.sprites;
  ctx.lineBatch.release();
  ctx.glyphAtlas.sprites.clear();
  gfx::SpriteBatch rawGlyphs;
  // The three pointers address fields of the first sprite, and the stride of a whole GlyphSprite
  // steps to the next. Taking glyphs[0] needs at least one captured sprite, which the labels
  // provide.
  rawGlyphs.AddSprites(static_cast<uint32_t>(glyphs.size()), &glyphs[0].dest, &glyphs[0].source, &glyphs[0].colour,
                       nullptr, sizeof(tillerbay::GlyphSprite), sizeof(tillerbay::GlyphSprite), sizeof(tillerbay::GlyphSprite), 0);

  gfx::DeviceContext& dc = *ctx.d2dContext;
  std::vector<double> subject, raw, fill;
  for (auto _ : state) {
    dc.BeginDraw();
    dc.Clear(gfx::ColorF{0, 0, 0, 1});
    auto t0 = Clock::now();
    frameThroughPrimitives();
    // Sampled before the flushes, so queue_ms is a part of primitives_ms, not an addition to it.
    fill.push_back(msSince(t0));
    // Rectangles go first so that the labels land on top, the same order as in the reference
    // below.
    ctx.lineBatch.flush(&ctx);
    ctx.glyphAtlas.flush();
    dc.EndDraw();
    subject.push_back(msSince(t0));

    dc.BeginDraw();
    dc.Clear(gfx::ColorF{0, 0, 0, 1});
    t0 = Clock::now();
    // Direct2D accepts sprite batches only in aliased mode; per-primitive mode is restored
    // afterwards so the next iteration starts from the same state.
    dc.SetAntialiasMode(gfx::AntialiasMode::Aliased);
    dc.DrawRectSprites(rects.data(), colours.data(), static_cast<int>(rects.size()));
    dc.DrawSpriteBatch(rawGlyphs, 0, 0, *ctx.glyphAtlas.atlasBitmap, gfx::BitmapInterpolationMode::NearestNeighbor);
    dc.SetAntialiasMode(gfx::AntialiasMode::PerPrimitive);
    dc.EndDraw();
    raw.push_back(msSince(t0));
  }
  // The drawing lambda set these pointers; they are cleared once no more primitives are to be
  // queued.
  ctx.activeLineBatch = nullptr;
  ctx.activeGlyphAtlas = nullptr;
  ctx.endFrame(0);
  state.counters["primitives_ms"] = median(subject);
  state.counters["raw_ms"] = median(raw);
  state.counters["queue_ms"] = median(fill);  // the primitives' own part: queueing into the batches
  state.counters["ratio"] = median(subject) / median(raw);
  state.counters["rects"] = static_cast<double>(rects.size());
  state.counters["glyphs"] = static_cast<double>(glyphs.size());
  ctx.releaseResources();
}
BENCHMARK(CandleFrameRatio)->Name("CandleFrame/Ratio")->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
