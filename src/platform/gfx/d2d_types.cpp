/*
 * Computes the 3×2 transforms, with scaling and rotation folding their centre into the translation
 * part.
 */
#include "platform/gfx/d2d_types.h"

#include <cmath>

namespace platform::gfx {

Matrix3x2F Matrix3x2F::Scale(float sx, float sy, PointF c) {
    // The translation keeps the centre in place: with sx = 2 and a centre at x = 10, dx is -10,
    // and 10 maps to 20 - 10 = 10.
    return {sx, 0, 0, sy, c.x - sx * c.x, c.y - sy * c.y};
}

Matrix3x2F Matrix3x2F::Rotation(float degrees, PointF c) {
    const double rad = degrees * 3.14159265358979323846 / 180.0;
    const float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
    // Clockwise on screen (y down) for positive angles.
    return {cs, sn, -sn, cs, c.x - cs * c.x + sn * c.y, c.y - sn * c.x - cs * c.y};
}

Matrix3x2F Matrix3x2F::operator*(const Matrix3x2F& o) const {
    return {m11 * o.m11 + m12 * o.m21,      m11 * o.m12 + m12 * o.m22,      m21 * o.m11 + m22 * o.m21,
            m21 * o.m12 + m22 * o.m22,      dx * o.m11 + dy * o.m21 + o.dx, dx * o.m12 + dy * o.m22 + o.dy};
}

PointF Matrix3x2F::TransformPoint(PointF p) const {
    // A rotation by 90° takes (1, 0) to (0, 1), which is downwards on screen.
    return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy};
}

}  // namespace platform::gfx
