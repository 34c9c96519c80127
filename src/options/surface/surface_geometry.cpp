/*
 * Turns a list of surface points into the numbers, colours and triangles that the renderer and the
 * overlay draw. The order matters: surfaceRanges finds the widened bounds, placeSurfacePoints
 * writes each point's cube position and colour from them, and buildSurfaceMesh copies those
 * results into vertices, so it must run last. Tick labels go through ticksByKey, whose ordered
 * pairs sampleTicks thins out, or through niceTicks when only a numeric range is known. Grid and
 * labels identify an x or z by the same rounded key. No state is kept between calls.
 */
#include "options/surface/surface_geometry.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace options {

namespace {

constexpr float kPi = 3.14159265358979f;
// These counts fix the vertex layout of markerSphere: 19 rings of 21 vertices plus 2 poles make
// 401.
constexpr int kStacks = 20, kSlices = 20;

// The stops sit at t = 0, 0.25, 0.5, 0.75 and 1, and surfaceColour blends between neighbours.
constexpr float kStops[5][3] = {
    {0.19f, 0.07f, 0.89f}, {0.0f, 0.75f, 1.0f}, {0.18f, 0.86f, 0.24f}, {1.0f, 0.78f, 0.0f}, {1.0f, 0.16f, 0.16f}};

// Rounds to thousandths so that floats differing only by rounding noise compare equal: 0.1231 and
// 0.1234 both give 123. Coordinates that must stay apart on an axis need to differ by more than
// that.
long long keyOf(float v) { return std::llrint(static_cast<double>(v) * 1000); }

std::array<float, 3> sub(const float* a, const float* b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

std::array<float, 3> cross(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

// The corners go round the floor, so (k + 1) % 4 and (k + 3) % 4 are the neighbours of corner k
// and (k + 2) % 4 is opposite. findNearestCorners and the overlay rely on this order.
const std::array<std::array<float, 3>, 4> kFloorCorners{
    {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}};

// An empty list leaves the three ranges as the caller passed them.
void surfaceRanges(const std::vector<SurfacePoint>& points, SurfaceRange& x, SurfaceRange& z, SurfaceRange& y) {
    if (points.empty()) return;
    x = {points[0].x, points[0].x};
    z = {points[0].z, points[0].z};
    y = {points[0].y, points[0].y};
    for (const SurfacePoint& p : points) {
        x = {std::min(x.min, p.x), std::max(x.max, p.x)};
        z = {std::min(z.min, p.z), std::max(z.max, p.z)};
        y = {std::min(y.min, p.y), std::max(y.max, p.y)};
    }
    // 5 % of the span at each end, whatever the signs (so negative values stay inside the box); equal
    // bounds take their own size, or 1 around 0, as the span.
    for (SurfaceRange* r : {&x, &z, &y}) {
        float span = r->max - r->min;
        // Without this an axis with a single value would have no width. All values at 20 give a
        // span of 20 and the range 19 to 21; all at 0 give -0.05 to 0.05.
        if (!(span > 0)) span = r->min != 0 ? std::fabs(r->min) : 1.0f;
        r->min -= 0.05f * span;
        r->max += 0.05f * span;
    }
}

// A range without width maps to 0, the middle of the cube, instead of dividing by zero. Values
// outside the range are not clamped. Over 19 to 21, the value 20.5 gives 2 * 1.5 / 2 - 1 = 0.5.
float normalizedIn(float v, const SurfaceRange& r) {
    if (!(r.max > r.min)) return 0.0f;
    return 2 * (v - r.min) / (r.max - r.min) - 1;
}

std::array<float, 4> surfaceColour(float t) {
    const float s = 4 * std::clamp(t, 0.0f, 1.0f);
    // The cap at 3 keeps i + 1 inside the table: t = 1 gives s = 4, i = 3 and f = 1, which is
    // exactly the last stop. For t = 0.6, s is 2.4, so the colour lies 40 % of the way from the
    // third stop to the fourth.
    const int i = std::min(static_cast<int>(s), 3);
    const float f = s - static_cast<float>(i);
    std::array<float, 4> c{};
    for (int k = 0; k < 3; ++k) c[static_cast<std::size_t>(k)] = kStops[i][k] + (kStops[i + 1][k] - kStops[i][k]) * f;
    c[3] = 1;
    return c;
}

SurfaceRange colourLimits(const std::vector<SurfacePoint>& points, const SurfaceRange& y) {
    if (points.size() < 20) return y;
    std::vector<float> ys;
    for (const SurfacePoint& p : points) ys.push_back(p.y);
    std::sort(ys.begin(), ys.end());
    const std::size_t n = ys.size();
    // With 100 points these are the sorted entries 5 and 95. A few extreme values then don't
    // squeeze the others into one colour; they fall outside the limits and surfaceColour clamps
    // them to an end of the scale.
    SurfaceRange r{ys[static_cast<std::size_t>(static_cast<double>(n) * 0.05)],
                   ys[static_cast<std::size_t>(static_cast<double>(n) * 0.95)]};
    // If all y are equal the limits still meet here, which placeSurfacePoints handles.
    if (r.min >= r.max) r = {ys.front(), ys.back()};
    return r;
}

void placeSurfacePoints(std::vector<SurfacePoint>& points, const SurfaceRange& x, const SurfaceRange& z,
                        const SurfaceRange& y) {
    const SurfaceRange limits = colourLimits(points, y);
    for (SurfacePoint& p : points) {
        p.placement = platform::gfx::Matrix4{};
        // The position goes into the fourth row because the shader functions multiply row vectors.
        // The picking, the overlay and buildSurfaceMesh read it back from the same three elements.
        p.placement.m[3][0] = normalizedIn(p.x, x);
        p.placement.m[3][1] = normalizedIn(p.y, y);
        p.placement.m[3][2] = normalizedIn(p.z, z);
        // Limits that meet would divide by zero, so every point takes the middle stop.
        const float t = limits.min >= limits.max ? 0.5f : (p.y - limits.min) / (limits.max - limits.min);
        const std::array<float, 4> c = surfaceColour(t);
        std::copy(c.begin(), c.end(), p.colour);
    }
}

std::vector<std::pair<long long, std::string>> ticksByKey(const std::vector<SurfacePoint>& points, bool zAxis) {
    // The map sorts by key, which gives sampleTicks the ascending order it needs to spread its
    // picks along the axis.
    std::map<long long, std::string> byKey;
    for (const SurfacePoint& p : points) byKey[keyOf(zAxis ? p.z : p.x)] = zAxis ? p.zText : p.xText;
    return {byKey.begin(), byKey.end()};
}

std::vector<SurfaceTick> sampleTicks(const std::vector<std::pair<long long, std::string>>& byKey) {
    std::vector<SurfaceTick> ticks;
    const std::size_t n = byKey.size();
    if (n == 0) return ticks;
    const std::size_t m = std::min<std::size_t>(n, 5);
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t entry =
            m == 1 ? 0 : static_cast<std::size_t>(static_cast<double>(n - 1) * static_cast<double>(i) / static_cast<double>(m - 1) + 0.5);
        ticks.push_back({static_cast<int>(byKey[entry].first / 1000), byKey[entry].second});
    }
    return ticks;
}

std::vector<float> niceTicks(float lo, float hi, float resolution) {
    std::vector<float> ticks;
    if (!(lo < hi)) return ticks;
    const double range = static_cast<double>(hi) - lo;
    // Starts from the power of ten at or below the range, then refines it to get enough ticks: a
    // range of 12 steps by 2, 30 by 5 and 70 by 10.
    double step = std::pow(10.0, std::floor(std::log10(range)));
    const double r = range / step;
    if (r < 2)
        step /= 5;
    else if (r < 5)
        step /= 2;
    if (step < 1.1920929e-7) step = range / 10;
    // Labels printed to `resolution` must read apart: never a finer step than that.
    if (resolution > 0 && step < resolution) step = resolution;
    // Ticks are multiples of the step, starting at the first one not below lo: with lo = 0.18 and
    // a step of 0.05, 0.15 moves up to 0.20.
    double first = std::floor(lo / step) * step;
    if (lo > first) first += step;
    for (double v = first; v <= hi + step / 2; v += step) ticks.push_back(static_cast<float>(v));
    // A narrow range can hold no round value. For 0.201 to 0.204 at resolution 0.01 the step
    // becomes 0.01 and no multiple fits, so the ends are used; both round to 20 hundredths, and
    // only 0.201 remains.
    if (ticks.size() < 2) ticks = {lo, hi};
    // Two ends that print alike are one label.
    if (ticks.size() == 2 && resolution > 0 &&
        std::llround(static_cast<double>(ticks[0]) / resolution) == std::llround(static_cast<double>(ticks[1]) / resolution))
        ticks.pop_back();
    return ticks;
}

// Crowded surfaces get smaller markers. The radius is in cube units, where an edge is 2 long.
float markerRadius(std::size_t points) {
    if (points < 50) return 0.025f;
    if (points < 100) return 0.02f;
    if (points < 150) return 0.015f;
    return 0.01f;
}

SurfaceMesh markerSphere(float R, const std::array<float, 4>& c) {
    SurfaceMesh mesh;
    auto vertex = [&](float x, float y, float z, float nx, float ny, float nz) {
        mesh.vertices.push_back(SurfaceVertex{{x, y, z}, {nx, ny, nz}, {c[0], c[1], c[2], c[3]}});
    };
    // Vertex order is the index contract below: the north pole is 0, the rings follow from the top
    // down, and the south pole comes last at 400.
    vertex(0, R, 0, 0, 1, 0);
    for (int i = 1; i < kStacks; ++i) {
        const float phi = static_cast<float>(i) * kPi / kStacks;
        // Runs to kSlices inclusive, so the last vertex of a ring repeats the position of the
        // first and closes the seam without wrapping the indices.
        for (int j = 0; j <= kSlices; ++j) {
            const float theta = static_cast<float>(j) * 2 * kPi / kSlices;
            const float x = R * std::sin(phi) * std::cos(theta), y = R * std::cos(phi), z = R * std::sin(phi) * std::sin(theta);
            vertex(x, y, z, x / R, y / R, z / R);
        }
    }
    vertex(0, -R, 0, 0, -1, 0);
    constexpr std::uint32_t ring = kSlices + 1;
    auto tri = [&](std::uint32_t a, std::uint32_t b, std::uint32_t d) { mesh.indices.insert(mesh.indices.end(), {a, b, d}); };
    // All the triangles keep one winding, seen from outside, because markers are drawn with back
    // faces culled.
    for (std::uint32_t j = 1; j <= kSlices; ++j) tri(0, j % ring + 1, j);
    for (std::uint32_t i = 1; i <= kStacks - 2; ++i) {
        // a and b are one less than the first index of the upper and the lower ring, as j starts
        // at 1 to skip the pole.
        const std::uint32_t a = (i - 1) * ring, b = i * ring;
        for (std::uint32_t j = 1; j <= kSlices; ++j) {
            tri(a + j, a + j % ring + 1, b + j % ring + 1);
            tri(b + j % ring + 1, b + j, a + j);
        }
    }
    const std::uint32_t south = static_cast<std::uint32_t>(mesh.vertices.size()) - 1;
    for (std::uint32_t j = 1; j <= kSlices; ++j) tri((kStacks - 2) * ring + j, (kStacks - 2) * ring + j % ring + 1, south);
    return mesh;
}

SurfaceMesh buildSurfaceMesh(const std::vector<SurfacePoint>& points) {
    SurfaceMesh mesh;
    if (points.size() < 4) return mesh;
    std::map<long long, int> xs, zs;
    for (const SurfacePoint& p : points) {
        xs[keyOf(p.x)] = 0;
        zs[keyOf(p.z)] = 0;
    }
    if (xs.size() < 2 || zs.size() < 2) return mesh;
    int rank = 0;
    // Replaces each key's placeholder with its rank. The map iterates in ascending order, so x
    // keys 20000, 25000 and 30000 become columns 0, 1 and 2.
    for (auto& [k, r] : xs) r = rank++;
    rank = 0;
    for (auto& [k, r] : zs) r = rank++;
    const std::size_t a = xs.size(), b = zs.size();
    // -1 marks a cell without a point. When two points share a cell the later one wins, and the
    // earlier stays as a vertex no triangle uses.
    std::vector<int> grid(a * b, -1);
    for (std::size_t k = 0; k < points.size(); ++k)
        grid[static_cast<std::size_t>(xs[keyOf(points[k].x)]) * b + static_cast<std::size_t>(zs[keyOf(points[k].z)])] =
            static_cast<int>(k);
    // One vertex per point, in the same order, so the point indices stored in the grid serve
    // directly as vertex indices.
    for (const SurfacePoint& p : points)
        mesh.vertices.push_back(SurfaceVertex{{p.placement.m[3][0], p.placement.m[3][1], p.placement.m[3][2]},
                                              {0, 0, 0},
                                              {p.colour[0], p.colour[1], p.colour[2], p.colour[3]}});
    for (std::size_t i = 0; i + 1 < a; ++i) {
        for (std::size_t j = 0; j + 1 < b; ++j) {
            const int c00 = grid[i * b + j], c10 = grid[(i + 1) * b + j], c11 = grid[(i + 1) * b + j + 1],
                      c01 = grid[i * b + j + 1];
            // A square lacking any corner is left as a hole rather than bridged.
            if (c00 < 0 || c10 < 0 || c11 < 0 || c01 < 0) continue;
            for (int v : {c00, c10, c11, c00, c11, c01}) mesh.indices.push_back(static_cast<std::uint32_t>(v));
        }
    }
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        SurfaceVertex* v[3] = {&mesh.vertices[mesh.indices[t]], &mesh.vertices[mesh.indices[t + 1]],
                               &mesh.vertices[mesh.indices[t + 2]]};
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // larger triangles weigh more in the shared vertex normals.
        const std::array<float, 3> n = cross(sub(v[1]->pos, v[0]->pos), sub(v[2]->pos, v[0]->pos));
        for (SurfaceVertex* x : v)
            for (int k = 0; k < 3; ++k) x->normal[k] += n[static_cast<std::size_t>(k)];
    }
    for (SurfaceVertex& v : mesh.vertices) {
        const float l2 = v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2];
        // Vertices of no triangle, or whose contributions cancel, have no direction to normalise
        // and take straight up.
        if (l2 > 1e-12f) {
            const float l = std::sqrt(l2);
            for (float& c : v.normal) c /= l;
        } else {
            v.normal[0] = 0, v.normal[1] = 1, v.normal[2] = 0;
        }
    }
    // Callers test for an empty mesh, so unused vertices are not left behind.
    if (mesh.indices.empty()) mesh.vertices.clear();
    return mesh;
}

NearestCorners findNearestCorners(const std::array<float, 3>& eye) {
    NearestCorners out;
    float best = 0, next = 0;
    for (int k = 0; k < 4; ++k) {
        const auto& c = kFloorCorners[static_cast<std::size_t>(k)];
        const float d = (c[0] - eye[0]) * (c[0] - eye[0]) + (c[1] - eye[1]) * (c[1] - eye[1]) + (c[2] - eye[2]) * (c[2] - eye[2]);
        // One pass keeps the two smallest squared distances; a new nearest corner pushes the old
        // one into second place. On a tie the lower index stays ahead.
        if (out.nearest < 0 || d < best) {
            out.second = out.nearest;
            next = best;
            out.nearest = k;
            best = d;
        } else if (out.second < 0 || d < next) {
            out.second = k;
            next = d;
        }
    }
    const int n = out.nearest, s = out.second;
    out.side = -1;
    // The side is 1 when the second corner follows the nearest in the floor order, including the
    // wrap from 3 to 0, and -1 when it precedes it. Nearest 1 with second 2 gives 1; nearest 0
    // with second 3 gives -1.
    if ((n == 0 && s == 1) || (n != 0 && s == 0 && n == 3) || (n != 0 && s != 0 && s > n)) out.side = 1;
    return out;
}

}  // namespace options
