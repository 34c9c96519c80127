#pragma once
// VolatilitySurface: a set of option-analytics points (implied volatility by trading day and strike,
// say) as a lit 3-D scene in one option view: a small sphere per point, or a triangulated surface
// through them, inside a box with tick labels and axis titles. The user turns the scene by dragging,
// zooms with the wheel, sees the point under the cursor highlighted with guide lines and a tooltip,
// and clicks it to hand it to the host view.
//
// It draws with the software 3-D device of the pane's window context (the lit-mesh shader pair of one
// directional light) into the context's back buffer during the pane's 3-D pass, and its overlay with
// the context's 2-D drawing afterwards; its camera is the chart engine's first-person camera and its
// matrices the engine's camera math. Coordinates crossing the interface are DIPs of the pane; the
// context's DPI scale turns them into pixels. Diagnostics go to the debugger output tagged
// "[VolatilitySurface] ". UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/render/camera.h"
#include "options/surface/surface_geometry.h"
#include "platform/gfx/soft3d.h"

namespace tillerbay {
class D3DWindowContext;
}

namespace options {

// A failure `initialize` meets on its next run (tests of its failure paths).
enum class SurfaceInitFault { None, VertexCompile, PixelCompile, VertexShader, InputLayout, PixelShader, ConstantBuffer };
void injectSurfaceInitFault(SurfaceInitFault fault, std::string compilerText = {});

class VolatilitySurface {
public:
    using ClickHandler = std::function<void(int index, float x, float y)>;
    static constexpr float kFieldOfView = 0.7853982f;

    explicit VolatilitySurface(tillerbay::D3DWindowContext* context);
    ~VolatilitySurface();
    VolatilitySurface(const VolatilitySurface&) = delete;
    VolatilitySurface& operator=(const VolatilitySurface&) = delete;

    // Shaders, constant buffers, light, material and a new camera; false on failure, after which
    // the surface draws nothing and ignores input.
    bool initialize();
    void setClickHandler(ClickHandler handler) { clickHandler_ = std::move(handler); }
    // Stores the names; a sequence replaces the points and everything derived from them (null keeps
    // the previous points).
    void setData(const char* xName, const char* yName, const char* zName, std::unique_ptr<std::vector<SurfacePoint>> points);
    // The 3-D rectangle of the view in DIPs: the camera's viewport and frustum.
    void resize(float x, float y, float width, float height);
    // The 3-D pass, into the targets the context bound for it.
    void render();
    // The 2-D pass: box, tick labels, axis titles, the hovered point's guide lines and tooltip.
    void drawOverlay();
    // Orbit and light turn while dragging, then picking. dx, dy: the pixel movement times 0.01.
    void onMouseMove(float x, float y, float dx, float dy, bool dragging);
    void onClick(float x, float y);
    void zoomBy(float delta);
    // After the host's window context was created anew: device objects again on the new one.
    void rebind(tillerbay::D3DWindowContext* context);
    // The window position (DIPs) of a scene point.
    platform::gfx::PointF project(const std::array<float, 3>& point) const;

    int mode = 1;  // 1 spheres, 0 surface

    // State the hosts and tests read.
    bool initialized() const { return initialized_; }
    const std::vector<SurfacePoint>* points() const { return points_.get(); }
    int hoveredIndex() const { return hovered_; }
    float zoom() const { return zoom_; }
    const std::array<float, 3>& eye() const { return eye_; }
    const NearestCorners& corners() const { return corners_; }
    const SurfaceRange& xRange() const { return xRange_; }
    const SurfaceRange& yRange() const { return yRange_; }
    const SurfaceRange& zRange() const { return zRange_; }
    const std::vector<SurfaceTick>& xTicks() const { return xTicks_; }
    const std::vector<SurfaceTick>& zTicks() const { return zTicks_; }
    const std::vector<float>& yTicks() const { return yTicks_; }
    std::uint32_t surfaceIndexCount() const { return surfaceIndexCount_; }
    const std::shared_ptr<d3dgameapp::FirstPersonCamera>& camera() const { return camera_; }
    const platform::gfx::DirectionalLight& light() const { return baseLight_; }
    int drawCalls() const { return drawCalls_; }  // of the last render

private:
    void releaseDeviceObjects();
    void createMarkerBuffers();
    void createSurfaceBuffers();
    void uploadConstants();
    void updateFrustum();
    float aspect() const;
    bool hoveredInSequence() const;
    void orbit(float dx, float dy);
    void rotateLight(float dx, float dy);
    void drawMesh(platform::gfx::BufferId vb, platform::gfx::BufferId ib, std::uint32_t count);
    platform::gfx::Matrix4 viewMatrix() const;
    platform::gfx::Matrix4 projectionMatrix() const;

    tillerbay::D3DWindowContext* context_;
    std::shared_ptr<platform::gfx::Device3D> device_;
    std::shared_ptr<d3dgameapp::FirstPersonCamera> camera_;
    std::array<float, 3> eye_{3, 0, -3}, target_{0, 0, 0}, up_{0, 1, 0};
    float zoom_ = 1.0f;
    std::unique_ptr<std::vector<SurfacePoint>> points_;
    std::string xName_, yName_, zName_;
    SurfaceRange xRange_, zRange_, yRange_;
    std::vector<SurfaceTick> xTicks_, zTicks_;
    std::vector<float> yTicks_;
    NearestCorners corners_;
    bool hasCorners_ = false;
    int hovered_ = -1;
    float mouseX_ = 0, mouseY_ = 0;
    bool initialized_ = false;
    platform::gfx::BufferId cb0_ = 0, cb1_ = 0;
    platform::gfx::BufferId markerVb_ = 0, markerIb_ = 0, surfaceVb_ = 0, surfaceIb_ = 0;
    std::uint32_t surfaceIndexCount_ = 0;
    bool surfaceRasterizerReady_ = false;
    platform::gfx::LitVsConstants vsConstants_{};
    platform::gfx::LitPsConstants psConstants_{};
    platform::gfx::DirectionalLight baseLight_{};
    SurfaceMesh marker_;
    ClickHandler clickHandler_;
    int drawCalls_ = 0;
};

}  // namespace options
