/*
 * Creates, publishes and destroys the process-wide device holder. create picks a driver type,
 * checks the feature level, then fills in the device and factories before compileShaders, which
 * needs the device for its vertex buffer. Two replaceable hooks stand in front of device creation
 * and the message box, and must be set before create runs to have an effect on it.
 */
#include "chart/engine/render/d3d_global_context.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ui/dialogs.h"

namespace tillerbay {
namespace {

using platform::gfx::E_FAIL;
using platform::gfx::E_INVALIDARG;
using platform::gfx::HRESULT;
using platform::gfx::S_OK;

// A function-local static is built on first use, so it does not depend on the initialization order
// of other files. Empty means the built-in device.
D3DDeviceCreator& deviceCreator() {
    static D3DDeviceCreator creator;
    return creator;
}

std::function<void(const char*)>& messageBoxHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

void showMessage(const char* text) {
    if (messageBoxHook()) {
        messageBoxHook()(text);
        return;
    }
    // Widens char by char without decoding, so the text must be plain ASCII.
    std::u16string wide(text, text + std::strlen(text));
    platform::ui::MessageBoxW(nullptr, wide.c_str(), nullptr, 0);
}

// The software device: every driver type and level list succeeds at the best level asked.
D3DDeviceCreation createDevice(D3DDriverType driver, const D3DFeatureLevel* levels, int count) {
    if (deviceCreator()) return deviceCreator()(driver, levels, count);
    D3DDeviceCreation made;
    made.level = count > 0 ? levels[0] : D3DFeatureLevel::Level11_0;
    return made;
}

D3DGlobalContext*& globalPointer() {
    static D3DGlobalContext* context = nullptr;
    return context;
}

}  // namespace

void D3DGlobalContext::setDeviceCreatorForTest(D3DDeviceCreator creator) { deviceCreator() = std::move(creator); }
void D3DGlobalContext::setMessageBoxForTest(std::function<void(const char*)> show) { messageBoxHook() = std::move(show); }

// The length limit leaves room for the terminator in eight bytes. "1" and "1abc" give true; "01",
// an empty string and the eight characters "10000000" give false.
bool flipModelRequested(const char* value) noexcept {
    if (value == nullptr) return false;
    const std::size_t n = std::strlen(value);
    return n > 0 && n < 8 && value[0] == '1';
}

bool D3DGlobalContext::create() {
    static constexpr D3DFeatureLevel kLevels[] = {D3DFeatureLevel::Level11_1, D3DFeatureLevel::Level11_0};
    static constexpr D3DFeatureLevel kLevel110[] = {D3DFeatureLevel::Level11_0};
    bool made = false;
    D3DDeviceCreation creation;
    for (const D3DDriverType driver : {D3DDriverType::Hardware, D3DDriverType::Warp, D3DDriverType::Reference}) {
        creation = createDevice(driver, kLevels, 2);
        // Only E_INVALIDARG earns a second try with the shorter list; any other failure moves on
        // to the next driver type.
        if (creation.result == E_INVALIDARG) creation = createDevice(driver, kLevel110, 1);
        if (creation.result >= 0) {
            driverType = driver;
            made = true;
            break;
        }
    }
    if (!made) {
        showMessage("D3D11CreateDevice Failed.");
        return false;
    }
    // Checked after the search has ended: a driver type that succeeds at a lower level fails
    // create, and the remaining types are not tried.
    if (creation.level != D3DFeatureLevel::Level11_0 && creation.level != D3DFeatureLevel::Level11_1) {
        showMessage("Direct3D Feature Level 11 unsupported.");
        return false;
    }
    featureLevel = creation.level;
    device = std::make_shared<platform::gfx::Device3D>();
    // A plain pointer into the object device owns, valid only as long as that object lives.
    immediateContext = device.get();
    dxgiFactory2 = creation.dxgi12;
    d2dFactory = &platform::gfx::Factory::instance();
    dwriteFactory = d2dFactory;
    if (compileShaders() < 0) return false;
    flipModel = flipModelRequested(std::getenv("QK_SWAPCHAIN_FLIP"));
    return true;
}

HRESULT D3DGlobalContext::compileShaders() {
    meshSet = meshShaders();
    quadSet = quadShaders();
    solidSet = solidShaders();
    if (!meshSet) return E_FAIL;
    if (!quadSet || !solidSet || !device) return E_FAIL;
    // Releasing the earlier buffer first lets this run again on the same device without leaking
    // one.
    if (meshVertexBuffer != 0) device->ReleaseBuffer(meshVertexBuffer);
    meshVertexBuffer = device->CreateBuffer(kMeshVertexBufferBytes, nullptr);
    return meshVertexBuffer != 0 ? S_OK : E_FAIL;
}

D3DGlobalContext::~D3DGlobalContext() {
    // The buffer is released explicitly, while the device is still held, because other holders of
    // the shared pointer may keep the device alive after this object is gone.
    if (device && meshVertexBuffer != 0) device->ReleaseBuffer(meshVertexBuffer);
    meshVertexBuffer = 0;
    solidSet = quadSet = meshSet = ShaderSet{};
    dxgiFactory2 = false;
    dwriteFactory = d2dFactory = nullptr;
    immediateContext = nullptr;
    device.reset();
}

D3DGlobalContext* d3dGlobalContext() noexcept { return globalPointer(); }

// Only the first call creates anything. Later calls ignore moduleInstance, do not retry a failed
// create, and just report whether a device is held.
bool createD3DGlobalContext(void* moduleInstance) {
    if (globalPointer() == nullptr) {
        globalPointer() = new D3DGlobalContext;
        globalPointer()->moduleInstance = moduleInstance;
        return globalPointer()->create();
    }
    return globalPointer()->device != nullptr;
}

// Does nothing harmful when no context exists. Pointers handed out by d3dGlobalContext dangle
// afterwards; D3DPaneSurface stores one and passes it on when it rebuilds, so no surface may
// render past this call.
void destroyD3DGlobalContext() {
    delete globalPointer();
    globalPointer() = nullptr;
}

}  // namespace tillerbay
