/*
 * Makes a price series and hands the pane's compositor callbacks that turn it into pixels later,
 * when a layer is redrawn. Callers build the bars first, register the layers, and keep the bars
 * alive while the pane renders. Each callback flushes what it queued before it returns, so nothing
 * is left over for the next layer. Coordinates come from the SceneSpec copied at registration, not
 * from the viewport the callback receives.
 */
#pragma once
// The chart scene of the drawing back end's screenshot test and benchmark: candles with volume bars
// and wicks, a moving-average polyline and price labels, drawn through the line batch and the glyph
// atlas of a window context, in three layers of a pane surface ("toolbar" 0, "backgound_k" 1,
// "realtime_k" 2). The bars come from a fixed pseudo-random walk, so every run draws the same pixels.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "chart/engine/render/d3d_pane_surface.h"
#include "chart/engine/render/d3d_window_context.h"

namespace chart_test {

struct SceneBar {
    double open, high, low, close;
    int volume;
};

// Each bar opens at the close before it. The generator is read in the order close, high, low,
// volume; changing that order changes the bars and so the reference picture.
inline std::vector<SceneBar> sceneBars(int n) {
    std::vector<SceneBar> bars;
    std::uint32_t state = 12345;
    auto next = [&] {
        // Unsigned arithmetic wraps at 2^32 by definition, so the series is repeatable. The 16
        // bits taken become a number from 0 to 1, both ends included: the first step gives 56342 /
        // 65535 = 0.8597, so the first close is 3800 + 0.3597 * 12 = 3804.32.
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) & 0xFFFF) / 65535.0;
    };
    double price = 3800;
    for (int i = 0; i < n; ++i) {
        const double open = price;
        const double close = open + (next() - 0.5) * 12;
        const double high = std::max(open, close) + next() * 6;
        const double low = std::min(open, close) - next() * 6;
        bars.push_back(SceneBar{open, high, low, close, 100 + static_cast<int>(next() * 900)});
        price = close;
    }
    return bars;
}

struct SceneSpec {
    int width = 1000, height = 400;
    int candles = 500;
    int labels = 12;
    int lines = 1;  // moving-average polylines
    bool volume = false;
};

// Draws the candle layer: wicks and bodies (sprites), optional volume bars, the average polylines.
inline void drawCandles(tillerbay::D3DWindowContext* ctx, const std::vector<SceneBar>& bars, const SceneSpec& spec) {
    tillerbay::LineBatch& batch = ctx->lineBatch;
    double lo = 1e18, hi = -1e18;
    for (const SceneBar& b : bars) lo = std::min(lo, b.low), hi = std::max(hi, b.high);
    const float top = 20, priceBottom = spec.volume ? spec.height * 0.7f : spec.height - 20.0f;
    // Higher prices get smaller y: hi maps to 20 and lo to priceBottom, which is 380 at height
    // 400, or 280 with volume bars. hi and lo must differ.
    auto y = [&](double p) { return static_cast<float>(priceBottom - (p - lo) / (hi - lo) * (priceBottom - top)); };
    const float step = static_cast<float>(spec.width - 60) / static_cast<float>(bars.size());
    batch.addRectFrame(0, 0, static_cast<float>(spec.width), static_cast<float>(spec.height), 0x505050);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const SceneBar& b = bars[i];
        const float x = 10 + step * static_cast<float>(i);
        const std::uint32_t colour = b.close >= b.open ? 0x3232FF : 0x35AC35;  // red up, green down
        // Both ends share one floored x, so the line is exactly vertical and the batch takes it as
        // a sprite, not a slanted line.
        batch.addLine(std::floor(x + step / 2), y(b.high), std::floor(x + step / 2), y(b.low), colour, 1);
        const float bodyTop = y(std::max(b.open, b.close)), bodyBottom = y(std::min(b.open, b.close));
        batch.addRect(std::floor(x), std::floor(bodyTop), std::floor(x + std::max(step - 1, 1.0f)),
                      std::floor(std::max(bodyBottom, bodyTop + 1)), colour);
        if (spec.volume) {
            // Volume 1000 takes a quarter of the height: at 400 the bar spans 295 to 395, clear of
            // the price area ending at 280.
            const float vTop = spec.height - 5 - static_cast<float>(b.volume) / 1000.0f * (spec.height * 0.25f);
            batch.addRect(std::floor(x), std::floor(vTop), std::floor(x + std::max(step - 1, 1.0f)),
                          static_cast<float>(spec.height - 5), colour);
        }
    }
    for (int line = 0; line < spec.lines; ++line) {
        tillerbay::PolylineEntry ma;
        ma.colour = line == 0 ? 0x00FFFF : 0xFF66FF;
        ma.strokeWidth = 1.5f;
        // The version is the bar count, so redraws of the same bars can reuse the built geometry.
        // Other prices at the same count would carry the same key and version.
        ma.cacheKey = 1000 + line;
        ma.cacheVersion = static_cast<std::int64_t>(bars.size());
        const std::size_t window = line == 0 ? 10 : 30;
        double sum = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            sum += bars[i].close;
            // Running sum: with a window of 10, bar 10 drops bar 0, and the first point appears at
            // bar 9.
            if (i >= window) sum -= bars[i - window].close;
            if (i + 1 >= window) ma.points.push_back({10 + step * static_cast<float>(i) + step / 2, y(sum / static_cast<double>(window))});
        }
        batch.addPolyline(std::move(ma));
    }
    batch.flush(ctx);
}

// Draws price labels as glyph-atlas runs down the right edge and along the bottom.
inline void drawLabels(tillerbay::D3DWindowContext* ctx, const std::vector<SceneBar>& bars, const SceneSpec& spec) {
    tillerbay::GlyphAtlas& atlas = ctx->glyphAtlas;
    for (int i = 0; i < spec.labels; ++i) {
        // Spreads the labels over the bars: with 12 labels and 500 bars, label 1 takes bar 41 and
        // label 11 bar 458. The bars must not be empty.
        const SceneBar& b = bars[static_cast<std::size_t>(i) * bars.size() / static_cast<std::size_t>(spec.labels)];
        char text[32];
        std::snprintf(text, sizeof(text), "%.1f", b.close);
        std::u16string wide(text, text + std::char_traits<char>::length(text));
        // Up to 40 labels stand in one column; above that, eight columns 110 pixels apart run
        // leftwards. Row and column both repeat after 24 labels, so label 24 lands on label 0.
        const float x = static_cast<float>(spec.width - 56 - (i % 8) * 110 * (spec.labels > 40 ? 1 : 0));
        const float yPos = 16 + static_cast<float>(i % 24) * (static_cast<float>(spec.height - 30) / 24.0f);
        atlas.addRun(reinterpret_cast<const std::uint16_t*>(wide.data()), static_cast<int>(wide.size()), x, yPos,
                     i % 2 == 0 ? 0xE0E0E0 : 0x00D7FF, i % 3 == 0 ? 0 : 1);
    }
    atlas.flush();
}

// The three layers of the scene on a pane surface.
inline void registerSceneLayers(tillerbay::D3DPaneSurface& pane, const std::vector<SceneBar>& bars, SceneSpec spec) {
    tillerbay::D3DLayerCompositor& layers = pane.compositor();
    layers.registerLayer("toolbar", 0, [spec](tillerbay::D3DWindowContext* ctx, const platform::gfx::RectF&, bool) {
        ctx->lineBatch.addRect(0, 0, static_cast<float>(spec.width), 14, 0x302820);
        ctx->lineBatch.flush(ctx);
        const std::u16string title = u"RB2405 1m";
        ctx->glyphAtlas.addRun(reinterpret_cast<const std::uint16_t*>(title.data()), static_cast<int>(title.size()), 6, 2,
                               0xFFFFFF, 0);
        ctx->glyphAtlas.flush();
    });
    // bars is held by reference and spec by copy: the vector must outlive the last redraw, while a
    // later change to the caller's spec has no effect.
    layers.registerLayer("backgound_k", 1, [&bars, spec](tillerbay::D3DWindowContext* ctx, const platform::gfx::RectF&,
                                                          bool) { drawCandles(ctx, bars, spec); });
    layers.registerLayer("realtime_k", 2, [&bars, spec](tillerbay::D3DWindowContext* ctx, const platform::gfx::RectF&,
                                                         bool) { drawLabels(ctx, bars, spec); });
}

}  // namespace chart_test
