// The 3-D volatility surface in software: a lit 40 × 40 surface and 150 lit marker spheres (20 × 20
// tessellation each) into a 1280 × 800 back buffer with a z-buffer, on one core.
//
// Read: frame_ms (the median frame) against the goal of under 16 ms; triangles and shaded pixels per
// frame are reported beside it. The cost follows the shaded pixels, so three camera views are timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/gfx/back_buffer.h"
#include "soft3d_scene.h"

namespace {

using namespace platform::gfx;

void BM_Soft3d_SurfaceAndSpheres(benchmark::State& state) {
    Device3D d;
    soft3d_scene::Scene scene(d, 40, static_cast<int>(state.range(0)));
    // 0: the surface view's starting camera (3, 0, -3); 1: orbited up to (3, 1.5, -3); 2: close above a
    // corner, the surface filling most of the view.
    const int view = static_cast<int>(state.range(1));
    if (view == 0) scene.setEye(3, 0, -3);
    else if (view == 1) scene.setEye(3, 1.5f, -3);
    BackBuffer bb;
    bb.Resize(1280, 800);
    std::vector<double> frames;
    scene.render(bb.Color().image(), bb.Depth());
    for (auto _ : state) {
        d.ResetStats();
        const auto t0 = std::chrono::steady_clock::now();
        scene.render(bb.Color().image(), bb.Depth());
        bb.Present();
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(frames.begin(), frames.end());
    state.counters["frame_ms"] = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["triangles"] = static_cast<double>(d.stats().trianglesIn);
    state.counters["rasterised"] = static_cast<double>(d.stats().trianglesRaster);
    state.counters["pixels"] = static_cast<double>(d.stats().pixelsShaded);
}
BENCHMARK(BM_Soft3d_SurfaceAndSpheres)
    ->ArgNames({"spheres", "view"})
    ->Args({0, 1})
    ->Args({150, 0})
    ->Args({150, 1})
    ->Args({150, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

}  // namespace
