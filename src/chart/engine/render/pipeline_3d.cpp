// The 3-D state of a D3DWindowContext: the mesh shader set, the constant buffer of world, view,
// projection and inverse-transpose matrices, the shared mesh vertex buffer, the blend, depth, sampler
// and rasterizer states, the directional light and the camera the volatility-surface view draws with.

#include <cstring>
#include <utility>

#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/solid_fill_pipeline.h"

namespace tillerbay {

namespace gfx = platform::gfx;

namespace {

// The parameter is a reference to an array, so sizeof gives the full 64 bytes and not the size of
// a pointer.
void copyMatrix(float (&to)[4][4], const gfx::Matrix4& from) { std::memcpy(to, from.m, sizeof(to)); }

gfx::Matrix4 transposed(const gfx::Matrix4& m) {
    gfx::Matrix4 t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) t.m[r][c] = m.m[c][r];
    }
    return t;
}

}  // namespace

gfx::HRESULT D3DWindowContext::init3D() {
    // Needs a device and a global context whose mesh shaders exist; on failure nothing has been
    // changed yet.
    if (globalContext == nullptr || !globalContext->meshSet || !device) return gfx::E_FAIL;
    meshSet = globalContext->meshSet;
    // A handle of 0 means no buffer, so calling init3D() again reuses the existing one instead of
    // leaking it.
    if (constantBuffers[0] == 0) constantBuffers[0] = device->CreateBuffer(sizeof(VSConstantBuffer), nullptr);
    meshVertexBuffer = globalContext->meshVertexBuffer;
    vertexBufferBytes = static_cast<std::int32_t>(kMeshVertexBufferBytes);
    sampler = SamplerStateDesc{true, true};
    depthOff = DepthStateDesc{false, false, false, gfx::DepthFunc::Always};
    depthLess = DepthStateDesc{true, true, false, gfx::DepthFunc::Less};
    blendAlpha = blendAlpha2 = BlendStateDesc{true, gfx::Blend::SrcAlphaOver};
    stencilEqual = DepthStateDesc{false, false, true, gfx::DepthFunc::LessEqual};
    rasterizerCullBack = RasterizerStateDesc{gfx::Cull::Back, false};
    rasterizerScissor = RasterizerStateDesc{gfx::Cull::None, true};
    pipelineStatesReady = true;
    light = DirectionalLightState{{0.2f, 0.2f, 0.2f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f},
                                  {-0.577f, -0.577f, 0.577f}};
    camera = d3dgameapp::makeFirstPersonCamera();
    // The camera has to exist by now, as refreshCameraProjection() uses it unchecked, and
    // updateConstants() comes last because it copies both the projection and the view direction.
    refreshCameraProjection();
    camera->lookAt({eyePosition[0], eyePosition[1], eyePosition[2]}, {0, 0, 0}, {0, 1, 0});
    updateConstants();
    return gfx::S_OK;
}

void D3DWindowContext::refreshCameraProjection() {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    camera->viewport = d3dgameapp::CameraViewport{0, 0, w, h, 0, 1};
    camera->fieldOfView = fovScale * 0.7853982f;
    // A window of 1200 by 800 gives 1.5. Being a float division, a height of zero yields infinity
    // or NaN and does not trap.
    camera->aspectRatio = w / h;  // not a number until the first size message
    camera->nearPlane = 0.1f;
    camera->farPlane = 1000.0f;
}

// Carries a changed size or fovScale through to the constant buffer; before init3D() and after
// release3D() there is no camera and nothing happens.
void D3DWindowContext::refreshCamera() {
    if (!camera) return;
    refreshCameraProjection();
    updateConstants();
}

void D3DWindowContext::updateConstants() {
    if (!camera) return;
    const gfx::Matrix4 world = camera->transform.localToWorld();
    // One inverse serves twice: as it stands for the view matrix, and transposed for turning
    // normals in the mesh vertex shader.
    const gfx::Matrix4 inverse = inverseMatrix(world);
    copyMatrix(constants.world, world);
    copyMatrix(constants.view, inverse);
    copyMatrix(constants.proj, perspectiveLH(camera->fieldOfView, camera->aspectRatio, camera->nearPlane, camera->farPlane));
    copyMatrix(constants.worldInvTranspose, transposed(inverse));
    if (device && constantBuffers[0] != 0) {
        // If mapping fails, the buffer keeps its former contents while the copy in constants is
        // already new; Unmap is called only after a successful Map.
        if (void* mapped = device->Map(constantBuffers[0])) {
            std::memcpy(mapped, &constants, sizeof(constants));
            device->Unmap(constantBuffers[0]);
        }
    }
}

void D3DWindowContext::begin3DFrame(const gfx::RECT& clientRect, float scale) {
    if (!immediateContext || !swapChain) return;
    gfx::Device3D& d = *immediateContext;
    // The scale turns the client size into target pixels: 800 by 600 at 1.5 gives a viewport of
    // 1200 by 900.
    d.SetViewport(gfx::Viewport{0, 0, static_cast<float>(clientRect.right - clientRect.left) * scale,
                                static_cast<float>(clientRect.bottom - clientRect.top) * scale, 0, 1});
    // ClearDepth names no target, so the targets are bound first. Clearing to 1, the far end of
    // the viewport's depth range, lets nearer fragments pass the Less test of depthLess.
    d.SetTargets(&swapChain->Color().image(), &swapChain->Depth());
    d.ClearDepth(1.0f);
    if (meshSet) d.SetShaders(meshSet.vs, meshSet.ps, meshSet.stride, meshSet.varyings);
    d.SetConstantBuffers(constantBuffers[0], 0);
    d.SetBlend(blendAlpha.blend);
    d.SetDepth(depthLess.func, depthLess.depthWrite);
}

// Only buffers this context created are released. The handles are then zeroed, so a second call
// releases nothing and init3D() can create them again.
void D3DWindowContext::release3D() {
    if (device) {
        if (extraBuffer != 0) device->ReleaseBuffer(extraBuffer);
        if (constantBuffers[0] != 0) device->ReleaseBuffer(constantBuffers[0]);
        if (constantBuffers[1] != 0) device->ReleaseBuffer(constantBuffers[1]);
    }
    extraBuffer = 0;
    constantBuffers[0] = constantBuffers[1] = 0;
    meshVertexBuffer = 0;  // the global context's
    meshSet = ShaderSet{};
    camera.reset();
    lineBatch.release();
    glyphAtlas.release();
    // These pointers direct an element's drawing into a batch or atlas, so they are cleared along
    // with the objects released above.
    activeLineBatch = nullptr;
    activeGlyphAtlas = nullptr;
}

// May be called again: the shared objects are taken over anew, while buffers that already exist
// are kept.
void SolidFillPipeline::init(D3DWindowContext* ctx) {
    if (ctx == nullptr) return;
    device = ctx->device;
    immediateContext = ctx->immediateContext;
    if (ctx->globalContext != nullptr) solidSet = ctx->globalContext->solidSet;
    if (!device) return;
    if (colourBuffer == 0) colourBuffer = device->CreateBuffer(sizeof(ColorBuffer), nullptr);
    if (quadBuffer == 0) quadBuffer = device->CreateBuffer(6 * sizeof(SolidVertex), nullptr);
}

// Buffers are created only once init() has found a device, so without one there is nothing to
// release.
SolidFillPipeline::~SolidFillPipeline() {
    if (!device) return;
    if (colourBuffer != 0) device->ReleaseBuffer(colourBuffer);
    if (quadBuffer != 0) device->ReleaseBuffer(quadBuffer);
}

}  // namespace tillerbay
