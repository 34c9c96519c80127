#pragma once
// The six shaders of the chart engine's 3-D device as C++ functions of the software device, with
// their vertex formats and constant buffers. Matrices multiply row vectors (vector times matrix).
//
// mesh: 56-byte vertices (position, normal, colour, extra data); the vertex shader takes
//   VSConstantBuffer {world, view, proj, worldInvTranspose} and hands on the world position, world
//   normal and colour; the pixel shader returns the colour with alpha 1.
// quad: 56-byte vertices of which 40 are read (position, colour, texture coordinate, padding); the
//   position is clip space as it stands; the pixel shader returns the sample of the bound texture.
// solid: 12-byte positions in clip space; the pixel shader returns ColorBuffer's fillColor.

#include <cstddef>
#include <cstdint>

#include "platform/gfx/soft3d.h"

namespace tillerbay {

struct MeshVertex {
    float position[3];
    float normal[3];
    float color[4];
    float extraData[4];
};
static_assert(sizeof(MeshVertex) == 56);

struct QuadVertex {
    float position[3];
    float color[4];
    float texcoord[2];
    float padding;
    float unused[4];
};
static_assert(sizeof(QuadVertex) == 56);

struct SolidVertex {
    float position[3];
};
static_assert(sizeof(SolidVertex) == 12);

struct VSConstantBuffer {
    float world[4][4];
    float view[4][4];
    float proj[4][4];
    float worldInvTranspose[4][4];
};
static_assert(sizeof(VSConstantBuffer) == 256);

struct ColorBuffer {
    float fillColor[4];
};

// What the quad pixel shader samples (bound in its second constant buffer): a premultiplied image,
// clamped, linear; the sample is returned premultiplied, for premultiplied "over" blending.
struct QuadTextureBinding {
    const platform::gfx::Image* texture;
};

// One vertex and pixel shader pair with its input stride and varyings.
struct ShaderSet {
    platform::gfx::VertexShader vs = nullptr;
    platform::gfx::PixelShader ps = nullptr;
    std::size_t stride = 0;
    int varyings = 0;
    explicit operator bool() const noexcept { return vs != nullptr && ps != nullptr; }
};

ShaderSet meshShaders();
ShaderSet quadShaders();
ShaderSet solidShaders();

}  // namespace tillerbay
