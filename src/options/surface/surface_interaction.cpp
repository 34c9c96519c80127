// The window side of the volatility surface: projection into the view, the 2-D overlay over the 3-D
// scene, picking, orbiting the eye and turning the light while dragging, the wheel zoom, the click and
// the layout of the 3-D rectangle.
//
// The pane's 2-D drawing and its mouse positions are in the pixels of its window context's back
// buffer, so the positions crossing this interface are those pixels and the 3-D viewport takes them
// as they are.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_window_context.h"
#include "options/plot/text_lines.h"
#include "options/surface/volatility_surface.h"

namespace options {

namespace ce = chart::engine;
using platform::gfx::PointF;
using platform::gfx::RectF;
using Vec3 = std::array<float, 3>;

namespace {

// About 1.47 rad, or 84 degrees. At a full quarter turn the view direction would be parallel to
// the vertical axis, and the cross product in orbitVector would give no right axis.
constexpr float kPitchLimit = 1.57079632679f - 0.1f;

// A zero vector comes back unchanged instead of dividing by zero.
Vec3 normalize(const Vec3& v) {
    const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return n == 0 ? v : Vec3{v[0] / n, v[1] / n, v[2] / n};
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The angle in radians above the horizontal plane, negative below it. The clamp matters because
// rounding can push the ratio just past 1, where asin returns NaN.
float elevation(const Vec3& v) {
    const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return n == 0 ? 0.0f : std::asin(std::clamp(v[1] / n, -1.0f, 1.0f));
}

// v turned first by `pitch` about the right axis of a view toward the origin from `from`, then by
// `yaw` about the vertical axis.
Vec3 orbitVector(const Vec3& v, const Vec3& from, float yaw, float pitch) {
    // The right axis is horizontal and belongs to the position before the yaw, so the pitch has to
    // be applied first.
    const Vec3 right = normalize(cross(normalize({-from[0], -from[1], -from[2]}), {0, 1, 0}));
    return tillerbay::rotateAboutAxis(tillerbay::rotateAboutAxis(v, right, pitch), {0, 1, 0}, yaw);
}

}  // namespace

// Takes cube coordinates and uses the current eye and zoom, so overlay lines and picking match the
// rendered scene. Before initialize has made a camera the answer is (0, 0).
PointF VolatilitySurface::project(const std::array<float, 3>& point) const {
    if (!camera_) return PointF{0, 0};
    const Vec3 p = tillerbay::projectToViewport(point, viewMatrix(), projectionMatrix(), camera_->viewport);
    return PointF{p[0], p[1]};
}

// A call before initialize is dropped, and initialize sets a 100 x 100 viewport of its own, so the
// host gives the size after it. The viewport is stored first because updateFrustum derives the
// aspect ratio from it.
void VolatilitySurface::resize(float x, float y, float width, float height) {
    if (!initialized_) return;
    camera_->viewport = d3dgameapp::CameraViewport{x, y, width, height, 0, 1};
    updateFrustum();
    uploadConstants();
}

void VolatilitySurface::zoomBy(float delta) {
    if (!initialized_) return;
    // The zoom multiplies the field of view, so a positive delta narrows the view and enlarges the
    // surface. The lower bound keeps the angle above zero.
    zoom_ = std::clamp(zoom_ - delta, 0.1f, 5.0f);
    updateFrustum();
}

void VolatilitySurface::onClick(float x, float y) {
    // Reports the point found by the last mouse move; the position is passed on and not used to
    // pick again.
    if (hoveredInSequence() && clickHandler_) clickHandler_(hovered_, x, y);
}

void VolatilitySurface::orbit(float dx, float dy) {
    const float yaw = 0.1f * dx;
    float pitch = -0.1f * dy;
    // The eye stays a quarter turn less 0.1 rad from straight above or below the box.
    const float before = elevation(eye_);
    // A trial turn by the pitch alone, since a yaw about the vertical axis leaves the elevation
    // unchanged.
    const float after = elevation(orbitVector(eye_, eye_, 0, pitch));
    if (std::fabs(after) > kPitchLimit && after != before)
        pitch *= (std::clamp(after, -kPitchLimit, kPitchLimit) - before) / (after - before);
    eye_ = orbitVector(eye_, eye_, yaw, pitch);
}

// Turns the light with the drag, using the same signs as orbit but the context's own rate and eye
// position. The turned direction is stored in baseLight_, so successive drags add up until
// initialize sets it again.
void VolatilitySurface::rotateLight(float dx, float dy) {
    const float rate = context_->rotationRate;
    const Vec3 from{context_->eyePosition[0], context_->eyePosition[1], context_->eyePosition[2]};
    const Vec3 d = orbitVector({baseLight_.direction[0], baseLight_.direction[1], baseLight_.direction[2]}, from,
                               rate * dx, -rate * dy);
    std::copy(d.begin(), d.end(), baseLight_.direction);
    psConstants_.light = baseLight_;
    // Writes the whole constant block, so the material last set by render goes along unchanged.
    // Render uploads again before each draw.
    std::memcpy(device_->Map(cb1_), &psConstants_, sizeof psConstants_);
    device_->Unmap(cb1_);
}

void VolatilitySurface::onMouseMove(float x, float y, float dx, float dy, bool dragging) {
    // A negative position changes nothing, so the previous hover stays.
    if (!initialized_ || x < 0 || y < 0) return;
    mouseX_ = x;
    mouseY_ = y;
    if (dragging) {
        // The eye moves before anything that depends on it: the camera, the nearest corners and
        // the picking below all read eye_.
        orbit(dx, dy);
        camera_->lookAt(eye_, target_, up_);
        rotateLight(dx, dy);
        corners_ = findNearestCorners(eye_);
    }
    hovered_ = -1;
    if (!points_) return;
    // A squared distance, so a point counts only when its centre projects less than 10 pixels from
    // the mouse. Depth plays no part: a point at the back wins if it is closer on screen.
    float best = 100;
    for (std::size_t k = 0; k < points_->size(); ++k) {
        const platform::gfx::Matrix4& m = (*points_)[k].placement;
        const PointF p = project({m.m[3][0], m.m[3][1], m.m[3][2]});
        const float d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
        if (d < best) {
            best = d;
            hovered_ = static_cast<int>(k);
        }
    }
    // Every flag is rewritten, which also clears the previously hovered point. Render reads these
    // flags when it draws all markers.
    for (std::size_t k = 0; k < points_->size(); ++k) (*points_)[k].hovered = static_cast<int>(k) == hovered_ ? 1 : 0;
}

void VolatilitySurface::drawOverlay() {
    // The corners exist only after setData, so nothing is drawn until a surface has data.
    if (!initialized_ || context_ == nullptr || !hasCorners_ || corners_.second < 0) return;
    tillerbay::D3DWindowContext* ctx = context_;
    const platform::gfx::TextFormat* label = ctx->smallFormat.get();
    const platform::gfx::TextFormat* text = ctx->bodyFormat.get();
    auto line = [&](const Vec3& a, const Vec3& b, ce::COLORREF colour, float opacity) {
        ce::d2dDrawLine(ctx, project(a), project(b), colour, 1.0f, opacity, nullptr);
    };
    auto textAt = [&](const std::string& s, PointF at, int hAlign, int vAlign) {
        ce::d2dDrawTextAt(ctx, s.c_str(), at, 0xFFFFFF, label, hAlign, vAlign, 0);
    };
    // For N = 0 the far corner is 2, and the neighbours A and B further down are 3 and 1.
    const int N = corners_.nearest, F = (N + 2) % 4, S = corners_.second, side = corners_.side;
    const auto corner = [](int k) { return kFloorCorners[static_cast<std::size_t>(k)]; };
    constexpr ce::COLORREF kBox = 0x645650;  // RGB(80, 86, 100)
    // Nine of the box's twelve edges are drawn: the floor, three uprights and the two top edges
    // meeting at the far corner. Leaving out the nearest upright and its top edges keeps the front
    // open.
    for (int k = 0; k < 4; ++k) line(corner(k), corner((k + 1) % 4), kBox, 1);
    for (int k = 0; k < 4; ++k) {
        if (k == N) continue;
        const Vec3 c = corner(k);
        line(c, {c[0], 1, c[2]}, kBox, 1);
    }
    for (int k : {(F + 1) % 4, (F + 3) % 4}) {
        const Vec3 a = corner(F), b = corner(k);
        line({a[0], 1, a[2]}, {b[0], 1, b[2]}, kBox, 1);
    }

    const Vec3 far = corner(F);
    if (hoveredInSequence()) {
        const platform::gfx::Matrix4& m = (*points_)[static_cast<std::size_t>(hovered_)].placement;
        const float x = m.m[3][0], y = m.m[3][1], z = m.m[3][2];
        constexpr ce::COLORREF kGuide = 0xE6E6E6;
        // Three pairs of lines, on the floor, the far x wall and the far z wall. Each pair crosses
        // where the hovered point projects onto that face.
        line({1, -1, z}, {-1, -1, z}, kGuide, 0.65f);
        line({x, -1, 1}, {x, -1, -1}, kGuide, 0.65f);
        line({far[0], y, 1}, {far[0], y, -1}, kGuide, 0.65f);
        line({far[0], 1, z}, {far[0], -1, z}, kGuide, 0.65f);
        line({1, y, far[2]}, {-1, y, far[2]}, kGuide, 0.65f);
        line({x, 1, far[2]}, {x, -1, far[2]}, kGuide, 0.65f);
    }

    // The y labels run up the second nearest corner's upright, pushed 10 pixels to the side
    // findNearestCorners chose.
    const Vec3 s = corner(S);
    for (float t : yTicks_) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, kSurfaceYLabelFormat, static_cast<double>(t));
        const PointF p = project({s[0], normalizedIn(t, yRange_), s[2]});
        textAt(buffer, PointF{p.x + 10.0f * static_cast<float>(side), p.y}, side, 0);
    }
    const Vec3 A = corner((N + 3) % 4), B = corner((N + 1) % 4);
    // Tells which floor edge at the nearest corner runs along x: the one to A for corners 1 and 3,
    // the one to B for 0 and 2. For N = 0, B is (1, -1, -1), so the x labels lie along z = -1 and
    // the z labels along x = -1.
    const bool oddNearest = N == 1 || N == 3;
    for (const SurfaceTick& t : xTicks_) {
        const float x = normalizedIn(static_cast<float>(t.position), xRange_);
        const PointF p = project({x, -1, oddNearest ? A[2] : B[2]});
        textAt(t.label, PointF{p.x + (oddNearest ? -20.0f : 20.0f), p.y}, oddNearest ? -1 : 1, 0);
    }
    for (const SurfaceTick& t : zTicks_) {
        const float z = normalizedIn(static_cast<float>(t.position), zRange_);
        const PointF p = project({oddNearest ? B[0] : A[0], -1, z});
        textAt(t.label, PointF{p.x + (oddNearest ? 20.0f : -20.0f), p.y}, oddNearest ? 1 : -1, 0);
    }
    const Vec3 n = corner(N);
    // The names go 100 pixels out from the midpoints of the two near floor edges. The edge to A
    // carries x when the nearest corner is odd and z otherwise, matching the labels.
    const PointF m1 = project({(n[0] + A[0]) / 2, -1, (n[2] + A[2]) / 2});
    const PointF m2 = project({(n[0] + B[0]) / 2, -1, (n[2] + B[2]) / 2});
    textAt(oddNearest ? xName_ : zName_, PointF{m1.x - 100, m1.y}, -1, 1);
    textAt(oddNearest ? zName_ : xName_, PointF{m2.x + 100, m2.y}, 1, 1);
    const PointF ym = project({s[0], 0, s[2]});
    textAt(yName_, PointF{ym.x + 100.0f * static_cast<float>(side), ym.y}, side, 0);

    // The tip comes last so that it covers the lines and labels.
    if (!hoveredInSequence()) return;
    const SurfacePoint& p = (*points_)[static_cast<std::size_t>(hovered_)];
    char tip[512];
    // snprintf cuts the text at the buffer's size, so very long axis names shorten the tip rather
    // than overrun it.
    std::snprintf(tip, sizeof tip, "%s: %s\n%s: %s\n%s: %s", xName_.c_str(), p.xText, zName_.c_str(), p.zText,
                  yName_.c_str(), p.yText);
    float w = 0, h = 0;
    const std::vector<std::string> rows = splitLines(tip);
    std::vector<float> heights;
    // Measures before drawing, because the box needs the widest row and the total height. The row
    // heights are kept to place each line.
    for (const std::string& row : rows) {
        const platform::gfx::SIZE size = ce::measureTextCached(ctx, text, row.c_str());
        w = std::max(w, static_cast<float>(size.cx));
        heights.push_back(static_cast<float>(size.cy));
        h += heights.back();
    }
    // The box starts 30 pixels right of the mouse with 10 pixels of padding on each side, so text
    // measuring 100 x 45 gets a box of 120 x 65 and starts at +40, +10.
    ce::d2dDrawRect(ctx, RectF{mouseX_ + 30, mouseY_, mouseX_ + 30 + w + 20, mouseY_ + h + 20}, 1.0f, true, 1.0f, 0xFFFFFF,
                    0x000000);
    float y = mouseY_ + 10;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ce::d2dDrawTextAt(ctx, rows[i].c_str(), PointF{mouseX_ + 40, y}, 255, text, 1, 1, 0);
        y += heights[i];
    }
}

}  // namespace options
