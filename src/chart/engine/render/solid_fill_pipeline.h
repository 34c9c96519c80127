#pragma once
// The small solid-fill pipeline the overlay shapes borrow: the global solid shader set, a 16-byte
// colour buffer (the pixel shader's fillColor) and a 72-byte buffer of six clip-space positions.

#include <memory>

#include "chart/engine/render/render_shaders.h"
#include "platform/gfx/soft3d.h"

namespace tillerbay {

class D3DWindowContext;

struct SolidFillPipeline {
    SolidFillPipeline() = default;
    ~SolidFillPipeline();
    SolidFillPipeline(const SolidFillPipeline&) = delete;
    SolidFillPipeline& operator=(const SolidFillPipeline&) = delete;

    void init(D3DWindowContext* ctx);

    std::shared_ptr<platform::gfx::Device3D> device;
    platform::gfx::Device3D* immediateContext = nullptr;
    ShaderSet solidSet;
    platform::gfx::BufferId colourBuffer = 0;
    platform::gfx::BufferId quadBuffer = 0;
};

}  // namespace tillerbay
