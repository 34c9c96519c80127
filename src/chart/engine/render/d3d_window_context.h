#pragma once
// D3DWindowContext: the drawing context of one 3-D painted pane window. It owns the window's "swap
// chain" (a back buffer of colour and depth, gfx's BackBuffer), the render target drawing on it (all
// 2-D chart drawing goes through it), the per-window drawing resources (preset brushes, the brush
// cache, dash styles, text formats with their line heights, the bitmap cache of icons), the line
// batch, the glyph atlas and the 3-D state of the volatility surface. Device-level objects come from
// the process-wide D3DGlobalContext.
//
// The pane owns one context: constructs it with its window, calls initDxgi with its DPI scale, feeds
// it every size message (onSize), draws a frame from its paint (beginFrame, its 3-D and 2-D drawing,
// endFrame) and presents the back buffer from the pane base's Direct2D paint hook. After
// D2DERR_RECREATE_TARGET it releases the context, builds a new one on the same window and sends
// itself a restored-size message. Pixel size = logical size x dpiScale, truncated. UI thread only.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <memory>
#include <string>
#include <string_view>

#include "chart/engine/render/camera.h"
#include "chart/engine/render/glyph_atlas.h"
#include "chart/engine/render/line_batch.h"
#include "chart/engine/render/render_shaders.h"
#include "chart/engine/render/window_drawing_resources.h"
#include "platform/gfx/back_buffer.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"
#include "platform/gfx/soft3d.h"
#include "platform/gfx/text_format.h"

namespace tillerbay {

class D3DGlobalContext;

// How the swap chain was described at initDxgi (flip model: two buffers, flip-discard, waitable).
struct SwapChainDescription {
    std::int32_t width = 0, height = 0;
    std::int32_t bufferCount = 0;
    bool flipDiscard = false;
    bool waitableObject = false;
    std::int32_t maximumFrameLatency = 0;  // 2 with the waitable object, else 0
};

// A blend, depth-stencil, sampler or rasterizer state as the 3-D views bind it.
struct BlendStateDesc {
    bool enabled = false;
    platform::gfx::Blend blend = platform::gfx::Blend::Off;
};
struct DepthStateDesc {
    bool depthTest = false, depthWrite = false, stencil = false;
    platform::gfx::DepthFunc func = platform::gfx::DepthFunc::Always;
};
struct RasterizerStateDesc {
    platform::gfx::Cull cull = platform::gfx::Cull::None;
    bool scissor = false;
};
struct SamplerStateDesc {
    bool linear = true, clamp = true;
};

struct DirectionalLightState {
    float ambient[4], diffuse[4], specular[4], direction[3];
};

class D3DWindowContext : public WindowDrawingResources {
public:
    // Takes its references on the global context's shared objects; no drawing call.
    D3DWindowContext(D3DGlobalContext* global, void* window);
    ~D3DWindowContext();
    D3DWindowContext(const D3DWindowContext&) = delete;
    D3DWindowContext& operator=(const D3DWindowContext&) = delete;

    // The swap chain, targets and every per-window resource; false without DXGI 1.2 (or a global
    // context), after the debugger message.
    bool initDxgi(float scale);
    // sizeType 0 restored, 1 minimized, 2 maximized; packedSize = width | height << 16.
    void onSize(int sizeType, std::uint32_t packedSize, double scale);
    void resizeBuffers();
    void releaseResources();

    // The frame order: clear to opaque black, the 3-D state bound (begin3DFrame), the 3-D drawing,
    // then the back buffer as the 2-D target with the pending glyphs rendered; endFrame presents
    // unless the 2-D drawing's EndDraw failed (its result is passed in).
    // A frame without 3-D drawing (with3D false) leaves the depth buffer and the 3-D state alone;
    // keepColour leaves the back buffer's pixels as the last frame left them. With onShown (a frame
    // without 3-D drawing) the 2-D pass draws straight on the image the window shows, which holds the
    // frame presented last, and endFrame presents it as it stands: the back buffer is neither cleared
    // nor copied.
    void beginFrame(const platform::gfx::RECT& client, bool with3D = true, bool keepColour = false, bool onShown = false);
    void beginDirect2DPass();
    // With `changed`, only those pixels of the back buffer differ from the frame presented last.
    void endFrame(platform::gfx::HRESULT endDrawResult, const platform::gfx::DirtyRegion* changed = nullptr);
    // The render target's target for the frame's 2-D pass: null for the back buffer (its own), or the
    // shown image in a frame begun onShown.
    platform::gfx::Bitmap* frameTarget() const;

    std::int32_t pixelWidth() const noexcept { return static_cast<std::int32_t>(width * dpiScale); }
    std::int32_t pixelHeight() const noexcept { return static_cast<std::int32_t>(height * dpiScale); }

    // ---- 3-D state ----
    platform::gfx::HRESULT init3D();
    void refreshCamera();
    void begin3DFrame(const platform::gfx::RECT& clientRect, float scale);
    void release3D();
    // The camera's viewport, field of view, aspect and planes from the window's logical size.
    void refreshCameraProjection();
    // The camera's world, view, projection and inverse-transpose, uploaded to constantBuffers[0].
    void updateConstants();

    // Shared device objects.
    D3DGlobalContext* globalContext = nullptr;
    std::shared_ptr<platform::gfx::Device3D> device;
    platform::gfx::Device3D* immediateContext = nullptr;
    bool dxgiFactory2 = false;

    // Swap chain and targets.
    std::unique_ptr<platform::gfx::BackBuffer> swapChain;
    SwapChainDescription swapChainDesc;
    std::uint32_t swapChainFlags = 0;
    platform::gfx::Viewport viewport{0, 0, 0, 0, 0, 1};
    bool depthStencilReady = false;
    platform::gfx::Bitmap* targetBitmap = nullptr;
    void* window = nullptr;

    // State.
    bool minimized = false, maximized = false;
    std::int32_t width = 0, height = 0;  // logical client size
    float dpiScale = 1.0f;
    bool d2dPassActive = false;
    bool frameOnShown = false;  // from beginFrame(onShown) to endFrame
    LineBatch* activeLineBatch = nullptr;
    GlyphAtlas* activeGlyphAtlas = nullptr;
    std::uint64_t buffersResized = 0;

    // 3-D members.
    std::int32_t vertexBufferBytes = 0;
    std::array<float, 3> eyePosition{3, 0, -3};
    float rotationRate = 0.1f;  // radians per unit of drag the 3-D views turn their light by
    VSConstantBuffer constants{};
    ShaderSet meshSet;
    platform::gfx::BufferId meshVertexBuffer = 0;
    platform::gfx::BufferId extraBuffer = 0;
    platform::gfx::BufferId constantBuffers[2] = {0, 0};
    DirectionalLightState light{};
    std::shared_ptr<d3dgameapp::FirstPersonCamera> camera;
    float fovScale = 1.0f;
    BlendStateDesc blendAlpha, blendAlpha2;
    DepthStateDesc stencilEqual, depthLess, depthOff;
    SamplerStateDesc sampler;
    RasterizerStateDesc rasterizerCullBack, rasterizerScissor;
    bool pipelineStatesReady = false;

    LineBatch lineBatch;
    GlyphAtlas glyphAtlas;
};

}  // namespace tillerbay
