// One draw of the IV plot (three lines with markers over 12 expiries, axes, labels and legend) into a
// 1280 x 400 frame, against drawing the same polylines and circles straight through the frame's
// device context ("ratio", goal at most 1.3): the plot as it draws between layouts, its title, legend,
// axes and frame laid from their kept picture (argument 1), and with those drawn straight each time
// (argument 0). Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "options/plot/iv_plot.h"
#include "platform/gfx/device_context.h"
#include "platform/os/code_page.h"
#include "platform/ui/testing.h"
#include "support/ratio_timing.h"

namespace {

namespace gfx = platform::gfx;
using options::OptionIVPlot;
using options::ZROptionIVLineRenderer;

// Draws the plot and then a hand-issued copy of its lines and circles in alternating frames, so
// that both medians come from the same stretch of the run. Series values go into the plot, one
// layout and one untimed draw turn them into pixel points on the renderers, and the raw half reads
// those same points. The raw half therefore depends on that first draw having run, and it pays
// nothing for placing the points.
constexpr int kWidth = 1280, kHeight = 400, kExpiries = 12;

void BM_IvPlotDrawAgainstRawPolylinesAndCircles(benchmark::State& state) {
    platform::ui::testing::StartOffscreen();
    tillerbay::D3DGlobalContext global;
    global.create();
    auto ctx = std::make_unique<tillerbay::D3DWindowContext>(&global, nullptr);
    ctx->initDxgi(1.0f);
    // The size travels in one word, width in the low 16 bits and height in the high 16: 1280 and
    // 400 give 0x01900500.
    ctx->onSize(0, static_cast<std::uint32_t>(kWidth) | (static_cast<std::uint32_t>(kHeight) << 16), 1.0f);

    // Owns the series, of which the plot is handed plain pointers. Declared before the plot, so it
    // is destroyed after it.
    std::vector<std::unique_ptr<tillerbay::ZRDoubleXYDataSeries>> lines;
    OptionIVPlot plot;
    const char* names[] = {"25D-Call", "ATM", "25D-Put"};
    const std::uint32_t colours[] = {255, 0xFFFFFF, 0x00FF00};
    for (int s = 0; s < 3; ++s) {
        auto series = std::make_unique<tillerbay::ZRDoubleXYDataSeries>(names[s], 16, kExpiries);
        // Each line falls with a three-step ripple, so neighbouring segments differ in slope: s =
        // 1, i = 4 gives 20 + 2 - 1.2 + 0.2 = 21.
        for (int i = 0; i < kExpiries; ++i) series->setAt(i, i, 20 + 2 * s - 0.3 * i + (i % 3) * 0.2);
        auto r = std::make_unique<ZROptionIVLineRenderer>();
        r->lineColour = r->markerColour = colours[s];
        r->lineWidth = 1 + s % 2;
        plot.addSeries(series.get(), std::move(r));
        lines.push_back(std::move(series));
    }
    for (int i = 0; i < kExpiries; ++i)
        plot.labels.push_back(platform::os::utf8ToGbk("2025" + std::to_string(10 + i) + "\n" + std::to_string(30 * i + 5) + "天"));
    plot.title = "期限结构";
    plot.showLegend = true;
    plot.keepStaticParts = state.range(0) != 0;
    const gfx::RectF area{0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)};
    // Both halves go through this wrapper, so the cost of opening and closing a frame is in both
    // times.
    auto frame = [&](auto&& draw) {
        ctx->beginFrame(gfx::RECT{0, 0, kWidth, kHeight}, false);
        ctx->beginDirect2DPass();
        ctx->d2dContext->BeginDraw();
        draw();
        ctx->d2dContext->EndDraw();
        ctx->endFrame(0);
    };
    plot.layout(ctx.get(), area);
    frame([&] { plot.draw(ctx.get(), area); });  // leaves the points of the laid-out plot
    // A NaN or infinite point would make the raw draws meaningless, so the run is skipped before
    // any timing.
    for (const auto& r : plot.renderers)
        for (const auto& p : r->points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                state.SkipWithError("the plot's points are not on the frame");
                return;
            }

    gfx::DeviceContext& dc = *ctx->d2dContext;
    std::vector<std::shared_ptr<gfx::SolidColorBrush>> brushes;
    // Made once, outside the timing. brushes[s] is later paired with renderers[s], so the
    // renderers have to stay in the order they were added.
    for (std::uint32_t c : colours) brushes.push_back(dc.CreateSolidColorBrush(gfx::ColorFromRef(c)));
    std::vector<double> plotUs, rawUs;
    for (auto _ : state) {
        plotUs.push_back(bench_timing::microseconds([&] { frame([&] { plot.draw(ctx.get(), area); }); }));
        rawUs.push_back(bench_timing::microseconds([&] {
            frame([&] {
                for (std::size_t s = 0; s < plot.renderers.size(); ++s) {
                    const ZROptionIVLineRenderer& r = *plot.renderers[s];
                    const auto& points = r.points;
                    // Starts at 1 because each segment joins a point to the one before it: 12
                    // points give 11 segments.
                    for (std::size_t k = 1; k < points.size(); ++k)
                        dc.DrawLine(gfx::PointF{points[k - 1].x, points[k - 1].y}, gfx::PointF{points[k].x, points[k].y},
                                    *brushes[s], static_cast<float>(r.lineWidth));
                    for (const auto& p : points) dc.FillEllipse(gfx::EllipseF{gfx::PointF{p.x, p.y}, 4, 4}, *brushes[s]);
                }
            });
        }));
    }
    const double drawn = bench_timing::median(plotUs), raw = bench_timing::median(rawUs);
    state.counters["plot_us"] = drawn;
    state.counters["raw_us"] = raw;
    state.counters["ratio"] = raw > 0 ? drawn / raw : 0;
    ctx->releaseResources();
}
// The fixed count gives each median 30 paired frames.
BENCHMARK(BM_IvPlotDrawAgainstRawPolylinesAndCircles)->Arg(1)->Arg(0)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
