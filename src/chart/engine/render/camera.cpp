/*
 * Turns a camera's scale, rotation and position into matrices and back, and carries points through
 * them. Points are row vectors, so products apply left to right and translation sits in row 3.
 * lookAt builds a view with lookToLH, inverts it into the camera's frame and reads the angles back
 * with eulerFromRotationMatrix, which must therefore match the axis order and signs of
 * rotationRollPitchYaw.
 */
#include "chart/engine/render/camera.h"

#include <cmath>

namespace d3dgameapp {
namespace {

// Each factor starts as the identity, so only its rotated entries are set. Row 2 of the product is
// (cos p sin y, -sin p, cos p cos y), from which eulerFromRotationMatrix recovers pitch and yaw.
Matrix4 rotationRollPitchYaw(float pitch, float yaw, float roll) {
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float cr = std::cos(roll), sr = std::sin(roll);
    Matrix4 z, x, y;
    z.m[0][0] = cr, z.m[0][1] = sr, z.m[1][0] = -sr, z.m[1][1] = cr;
    x.m[1][1] = cp, x.m[1][2] = sp, x.m[2][1] = -sp, x.m[2][2] = cp;
    y.m[0][0] = cy, y.m[0][2] = -sy, y.m[2][0] = sy, y.m[2][2] = cy;
    return z * x * y;  // roll about z, then pitch about x, then yaw about y
}

// A zero vector comes back unchanged instead of being divided by zero.
Float3 normalized(Float3 v) {
    const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (n == 0) return v;
    return {v[0] / n, v[1] / n, v[2] / n};
}

Float3 cross(const Float3& a, const Float3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot(const Float3& a, const Float3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

}  // namespace d3dgameapp

namespace tillerbay {

using d3dgameapp::cross;
using d3dgameapp::dot;
using d3dgameapp::Float3;
using d3dgameapp::Matrix4;
using d3dgameapp::normalized;

Matrix4 lookToLH(const Float3& eye, const Float3& direction, const Float3& up) {
    const Float3 z = normalized(direction);
    // Up (0,1,0) with z (0,0,1) gives x (1,0,0); swapping the operands would mirror the view. Up
    // need not be perpendicular to the direction, but if parallel to it x and y become zero.
    const Float3 x = normalized(cross(up, z));
    const Float3 y = cross(z, x);
    Matrix4 v;
    for (int r = 0; r < 3; ++r) {
        v.m[r][0] = x[static_cast<std::size_t>(r)];
        v.m[r][1] = y[static_cast<std::size_t>(r)];
        v.m[r][2] = z[static_cast<std::size_t>(r)];
        v.m[r][3] = 0;
    }
    // Row 3 cancels the rotated eye position, so the eye itself maps to the origin.
    v.m[3][0] = -dot(x, eye);
    v.m[3][1] = -dot(y, eye);
    v.m[3][2] = -dot(z, eye);
    v.m[3][3] = 1;
    return v;
}

}  // namespace tillerbay

namespace d3dgameapp {

Matrix4 CameraTransform::localToWorld() const {
    return Matrix4::Scaling(scale[0], scale[1], scale[2]) * rotationRollPitchYaw(rotation[0], rotation[1], rotation[2]) *
           Matrix4::Translation(position[0], position[1], position[2]);
}

void Camera::lookAt(const Float3& position, const Float3& target, const Float3& up) {
    transform.position = position;
    const Float3 direction{target[0] - position[0], target[1] - position[1], target[2] - position[2]};
    // The inverse has the camera's x, y and z axes as its first three rows, the layout the angle
    // extraction expects. Scale is left as it was.
    transform.rotation =
        tillerbay::eulerFromRotationMatrix(tillerbay::inverseMatrix(tillerbay::lookToLH(position, direction, up)));
}

std::shared_ptr<FirstPersonCamera> makeFirstPersonCamera() { return std::make_shared<FirstPersonCamera>(); }

}  // namespace d3dgameapp

namespace tillerbay {

d3dgameapp::Float3 eulerFromRotationMatrix(const platform::gfx::Matrix4& m) {
    const float c = m.m[2][1];
    constexpr float kHalfPi = 1.57079632679f;
    // With pitch at a quarter turn, yaw and roll turn about the same line and only their
    // combination can be read, so yaw takes all of it.
    if (std::fabs(1.0f - std::fabs(c)) < 0.00001f) {
        return {c > 0 ? -kHalfPi : kHalfPi, -std::atan2(m.m[0][2], m.m[0][0]), 0.0f};
    }
    // Rounding can push c slightly past 1 in size; the clamp keeps the square root from giving
    // NaN.
    const float d = 1 - c * c < 0 ? 0.0f : std::sqrt(1 - c * c);
    return {std::atan2(-c, d), std::atan2(m.m[2][0], m.m[2][2]), std::atan2(m.m[0][1], m.m[1][1])};
}

d3dgameapp::Float3 projectToViewport(const d3dgameapp::Float3& p, const platform::gfx::Matrix4& view,
                                     const platform::gfx::Matrix4& projection, const d3dgameapp::CameraViewport& vp) {
    const platform::gfx::Matrix4 m = view * projection;
    float clip[4];
    for (int c = 0; c < 4; ++c) clip[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
    // A w of 0 is replaced by 1 to avoid the division. Nothing is clipped, so a point with
    // negative w still gets a position.
    const float w = clip[3] != 0 ? clip[3] : 1.0f;
    const float x = clip[0] / w, y = clip[1] / w, z = clip[2] / w;
    // Clip y points up and window y down, hence 1 - y: in a 200 by 100 viewport at (0, 0), x = 0.5
    // and y = 0.5 land on (150, 25).
    return {vp.left + (x + 1) * 0.5f * vp.width, vp.top + (1 - y) * 0.5f * vp.height,
            vp.minDepth + z * (vp.maxDepth - vp.minDepth)};
}

d3dgameapp::Float3 rotateAboutAxis(const d3dgameapp::Float3& v, const d3dgameapp::Float3& axis, float angle) {
    // v' = q v q* for the unit quaternion q = (axis sin(a/2), cos(a/2)).
    const float s = std::sin(angle / 2), w = std::cos(angle / 2);
    const Float3 q{axis[0] * s, axis[1] * s, axis[2] * s};
    // t is 2 (q x v), and the result v + w t + q x t equals the quaternion product. Turning
    // (1,0,0) a quarter turn about z gives t = (0, 1.414, 0) and the result (0, 1, 0).
    const Float3 t{2 * (q[1] * v[2] - q[2] * v[1]), 2 * (q[2] * v[0] - q[0] * v[2]), 2 * (q[0] * v[1] - q[1] * v[0])};
    return {v[0] + w * t[0] + (q[1] * t[2] - q[2] * t[1]), v[1] + w * t[1] + (q[2] * t[0] - q[0] * t[2]),
            v[2] + w * t[2] + (q[0] * t[1] - q[1] * t[0])};
}

platform::gfx::Matrix4 inverseMatrix(const platform::gfx::Matrix4& in) {
    // Gauss-Jordan elimination with partial pivoting.
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in.m[r][c];
            a[r][c + 4] = r == c ? 1 : 0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        }
        // The limit is absolute, so a matrix with very small entries also counts as singular.
        if (std::fabs(a[pivot][col]) < 1e-12) return platform::gfx::Matrix4{};
        if (pivot != col) {
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
        }
        const double p = a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            // Copied first, because the loop below overwrites a[r][col] on its way along the row.
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    platform::gfx::Matrix4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out.m[r][c] = static_cast<float>(a[r][c + 4]);
    }
    return out;
}

platform::gfx::Matrix4 perspectiveLH(float fov, float aspect, float nearPlane, float farPlane) {
    const float yScale = std::cos(fov / 2) / std::sin(fov / 2);
    const float xScale = yScale / aspect;
    platform::gfx::Matrix4 p;
    p.m[0][0] = xScale;
    p.m[1][1] = yScale;
    // Depth runs from 0 at the near plane to 1 at the far plane after division by w, which m[2][3]
    // sets to the view z. With planes 1 and 101, z = 101 gives (102.01 - 1.01) / 101 = 1. The
    // planes must differ.
    p.m[2][2] = farPlane / (farPlane - nearPlane);
    p.m[2][3] = 1;
    p.m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
    p.m[3][3] = 0;
    return p;
}

}  // namespace tillerbay
