/*
 * Supplies the mesh, textured-quad and solid-fill shaders as plain C++ functions, paired into sets
 * at the end. A vertex function turns one vertex into a clip position and numbered varyings, and
 * the pixel function of its set reads them by the same numbers. Those indices and the varying
 * count in the set must therefore change together.
 */
#include "chart/engine/render/render_shaders.h"

#include <algorithm>
#include <cmath>

namespace tillerbay {
namespace {

using platform::gfx::ColorF;
using platform::gfx::VsOut;

// Multiplies a row vector by a matrix, so translation sits in row 3: (1, 2, 3, 1) with (5, 0, 0,
// 1) there and identity elsewhere gives (6, 2, 3, 1). The output must not be the input array,
// which is still being read.
void rowTimes(const float v[4], const float m[4][4], float out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c] + v[3] * m[3][c];
}

void meshVertexShader(const void* vertex, const void* cb0, VsOut* out) {
    const auto& v = *static_cast<const MeshVertex*>(vertex);
    const auto& cb = *static_cast<const VSConstantBuffer*>(cb0);
    const float local[4] = {v.position[0], v.position[1], v.position[2], 1.0f};
    float world[4], view[4];
    rowTimes(local, cb.world, world);
    rowTimes(world, cb.view, view);
    rowTimes(view, cb.proj, out->clip);
    // Varyings 0 to 2 hold the world position, 3 to 5 the normal and 6 to 9 the colour. The normal
    // uses the inverse transpose, which keeps it perpendicular under uneven scaling, and leaves
    // out row 3 because a direction has no translation.
    for (int c = 0; c < 3; ++c) {
        out->var[c] = world[c];
        out->var[3 + c] = v.normal[0] * cb.worldInvTranspose[0][c] + v.normal[1] * cb.worldInvTranspose[1][c] +
                          v.normal[2] * cb.worldInvTranspose[2][c];
    }
    for (int c = 0; c < 4; ++c) out->var[6 + c] = v.color[c];
}

ColorF meshPixelShader(const float* varyings, const void*, const void*) {
    // The interpolated vertex colour is used as it is, and the result is opaque whatever the
    // vertex alpha.
    return ColorF{varyings[6], varyings[7], varyings[8], 1.0f};
}

void quadVertexShader(const void* vertex, const void*, VsOut* out) {
    const auto& v = *static_cast<const QuadVertex*>(vertex);
    out->clip[0] = v.position[0];
    out->clip[1] = v.position[1];
    out->clip[2] = v.position[2];
    out->clip[3] = 1.0f;
    out->var[0] = v.texcoord[0];
    out->var[1] = v.texcoord[1];
}

// A texel as premultiplied components.
ColorF texel(const platform::gfx::Image& image, int x, int y) {
    const std::uint32_t p = image.pixel(x, y);
    return ColorF{static_cast<float>((p >> 16) & 0xFF) / 255.0f, static_cast<float>((p >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(p & 0xFF) / 255.0f, static_cast<float>(p >> 24) / 255.0f};
}

ColorF quadPixelShader(const float* varyings, const void*, const void* cb1) {
    const auto* binding = static_cast<const QuadTextureBinding*>(cb1);
    // Without a texture the quad is fully transparent.
    if (binding == nullptr || binding->texture == nullptr || binding->texture->isNull()) return ColorF{0, 0, 0, 0};
    const platform::gfx::Image& t = *binding->texture;
    // Linear filtering with the coordinates clamped to the texture.
    const float fx = std::clamp(varyings[0], 0.0f, 1.0f) * static_cast<float>(t.width()) - 0.5f;
    // Texel centres lie at half positions, hence the - 0.5: across 4 texels a coordinate of 0.5
    // gives 1.5, an even blend of texels 1 and 2.
    const float fy = std::clamp(varyings[1], 0.0f, 1.0f) * static_cast<float>(t.height()) - 0.5f;
    // At coordinate 0 the position is -0.5; the index is clamped to 0 and the weight to 0, so the
    // edge texel alone counts.
    const int x0 = std::clamp(static_cast<int>(std::floor(fx)), 0, t.width() - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor(fy)), 0, t.height() - 1);
    const int x1 = std::min(x0 + 1, t.width() - 1), y1 = std::min(y0 + 1, t.height() - 1);
    const float ax = std::clamp(fx - static_cast<float>(x0), 0.0f, 1.0f);
    const float ay = std::clamp(fy - static_cast<float>(y0), 0.0f, 1.0f);
    const ColorF c[4] = {texel(t, x0, y0), texel(t, x1, y0),
                         texel(t, x0, y1), texel(t, x1, y1)};
    // Blends along x in both rows, then between the rows. As the components are premultiplied,
    // transparent texels add no colour of their own.
    auto mix = [&](float ColorF::*f) {
        const float top = c[0].*f * (1 - ax) + c[1].*f * ax;
        const float bottom = c[2].*f * (1 - ax) + c[3].*f * ax;
        return top * (1 - ay) + bottom * ay;
    };
    return ColorF{mix(&ColorF::r), mix(&ColorF::g), mix(&ColorF::b), mix(&ColorF::a)};
}

void solidVertexShader(const void* vertex, const void*, VsOut* out) {
    const auto& v = *static_cast<const SolidVertex*>(vertex);
    out->clip[0] = v.position[0];
    out->clip[1] = v.position[1];
    out->clip[2] = v.position[2];
    out->clip[3] = 1.0f;
}

ColorF solidPixelShader(const float*, const void* cb0, const void*) {
    const auto* colour = static_cast<const ColorBuffer*>(cb0);
    if (colour == nullptr) return ColorF{0, 0, 0, 0};
    return ColorF{colour->fillColor[0], colour->fillColor[1], colour->fillColor[2], colour->fillColor[3]};
}

}  // namespace

// The last number is the count of varyings: 3 for position, 3 for normal and 4 for colour here, 2
// texture coordinates for the quad and none for the solid fill.
ShaderSet meshShaders() { return {meshVertexShader, meshPixelShader, sizeof(MeshVertex), 10}; }
ShaderSet quadShaders() { return {quadVertexShader, quadPixelShader, sizeof(QuadVertex), 2}; }
ShaderSet solidShaders() { return {solidVertexShader, solidPixelShader, sizeof(SolidVertex), 0}; }

}  // namespace tillerbay
