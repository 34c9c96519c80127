// The 3-D volatility surface: its geometry by tables (ranges, colours, ticks, marker, mesh, corners),
// its scenes on a window context against kept references (spheres, surface, a missing grid point,
// after a device loss and rebind), an injected shader failure, and the mouse: picking, the orbit, the
// light, the zoom's limits and a click.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "options/surface/volatility_surface.h"
#include "platform/os/debug_output.h"
#include "view_window_fixture.h"

namespace {

using namespace options;
namespace gfx = platform::gfx;

SurfacePoint point(float x, float z, float y) {
    SurfacePoint p;
    p.x = x;
    p.z = z;
    p.y = y;
    std::snprintf(p.xText, sizeof p.xText, "d%d", static_cast<int>(x));
    std::snprintf(p.zText, sizeof p.zText, "%d", 3000 + 100 * static_cast<int>(z));
    std::snprintf(p.yText, sizeof p.yText, "%.4f", static_cast<double>(y));
    return p;
}

// A 5 x 5 grid of a smile over days 1..5 and strikes 1..5, without the point at (skipX, skipZ).
std::unique_ptr<std::vector<SurfacePoint>> grid(int skipX = -1, int skipZ = -1) {
    auto points = std::make_unique<std::vector<SurfacePoint>>();
    for (int x = 1; x <= 5; ++x)
        for (int z = 1; z <= 5; ++z) {
            if (x == skipX && z == skipZ) continue;
            const float m = (static_cast<float>(z) - 3) / 2;
            points->push_back(point(static_cast<float>(x), static_cast<float>(z), 0.2f + 0.05f * m * m + 0.01f * static_cast<float>(x)));
        }
    return points;
}

std::vector<SurfacePoint> ys(const std::vector<float>& values) {
    std::vector<SurfacePoint> out;
    for (std::size_t i = 0; i < values.size(); ++i) out.push_back(point(static_cast<float>(i + 1), 1, values[i]));
    return out;
}

TEST(VolSurfaceGeometry, RangesColoursAndTicks) {
    // 5 % of the span at each end: a negative bound moves away from zero, so negative skews stay in
    // the box; equal bounds widen by 5 % of their size, zeros by 0.05.
    SurfaceRange x, z, y;
    std::vector<SurfacePoint> points{point(10, -2, -1), point(20, 4, -3)};
    surfaceRanges(points, x, z, y);
    EXPECT_FLOAT_EQ(x.min, 9.5f);
    EXPECT_FLOAT_EQ(x.max, 20.5f);
    EXPECT_FLOAT_EQ(z.min, -2.3f);
    EXPECT_FLOAT_EQ(y.min, -3.1f);
    EXPECT_FLOAT_EQ(y.max, -0.9f);
    EXPECT_LT(normalizedIn(-3, y), -0.9f);
    EXPECT_GT(normalizedIn(-3, y), -1);
    std::vector<SurfacePoint> equal{point(0, 2, 0.25f), point(0, 2, 0.25f)};
    surfaceRanges(equal, x, z, y);
    EXPECT_FLOAT_EQ(x.min, -0.05f);
    EXPECT_FLOAT_EQ(z.max, 2.1f);
    EXPECT_FLOAT_EQ(normalizedIn(0, x), 0);

    // 19 points: the widened range; 20: the 5th and 95th percentiles.
    std::vector<float> values;
    for (int i = 0; i < 20; ++i) values.push_back(static_cast<float>(i));
    const std::vector<SurfacePoint> twenty = ys(values);
    const std::vector<SurfacePoint> nineteen(twenty.begin(), twenty.end() - 1);
    const SurfaceRange wide{-1, 30};
    EXPECT_FLOAT_EQ(colourLimits(nineteen, wide).min, -1);
    EXPECT_FLOAT_EQ(colourLimits(twenty, wide).min, 1);
    EXPECT_FLOAT_EQ(colourLimits(twenty, wide).max, 19);

    // All y equal: the middle stop for every point.
    std::vector<SurfacePoint> flat = ys(std::vector<float>(4, 0.3f));
    surfaceRanges(flat, x, z, y);
    placeSurfacePoints(flat, x, z, y);
    EXPECT_NEAR(flat[2].colour[0], 0.18f, 1e-5);
    EXPECT_NEAR(flat[2].colour[1], 0.86f, 1e-5);
    EXPECT_NEAR(flat[2].colour[2], 0.24f, 1e-5);
    const struct {
        float t, r, g, b;
    } stops[] = {{0, 0.19f, 0.07f, 0.89f}, {0.125f, 0.095f, 0.41f, 0.945f}, {0.75f, 1, 0.78f, 0}, {1, 1, 0.16f, 0.16f}, {2, 1, 0.16f, 0.16f}};
    for (const auto& s : stops) {
        const auto c = surfaceColour(s.t);
        EXPECT_NEAR(c[0], s.r, 1e-5) << s.t;
        EXPECT_NEAR(c[1], s.g, 1e-5) << s.t;
        EXPECT_NEAR(c[2], s.b, 1e-5) << s.t;
        EXPECT_EQ(c[3], 1);
    }

    // Seven keys give the ticks at entries 0, 2, 3, 5 and 6; one key one tick; positions truncate.
    std::vector<std::pair<long long, std::string>> keys;
    for (int i = 0; i < 7; ++i) keys.emplace_back(i * 1000 + 999, "k" + std::to_string(i));
    const std::vector<SurfaceTick> ticks = sampleTicks(keys);
    ASSERT_EQ(ticks.size(), 5u);
    const int entries[] = {0, 2, 3, 5, 6};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ticks[static_cast<std::size_t>(i)].label, "k" + std::to_string(entries[i]));
        EXPECT_EQ(ticks[static_cast<std::size_t>(i)].position, entries[i]);
    }
    EXPECT_EQ(sampleTicks({keys[0]}).size(), 1u);
    EXPECT_TRUE(sampleTicks({}).empty());
    // A later point of the same key gives the label.
    std::vector<SurfacePoint> same{point(1, 1, 0), point(1, 2, 0)};
    std::strcpy(same[1].xText, "later");
    EXPECT_EQ(ticksByKey(same, false)[0].second, "later");

    const struct {
        float lo, hi;
        std::vector<float> ticks;
    } nice[] = {{0, 1, {0, 0.2f, 0.4f, 0.6f, 0.8f, 1}}, {10, 60, {10, 20, 30, 40, 50, 60}}, {3, 3, {}}, {0.5f, 2.5f, {0.5f, 1, 1.5f, 2, 2.5f}}};
    for (const auto& c : nice) {
        const std::vector<float> got = niceTicks(c.lo, c.hi);
        ASSERT_EQ(got.size(), c.ticks.size()) << c.lo << ".." << c.hi;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.ticks[i], 1e-5) << c.lo;
    }
}

// The surface's volatility axis prints two decimals: over a narrow range its labels never repeat.
TEST(VolSurfaceGeometry, TraderReadsEveryVolatilityLabelOnce) {
    const struct {
        float lo, hi;
        std::vector<std::string> labels;
    } cases[] = {
        {0.228f, 0.236f, {"0.23", "0.24"}},         // a step of 0.001 would print "0.23" five times
        {0.2281f, 0.2319f, {"0.23"}},               // both ends print alike
        {0.21f, 0.26f, {"0.21", "0.22", "0.23", "0.24", "0.25", "0.26"}},
        {0.125f, 0.5f, {"0.15", "0.20", "0.25", "0.30", "0.35", "0.40", "0.45", "0.50"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lo << ".." << c.hi);
        std::vector<std::string> printed;
        for (float t : niceTicks(c.lo, c.hi, kSurfaceYLabelStep)) {
            char text[32];
            std::snprintf(text, sizeof text, kSurfaceYLabelFormat, static_cast<double>(t));
            printed.emplace_back(text);
        }
        EXPECT_EQ(printed, c.labels);
    }
}

TEST(VolSurfaceGeometry, MarkerMeshAndCorners) {
    const SurfaceMesh sphere = markerSphere(0.025f, {1, 1, 1, 1});
    EXPECT_EQ(sphere.vertices.size(), 401u);
    EXPECT_EQ(sphere.indices.size(), 2280u);
    EXPECT_FLOAT_EQ(sphere.vertices.front().pos[1], 0.025f);
    EXPECT_FLOAT_EQ(sphere.vertices.back().normal[1], -1);
    for (std::uint32_t i : sphere.indices) ASSERT_LT(i, 401u);
    const struct {
        std::size_t points;
        float radius;
    } radii[] = {{49, 0.025f}, {50, 0.02f}, {99, 0.02f}, {100, 0.015f}, {149, 0.015f}, {150, 0.01f}};
    for (const auto& r : radii) EXPECT_FLOAT_EQ(markerRadius(r.points), r.radius) << r.points;

    auto meshOf = [](std::vector<SurfacePoint> points) {
        SurfaceRange x, z, y;
        surfaceRanges(points, x, z, y);
        placeSurfacePoints(points, x, z, y);
        return buildSurfaceMesh(points);
    };
    // Three points, a single x or a single z: no surface.
    EXPECT_TRUE(meshOf({point(1, 1, 1), point(2, 1, 1), point(2, 2, 1)}).indices.empty());
    EXPECT_TRUE(meshOf({point(1, 1, 1), point(1, 2, 1), point(1, 3, 1), point(1, 4, 1)}).indices.empty());
    EXPECT_TRUE(meshOf(ys({1, 2, 3, 4})).indices.empty());
    // 5 x 5: 16 squares of two triangles; the missing middle point opens the four around it.
    EXPECT_EQ(meshOf(*grid()).indices.size(), 16u * 6);
    EXPECT_EQ(meshOf(*grid(3, 3)).indices.size(), 12u * 6);
    // A corner missing opens one.
    EXPECT_EQ(meshOf(*grid(1, 1)).indices.size(), 15u * 6);
    // The same x and z twice: the later point is the grid's vertex.
    std::vector<SurfacePoint> twice{point(1, 1, 1), point(2, 1, 1), point(1, 2, 1), point(2, 2, 1), point(2, 2, 5)};
    const SurfaceMesh m = meshOf(twice);
    ASSERT_EQ(m.indices.size(), 6u);
    EXPECT_EQ(m.indices[2], 4u);
    EXPECT_EQ(m.vertices.size(), 5u);
    // A flat grid's normals point up.
    const SurfaceMesh flat = meshOf({point(1, 1, 1), point(2, 1, 1), point(1, 2, 1), point(2, 2, 1)});
    EXPECT_NEAR(std::fabs(flat.vertices[0].normal[1]), 1, 1e-5);

    const struct {
        std::array<float, 3> eye;
        int nearest, second, side;
    } corners[] = {{{3, 0, -3}, 1, 0, -1}, {{-3, 0, -3}, 0, 1, 1}, {{3, 0, 3}, 2, 1, -1}, {{-3, 0, 3}, 3, 0, 1}, {{-3, 0, 2.9f}, 3, 0, 1},
                   {{-2.9f, 0, 3}, 3, 2, -1}, {{2.9f, 0, 3}, 2, 3, 1}};
    for (const auto& c : corners) {
        const NearestCorners got = findNearestCorners(c.eye);
        EXPECT_EQ(got.nearest, c.nearest) << c.eye[0] << "," << c.eye[2];
        EXPECT_EQ(got.second, c.second) << c.eye[0] << "," << c.eye[2];
        EXPECT_EQ(got.side, c.side) << c.eye[0] << "," << c.eye[2];
    }
}

class VolSurface : public ViewWindowTest {
protected:
    void SetUp() override {
        ViewWindowTest::SetUp();
        window(480, 360);
        surface = std::make_unique<VolatilitySurface>(ctx.get());
        ASSERT_TRUE(surface->initialize());
        surface->resize(0, 0, 480, 360);
        surface->setClickHandler([this](int index, float, float) { clicks.push_back(index); });
    }
    void TearDown() override {
        surface.reset();
        ViewWindowTest::TearDown();
    }
    const gfx::Image& frame() {
        ctx->beginFrame(gfx::RECT{0, 0, width, height}, true);
        surface->render();
        ctx->beginDirect2DPass();
        ctx->d2dContext->BeginDraw();
        surface->drawOverlay();
        return endFrame();
    }
    // The window position of point k.
    gfx::PointF at(std::size_t k) const {
        const gfx::Matrix4& m = (*surface->points())[k].placement;
        return surface->project({m.m[3][0], m.m[3][1], m.m[3][2]});
    }
    void setGrid(std::unique_ptr<std::vector<SurfacePoint>> points) {
        surface->setData("交易日", "隐含波动率", "行权价", std::move(points));
    }

    std::unique_ptr<VolatilitySurface> surface;
    std::vector<int> clicks;
};

TEST_F(VolSurface, VolSurfaceDrawsNothingBeforeData) {
    const gfx::Image& image = frame();
    EXPECT_EQ(surface->drawCalls(), 0);
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 0; x < image.width(); x += 5) ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
    surface->onMouseMove(240, 180, 0, 0, false);
    surface->onClick(240, 180);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(VolSurface, VolSurfaceScenes) {
    setGrid(grid(3, 3));
    frame();
    EXPECT_EQ(surface->drawCalls(), 24);  // one sphere per point
    expectMatchesReference(frame(), "vol_surface_spheres", 24, 60);
    // The surface, the squares round the missing point open; the hovered point's red sphere.
    surface->mode = 0;
    setGrid(grid(4, 2));
    // Seen from higher up, the hovered first point red.
    surface->onMouseMove(10, 10, 0, 5, true);
    const gfx::PointF p = at(0);
    surface->onMouseMove(p.x, p.y, 0, 0, false);
    ASSERT_EQ(surface->hoveredIndex(), 0);
    frame();
    EXPECT_EQ(surface->drawCalls(), 2);
    EXPECT_EQ(surface->surfaceIndexCount(), 12u * 6);
    expectMatchesReference(frame(), "vol_surface_missing_point", 24, 60);
    setGrid(grid());
    expectMatchesReference(frame(), "vol_surface_surface", 24, 60);

    // Three points in surface mode: spheres.
    auto three = std::make_unique<std::vector<SurfacePoint>>();
    three->push_back(point(1, 1, 0.2f));
    three->push_back(point(2, 2, 0.3f));
    three->push_back(point(3, 1, 0.25f));
    setGrid(std::move(three));
    frame();
    EXPECT_EQ(surface->drawCalls(), 3);
}

TEST_F(VolSurface, VolSurfaceSurvivesADeviceLossThroughRebind) {
    setGrid(grid(3, 3));
    surface->rebind(ctx.get());  // the same context: nothing to do
    EXPECT_TRUE(surface->initialized());
    const std::shared_ptr<d3dgameapp::FirstPersonCamera> before = surface->camera();
    ctx->releaseResources();
    window(480, 360);
    surface->rebind(ctx.get());
    EXPECT_NE(surface->camera(), before);
    EXPECT_EQ(surface->camera()->viewport.width, 100);  // until the host's next resize
    surface->resize(0, 0, 480, 360);
    frame();
    EXPECT_EQ(surface->drawCalls(), 24);
    expectMatchesReference(frame(), "vol_surface_spheres", 24, 60);
}

TEST_F(VolSurface, VolSurfaceInjectedShaderFailureDrawsNothing) {
    const struct {
        SurfaceInitFault fault;
        const char* compilerText;
        std::vector<std::string> lines;
    } cases[] = {
        {SurfaceInitFault::VertexCompile, "line 3: bad", {"[VolatilitySurface] Vertex shader error: line 3: bad\n", "[VolatilitySurface] Shader creation failed\n"}},
        {SurfaceInitFault::PixelCompile, "", {"[VolatilitySurface] Shader creation failed\n"}},
        {SurfaceInitFault::InputLayout, "", {"[VolatilitySurface] Shader creation failed\n"}},
        {SurfaceInitFault::ConstantBuffer, "", {"[VolatilitySurface] Vertex buffer creation failed\n"}},
    };
    for (const auto& c : cases) {
        platform::os::DebugCapture capture;
        VolatilitySurface failed(ctx.get());
        injectSurfaceInitFault(c.fault, c.compilerText);
        EXPECT_FALSE(failed.initialize());
        EXPECT_EQ(capture.joined(), c.lines.size() == 2 ? c.lines[0] + c.lines[1] : c.lines[0]);
        failed.setData("x", "y", "z", grid());
        failed.resize(0, 0, 480, 360);
        failed.zoomBy(1);
        EXPECT_FLOAT_EQ(failed.zoom(), 1);
        failed.onMouseMove(100, 100, 1, 0, true);
        EXPECT_EQ(failed.eye()[0], 3);
        ctx->beginFrame(gfx::RECT{0, 0, width, height}, true);
        failed.render();
        EXPECT_EQ(failed.drawCalls(), 0);
        ctx->beginDirect2DPass();
        ctx->d2dContext->BeginDraw();
        failed.drawOverlay();
        const gfx::Image& image = endFrame();
        for (int y = 0; y < image.height(); y += 5)
            for (int x = 0; x < image.width(); x += 5) ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
    }
    // The next surface initialises again.
    VolatilitySurface next(ctx.get());
    EXPECT_TRUE(next.initialize());
}

TEST_F(VolSurface, VolSurfacePicksWithinTenPixels) {
    setGrid(grid());
    const gfx::PointF p = at(7);
    const struct {
        float dx, dy;
        int hovered;
    } cases[] = {{0, 0, 7}, {9.9f, 0, 7}, {10, 0, -1}, {7.1f, 7.1f, -1}};
    for (const auto& c : cases) {
        surface->onMouseMove(p.x + c.dx, p.y + c.dy, 0, 0, false);
        EXPECT_EQ(surface->hoveredIndex(), c.hovered) << c.dx << "," << c.dy;
        if (c.hovered >= 0) {
            EXPECT_EQ((*surface->points())[static_cast<std::size_t>(c.hovered)].hovered, 1);
        }
    }
    // Two points at the same place: the earlier one.
    auto twins = std::make_unique<std::vector<SurfacePoint>>();
    twins->push_back(point(1, 1, 0.2f));
    twins->push_back(point(2, 2, 0.3f));
    twins->push_back(point(2, 2, 0.3f));
    setGrid(std::move(twins));
    const gfx::PointF t = at(2);
    surface->onMouseMove(t.x, t.y, 0, 0, false);
    EXPECT_EQ(surface->hoveredIndex(), 1);
    surface->onClick(t.x, t.y);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], 1);
    // A negative coordinate changes nothing.
    surface->onMouseMove(-1, t.y + 50, 0, 0, false);
    EXPECT_EQ(surface->hoveredIndex(), 1);

    // A hovered index left from a longer sequence: no click until a move picks again.
    setGrid(grid());
    surface->onMouseMove(at(20).x, at(20).y, 0, 0, false);
    ASSERT_EQ(surface->hoveredIndex(), 20);
    auto short3 = std::make_unique<std::vector<SurfacePoint>>();
    for (int i = 0; i < 3; ++i) short3->push_back(point(static_cast<float>(i), 1, 0.2f));
    setGrid(std::move(short3));
    surface->onClick(0, 0);
    EXPECT_EQ(clicks.size(), 1u);
    frame();
    EXPECT_EQ(surface->drawCalls(), 3);
}

TEST_F(VolSurface, VolSurfaceOrbitLightAndZoom) {
    setGrid(grid());
    // Dragging right by 100 pixels turns the eye 0.1 rad about the vertical axis, the light by the
    // context's rate times the same.
    const float lightBefore = std::atan2(surface->light().direction[0], surface->light().direction[2]);
    for (int i = 0; i < 10; ++i) surface->onMouseMove(100 + 10.0f * static_cast<float>(i), 100, 0.1f, 0, true);
    const auto& eye = surface->eye();
    EXPECT_NEAR(std::atan2(eye[0], eye[2]) - std::atan2(3.0f, -3.0f), 0.1f, 1e-4);
    EXPECT_NEAR(eye[1], 0, 1e-5);
    EXPECT_NEAR(std::hypot(eye[0], eye[2]), std::sqrt(18.0f), 1e-4);
    const float lightAfter = std::atan2(surface->light().direction[0], surface->light().direction[2]);
    EXPECT_NEAR(lightAfter - lightBefore, ctx->rotationRate * 1.0f, 1e-4);
    EXPECT_NEAR(surface->camera()->transform.position[0], eye[0], 1e-6);

    // Dragging far down keeps the eye a quarter turn less 0.1 rad from the vertical.
    for (int i = 0; i < 40; ++i) surface->onMouseMove(100, 100, 0, 1, true);
    const float up = std::asin(surface->eye()[1] / std::sqrt(18.0f));
    EXPECT_NEAR(std::fabs(up), 1.57079632679f - 0.1f, 1e-4);
    for (int i = 0; i < 80; ++i) surface->onMouseMove(100, 100, 0, -1, true);
    EXPECT_NEAR(std::fabs(std::asin(surface->eye()[1] / std::sqrt(18.0f))), 1.57079632679f - 0.1f, 1e-4);

    const struct {
        int notches;
        float zoom;
    } zooms[] = {{-1, 1.1f}, {-100, 5}, {100, 0.1f}, {5, 0.1f}, {-9, 1.0f}};
    for (const auto& z : zooms) {
        for (int i = 0; i < std::abs(z.notches); ++i) surface->zoomBy(z.notches > 0 ? 0.1f : -0.1f);
        EXPECT_NEAR(surface->zoom(), z.zoom, 1e-4) << z.notches;
        EXPECT_NEAR(surface->camera()->fieldOfView, z.zoom * 0.7853982f, 1e-4);
        EXPECT_FLOAT_EQ(surface->camera()->nearPlane, 0.1f);
    }
}

}  // namespace
