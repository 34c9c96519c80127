/*
 * Draws triangles in software into an Image, with an optional depth buffer. The Set calls only
 * store state; Draw and DrawIndexed then run the vertex shader over the vertices, and send each
 * triangle either straight to raster or, when a corner cannot be projected, through triangle,
 * which clips at the near plane. raster finds the covered pixels with integer edge functions,
 * tests depth, runs the pixel shader and blends. Targets, shaders and a stride must be set before
 * a draw, or it does nothing.
 */
#include "platform/gfx/soft3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform::gfx {

// Negative sizes become 0, and every value starts at 1.0.
void DepthBuffer::Resize(int w, int h) {
    w_ = std::max(0, w);
    h_ = std::max(0, h);
    values_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_), 1.0f);
}

void DepthBuffer::Clear(float depth) { std::fill(values_.begin(), values_.end(), depth); }

namespace {

// A vertex after the perspective division: screen position, depth, 1/w and the varyings over w.
struct ScreenVertex {
    float x, y, z, invW;
    float var[kMaxVaryings];
};

// Premultiplies and rounds to 8 bits: red 1 with alpha 0.5 gives 0.5 * 255 + 0.5 = 128 in both
// channels, so 0x80800000.
uint32_t packColour(ColorF c) {
    auto ch = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const float a = std::clamp(c.a, 0.0f, 1.0f);
    return (ch(a) << 24) | (ch(c.r * a) << 16) | (ch(c.g * a) << 8) | ch(c.b * a);
}

}  // namespace

struct Device3D::Impl {
    struct Buffer {
        std::vector<uint8_t> bytes;
        bool live = false;
    };
    std::vector<Buffer> buffers{1};  // slot 0 is "no buffer"
    Image* colour = nullptr;
    DepthBuffer* depth = nullptr;
    Viewport vp;
    Cull cull = Cull::Back;
    bool scissor = false;
    RECT scissorRect{};
    DepthFunc depthFunc = DepthFunc::Less;
    bool depthWrite = true;
    Blend blend = Blend::Off;
    VertexShader vs = nullptr;
    PixelShader ps = nullptr;
    size_t stride = 0;
    int varyings = kMaxVaryings;
    BufferId cb0 = 0, cb1 = 0;
    std::vector<VsOut> transformed;
    std::vector<ScreenVertex> projected;  // per transformed vertex, when it lies in front of the near plane
    // 1 where projected[i] was filled in; otherwise that entry is stale and must not be read.
    std::vector<uint8_t> projectable;

    // Runs the vertex shader once per vertex, so triangles that share a vertex share its result.
    // Entry i of the three arrays belongs to vertex first + i of the buffer.
    void transformAll(const uint8_t* vdata, size_t first, size_t count) {
        transformed.resize(count);
        projected.resize(count);
        projectable.resize(count);
        const void* c0 = data(cb0);
        for (size_t i = 0; i < count; ++i) {
            vs(vdata + (first + i) * stride, c0, &transformed[i]);
            const VsOut& o = transformed[i];
            // A w near zero or negative would make the division in project blow up or mirror the
            // point.
            projectable[i] = o.clip[2] >= 0 && o.clip[3] > 1e-6f;
            if (projectable[i]) project(o, projected[i]);
        }
    }
    void triangleAt(size_t a, size_t b, size_t c, Device3DStats& stats) {
        if (projectable[a] && projectable[b] && projectable[c]) {
            // triangle() counts its own input, so only this branch counts here.
            ++stats.trianglesIn;
            // Off-screen parts fall to the viewport bounds, far parts to the depth range.
            raster(projected[a], projected[b], projected[c], stats);
        } else {
            triangle(transformed[a], transformed[b], transformed[c], stats);
        }
    }

    // Null for released or unknown ids, and for 0, since slot 0 is never made live.
    const uint8_t* data(BufferId id) const {
        return id < buffers.size() && buffers[id].live ? buffers[id].bytes.data() : nullptr;
    }
    size_t size(BufferId id) const { return id < buffers.size() && buffers[id].live ? buffers[id].bytes.size() : 0; }

    // Maps clip space to the viewport with y turned downwards: in an 800 x 600 viewport at 0,0,
    // clip (0.5, 0.5) with w = 1 lands at (600, 150). The varyings are divided by w because only
    // then are they linear across the screen; raster undoes it per pixel.
    void project(const VsOut& in, ScreenVertex& out) const {
        const float invW = 1.0f / in.clip[3];
        out.x = vp.x + (in.clip[0] * invW + 1.0f) * 0.5f * vp.w;
        out.y = vp.y + (1.0f - in.clip[1] * invW) * 0.5f * vp.h;
        out.z = vp.minZ + in.clip[2] * invW * (vp.maxZ - vp.minZ);
        out.invW = invW;
        for (int i = 0; i < varyings; ++i) out.var[i] = in.var[i] * invW;
    }

    void triangle(const VsOut& a, const VsOut& b, const VsOut& c, Device3DStats& stats);
    void raster(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2, Device3DStats& stats);
};

Device3D::Device3D() : impl_(std::make_unique<Impl>()) {}
Device3D::~Device3D() = default;

// Takes the first released slot before growing the list, so an id may be handed out again after
// ReleaseBuffer. Without init the bytes are zero.
BufferId Device3D::CreateBuffer(size_t bytes, const void* init) {
    Impl::Buffer b;
    b.bytes.resize(bytes);
    if (init != nullptr && bytes > 0) std::memcpy(b.bytes.data(), init, bytes);
    b.live = true;
    for (size_t i = 1; i < impl_->buffers.size(); ++i)
        if (!impl_->buffers[i].live) {
            impl_->buffers[i] = std::move(b);
            return static_cast<BufferId>(i);
        }
    impl_->buffers.push_back(std::move(b));
    return static_cast<BufferId>(impl_->buffers.size() - 1);
}

// Frees the bytes, so pointers from Map end here. Id 0 is refused to keep slot 0 as "no buffer".
void Device3D::ReleaseBuffer(BufferId id) {
    if (id > 0 && id < impl_->buffers.size()) impl_->buffers[id] = Impl::Buffer{};
}

// Gives the storage itself, so writes are seen by the next draw and Unmap has nothing to do.
void* Device3D::Map(BufferId id) {
    return id > 0 && id < impl_->buffers.size() && impl_->buffers[id].live ? impl_->buffers[id].bytes.data() : nullptr;
}

void Device3D::Unmap(BufferId) {}

size_t Device3D::BufferSize(BufferId id) const { return impl_->size(id); }

// The pointers are kept, not owned: both targets must live until they are replaced or the last
// draw or clear is done.
void Device3D::SetTargets(Image* colour, DepthBuffer* depth) {
    impl_->colour = colour;
    impl_->depth = depth;
}
void Device3D::SetViewport(const Viewport& vp) { impl_->vp = vp; }

void Device3D::ClearColor(ColorF c) {
    if (impl_->colour != nullptr) impl_->colour->fill(packColour(c));
}

void Device3D::ClearDepth(float d) {
    if (impl_->depth != nullptr) impl_->depth->Clear(d);
}

void Device3D::SetRasterizer(Cull cull, bool scissor, const RECT* rect) {
    impl_->cull = cull;
    // Scissoring without a rectangle counts as off.
    impl_->scissor = scissor && rect != nullptr;
    if (rect != nullptr) impl_->scissorRect = *rect;
}

void Device3D::SetDepth(DepthFunc func, bool write) {
    impl_->depthFunc = func;
    impl_->depthWrite = write;
}

void Device3D::SetBlend(Blend blend) { impl_->blend = blend; }

void Device3D::SetShaders(VertexShader vs, PixelShader ps, size_t stride, int varyings) {
    impl_->vs = vs;
    impl_->ps = ps;
    impl_->stride = stride;
    // The clamp keeps varyings within the fixed arrays of kMaxVaryings that project, cutAtNear and
    // raster index with it.
    impl_->varyings = std::clamp(varyings, 0, kMaxVaryings);
}

void Device3D::SetConstantBuffers(BufferId vs0, BufferId ps1) {
    impl_->cb0 = vs0;
    impl_->cb1 = ps1;
}

namespace {

// Interpolates the clip-space vertex where the edge a → b meets z = 0.
VsOut cutAtNear(const VsOut& a, const VsOut& b, int varyings) {
    // The callers pass ends on opposite sides of z = 0, so the divisor is not zero. With z = -1 at
    // a and z = 3 at b, t = -1 / -4 = 0.25.
    const float t = a.clip[2] / (a.clip[2] - b.clip[2]);
    VsOut o;
    for (int i = 0; i < 4; ++i) o.clip[i] = a.clip[i] + (b.clip[i] - a.clip[i]) * t;
    for (int i = 0; i < varyings; ++i) o.var[i] = a.var[i] + (b.var[i] - a.var[i]) * t;
    return o;
}

}  // namespace

// The slower path, for triangles with a corner that transformAll could not project.
void Device3D::Impl::triangle(const VsOut& a, const VsOut& b, const VsOut& c, Device3DStats& stats) {
    ++stats.trianglesIn;
    // Outside one side of the view volume entirely: nothing to draw.
    const VsOut* v[3] = {&a, &b, &c};
    // All three corners must be beyond the same plane. A triangle that misses the view past a
    // corner of it passes this test and is dropped later by the pixel bounds in raster.
    auto allOut = [&](auto outside) { return outside(*v[0]) && outside(*v[1]) && outside(*v[2]); };
    if (allOut([](const VsOut& p) { return p.clip[0] > p.clip[3]; }) || allOut([](const VsOut& p) { return p.clip[0] < -p.clip[3]; }) ||
        allOut([](const VsOut& p) { return p.clip[1] > p.clip[3]; }) || allOut([](const VsOut& p) { return p.clip[1] < -p.clip[3]; }) ||
        allOut([](const VsOut& p) { return p.clip[2] > p.clip[3]; }) || allOut([](const VsOut& p) { return p.clip[2] < 0; }))
        return;

    const bool in0 = a.clip[2] >= 0, in1 = b.clip[2] >= 0, in2 = c.clip[2] >= 0;
    ScreenVertex s[4];
    if (in0 && in1 && in2) {
        project(a, s[0]);
        project(b, s[1]);
        project(c, s[2]);
        raster(s[0], s[1], s[2], stats);
        return;
    }
    // Clip at the near plane: one or two triangles remain.
    VsOut poly[4];
    // Walks the edges p to q, keeping each p in front and adding a cut point where the edge
    // crosses. One corner behind the plane gives 4 points, two behind give 3, so poly and s need
    // four places.
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const VsOut& p = *v[i];
        const VsOut& q = *v[(i + 1) % 3];
        const bool pin = p.clip[2] >= 0, qin = q.clip[2] >= 0;
        if (pin) poly[n++] = p;
        if (pin != qin) poly[n++] = cutAtNear(p, q, varyings);
    }
    if (n < 3) return;
    for (int i = 0; i < n; ++i) {
        // One point with too small a w drops the whole triangle, as it cannot be projected.
        if (poly[i].clip[3] <= 1e-6f) return;
        project(poly[i], s[i]);
    }
    raster(s[0], s[1], s[2], stats);
    // The four points keep their order round the outline, so a fan from s[0] covers them with the
    // winding unchanged.
    if (n == 4) raster(s[0], s[2], s[3], stats);
}

void Device3D::Impl::raster(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, Device3DStats& stats) {
    // Positions snapped to 1/256 pixel, so edge functions are exact integers and two triangles that
    // share an edge agree on every pixel along it.
    auto fixed = [](float v) {
        // Rounds to nearest on both sides of zero, as the cast alone would cut towards it: 10.5
        // becomes 2688.
        const double t = static_cast<double>(v) * 256.0;
        return static_cast<int64_t>(t >= 0 ? t + 0.5 : t - 0.5);
    };
    // Infinities and NaN must go before the cast to int64_t, which is undefined for them.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(c.x) ||
        !std::isfinite(c.y))
        return;
    // At 1e6 pixels a coordinate is 2.56e8 in fixed point and a difference at most 5.12e8, so the
    // products below stay near 2.6e17, well within 64 bits.
    if (std::fabs(a.x) > 1e6f || std::fabs(a.y) > 1e6f || std::fabs(b.x) > 1e6f || std::fabs(b.y) > 1e6f ||
        std::fabs(c.x) > 1e6f || std::fabs(c.y) > 1e6f)
        return;
    int64_t ax = fixed(a.x), ay = fixed(a.y), bx = fixed(b.x), by = fixed(b.y), cx = fixed(c.x), cy = fixed(c.y);
    // Twice the signed area, in units of 1/256 pixel squared. Returning on zero also protects the
    // division for invArea.
    int64_t area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
    if (area == 0) return;
    // On screen (y down) a positive area runs clockwise: the front face.
    if ((cull == Cull::Back && area < 0) || (cull == Cull::Front && area > 0)) return;
    const ScreenVertex* v0 = &a;
    const ScreenVertex* v1 = &b;
    const ScreenVertex* v2 = &c;
    if (area < 0) {  // make the winding positive so that inside means all edge functions ≥ 0
        // Vertices and coordinates must swap together, or the weights would go to the wrong
        // corner's attributes.
        std::swap(v1, v2);
        std::swap(bx, cx);
        std::swap(by, cy);
        area = -area;
    }

    const int W = colour->width(), H = colour->height();
    // Starting from the image's own bounds matters: the pixel loops write without a further range
    // check.
    float minX = std::max(0.0f, vp.x), minY = std::max(0.0f, vp.y);
    float maxX = std::min(static_cast<float>(W), vp.x + vp.w), maxY = std::min(static_cast<float>(H), vp.y + vp.h);
    if (scissor) {
        minX = std::max(minX, static_cast<float>(scissorRect.left));
        minY = std::max(minY, static_cast<float>(scissorRect.top));
        maxX = std::min(maxX, static_cast<float>(scissorRect.right));
        maxY = std::min(maxY, static_cast<float>(scissorRect.bottom));
    }
    // Pixels whose centre (x + 0.5) may lie inside the triangle.
    const int x0 = std::max(static_cast<int>(std::floor((static_cast<double>(std::min({ax, bx, cx})) - 128) / 256.0)), static_cast<int>(std::ceil(minX - 0.5f)));
    const int x1 = std::min(static_cast<int>(std::floor((static_cast<double>(std::max({ax, bx, cx})) - 128) / 256.0)) + 1,
                            static_cast<int>(std::ceil(maxX - 0.5f)));
    const int y0 = std::max(static_cast<int>(std::floor((static_cast<double>(std::min({ay, by, cy})) - 128) / 256.0)), static_cast<int>(std::ceil(minY - 0.5f)));
    const int y1 = std::min(static_cast<int>(std::floor((static_cast<double>(std::max({ay, by, cy})) - 128) / 256.0)) + 1,
                            static_cast<int>(std::ceil(maxY - 0.5f)));
    if (x0 >= x1 || y0 >= y1) return;
    ++stats.trianglesRaster;

    // An edge function a * (x - px) + b * (y - py) + bias, in fixed-point units; at least 0 means
    // inside.
    struct Edge {
        int64_t a, b, px, py, bias;
    };
    auto edge = [](int64_t px, int64_t py, int64_t qx, int64_t qy) {
        Edge e{py - qy, qx - px, px, py, 0};
        // A left edge (inside to the right) or a top edge (horizontal, inside below) owns its pixels.
        const bool inclusive = e.a > 0 || (e.a == 0 && e.b > 0);
        // The values are integers, so -1 turns "at least 0" into "more than 0": a centre exactly
        // on a shared edge is drawn by one of the two triangles, not both, which would show when
        // blending.
        e.bias = inclusive ? 0 : -1;
        return e;
    };
    // Each edge lies opposite the vertex of its number, so e0 over the area is the weight of v0.
    const Edge e0 = edge(bx, by, cx, cy), e1 = edge(cx, cy, ax, ay), e2 = edge(ax, ay, bx, by);
    auto at = [](const Edge& e, int64_t x, int64_t y) { return e.a * (x - e.px) + e.b * (y - e.py) + e.bias; };
    const double invArea = 1.0 / static_cast<double>(area);

    uint8_t* bits = colour->bits();
    const int stridePx = colour->stride() / 4;
    // A depth buffer whose size differs from the colour image is ignored: no test and no write.
    float* zbuf = depth != nullptr && depth->width() == W && depth->height() == H ? depth->data() : nullptr;
    const void* c0 = data(cb0);
    const void* c1 = data(cb1);
    float var[kMaxVaryings];
    const bool opaqueTarget = colour->format() == PixelFormat::Rgb32;

    // Depth, 1/w and the varyings over w are planes in screen space: step them along each row.
    const int nAttr = varyings + 2;
    float f0[kMaxVaryings + 2], f1[kMaxVaryings + 2], f2[kMaxVaryings + 2], dfdx[kMaxVaryings + 2], f[kMaxVaryings + 2];
    f0[0] = v0->z, f1[0] = v1->z, f2[0] = v2->z;
    f0[1] = v0->invW, f1[1] = v1->invW, f2[1] = v2->invW;
    for (int i = 0; i < varyings; ++i) f0[i + 2] = v0->var[i], f1[i + 2] = v1->var[i], f2[i + 2] = v2->var[i];
    // Change of the weights of v0 and v1 per pixel to the right. The weight of v2 is one minus
    // both, so it needs no step of its own.
    const float dl0 = static_cast<float>(static_cast<double>(e0.a) * 256.0 * invArea);
    const float dl1 = static_cast<float>(static_cast<double>(e1.a) * 256.0 * invArea);
    bool planes = false;  // set up at the first covered pixel: most tiny triangles cover none

    for (int y = y0; y < y1; ++y) {
        const int64_t py = static_cast<int64_t>(y) * 256 + 128, px0 = static_cast<int64_t>(x0) * 256 + 128;
        int64_t w0 = at(e0, px0, py), w1 = at(e1, px0, py), w2 = at(e2, px0, py);
        const int64_t s0 = e0.a * 256, s1 = e1.a * 256, s2 = e2.a * 256;
        uint32_t* row = reinterpret_cast<uint32_t*>(bits) + static_cast<size_t>(y) * static_cast<size_t>(stridePx);
        float* zrow = zbuf != nullptr ? zbuf + static_cast<size_t>(y) * static_cast<size_t>(W) : nullptr;
        // The span of the row inside all three edges, found from the edge functions at its start.
        int64_t kmin = 0, kmax = x1 - x0 - 1;
        // Narrows kmin..kmax to the steps k where w + k * step is at least 0. Rising from -500 by
        // 200, (500 + 199) / 200 = 3 is the first step inside; falling from 500 by 200, 500 / 200
        // = 2 is the last. With no step the sign at the start decides for the whole row.
        auto limit = [&](int64_t w, int64_t step) {
            if (step > 0) {
                if (w < 0) kmin = std::max(kmin, (-w + step - 1) / step);
            } else if (step < 0) {
                kmax = w < 0 ? -1 : std::min(kmax, w / -step);
            } else if (w < 0) {
                kmax = -1;
            }
        };
        limit(w0, s0);
        limit(w1, s1);
        limit(w2, s2);
        if (kmin > kmax) continue;
        // Jumps to the first covered pixel, so the loop below needs no inside test.
        w0 += s0 * kmin;
        w1 += s1 * kmin;
        w2 += s2 * kmin;
        bool rowReady = false;
        int xr = x0;
        for (int x = x0 + static_cast<int>(kmin); x <= x0 + static_cast<int>(kmax); ++x, w0 += s0, w1 += s1, w2 += s2) {
            if (!planes) {
                for (int i = 0; i < nAttr; ++i) dfdx[i] = (f0[i] - f2[i]) * dl0 + (f1[i] - f2[i]) * dl1;
                planes = true;
            }
            if (!rowReady) {
                // The bias only decides ownership of edge pixels and is taken out again for the
                // true weight.
                const float l0 = static_cast<float>(static_cast<double>(w0 - e0.bias) * invArea);
                const float l1 = static_cast<float>(static_cast<double>(w1 - e1.bias) * invArea);
                // Computed afresh for each row and then stepped as a multiple of dx, so rounding
                // errors do not pile up across the triangle.
                for (int i = 0; i < nAttr; ++i) f[i] = f2[i] + (f0[i] - f2[i]) * l0 + (f1[i] - f2[i]) * l1;
                rowReady = true;
                xr = x;
            }
            const float dx = static_cast<float>(x - xr);
            const float z = f[0] + dfdx[0] * dx;
            // Stands in for clipping at the far plane, pixel by pixel.
            if (z < vp.minZ || z > vp.maxZ) continue;
            if (zrow != nullptr) {
                const float old = zrow[x];
                const bool pass = depthFunc == DepthFunc::Always || (depthFunc == DepthFunc::Less ? z < old : z <= old);
                // Testing before the shader runs spares the cost of shading hidden pixels.
                if (!pass) continue;
            }
            // Undoes the division by w. Halfway between w = 1 with varying 0 and w = 3 with
            // varying 1, the planes give 1/6 and 2/3, so the result is 0.25, not 0.5.
            const float wp = 1.0f / (f[1] + dfdx[1] * dx);
            for (int i = 0; i < varyings; ++i) var[i] = (f[i + 2] + dfdx[i + 2] * dx) * wp;
            const ColorF out = ps(var, c0, c1);
            ++stats.pixelsShaded;
            uint32_t& px = row[x];
            if (blend == Blend::Off) {
                // packColour premultiplies here too, so a half-transparent colour lands at half
                // strength on an opaque target.
                px = packColour(out) | (opaqueTarget ? 0xFF000000u : 0u);
            } else {
                const float al = std::clamp(out.a, 0.0f, 1.0f);
                const bool pre = blend == Blend::PremulOver;
                // Both modes end up adding premultiplied source to the target times 1 - alpha;
                // only straight colours need the multiplication.
                const float sr = pre ? out.r : out.r * al, sg = pre ? out.g : out.g * al, sb = pre ? out.b : out.b * al;
                const float inv = 1.0f - al;
                auto chan = [&](int shift, float sv) {
                    const float d = static_cast<float>((px >> shift) & 0xFF) / 255.0f;
                    return static_cast<uint32_t>(std::clamp(sv + d * inv, 0.0f, 1.0f) * 255.0f + 0.5f) << shift;
                };
                const uint32_t alpha = opaqueTarget ? 0xFF000000u : chan(24, al);
                // px is a reference that chan reads, so it must be assigned once, after all
                // channels are computed. Red at alpha 0.5 over opaque blue on an Rgb32 target
                // gives 0xFF800080.
                px = alpha | chan(16, sr) | chan(8, sg) | chan(0, sb);
            }
            // Written whatever the alpha, so a fully transparent pixel also hides what is drawn
            // behind it later.
            if (zrow != nullptr && depthWrite) zrow[x] = z;
        }
    }
}

// Draws from 32-bit indices, skipping a triangle when one of its indices falls outside the vertex
// buffer.
void Device3D::DrawIndexed(BufferId vb, BufferId ib, uint32_t indexCount, Topology topology, uint32_t startIndex,
                           int32_t baseVertex) {
    Impl& d = *impl_;
    const uint8_t* vdata = d.data(vb);
    const auto* idx = reinterpret_cast<const uint32_t*>(d.data(ib));
    if (vdata == nullptr || idx == nullptr || d.vs == nullptr || d.ps == nullptr || d.stride == 0 || d.colour == nullptr ||
        d.colour->isNull())
        return;
    const size_t vertexCount = d.size(vb) / d.stride;
    const size_t available = d.size(ib) / 4;
    if (startIndex >= available) return;
    // Cuts the count to what the buffer holds: 12 indices from 9 on leave 3, even when 6 are asked
    // for.
    indexCount = static_cast<uint32_t>(std::min<size_t>(indexCount, available - startIndex));
    // Transforms every whole vertex in the buffer, however few the indices use, so a small draw
    // from a large buffer pays for all of it.
    d.transformAll(vdata, 0, vertexCount);
    auto vertex = [&](uint32_t k, size_t& out) {
        // The sum is taken in 64 bits, so a negative baseVertex shows up as a negative index and
        // is refused instead of wrapping.
        const int64_t i = static_cast<int64_t>(idx[startIndex + k]) + baseVertex;
        out = static_cast<size_t>(i);
        return i >= 0 && static_cast<size_t>(i) < vertexCount;
    };
    size_t a = 0, b = 0, c = 0;
    if (topology == Topology::TriangleList) {
        // One or two indices left over at the end draw nothing.
        for (uint32_t k = 0; k + 2 < indexCount; k += 3)
            if (vertex(k, a) && vertex(k + 1, b) && vertex(k + 2, c)) d.triangleAt(a, b, c, stats_);
    } else {
        for (uint32_t k = 0; k + 2 < indexCount; ++k) {
            // k still advances past a skipped triangle, so the winding of the later ones stays
            // right.
            if (!vertex(k, a) || !vertex(k + 1, b) || !vertex(k + 2, c)) continue;
            if (k % 2 == 0) d.triangleAt(a, b, c, stats_);
            else d.triangleAt(b, a, c, stats_);  // odd strip triangles keep the winding
        }
    }
}

// Transforms just the requested range; the positions passed to triangleAt therefore count from
// startVertex, not from the start of the buffer.
void Device3D::Draw(BufferId vb, uint32_t vertexCount, Topology topology, uint32_t startVertex) {
    Impl& d = *impl_;
    const uint8_t* vdata = d.data(vb);
    if (vdata == nullptr || d.vs == nullptr || d.ps == nullptr || d.stride == 0 || d.colour == nullptr || d.colour->isNull())
        return;
    const size_t total = d.size(vb) / d.stride;
    if (startVertex >= total) return;
    vertexCount = static_cast<uint32_t>(std::min<size_t>(vertexCount, total - startVertex));
    d.transformAll(vdata, startVertex, vertexCount);
    if (topology == Topology::TriangleList) {
        for (uint32_t k = 0; k + 2 < vertexCount; k += 3) d.triangleAt(k, k + 1, k + 2, stats_);
    } else {
        for (uint32_t k = 0; k + 2 < vertexCount; ++k) {
            // Four strip vertices give the triangles 0, 1, 2 and 2, 1, 3, both wound the same way.
            if (k % 2 == 0) d.triangleAt(k, k + 1, k + 2, stats_);
            else d.triangleAt(k + 1, k, k + 2, stats_);
        }
    }
}

}  // namespace platform::gfx
