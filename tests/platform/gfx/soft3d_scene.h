#pragma once
// The 3-D surface scene of the options view, as the tests and the benchmark draw it: a lit surface
// over an n × n grid and a number of white marker spheres on it, seen from above one corner, through
// the software 3-D device and the lit-mesh shaders.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/gfx/soft3d.h"

namespace soft3d_scene {

using namespace platform::gfx;

// The marker sphere: 20 stacks and 20 slices, poles plus rings with a repeated seam vertex.
inline void sphere(float radius, const float colour[4], std::vector<LitVertex>& v, std::vector<uint32_t>& idx) {
    const int stacks = 20, slices = 20;
    const float pi = 3.14159265f;
    v.clear();
    idx.clear();
    v.push_back(LitVertex{{0, radius, 0}, {0, 1, 0}, {colour[0], colour[1], colour[2], colour[3]}});
    for (int i = 1; i < stacks; ++i) {
        const float phi = i * pi / stacks;
        for (int j = 0; j <= slices; ++j) {
            const float theta = j * 2 * pi / slices;
            const float x = std::sin(phi) * std::cos(theta), y = std::cos(phi), z = std::sin(phi) * std::sin(theta);
            v.push_back(LitVertex{{radius * x, radius * y, radius * z}, {x, y, z}, {colour[0], colour[1], colour[2], colour[3]}});
        }
    }
    v.push_back(LitVertex{{0, -radius, 0}, {0, -1, 0}, {colour[0], colour[1], colour[2], colour[3]}});
    const uint32_t ring = slices + 1;
    for (uint32_t j = 1; j <= static_cast<uint32_t>(slices); ++j) idx.insert(idx.end(), {0u, j + 1, j});
    for (uint32_t i = 0; i + 2 < static_cast<uint32_t>(stacks); ++i)
        for (uint32_t j = 0; j < static_cast<uint32_t>(slices); ++j) {
            const uint32_t a = 1 + i * ring + j, b = a + 1, c = a + ring, d = c + 1;
            idx.insert(idx.end(), {a, b, c, c, b, d});
        }
    const uint32_t south = static_cast<uint32_t>(v.size() - 1), base = south - ring;
    for (uint32_t j = 0; j < static_cast<uint32_t>(slices); ++j) idx.insert(idx.end(), {south, base + j, base + j + 1});
}

inline float height(float x, float z) { return 0.35f * std::sin(2.2f * x) * std::cos(1.7f * z) + 0.25f * x * x - 0.1f; }

class Scene {
public:
    Scene(Device3D& d, int grid, int spheres) : d_(d) {
        // The surface: coloured by height, normals from the area-weighted faces.
        std::vector<LitVertex> verts;
        std::vector<uint32_t> idx;
        for (int i = 0; i < grid; ++i)
            for (int j = 0; j < grid; ++j) {
                const float x = -1 + 2.0f * i / (grid - 1), z = -1 + 2.0f * j / (grid - 1), y = height(x, z);
                const float t = std::clamp((y + 0.5f) / 1.0f, 0.0f, 1.0f);
                verts.push_back(LitVertex{{x, y, z}, {0, 0, 0}, {0.19f + 0.7f * t, 0.07f + 0.5f * t, 0.89f - 0.7f * t, 1}});
            }
        for (int i = 0; i + 1 < grid; ++i)
            for (int j = 0; j + 1 < grid; ++j) {
                const uint32_t c00 = static_cast<uint32_t>(i * grid + j), c10 = c00 + static_cast<uint32_t>(grid), c11 = c10 + 1,
                               c01 = c00 + 1;
                idx.insert(idx.end(), {c00, c11, c10, c00, c01, c11});  // normals face up
            }
        for (size_t t = 0; t < idx.size(); t += 3) {
            LitVertex &a = verts[idx[t]], &b = verts[idx[t + 1]], &c = verts[idx[t + 2]];
            const float u[3] = {b.pos[0] - a.pos[0], b.pos[1] - a.pos[1], b.pos[2] - a.pos[2]};
            const float w[3] = {c.pos[0] - a.pos[0], c.pos[1] - a.pos[1], c.pos[2] - a.pos[2]};
            const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            for (LitVertex* v : {&a, &b, &c})
                for (int k = 0; k < 3; ++k) v->normal[k] += n[k];
        }
        for (LitVertex& v : verts) {
            const float l = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
            if (l * l > 1e-12f) for (float& c : v.normal) c /= l;
            else v.normal[1] = 1;
        }
        surfaceVb_ = d_.CreateBuffer(verts.size() * sizeof(LitVertex), verts.data());
        surfaceIb_ = d_.CreateBuffer(idx.size() * 4, idx.data());
        surfaceCount_ = static_cast<uint32_t>(idx.size());

        const float white[4] = {1, 1, 1, 1};
        const float radius = spheres < 50 ? 0.025f : spheres < 100 ? 0.02f : spheres < 150 ? 0.015f : 0.01f;
        sphere(radius * 2.5f, white, verts, idx);
        sphereVb_ = d_.CreateBuffer(verts.size() * sizeof(LitVertex), verts.data());
        sphereIb_ = d_.CreateBuffer(idx.size() * 4, idx.data());
        sphereCount_ = static_cast<uint32_t>(idx.size());
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
        };
        for (int k = 0; k < spheres; ++k) {
            const float x = -0.95f + 1.9f * next();
            const float z = -0.95f + 1.9f * next();
            markers_.push_back({x, height(x, z) + 0.02f, z});
        }
        vsCb_ = d_.CreateBuffer(sizeof(LitVsConstants), nullptr);
        psCb_ = d_.CreateBuffer(sizeof(LitPsConstants), nullptr);
    }

    // The eye looks at the middle of the surface; the default is the tests' view from above a corner.
    void setEye(float x, float y, float z) { eye_ = {x, y, z}; }

    void render(Image& colour, DepthBuffer& depth) {
        const int w = colour.width(), h = colour.height();
        d_.SetTargets(&colour, &depth);
        d_.SetViewport(Viewport{0, 0, static_cast<float>(w), static_cast<float>(h), 0, 1});
        d_.ClearColor(ColorF{0.08f, 0.08f, 0.1f, 1});
        d_.ClearDepth(1.0f);
        d_.SetRasterizer(Cull::Back, false, nullptr);
        d_.SetDepth(DepthFunc::Less, true);
        d_.SetBlend(Blend::Off);
        d_.SetShaders(LitMeshVertexShader, LitMeshPixelShader, sizeof(LitVertex), kLitMeshVaryings);
        d_.SetConstantBuffers(vsCb_, psCb_);

        const float eye[3] = {eye_[0], eye_[1], eye_[2]}, at[3] = {0, -0.15f, 0}, up[3] = {0, 1, 0};
        LitVsConstants vs;
        vs.view = Matrix4::LookAtLH(eye, at, up);
        vs.proj = Matrix4::PerspectiveFovLH(0.7853982f, static_cast<float>(w) / static_cast<float>(h), 0.1f, 1000.0f);
        LitPsConstants ps{};
        ps.light = DirectionalLight{{0.8f, 0.8f, 0.8f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.5f, 0.5f, 0.5f, 1}, {-0.577f, -0.577f, 0.577f}, 0};
        ps.material = Material{{0.4f, 0.4f, 0.4f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.3f, 0.3f, 0.3f, 16}, {0, 0, 0, 0}};
        ps.eyePosW[0] = eye[0];
        ps.eyePosW[1] = eye[1];
        ps.eyePosW[2] = eye[2];
        *static_cast<LitPsConstants*>(d_.Map(psCb_)) = ps;
        d_.Unmap(psCb_);

        // The surface is seen from both sides.
        d_.SetRasterizer(Cull::None, false, nullptr);
        *static_cast<LitVsConstants*>(d_.Map(vsCb_)) = vs;
        d_.Unmap(vsCb_);
        d_.DrawIndexed(surfaceVb_, surfaceIb_, surfaceCount_, Topology::TriangleList);
        d_.SetRasterizer(Cull::Back, false, nullptr);
        for (const auto& m : markers_) {
            vs.world = Matrix4::Translation(m[0], m[1], m[2]);
            vs.worldInvTranspose = Matrix4::Identity();
            *static_cast<LitVsConstants*>(d_.Map(vsCb_)) = vs;
            d_.Unmap(vsCb_);
            d_.DrawIndexed(sphereVb_, sphereIb_, sphereCount_, Topology::TriangleList);
        }
    }

    uint32_t triangles() const { return surfaceCount_ / 3 + static_cast<uint32_t>(markers_.size()) * (sphereCount_ / 3); }

private:
    Device3D& d_;
    BufferId surfaceVb_ = 0, surfaceIb_ = 0, sphereVb_ = 0, sphereIb_ = 0, vsCb_ = 0, psCb_ = 0;
    uint32_t surfaceCount_ = 0, sphereCount_ = 0;
    std::vector<std::array<float, 3>> markers_;
    std::array<float, 3> eye_{1.5f, 1.3f, -1.8f};
};

}  // namespace soft3d_scene
