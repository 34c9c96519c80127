#pragma once
// Software 3-D in place of a Direct3D 11 device and immediate context: buffers, one colour target
// (an image) and one depth buffer, a viewport, culling, depth test and blending, and C++ vertex and
// pixel shaders in place of compiled HLSL. Triangles are clipped at the near plane, culled (clockwise
// on screen is the front, as Direct3D's default rasteriser state says), rasterised with the top-left
// rule at pixel centres, depth-tested and shaded per pixel with perspective-correct varyings.
// The device never fails. Not thread-safe: one device per thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/d2d_types.h"
#include "platform/gfx/image.h"

namespace platform::gfx {

struct Viewport {
    float x = 0, y = 0, w = 0, h = 0, minZ = 0, maxZ = 1;
};

enum class Cull { None, Back, Front };
enum class DepthFunc { Less, LessEqual, Always };
enum class Blend { Off, SrcAlphaOver, PremulOver };
enum class Topology { TriangleList, TriangleStrip };

inline constexpr int kMaxVaryings = 12;

struct VsOut {
    float clip[4];            // clip-space position (x, y, z, w); z in 0 … w is inside
    float var[kMaxVaryings];  // varyings handed to the pixel shader, interpolated per pixel
};

using VertexShader = void (*)(const void* vertex, const void* cb0, VsOut* out);
using PixelShader = ColorF (*)(const float* varyings, const void* cb0, const void* cb1);

class DepthBuffer {
public:
    void Resize(int w, int h);
    void Clear(float depth);
    int width() const { return w_; }
    int height() const { return h_; }
    float* data() { return values_.data(); }
    float at(int x, int y) const { return values_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)]; }

private:
    int w_ = 0, h_ = 0;
    std::vector<float> values_;
};

using BufferId = uint32_t;  // 0 is no buffer

struct Device3DStats {
    uint64_t trianglesIn = 0;      // triangles handed to draws
    uint64_t trianglesRaster = 0;  // triangles that survived clipping and culling
    uint64_t pixelsShaded = 0;     // pixel-shader calls
};

class Device3D {
public:
    Device3D();
    ~Device3D();
    Device3D(const Device3D&) = delete;
    Device3D& operator=(const Device3D&) = delete;

    // Vertex, index (uint32) or constant buffer; `init` may be null (zero-filled).
    BufferId CreateBuffer(size_t bytes, const void* init);
    void ReleaseBuffer(BufferId id);
    void* Map(BufferId id);  // write-discard: the whole buffer is the caller's until Unmap
    void Unmap(BufferId id);
    size_t BufferSize(BufferId id) const;

    void SetTargets(Image* colour, DepthBuffer* depth);
    void SetViewport(const Viewport& vp);
    void ClearColor(ColorF c);
    void ClearDepth(float d);
    void SetRasterizer(Cull cull, bool scissor, const RECT* scissorRect);
    void SetDepth(DepthFunc func, bool write);
    void SetBlend(Blend blend);
    void SetShaders(VertexShader vs, PixelShader ps, size_t vertexStride, int varyings = kMaxVaryings);
    void SetConstantBuffers(BufferId vs0, BufferId ps1);

    void DrawIndexed(BufferId vb, BufferId ib, uint32_t indexCount, Topology topology, uint32_t startIndex = 0,
                     int32_t baseVertex = 0);
    void Draw(BufferId vb, uint32_t vertexCount, Topology topology, uint32_t startVertex = 0);

    const Device3DStats& stats() const { return stats_; }
    void ResetStats() { stats_ = {}; }

    struct Impl;  // opaque; defined with the rasteriser

private:
    std::unique_ptr<Impl> impl_;
    Device3DStats stats_;
};

// ---- 4 × 4 matrices for the shaders, row vectors times matrices (v × M), as the shaders see them ----
struct Matrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static Matrix4 Identity() { return {}; }
    static Matrix4 Translation(float x, float y, float z);
    static Matrix4 Scaling(float x, float y, float z);
    static Matrix4 RotationY(float radians);
    static Matrix4 RotationX(float radians);
    // Left-handed perspective with depth 0 at the near plane and 1 at the far plane.
    static Matrix4 PerspectiveFovLH(float fovY, float aspect, float zn, float zf);
    static Matrix4 LookAtLH(const float eye[3], const float at[3], const float up[3]);
    Matrix4 operator*(const Matrix4& o) const;  // this first, then o
    Matrix4 Transposed() const;
    Matrix4 InverseTranspose3x3() const;  // for normals; translation dropped
};

// The lit-mesh shader pair of one directional light (ambient, diffuse and Phong specular per pixel),
// on 40-byte vertices of position, normal and colour.
struct LitVertex {
    float pos[3], normal[3], color[4];
};
static_assert(sizeof(LitVertex) == 40);
struct LitVsConstants {
    Matrix4 world, view, proj, worldInvTranspose;
};
static_assert(sizeof(LitVsConstants) == 256);
struct DirectionalLight {
    float ambient[4], diffuse[4], specular[4], direction[3], pad;
};
struct Material {
    float ambient[4], diffuse[4], specular[4], reflect[4];  // specular[3] is the power
};
struct LitPsConstants {
    DirectionalLight light;
    Material material;
    float eyePosW[3], pad;
};
static_assert(sizeof(LitPsConstants) == 144);
void LitMeshVertexShader(const void* vertex, const void* cb0, VsOut* out);
ColorF LitMeshPixelShader(const float* varyings, const void* cb0, const void* cb1);
inline constexpr int kLitMeshVaryings = 10;  // world position, world normal, colour

}  // namespace platform::gfx
