// The 4 × 4 matrix helpers and the lit-mesh shader pair of the software 3-D device.

#include <algorithm>
#include <cmath>

#include "platform/gfx/soft3d.h"

namespace platform::gfx {

// The offset sits in the bottom row because points are row vectors: a w of 1 picks it up, and a
// direction with w = 0 would ignore it.
Matrix4 Matrix4::Translation(float x, float y, float z) {
    Matrix4 r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix4 Matrix4::Scaling(float x, float y, float z) {
    Matrix4 r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// With row vectors, row i is the image of axis i. A quarter turn makes row 2 (1, 0, 0), so +z
// swings to +x.
Matrix4 Matrix4::RotationY(float a) {
    Matrix4 r;
    r.m[0][0] = std::cos(a);
    r.m[0][2] = -std::sin(a);
    r.m[2][0] = std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}

// A quarter turn makes row 1 (0, 0, 1), so +y swings to +z.
Matrix4 Matrix4::RotationX(float a) {
    Matrix4 r;
    r.m[1][1] = std::cos(a);
    r.m[1][2] = std::sin(a);
    r.m[2][1] = -std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}

// Depth after the divide is q·(z − zn)/z. With zn = 1 and zf = 101, q is 1.01: z = 1 gives 0, and
// z = 101 gives 1.01·100/101 = 1. zn and zf must differ, and aspect must not be 0.
Matrix4 Matrix4::PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    const float h = 1.0f / std::tan(fovY / 2), w = h / aspect, q = zf / (zf - zn);
    Matrix4 r;
    r.m[0][0] = w;
    r.m[1][1] = h;
    r.m[2][2] = q;
    // Copies view-space z into clip w, so the later divide by w shrinks distant points.
    r.m[2][3] = 1;
    r.m[3][2] = -q * zn;
    r.m[3][3] = 0;
    return r;
}

// The camera axes become the columns, so multiplying a row vector by them projects it on each
// axis. `up` must not be parallel to the line of sight: the cross product would be zero, norm()
// leaves a zero vector as it is, and the x and y columns would vanish.
Matrix4 Matrix4::LookAtLH(const float eye[3], const float at[3], const float up[3]) {
    auto norm = [](float v[3]) {
        const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (l > 0) for (int i = 0; i < 3; ++i) v[i] /= l;
    };
    auto cross = [](const float a[3], const float b[3], float o[3]) {
        o[0] = a[1] * b[2] - a[2] * b[1];
        o[1] = a[2] * b[0] - a[0] * b[2];
        o[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto dot = [](const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    norm(z);
    float x[3];
    cross(up, z, x);
    norm(x);
    float y[3];
    // Needs no normalising, since z and x are already perpendicular unit vectors.
    cross(z, x, y);
    Matrix4 r;
    for (int i = 0; i < 3; ++i) {
        r.m[i][0] = x[i];
        r.m[i][1] = y[i];
        r.m[i][2] = z[i];
        r.m[i][3] = 0;
    }
    // The eye expressed in the new axes and negated, so that the eye itself maps to the origin.
    r.m[3][0] = -dot(x, eye);
    r.m[3][1] = -dot(y, eye);
    r.m[3][2] = -dot(z, eye);
    r.m[3][3] = 1;
    return r;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[i][k] * o.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Matrix4 Matrix4::Transposed() const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
    return r;
}

// Keeps normals perpendicular to surfaces under uneven scaling. Scaling x by 2 gives m[0][0] =
// 0.5, so a normal's x shrinks while the surface stretches.
Matrix4 Matrix4::InverseTranspose3x3() const {
    const float a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2], g = m[2][0], h = m[2][1],
                i = m[2][2];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    Matrix4 r;
    // A matrix that flattens space has no inverse; the result is then the identity.
    if (det == 0) return r;
    const float k = 1.0f / det;
    // The inverse's transpose is the cofactor matrix over the determinant.
    r.m[0][0] = (e * i - f * h) * k;
    r.m[0][1] = -(d * i - f * g) * k;
    r.m[0][2] = (d * h - e * g) * k;
    r.m[1][0] = -(b * i - c * h) * k;
    r.m[1][1] = (a * i - c * g) * k;
    r.m[1][2] = -(a * h - b * g) * k;
    r.m[2][0] = (b * f - c * e) * k;
    r.m[2][1] = -(a * f - c * d) * k;
    r.m[2][2] = (a * e - b * d) * k;
    return r;
}

namespace {

void rowTimes(const float v[4], const Matrix4& m, float out[4]) {
    for (int j = 0; j < 4; ++j) out[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
}

// x^p, by repeated squaring for the whole powers materials use, else through the library.
float power(float x, float p) {
    // Squaring takes at most nine passes for powers up to 256. For p = 5 (binary 101) r becomes x,
    // b runs through x² and x⁴, and r ends as x·x⁴.
    if (p >= 0 && p <= 256 && p == std::floor(p)) {
        unsigned n = static_cast<unsigned>(p);
        float r = 1, b = x;
        while (n != 0) {
            if ((n & 1u) != 0) r *= b;
            b *= b;
            n >>= 1;
        }
        return r;
    }
    return std::pow(x, p);
}

}  // namespace

// The varying slots are a contract with LitMeshPixelShader: 0–2 world position, 3–5 world normal,
// 6–9 colour. `vertex` must point to a LitVertex and `cb0` to a LitVsConstants.
void LitMeshVertexShader(const void* vertex, const void* cb0, VsOut* out) {
    const auto& v = *static_cast<const LitVertex*>(vertex);
    const auto& c = *static_cast<const LitVsConstants*>(cb0);
    const float pos[4] = {v.pos[0], v.pos[1], v.pos[2], 1};
    float world[4], view[4];
    rowTimes(pos, c.world, world);
    rowTimes(world, c.view, view);
    rowTimes(view, c.proj, out->clip);
    out->var[0] = world[0];
    out->var[1] = world[1];
    out->var[2] = world[2];
    const Matrix4& n = c.worldInvTranspose;
    for (int j = 0; j < 3; ++j) out->var[3 + j] = v.normal[0] * n.m[0][j] + v.normal[1] * n.m[1][j] + v.normal[2] * n.m[2][j];
    for (int j = 0; j < 4; ++j) out->var[6 + j] = v.color[j];
}

ColorF LitMeshPixelShader(const float* var, const void*, const void* cb1) {
    const auto& c = *static_cast<const LitPsConstants*>(cb1);
    // Interpolating between unit normals shortens them, so the length is restored per pixel. A
    // zero normal stays zero and leaves only the ambient term.
    float n[3] = {var[3], var[4], var[5]};
    const float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (nl > 0) for (float& x : n) x /= nl;
    float toEye[3] = {c.eyePosW[0] - var[0], c.eyePosW[1] - var[1], c.eyePosW[2] - var[2]};
    const float el = std::sqrt(toEye[0] * toEye[0] + toEye[1] * toEye[1] + toEye[2] * toEye[2]);
    if (el > 0) for (float& x : toEye) x /= el;
    // The light's direction points away from the light, so it is negated. It is not normalised
    // here: its length scales the diffuse term.
    const float lv[3] = {-c.light.direction[0], -c.light.direction[1], -c.light.direction[2]};
    float ambient[4], diffuse[4] = {0, 0, 0, 0}, spec[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) ambient[i] = c.material.ambient[i] * c.light.ambient[i];
    const float diffuseFactor = lv[0] * n[0] + lv[1] * n[1] + lv[2] * n[2];
    if (diffuseFactor > 0) {
        // reflect(-lightVec, n) = -lightVec + 2·dot(lightVec, n)·n
        float r[3];
        for (int i = 0; i < 3; ++i) r[i] = -lv[i] + 2 * diffuseFactor * n[i];
        const float rv = std::max(r[0] * toEye[0] + r[1] * toEye[1] + r[2] * toEye[2], 0.0f);
        // Highlights below 1e-2 vanish under any usual power; skipping them also keeps the powers out of
        // denormal floats, which cost a hundred times more.
        const float specFactor = rv > 1e-2f ? power(rv, c.material.specular[3]) : 0.0f;
        for (int i = 0; i < 4; ++i) {
            diffuse[i] = diffuseFactor * c.material.diffuse[i] * c.light.diffuse[i];
            spec[i] = specFactor * c.material.specular[i] * c.light.specular[i];
        }
    }
    ColorF o;
    // The highlight is added after the vertex colour is multiplied in, so it is not tinted by it.
    // Sums may exceed 1.
    o.r = var[6] * (ambient[0] + diffuse[0]) + spec[0];
    o.g = var[7] * (ambient[1] + diffuse[1]) + spec[1];
    o.b = var[8] * (ambient[2] + diffuse[2]) + spec[2];
    o.a = c.material.diffuse[3] * var[9];
    return o;
}

}  // namespace platform::gfx
