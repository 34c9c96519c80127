// The 3-D volatility surface's pass at 1280 x 800 against drawing the same triangles straight through
// the window context's 3-D device with the same shaders, camera and light, measured in one run:
// - a 40 x 40 grid in surface mode (one mesh);
// - 150 points in sphere mode (one marker sphere per point).
// Goal: at most 1.2 times the direct draws, and a pass under 16 ms ("surface_ms"). Each line gives the
// medians of the paired runs and their ratio. Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "chart/engine/render/camera.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "options/surface/surface_geometry.h"
#include "options/surface/volatility_surface.h"
#include "platform/gfx/soft3d.h"
#include "platform/ui/testing.h"
#include "support/ratio_timing.h"

namespace {

namespace gfx = platform::gfx;
using options::SurfacePoint;

constexpr int kWidth = 1280, kHeight = 800;

// A smile over `days` trading days and `strikes` strikes.
std::unique_ptr<std::vector<SurfacePoint>> smileGrid(int days, int strikes) {
    auto points = std::make_unique<std::vector<SurfacePoint>>();
    for (int x = 1; x <= days; ++x)
        for (int z = 1; z <= strikes; ++z) {
            SurfacePoint p;
            p.x = static_cast<float>(x);
            p.z = static_cast<float>(z);
            const float m = (static_cast<float>(z) - static_cast<float>(strikes + 1) / 2) / static_cast<float>(strikes);
            p.y = 0.2f + 0.3f * m * m + 0.002f * static_cast<float>(x);
            std::snprintf(p.xText, sizeof p.xText, "d%d", x);
            std::snprintf(p.zText, sizeof p.zText, "%d", 3000 + 50 * z);
            std::snprintf(p.yText, sizeof p.yText, "%.4f", static_cast<double>(p.y));
            points->push_back(p);
        }
    return points;
}

// A window context on no window, its 3-D targets bound for one frame at a time.
struct Scene {
    tillerbay::D3DGlobalContext global;
    std::unique_ptr<tillerbay::D3DWindowContext> ctx;
    Scene() {
        platform::ui::testing::StartOffscreen();
        global.create();
        ctx = std::make_unique<tillerbay::D3DWindowContext>(&global, nullptr);
        ctx->initDxgi(1.0f);
        ctx->onSize(0, static_cast<std::uint32_t>(kWidth) | (static_cast<std::uint32_t>(kHeight) << 16), 1.0f);
    }
    ~Scene() { ctx->releaseResources(); }
    template <class Draw>
    void frame(Draw&& draw) {
        ctx->beginFrame(gfx::RECT{0, 0, kWidth, kHeight}, true);
        draw();
        ctx->endFrame(0);
    }
};

// The same scene drawn directly: the surface's camera, light, placements and meshes.
struct DirectDraw {
    gfx::Device3D& device;
    gfx::BufferId cb0 = 0, cb1 = 0, vb = 0, ib = 0;
    std::uint32_t indexCount = 0;
    gfx::LitVsConstants vs{};
    gfx::LitPsConstants ps{};

    DirectDraw(gfx::Device3D& d, const options::VolatilitySurface& surface, const options::SurfaceMesh& mesh)
        : device(d) {
        const std::array<float, 3>& eye = surface.eye();
        vs.view = tillerbay::lookToLH(eye, {-eye[0], -eye[1], -eye[2]}, {0, 1, 0});
        vs.proj = tillerbay::perspectiveLH(surface.zoom() * options::VolatilitySurface::kFieldOfView,
                                           static_cast<float>(kWidth) / static_cast<float>(kHeight), 0.1f, 1000.0f);
        ps.light = surface.light();
        for (int i = 0; i < 4; ++i) ps.material.ambient[i] = ps.material.diffuse[i] = 0.85f;
        cb0 = d.CreateBuffer(sizeof vs, &vs);
        cb1 = d.CreateBuffer(sizeof ps, &ps);
        vb = d.CreateBuffer(mesh.vertices.size() * sizeof(options::SurfaceVertex), mesh.vertices.data());
        ib = d.CreateBuffer(mesh.indices.size() * sizeof(std::uint32_t), mesh.indices.data());
        indexCount = static_cast<std::uint32_t>(mesh.indices.size());
    }
    ~DirectDraw() {
        for (gfx::BufferId id : {cb0, cb1, vb, ib}) device.ReleaseBuffer(id);
    }
    void begin(gfx::Cull cull) {
        device.SetViewport(gfx::Viewport{0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight), 0, 1});
        device.SetShaders(gfx::LitMeshVertexShader, gfx::LitMeshPixelShader, sizeof(options::SurfaceVertex),
                          gfx::kLitMeshVaryings);
        device.SetConstantBuffers(cb0, cb1);
        device.SetDepth(gfx::DepthFunc::Less, true);
        device.SetBlend(gfx::Blend::Off);
        device.SetRasterizer(cull, false, nullptr);
    }
    // One draw of the mesh placed by `world`.
    void draw(const gfx::Matrix4& world) {
        vs.world = world;
        vs.worldInvTranspose = world.InverseTranspose3x3();
        std::memcpy(device.Map(cb0), &vs, sizeof vs);
        device.Unmap(cb0);
        std::memcpy(device.Map(cb1), &ps, sizeof ps);
        device.Unmap(cb1);
        device.DrawIndexed(vb, ib, indexCount, gfx::Topology::TriangleList);
    }
};

// The surface on the scene, sized to the frame, in `mode` over `points`; null (the run skipped) when it
// cannot initialise.
std::unique_ptr<options::VolatilitySurface> makeSurface(benchmark::State& state, Scene& scene, int mode,
                                                        std::unique_ptr<std::vector<SurfacePoint>> points) {
    auto surface = std::make_unique<options::VolatilitySurface>(scene.ctx.get());
    if (!surface->initialize()) {
        state.SkipWithError("the surface did not initialise");
        return nullptr;
    }
    surface->resize(0, 0, kWidth, kHeight);
    surface->mode = mode;
    surface->setData("交易日", "隐含波动率", "行权价", std::move(points));
    return surface;
}

void report(benchmark::State& state, const std::vector<double>& surfaceUs, const std::vector<double>& directUs) {
    const double surface = bench_timing::median(surfaceUs), direct = bench_timing::median(directUs);
    state.counters["surface_ms"] = surface / 1000;
    state.counters["direct_ms"] = direct / 1000;
    state.counters["ratio"] = direct > 0 ? surface / direct : 0;
}

// Paired frames: the surface's pass, then `draw` on the device.
template <class Draw>
void timeFrames(benchmark::State& state, Scene& scene, options::VolatilitySurface& surface, Draw&& draw) {
    std::vector<double> surfaceUs, directUs;
    for (auto _ : state) {
        surfaceUs.push_back(bench_timing::microseconds([&] { scene.frame([&] { surface.render(); }); }));
        directUs.push_back(bench_timing::microseconds([&] { scene.frame(draw); }));
    }
    report(state, surfaceUs, directUs);
}

void BM_SurfaceMode40x40AgainstDirectDraws(benchmark::State& state) {
    Scene scene;
    const auto surface = makeSurface(state, scene, 0, smileGrid(40, 40));
    if (!surface) return;
    DirectDraw direct(*scene.ctx->immediateContext, *surface, options::buildSurfaceMesh(*surface->points()));
    timeFrames(state, scene, *surface, [&] {
        direct.begin(gfx::Cull::None);
        direct.draw(gfx::Matrix4{});
    });
}
BENCHMARK(BM_SurfaceMode40x40AgainstDirectDraws)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_Spheres150AgainstDirectDraws(benchmark::State& state) {
    Scene scene;
    const auto surface = makeSurface(state, scene, 1, smileGrid(10, 15));
    if (!surface) return;
    const std::vector<SurfacePoint>& points = *surface->points();
    DirectDraw direct(*scene.ctx->immediateContext, *surface,
                      options::markerSphere(options::markerRadius(points.size()), {1, 1, 1, 1}));
    timeFrames(state, scene, *surface, [&] {
        direct.begin(gfx::Cull::Back);
        for (const SurfacePoint& p : points) direct.draw(p.placement);
    });
}
BENCHMARK(BM_Spheres150AgainstDirectDraws)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
