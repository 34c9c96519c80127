#pragma once
// The camera of the 3-D views (the volatility surface): a transform of scale, rotation (pitch about x,
// yaw about y, roll about z, radians) and position, with the projection settings and viewport the
// window context keeps current. Matrices use row vectors (a point is multiplied on the left) and are
// stored row after row. The option analytics drive the camera; the window context builds its
// constant buffer from it.

#include <array>
#include <memory>

#include "platform/gfx/soft3d.h"

namespace d3dgameapp {

using Matrix4 = platform::gfx::Matrix4;
using Float3 = std::array<float, 3>;

struct CameraTransform {
    Float3 scale{1, 1, 1};
    Float3 rotation{0, 0, 0};  // pitch, yaw, roll
    Float3 position{0, 0, 0};

    // scaling x rotation (a quaternion of roll, then pitch, then yaw) x translation
    Matrix4 localToWorld() const;
};

struct CameraViewport {
    float left = 0, top = 0, width = 0, height = 0, minDepth = 0, maxDepth = 0;
};

class Camera {
public:
    virtual ~Camera() = 0;

    // The transform's position; the rotation of the inverse of the left-handed look-to view.
    void lookAt(const Float3& position, const Float3& target, const Float3& up);
    // Scaling x rotation x translation of the transform: the camera's frame in world space. Its
    // inverse is the view.
    Matrix4 localToWorld() const { return transform.localToWorld(); }

    CameraTransform transform;
    float nearPlane = 0, farPlane = 0, aspectRatio = 0, fieldOfView = 0;
    CameraViewport viewport;
};

inline Camera::~Camera() = default;

class FirstPersonCamera : public Camera {};

// The factory of the 3-D views: a new camera, scale (1, 1, 1) and every other field 0.
std::shared_ptr<FirstPersonCamera> makeFirstPersonCamera();

}  // namespace d3dgameapp

namespace tillerbay {

// Pitch, yaw and roll of a rotation matrix (c = m[2][1]; looking straight up or down gives roll 0).
d3dgameapp::Float3 eulerFromRotationMatrix(const platform::gfx::Matrix4& m);
// The left-handed view looking from `eye` along `direction` with the up vector.
platform::gfx::Matrix4 lookToLH(const d3dgameapp::Float3& eye, const d3dgameapp::Float3& direction,
                                const d3dgameapp::Float3& up);
// A point through a view, a projection and a viewport (left, top, width, height, depths): the window
// position in the viewport's units, as the rasteriser puts it.
d3dgameapp::Float3 projectToViewport(const d3dgameapp::Float3& point, const platform::gfx::Matrix4& view,
                                     const platform::gfx::Matrix4& projection, const d3dgameapp::CameraViewport& viewport);
// `v` turned by `angle` radians about the unit axis (the quaternion (axis sin(angle/2), cos(angle/2))).
d3dgameapp::Float3 rotateAboutAxis(const d3dgameapp::Float3& v, const d3dgameapp::Float3& axis, float angle);
// The general inverse of a 4 x 4 matrix (the identity for a singular one).
platform::gfx::Matrix4 inverseMatrix(const platform::gfx::Matrix4& m);
// The left-handed perspective projection of the window's constants.
platform::gfx::Matrix4 perspectiveLH(float fov, float aspect, float nearPlane, float farPlane);

}  // namespace tillerbay
