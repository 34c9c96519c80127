/*
 * Brings up the colour and depth back buffer with the 2-D context that draws on it, follows window
 * size changes, and brackets each frame between clearing and presenting. Until initDxgi has
 * succeeded there is no swap chain, so resizeBuffers and beginFrame return at once. beginFrame
 * sets frameOnShown, which decides whether the buffer is cleared, where the 2-D pass draws and
 * which present call ends the frame; endFrame resets it.
 */
#include "chart/engine/render/d3d_window_context.h"

#include "chart/engine/render/d3d_global_context.h"
#include "platform/os/debug_output.h"

namespace tillerbay {

namespace gfx = platform::gfx;

D3DWindowContext::D3DWindowContext(D3DGlobalContext* global, void* windowHandle)
    : globalContext(global), window(windowHandle) {
    // A null global leaves device empty and dxgiFactory2 false, which is what makes initDxgi
    // return false later.
    if (global == nullptr) return;
    device = global->device;
    immediateContext = global->immediateContext;
    d2dFactory = global->d2dFactory;
    dwriteFactory = global->dwriteFactory;
    dxgiFactory2 = global->dxgiFactory2;
}

D3DWindowContext::~D3DWindowContext() { releaseResources(); }

bool D3DWindowContext::initDxgi(float scale) {
    dpiScale = scale > 0 ? scale : 1.0f;
    if (!dxgiFactory2 || !device) {
        platform::os::debugOutput("[d3dapp] FATAL: IDXGIFactory2 unavailable (DXGI 1.2 required)\n");
        return false;
    }
    // The description and flags are only recorded here: the back buffer itself is given nothing
    // but the width and height.
    const bool flip = globalContext != nullptr && globalContext->flipModel;
    swapChainDesc.width = pixelWidth();
    swapChainDesc.height = pixelHeight();
    swapChainDesc.bufferCount = flip ? 2 : 1;
    swapChainDesc.flipDiscard = flip;
    swapChainDesc.waitableObject = flip;
    swapChainDesc.maximumFrameLatency = flip ? 2 : 0;
    swapChainFlags = flip ? 1u : 0u;
    swapChain = std::make_unique<gfx::BackBuffer>();
    // A zero size takes the window's client size until the first size message; without a window it
    // stays one pixel.
    swapChain->Resize(swapChainDesc.width, swapChainDesc.height);
    init3D();
    // Points into the bitmap owned by swapChain, so it is valid only while that object lives.
    targetBitmap = &swapChain->Color();
    d2dContext = gfx::DeviceContext::ForBitmap(*targetBitmap);
    d2dContext->SetAntialiasMode(gfx::AntialiasMode::PerPrimitive);
    createDeviceResources();
    glyphAtlas.build(this);
    return true;
}

void D3DWindowContext::onSize(int sizeType, std::uint32_t packedSize, double scale) {
    // Each half is masked to 16 bits, so a size is never negative: 0x02580320 gives width 0x0320 =
    // 800 and height 0x0258 = 600, which at scale 1.5 is 1200 x 900 pixels.
    width = static_cast<std::int32_t>(packedSize & 0xFFFF);
    height = static_cast<std::int32_t>((packedSize >> 16) & 0xFFFF);
    dpiScale = static_cast<float>(scale);
    if (device) {
        switch (sizeType) {
        case 1:
            // Minimizing does not resize, so the buffers keep the pixel size they had.
            minimized = true;
            maximized = false;
            break;
        case 2:
            minimized = false;
            maximized = true;
            resizeBuffers();
            break;
        case 0:
            minimized = maximized = false;
            resizeBuffers();
            break;
        default:
            break;
        }
    }
    if (camera) refreshCamera();
}

void D3DWindowContext::resizeBuffers() {
    if (!swapChain) return;
    ++buffersResized;
    swapChain->Resize(pixelWidth(), pixelHeight());
    // The render target keeps drawing on the same colour bitmap, now of the new size.
    targetBitmap = &swapChain->Color();
    // A null target returns the context to its own bitmap, undoing any redirection to the shown
    // image.
    if (d2dContext) d2dContext->SetTarget(nullptr);
    depthStencilReady = true;
    viewport = gfx::Viewport{0, 0, static_cast<float>(pixelWidth()), static_cast<float>(pixelHeight()), 0, 1};
    if (immediateContext) {
        immediateContext->SetTargets(&swapChain->Color().image(), &swapChain->Depth());
        immediateContext->SetViewport(viewport);
    }
}

void D3DWindowContext::beginFrame(const gfx::RECT& client, bool with3D, bool keepColour, bool onShown) {
    if (!swapChain || !immediateContext) return;
    // A request to draw on the shown image is dropped when the frame has 3-D drawing.
    frameOnShown = onShown && !with3D;
    immediateContext->SetTargets(&swapChain->Color().image(), &swapChain->Depth());
    immediateContext->SetViewport(viewport);
    if (!keepColour && !frameOnShown) immediateContext->ClearColor(gfx::ColorF{0, 0, 0, 1});
    d2dPassActive = false;
    immediateContext->SetRasterizer(rasterizerCullBack.cull, false, nullptr);
    if (with3D) begin3DFrame(client, dpiScale);
}

void D3DWindowContext::beginDirect2DPass() {
    if (d2dContext) d2dContext->SetTarget(frameTarget());
    d2dPassActive = true;
    if (immediateContext) immediateContext->SetRasterizer(rasterizerScissor.cull, false, nullptr);
    // Runs after SetTarget, so pending glyphs land on the image this frame draws to.
    flushPending(&glyphAtlas, this);
}

void D3DWindowContext::endFrame(gfx::HRESULT endDrawResult, const gfx::DirtyRegion* changed) {
    d2dPassActive = false;
    if (immediateContext) immediateContext->SetRasterizer(rasterizerCullBack.cull, false, nullptr);
    // A negative HRESULT is a failure; that frame is not presented.
    if (endDrawResult >= 0 && swapChain) {
        if (frameOnShown) {
            swapChain->PresentShown();
        } else {
            swapChain->Present(changed);
        }
    }
    // Reset after a failed frame too, or frameTarget would go on returning the shown image.
    frameOnShown = false;
}

gfx::Bitmap* D3DWindowContext::frameTarget() const { return frameOnShown && swapChain ? &swapChain->Shown() : nullptr; }

// Called again by the destructor after an explicit release, so every step has to tolerate objects
// that are already gone.
void D3DWindowContext::releaseResources() {
    lineBatch.release();  // first: nothing it holds is drawn while the target goes
    releaseDrawingResources();
    if (d2dContext) d2dContext->SetTarget(nullptr);
    targetBitmap = nullptr;
    release3D();
    glyphAtlas.release();
    activeLineBatch = nullptr;
    activeGlyphAtlas = nullptr;
    d2dContext.reset();
    swapChain.reset();
    depthStencilReady = false;
    viewport = gfx::Viewport{0, 0, 0, 0, 0, 1};
    window = nullptr;
    bitmapCache.clear();
    brushCache.clear();
    camera.reset();
    pipelineStatesReady = false;
    dwriteFactory = d2dFactory = nullptr;
    immediateContext = nullptr;
    // With this flag and the device cleared, initDxgi can only return false, so a released context
    // cannot be started again.
    dxgiFactory2 = false;
    device.reset();
}

}  // namespace tillerbay
