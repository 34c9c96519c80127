// The first-person camera of the 3-D views and the camera math beside it: a new camera, aiming it,
// looking straight down, turning about an axis and projecting into a viewport.

#include <gtest/gtest.h>

#include <cmath>

#include "chart/engine/render/camera.h"

namespace {

using d3dgameapp::Float3;
constexpr float kPi = 3.14159265358979f;

void expectMatrixNear(const platform::gfx::Matrix4& a, const platform::gfx::Matrix4& b, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

TEST(SurfaceCamera, NewCameraIsAtRestAndItsFrameTheIdentity) {
    const auto camera = d3dgameapp::makeFirstPersonCamera();
    EXPECT_EQ(camera.use_count(), 1);
    EXPECT_EQ(camera->transform.scale, (Float3{1, 1, 1}));
    EXPECT_EQ(camera->transform.rotation, (Float3{0, 0, 0}));
    EXPECT_EQ(camera->transform.position, (Float3{0, 0, 0}));
    EXPECT_EQ(camera->nearPlane, 0);
    EXPECT_EQ(camera->farPlane, 0);
    EXPECT_EQ(camera->aspectRatio, 0);
    EXPECT_EQ(camera->fieldOfView, 0);
    EXPECT_EQ(camera->viewport.width, 0);
    EXPECT_EQ(camera->viewport.maxDepth, 0);
    expectMatrixNear(camera->localToWorld(), platform::gfx::Matrix4{}, 0);
}

TEST(SurfaceCamera, LookAtGivesTheEulerAnglesOfTheViewsInverse) {
    const struct {
        Float3 eye, target, up;
        Float3 rotation;  // pitch, yaw, roll
    } cases[] = {
        // The surface's start: facing (-1, 0, 1) / sqrt 2.
        {{3, 0, -3}, {0, 0, 0}, {0, 1, 0}, {0, -kPi / 4, 0}},
        // Straight down with up along +z: the gimbal rule, pitch +pi/2.
        {{0, 5, 0}, {0, 0, 0}, {0, 0, 1}, {kPi / 2, 0, 0}},
        // From above and in front: pitch down by atan(1/2).
        {{0, 1, -2}, {0, 0, 0}, {0, 1, 0}, {std::atan(0.5f), 0, 0}},
    };
    for (const auto& c : cases) {
        const auto camera = d3dgameapp::makeFirstPersonCamera();
        camera->lookAt(c.eye, c.target, c.up);
        EXPECT_EQ(camera->transform.position, c.eye);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera->transform.rotation[static_cast<std::size_t>(i)], c.rotation[static_cast<std::size_t>(i)], 1e-5) << i;
        // The inverse of the camera's frame is the look-to view of the same arguments.
        const Float3 direction{c.target[0] - c.eye[0], c.target[1] - c.eye[1], c.target[2] - c.eye[2]};
        expectMatrixNear(tillerbay::inverseMatrix(camera->localToWorld()), tillerbay::lookToLH(c.eye, direction, c.up), 1e-5f);
    }
}

TEST(SurfaceCamera, TurnsAndProjections) {
    // A positive turn about the vertical axis takes +z toward +x.
    const Float3 turned = tillerbay::rotateAboutAxis({0, 0, 1}, {0, 1, 0}, kPi / 2);
    EXPECT_NEAR(turned[0], 1, 1e-6);
    EXPECT_NEAR(turned[2], 0, 1e-6);
    const Float3 eye = tillerbay::rotateAboutAxis({3, 0, -3}, {0, 1, 0}, 0.1f);
    EXPECT_NEAR(std::hypot(eye[0], eye[2]), std::sqrt(18.0f), 1e-5);
    EXPECT_NEAR(std::atan2(eye[0], eye[2]) - std::atan2(3.0f, -3.0f), 0.1f, 1e-5);

    // The point looked at lands in the middle of the viewport, a point above it higher up.
    const platform::gfx::Matrix4 view = tillerbay::lookToLH({3, 0, -3}, {-3, 0, 3}, {0, 1, 0});
    const platform::gfx::Matrix4 projection = tillerbay::perspectiveLH(0.7853982f, 2.0f, 0.1f, 1000.0f);
    const d3dgameapp::CameraViewport viewport{10, 20, 400, 200, 0, 1};
    const Float3 centre = tillerbay::projectToViewport({0, 0, 0}, view, projection, viewport);
    EXPECT_NEAR(centre[0], 210, 1e-3);
    EXPECT_NEAR(centre[1], 120, 1e-3);
    EXPECT_GT(centre[2], 0);
    EXPECT_LT(centre[2], 1);
    EXPECT_LT(tillerbay::projectToViewport({0, 1, 0}, view, projection, viewport)[1], 120);
}

}  // namespace
