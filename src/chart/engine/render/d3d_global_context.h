#pragma once
// D3DGlobalContext: the one process-wide holder of the device-level drawing objects every drawing
// window shares — the 3-D device (the software device standing for the Direct3D 11 device and its
// immediate context), the render-target factory (Direct2D and DirectWrite in one), the three shader
// sets (lit mesh, textured quad, solid fill) with the shared 458,752-byte mesh vertex buffer, and the
// flip-model switch read from QK_SWAPCHAIN_FLIP. Created once on the UI thread before any window;
// each D3DWindowContext takes its own references. UI thread only.
//
// Device creation tries the driver types hardware, WARP and reference in turn; a runtime that refuses
// the level list {11_1, 11_0} with E_INVALIDARG is asked again for {11_0}. The software device always
// succeeds; tests replace the creation step to see the other outcomes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "chart/engine/render/render_shaders.h"
#include "platform/gfx/factory.h"
#include "platform/gfx/soft3d.h"
#include "platform/gfx/win_types.h"

namespace tillerbay {

enum class D3DDriverType { Hardware, Warp, Reference };
enum class D3DFeatureLevel : std::uint32_t { Level10_1 = 0xa100, Level11_0 = 0xb000, Level11_1 = 0xb100 };

// What one device creation attempt gives.
struct D3DDeviceCreation {
    platform::gfx::HRESULT result = platform::gfx::S_OK;
    D3DFeatureLevel level = D3DFeatureLevel::Level11_1;
    bool dxgi12 = true;  // the adapter's factory offers DXGI 1.2 (IDXGIFactory2)
};
using D3DDeviceCreator = std::function<D3DDeviceCreation(D3DDriverType, const D3DFeatureLevel* levels, int count)>;

inline constexpr std::size_t kMeshVertexBufferBytes = 458752;  // 8,192 mesh vertices of 56 bytes

class D3DGlobalContext {
public:
    D3DGlobalContext() = default;
    virtual ~D3DGlobalContext();
    D3DGlobalContext(const D3DGlobalContext&) = delete;
    D3DGlobalContext& operator=(const D3DGlobalContext&) = delete;

    // Builds every member; false (members left empty) when no device or level 11 is had, or a factory
    // or shader set cannot be made. The first two failures show a message box.
    bool create();
    // The three shader sets and the mesh vertex buffer; S_OK or a failure code.
    platform::gfx::HRESULT compileShaders();

    // Test seams: the device creation step and the message box (empty: the defaults).
    static void setDeviceCreatorForTest(D3DDeviceCreator creator);
    static void setMessageBoxForTest(std::function<void(const char* text)> show);

    void* moduleInstance = nullptr;
    std::shared_ptr<platform::gfx::Device3D> device;  // the device and its immediate context
    platform::gfx::Device3D* immediateContext = nullptr;
    D3DDriverType driverType = D3DDriverType::Hardware;
    D3DFeatureLevel featureLevel = D3DFeatureLevel::Level11_0;
    platform::gfx::Factory* d2dFactory = nullptr;
    platform::gfx::Factory* dwriteFactory = nullptr;
    bool dxgiFactory2 = false;  // DXGI 1.2 is there; windows refuse to start without it
    bool flipModel = false;
    ShaderSet meshSet, quadSet, solidSet;
    platform::gfx::BufferId meshVertexBuffer = 0;
};

// Whether a QK_SWAPCHAIN_FLIP value asks for flip model: read into an 8-byte buffer, so it must start
// with '1' and be at most seven characters long. Null means unset.
bool flipModelRequested(const char* value) noexcept;

// The process-wide context: null until createD3DGlobalContext, cleared by destroyD3DGlobalContext.
D3DGlobalContext* d3dGlobalContext() noexcept;
// Allocates, publishes and creates the instance (the application's device start-up step); the result
// of create. The instance stays published even when create fails: its windows then fail on their own.
bool createD3DGlobalContext(void* moduleInstance = nullptr);
void destroyD3DGlobalContext();

}  // namespace tillerbay
