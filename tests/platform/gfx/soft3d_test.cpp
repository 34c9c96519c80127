// The software 3-D device: the viewport, the top-left rule on shared edges, near-plane clipping,
// culling, depth testing whatever the drawing order, and the lit surface scene with its spheres
// against a kept reference.

#include "gfx_test_support.h"

#include "platform/gfx/back_buffer.h"
#include "platform/gfx/device_context.h"
#include "soft3d_scene.h"

using namespace platform::gfx;

namespace {

// Vertices already in clip space; the colour is the varying.
struct ClipVertex {
    float clip[4];
    float colour[4];
};

void passThrough(const void* vertex, const void*, VsOut* out) {
    const auto& v = *static_cast<const ClipVertex*>(vertex);
    for (int i = 0; i < 4; ++i) {
        out->clip[i] = v.clip[i];
        out->var[i] = v.colour[i];
    }
}

ColorF flat(const float* var, const void*, const void*) { return ColorF{var[0], var[1], var[2], var[3]}; }

struct Rig {
    Rig(int w, int h) : colour(w, h, PixelFormat::Argb32Premultiplied) {
        depth.Resize(w, h);
        d.SetTargets(&colour, &depth);
        d.SetViewport(Viewport{0, 0, static_cast<float>(w), static_cast<float>(h), 0, 1});
        d.ClearColor(ColorF{0, 0, 0, 1});
        d.ClearDepth(1);
        d.SetShaders(passThrough, flat, sizeof(ClipVertex), 4);
        d.SetRasterizer(Cull::None, false, nullptr);
    }
    void draw(const std::vector<ClipVertex>& v) {
        const BufferId vb = d.CreateBuffer(v.size() * sizeof(ClipVertex), v.data());
        d.Draw(vb, static_cast<uint32_t>(v.size()), Topology::TriangleList);
        d.ReleaseBuffer(vb);
    }
    Image colour;
    DepthBuffer depth;
    Device3D d;
};

int count(const Image& img, uint32_t argb) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == argb;
    return n;
}

}  // namespace

class Soft3d : public GfxTest {};

TEST_F(Soft3d, SharedEdgesCoverEachPixelOnce) {
    // Two triangles of a quad over pixels 2 … 13 at half alpha: an overlap would darken the diagonal.
    Rig r(16, 16);
    r.d.SetBlend(Blend::SrcAlphaOver);
    r.d.SetDepth(DepthFunc::Always, false);
    auto ndc = [](float px, float py) { return std::array<float, 2>{px / 8.0f - 1.0f, 1.0f - py / 8.0f}; };
    const auto a = ndc(2, 2), b = ndc(14, 2), c = ndc(14, 14), e = ndc(2, 14);
    const float white[4] = {1, 1, 1, 0.5f};
    auto vx = [&](std::array<float, 2> p) { return ClipVertex{{p[0], p[1], 0.5f, 1}, {white[0], white[1], white[2], white[3]}}; };
    r.draw({vx(a), vx(b), vx(c), vx(a), vx(c), vx(e)});
    const uint32_t half = r.colour.pixel(5, 5);
    EXPECT_EQ(count(r.colour, half), 12 * 12);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 128, 1);
    EXPECT_EQ(r.colour.pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(r.d.stats().pixelsShaded, 144u);
}

TEST_F(Soft3d, DepthDecidesWhatShowsWhateverTheOrder) {
    const std::vector<ClipVertex> nearRed = {{{-1, -1, 0.2f, 1}, {1, 0, 0, 1}}, {{-1, 1, 0.2f, 1}, {1, 0, 0, 1}}, {{1, 1, 0.2f, 1}, {1, 0, 0, 1}}};
    const std::vector<ClipVertex> farGreen = {{{-1, -1, 0.6f, 1}, {0, 1, 0, 1}}, {{-1, 1, 0.6f, 1}, {0, 1, 0, 1}}, {{1, -1, 0.6f, 1}, {0, 1, 0, 1}}};
    for (bool redFirst : {true, false}) {
        Rig r(20, 20);
        r.draw(redFirst ? nearRed : farGreen);
        r.draw(redFirst ? farGreen : nearRed);
        EXPECT_EQ(r.colour.pixel(3, 10), 0xFFFF0000u) << redFirst;   // both cover it: the nearer shows
        EXPECT_EQ(r.colour.pixel(3, 18), 0xFF00FF00u) << redFirst;   // only the far one covers it
        EXPECT_NEAR(r.depth.at(3, 10), 0.2f, 1e-5);
    }
}

TEST_F(Soft3d, CullingAndNearPlaneClipping) {
    // Clockwise on screen is the front: with back culling the counter-clockwise twin draws nothing.
    const std::vector<ClipVertex> cw = {{{-1, 1, 0.5f, 1}, {1, 1, 1, 1}}, {{1, 1, 0.5f, 1}, {1, 1, 1, 1}}, {{-1, -1, 0.5f, 1}, {1, 1, 1, 1}}};
    const std::vector<ClipVertex> ccw = {cw[0], cw[2], cw[1]};
    Rig r(10, 10);
    r.d.SetRasterizer(Cull::Back, false, nullptr);
    r.draw(ccw);
    EXPECT_EQ(count(r.colour, 0xFFFFFFFFu), 0);
    r.draw(cw);
    EXPECT_GT(count(r.colour, 0xFFFFFFFFu), 40);

    // A triangle reaching behind the eye (z < 0) is cut at the near plane, not thrown away or mirrored.
    Rig n(10, 10);
    n.draw({{{-1, -1, 0.5f, 1}, {0, 0, 1, 1}}, {{1, -1, 0.5f, 1}, {0, 0, 1, 1}}, {{0, 1, -0.5f, 0.2f}, {0, 0, 1, 1}}});
    const int blue = count(n.colour, 0xFF0000FFu);
    EXPECT_GT(blue, 10);
    EXPECT_LT(blue, 100);
    EXPECT_EQ(n.colour.pixel(5, 0), 0xFF000000u);

    // The scissor rectangle limits the pixels.
    Rig s(10, 10);
    const RECT box{2, 2, 5, 5};
    s.d.SetRasterizer(Cull::None, true, &box);
    s.draw({{{-1, -1, 0.5f, 1}, {1, 1, 1, 1}}, {{-1, 3, 0.5f, 1}, {1, 1, 1, 1}}, {{3, -1, 0.5f, 1}, {1, 1, 1, 1}}});
    EXPECT_EQ(count(s.colour, 0xFFFFFFFFu), 9);
}

TEST_F(Soft3d, SurfaceWithSpheresMatchesTheReference) {
    Device3D d;
    soft3d_scene::Scene scene(d, 40, 150);
    BackBuffer bb;
    bb.Resize(320, 200);
    int hooked = 0;
    bb.SetPresentHook([&] { ++hooked; });
    scene.render(bb.Color().image(), bb.Depth());
    bb.Present();
    EXPECT_EQ(hooked, 1);
    EXPECT_GT(d.stats().pixelsShaded, 15000u);
    EXPECT_GT(d.stats().trianglesIn, 100000u);

    // The presented frame reaches a render target over another image.
    Image window(320, 200, PixelFormat::Argb32Premultiplied);
    auto ctx = DeviceContext::ForImage(window);
    ctx->BeginDraw();
    bb.PresentInto(*ctx);
    ASSERT_EQ(ctx->EndDraw(), S_OK);
    EXPECT_EQ(comparePixels(window, bb.Color().image(), 0).differing, 0);
    expectMatchesReference(window, "soft3d_surface", 24, 40);
}

TEST_F(Soft3d, ASphereInFrontHidesTheOneBehind) {
    Device3D d;
    std::vector<LitVertex> v;
    std::vector<uint32_t> idx;
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    soft3d_scene::sphere(0.5f, red, v, idx);
    const BufferId redVb = d.CreateBuffer(v.size() * sizeof(LitVertex), v.data());
    soft3d_scene::sphere(1.0f, green, v, idx);
    const BufferId greenVb = d.CreateBuffer(v.size() * sizeof(LitVertex), v.data());
    const BufferId ib = d.CreateBuffer(idx.size() * 4, idx.data());
    const BufferId vsCb = d.CreateBuffer(sizeof(LitVsConstants), nullptr), psCb = d.CreateBuffer(sizeof(LitPsConstants), nullptr);
    LitPsConstants ps{};
    ps.light = DirectionalLight{{0.5f, 0.5f, 0.5f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0, 0, 0, 1}, {0, 0, 1}, 0};
    ps.material = Material{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {}};
    *static_cast<LitPsConstants*>(d.Map(psCb)) = ps;

    for (bool nearFirst : {true, false}) {
        Image colour(64, 64, PixelFormat::Argb32Premultiplied);
        DepthBuffer depth;
        depth.Resize(64, 64);
        d.SetTargets(&colour, &depth);
        d.SetViewport(Viewport{0, 0, 64, 64, 0, 1});
        d.ClearColor(ColorF{0, 0, 0, 1});
        d.ClearDepth(1);
        d.SetShaders(LitMeshVertexShader, LitMeshPixelShader, sizeof(LitVertex), kLitMeshVaryings);
        d.SetConstantBuffers(vsCb, psCb);
        d.SetRasterizer(Cull::Back, false, nullptr);
        d.SetDepth(DepthFunc::Less, true);
        const float eye[3] = {0, 0, -5}, at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
        LitVsConstants vs;
        vs.view = Matrix4::LookAtLH(eye, at, up);
        vs.proj = Matrix4::PerspectiveFovLH(0.7853982f, 1, 0.1f, 100);
        auto drawAt = [&](BufferId vb, float z) {
            vs.world = Matrix4::Translation(0, 0, z);
            *static_cast<LitVsConstants*>(d.Map(vsCb)) = vs;
            d.DrawIndexed(vb, ib, static_cast<uint32_t>(idx.size()), Topology::TriangleList);
        };
        if (nearFirst) { drawAt(redVb, -1); drawAt(greenVb, 1); }
        else { drawAt(greenVb, 1); drawAt(redVb, -1); }
        const uint32_t centre = colour.pixel(32, 32), rim = colour.pixel(32, 32 - 12);
        EXPECT_GT((centre >> 16) & 0xFF, 200u) << nearFirst;  // the red sphere in front, lit head-on
        EXPECT_LT((centre >> 8) & 0xFF, 10u) << nearFirst;
        EXPECT_GT((rim >> 8) & 0xFF, 60u) << nearFirst;      // the green one shows around it
        EXPECT_LT((rim >> 16) & 0xFF, 10u) << nearFirst;
        EXPECT_EQ(colour.pixel(1, 1), 0xFF000000u);
    }
}
