/*
 * Owns the device side of the volatility surface: its buffers, light, camera and drawing. A host
 * calls initialize first, then setData, which derives ranges, ticks, placements and meshes from
 * the points and fills the buffers; render then draws from them each frame. Points and marker
 * geometry stay in main memory, so rebind can recreate the buffers on another context without new
 * data. The view comes from eye_ and zoom_, which the mouse handling changes between frames.
 */
#include "options/surface/volatility_surface.h"

#include <cstring>

#include "chart/engine/render/d3d_window_context.h"
#include "platform/os/debug_output.h"

namespace options {

namespace gfx = platform::gfx;

namespace {

// Shared by all surfaces: the next initialize to run takes the fault and clears it, while the text
// stays until the next injection.
SurfaceInitFault g_fault = SurfaceInitFault::None;
std::string g_faultText;

void debugLine(const std::string& text) { platform::os::debugOutput("[VolatilitySurface] " + text + "\n"); }

void setColour(float* out, float r, float g, float b, float a) {
    out[0] = r, out[1] = g, out[2] = b, out[3] = a;
}

}  // namespace

void injectSurfaceInitFault(SurfaceInitFault fault, std::string compilerText) {
    g_fault = fault;
    g_faultText = std::move(compilerText);
}

// Only stores the context, which is not owned; device objects appear with initialize.
VolatilitySurface::VolatilitySurface(tillerbay::D3DWindowContext* context) : context_(context) {}

VolatilitySurface::~VolatilitySurface() { releaseDeviceObjects(); }

// Drops the device objects and keeps points, ranges and marker geometry. The ids go back before
// device_ is reset, since only that device can release them. Zeroing them makes a repeated call
// harmless.
void VolatilitySurface::releaseDeviceObjects() {
    if (device_) {
        for (gfx::BufferId id : {cb0_, cb1_, markerVb_, markerIb_, surfaceVb_, surfaceIb_})
            if (id != 0) device_->ReleaseBuffer(id);
    }
    cb0_ = cb1_ = markerVb_ = markerIb_ = surfaceVb_ = surfaceIb_ = 0;
    surfaceIndexCount_ = 0;
    surfaceRasterizerReady_ = false;
    device_.reset();
    initialized_ = false;
}

// Builds the device state in steps and returns false, with a debug line, when one fails. Points
// are not uploaded here: that is done by setData and rebind.
bool VolatilitySurface::initialize() {
    const SurfaceInitFault fault = g_fault;
    // Cleared as soon as it is read, so a retry runs without the fault.
    g_fault = SurfaceInitFault::None;
    device_ = context_ != nullptr ? context_->device : nullptr;
    // The two programs are the lit-mesh shader functions; "compiling" them can fail only by injection.
    if (fault == SurfaceInitFault::VertexCompile || fault == SurfaceInitFault::PixelCompile) {
        if (!g_faultText.empty())
            debugLine(std::string(fault == SurfaceInitFault::VertexCompile ? "Vertex" : "Pixel") + " shader error: " + g_faultText);
    }
    // A null context ends up here too, through the null device_.
    if (!device_ || fault == SurfaceInitFault::VertexCompile || fault == SurfaceInitFault::PixelCompile ||
        fault == SurfaceInitFault::VertexShader || fault == SurfaceInitFault::InputLayout ||
        fault == SurfaceInitFault::PixelShader) {
        debugLine("Shader creation failed");
        device_.reset();
        return false;
    }
    // The injected fault skips the creation and leaves both ids 0, so it follows the same path as
    // a real failure.
    if (fault != SurfaceInitFault::ConstantBuffer) {
        cb0_ = device_->CreateBuffer(sizeof vsConstants_, nullptr);
        cb1_ = device_->CreateBuffer(sizeof psConstants_, nullptr);
    }
    if (cb0_ == 0 || cb1_ == 0) {
        debugLine("Vertex buffer creation failed");
        // One of the two buffers may exist, so the full release is needed rather than a plain
        // reset.
        releaseDeviceObjects();
        return false;
    }
    setColour(baseLight_.ambient, 0.8f, 0.8f, 0.8f, 1);
    setColour(baseLight_.diffuse, 0.8f, 0.8f, 0.8f, 1);
    setColour(baseLight_.specular, 0.5f, 0.5f, 0.5f, 1);
    // Each component is about 1 / sqrt(3), which makes the direction a unit vector.
    baseLight_.direction[0] = -0.577f, baseLight_.direction[1] = -0.577f, baseLight_.direction[2] = 0.577f;
    baseLight_.pad = 0;
    psConstants_.light = baseLight_;
    setColour(psConstants_.material.ambient, 0.5f, 0.5f, 0.5f, 1);
    setColour(psConstants_.material.diffuse, 1, 1, 1, 1);
    setColour(psConstants_.material.specular, 0.5f, 0.5f, 0.5f, 5);
    // The specular term's eye stays here for the surface's life; it does not follow the camera.
    psConstants_.eyePosW[0] = 0, psConstants_.eyePosW[1] = 0, psConstants_.eyePosW[2] = -5, psConstants_.pad = 0;
    std::memcpy(device_->Map(cb1_), &psConstants_, sizeof psConstants_);
    device_->Unmap(cb1_);
    // Each initialize makes a new camera with a placeholder viewport, so the host's size has to be
    // set again through resize. The eye and the zoom are members and carry over.
    camera_ = d3dgameapp::makeFirstPersonCamera();
    camera_->viewport = d3dgameapp::CameraViewport{0, 0, 100, 100, 0, 1};
    updateFrustum();
    camera_->lookAt(eye_, target_, up_);
    // Set last, because resize, zoomBy and onMouseMove take this flag as proof that camera_ and
    // the buffers exist.
    initialized_ = true;
    return true;
}

// Falls back to 0.1 when there is no camera or either side of the viewport is 0, so that the
// projection never gets a zero aspect ratio.
float VolatilitySurface::aspect() const {
    if (!camera_ || camera_->viewport.height == 0) return 0.1f;
    const float a = camera_->viewport.width / camera_->viewport.height;
    return a == 0 ? 0.1f : a;
}

// Mirrors the values of projectionMatrix into the camera. The near and far distances are written
// in both places and must change together.
void VolatilitySurface::updateFrustum() {
    camera_->fieldOfView = zoom_ * kFieldOfView;
    camera_->aspectRatio = aspect();
    camera_->nearPlane = 0.1f;
    camera_->farPlane = 1000.0f;
}

// Takes ownership of the points. Null points update only the names and keep the current surface.
// It comes after initialize, because without a device the buffer steps return without creating
// anything.
void VolatilitySurface::setData(const char* xName, const char* yName, const char* zName,
                                std::unique_ptr<std::vector<SurfacePoint>> points) {
    xName_ = xName != nullptr ? xName : "";
    yName_ = yName != nullptr ? yName : "";
    zName_ = zName != nullptr ? zName : "";
    if (!points) return;
    points_ = std::move(points);
    // surfaceRanges leaves its outputs alone for an empty list, so without this reset the old
    // ranges would survive.
    xRange_ = zRange_ = yRange_ = SurfaceRange{};
    surfaceRanges(*points_, xRange_, zRange_, yRange_);
    xTicks_ = sampleTicks(ticksByKey(*points_, false));
    zTicks_ = sampleTicks(ticksByKey(*points_, true));
    yTicks_ = niceTicks(yRange_.min, yRange_.max, kSurfaceYLabelStep);
    // Must precede createSurfaceBuffers, which copies the placements and colours written here into
    // the vertices.
    placeSurfacePoints(*points_, xRange_, zRange_, yRange_);
    // White, so the shape carries no colour of its own; render sets each marker's colour through
    // the material.
    marker_ = markerSphere(markerRadius(points_->size()), {1, 1, 1, 1});
    createMarkerBuffers();
    corners_ = findNearestCorners(eye_);
    hasCorners_ = true;
    createSurfaceBuffers();
}

void VolatilitySurface::createMarkerBuffers() {
    if (!device_) return;
    // The old buffers go back before their ids are overwritten, as nothing else remembers them.
    for (gfx::BufferId* id : {&markerVb_, &markerIb_}) {
        if (*id != 0) device_->ReleaseBuffer(*id);
        *id = 0;
    }
    if (marker_.indices.empty()) return;
    markerVb_ = device_->CreateBuffer(marker_.vertices.size() * sizeof(SurfaceVertex), marker_.vertices.data());
    markerIb_ = device_->CreateBuffer(marker_.indices.size() * sizeof(std::uint32_t), marker_.indices.data());
}

void VolatilitySurface::createSurfaceBuffers() {
    // Zeroed first: on any early return below, render finds no surface and draws markers instead.
    surfaceIndexCount_ = 0;
    if (device_) {
        for (gfx::BufferId* id : {&surfaceVb_, &surfaceIb_}) {
            if (*id != 0) device_->ReleaseBuffer(*id);
            *id = 0;
        }
    }
    if (!device_ || !points_) return;
    const SurfaceMesh mesh = buildSurfaceMesh(*points_);
    if (mesh.indices.empty()) return;
    surfaceVb_ = device_->CreateBuffer(mesh.vertices.size() * sizeof(SurfaceVertex), mesh.vertices.data());
    surfaceIb_ = device_->CreateBuffer(mesh.indices.size() * sizeof(std::uint32_t), mesh.indices.data());
    // Render checks only this count before drawing the surface, so it is set only once both
    // buffers exist.
    if (surfaceVb_ != 0 && surfaceIb_ != 0) surfaceIndexCount_ = static_cast<std::uint32_t>(mesh.indices.size());
}

bool VolatilitySurface::hoveredInSequence() const {
    // The upper bound is needed because setData can install a shorter list while hovered_ keeps
    // its old index.
    return points_ && hovered_ >= 0 && hovered_ < static_cast<int>(points_->size());
}

gfx::Matrix4 VolatilitySurface::viewMatrix() const {
    return tillerbay::lookToLH(eye_, {target_[0] - eye_[0], target_[1] - eye_[1], target_[2] - eye_[2]}, up_);
}

// Both render and the projection of overlay points use this matrix, which keeps labels and picking
// aligned with the scene.
gfx::Matrix4 VolatilitySurface::projectionMatrix() const {
    return tillerbay::perspectiveLH(zoom_ * kFieldOfView, aspect(), 0.1f, 1000.0f);
}

// Needs to run after each change of the world matrix or the material and before the draw that
// depends on it.
void VolatilitySurface::uploadConstants() {
    // The shader functions multiply row vectors by the matrices as stored; no transpose is needed.
    std::memcpy(device_->Map(cb0_), &vsConstants_, sizeof vsConstants_);
    device_->Unmap(cb0_);
    std::memcpy(device_->Map(cb1_), &psConstants_, sizeof psConstants_);
    device_->Unmap(cb1_);
}

void VolatilitySurface::drawMesh(gfx::BufferId vb, gfx::BufferId ib, std::uint32_t count) {
    context_->immediateContext->DrawIndexed(vb, ib, count, gfx::Topology::TriangleList);
    ++drawCalls_;
}

void VolatilitySurface::render() {
    drawCalls_ = 0;
    if (!initialized_ || context_ == nullptr || context_->immediateContext == nullptr || !points_) return;
    gfx::Device3D& d = *context_->immediateContext;
    const d3dgameapp::CameraViewport& v = camera_->viewport;
    d.SetViewport(gfx::Viewport{v.left, v.top, v.width, v.height, v.minDepth, v.maxDepth});
    vsConstants_.view = viewMatrix();
    vsConstants_.proj = projectionMatrix();
    // The surface's vertices are already in cube coordinates, so it needs no placement of its own;
    // markers set theirs below.
    vsConstants_.world = gfx::Matrix4{};
    vsConstants_.worldInvTranspose = gfx::Matrix4{};
    d.SetShaders(gfx::LitMeshVertexShader, gfx::LitMeshPixelShader, sizeof(SurfaceVertex), gfx::kLitMeshVaryings);
    d.SetConstantBuffers(cb0_, cb1_);
    d.SetDepth(gfx::DepthFunc::Less, true);
    d.SetBlend(gfx::Blend::Off);
    gfx::Material& m = psConstants_.material;
    // Mode 0 draws the surface with a marker at the hovered point only. Without a mesh, for
    // instance with fewer than 4 points, it falls through to drawing all markers.
    if (mode == 0 && surfaceIndexCount_ > 0) {
        setColour(m.ambient, 0.85f, 0.85f, 0.85f, 1);
        setColour(m.diffuse, 0.9f, 0.9f, 0.9f, 1);
        setColour(m.specular, 0.2f, 0.2f, 0.2f, 8);
        uploadConstants();
        surfaceRasterizerReady_ = true;
        // The surface is an open sheet that can be seen from both sides, so neither is culled.
        // Markers are closed spheres and go back to culling.
        d.SetRasterizer(gfx::Cull::None, false, nullptr);
        drawMesh(surfaceVb_, surfaceIb_, surfaceIndexCount_);
        d.SetRasterizer(gfx::Cull::Back, false, nullptr);
        if (hoveredInSequence() && markerVb_ != 0 && markerIb_ != 0) {
            const SurfacePoint& p = (*points_)[static_cast<std::size_t>(hovered_)];
            vsConstants_.world = p.placement;
            vsConstants_.worldInvTranspose = p.placement.InverseTranspose3x3();
            // Only ambient and diffuse change, so this marker keeps the surface's specular values.
            setColour(m.ambient, 1, 0, 0, 1);
            setColour(m.diffuse, 1, 0, 0, 1);
            uploadConstants();
            drawMesh(markerVb_, markerIb_, static_cast<std::uint32_t>(marker_.indices.size()));
        }
        return;
    }
    if (markerVb_ == 0 || markerIb_ == 0) return;
    d.SetRasterizer(gfx::Cull::Back, false, nullptr);
    setColour(m.specular, 0.75f, 0.75f, 0.75f, 5);
    // One upload and one draw per point, all sharing a single sphere: 200 points make 200 draws of
    // 2280 indices.
    for (const SurfacePoint& p : *points_) {
        vsConstants_.world = p.placement;
        vsConstants_.worldInvTranspose = p.placement.InverseTranspose3x3();
        if (p.hovered != 0) {
            setColour(m.ambient, 1, 0, 0, 1);
            setColour(m.diffuse, 1, 0, 0, 1);
        } else {
            std::memcpy(m.ambient, p.colour, sizeof m.ambient);
            std::memcpy(m.diffuse, p.colour, sizeof m.diffuse);
        }
        uploadConstants();
        drawMesh(markerVb_, markerIb_, static_cast<std::uint32_t>(marker_.indices.size()));
    }
}

void VolatilitySurface::rebind(tillerbay::D3DWindowContext* context) {
    if (context == nullptr || context == context_) return;
    // The release comes first because initialize overwrites device_, and the old ids mean nothing
    // to the new device.
    releaseDeviceObjects();
    context_ = context;
    // On failure the new context stays set and the surface uninitialised, so render draws nothing.
    // On success the buffers are refilled from the kept points and marker geometry.
    if (!initialize()) return;
    createMarkerBuffers();
    createSurfaceBuffers();
}

}  // namespace options
