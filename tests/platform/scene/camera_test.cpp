// The camera's view on screens of every shape: how wide it looks and where a point shows.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/world.h"
#include "platform/scene/render_components.h"
#include "support/test_world.h"

using namespace engine;

namespace {

// Half the horizontal view, degrees, of a vertical field of view at an aspect.
float HalfWidthDeg(float fovY, float aspect) { return std::atan(std::tan(fovY * 0.5f * kDeg2Rad) * aspect) * kRad2Deg; }

TEST(CameraView, TallerScreensKeepTheLevelsWidthAndShowMoreAboveAndBelow) {
    havoc_test::TestWorld w;
    Camera* cam = w->CreateObject("Camera")->AddComponent<Camera>();
    cam->fieldOfView = 55;
    const float design = 9.f / 16.f;
    EXPECT_FLOAT_EQ(cam->FieldOfViewFor(design), 55) << "the shape the levels are laid out for";
    EXPECT_FLOAT_EQ(cam->FieldOfViewFor(0.75f), 55) << "a wider screen shows more at the sides as it is";
    for (float aspect : {1080.f / 2340, 1170.f / 2532, 0.3f}) {
        float fov = cam->FieldOfViewFor(aspect);
        EXPECT_GT(fov, 55) << aspect;
        EXPECT_NEAR(HalfWidthDeg(fov, aspect), HalfWidthDeg(55, design), 1e-3)
            << "the same width in view at " << aspect;
    }
}

TEST(CameraView, WorldPointsLandWhereTheyAreDrawn) {
    havoc_test::TestWorld w;
    Camera* cam = w->CreateObject("Camera")->AddComponent<Camera>();
    cam->fieldOfView = 60;
    cam->transform().SetPosition({0, 10, -10});
    cam->transform().SetRotation(Quat::Euler(45, 0, 0));
    const float aspect = 0.75f;
    Vec2 v;
    ASSERT_TRUE(cam->WorldToViewport({0, 0, 0}, aspect, v)) << "straight ahead";
    EXPECT_NEAR(v.x, 0.5f, 1e-4);
    EXPECT_NEAR(v.y, 0.5f, 1e-4);
    // On the right edge of the view: half the horizontal field to the right of the view axis.
    Vec3 ahead = cam->transform().forward() * 5 + cam->transform().position();
    float half = HalfWidthDeg(60, aspect) * kDeg2Rad;
    ASSERT_TRUE(cam->WorldToViewport(ahead + cam->transform().right() * (5 * std::tan(half)), aspect, v));
    EXPECT_NEAR(v.x, 1, 1e-3);
    EXPECT_NEAR(v.y, 0.5f, 1e-3);
    ASSERT_TRUE(cam->WorldToViewport(ahead + cam->transform().up() * 1, aspect, v));
    EXPECT_LT(v.y, 0.5f) << "up the screen";
    // Behind the camera and to its left: not in view, and it lies to the left.
    EXPECT_FALSE(cam->WorldToViewport(
        cam->transform().position() - cam->transform().forward() * 3 - cam->transform().right() * 2, aspect, v));
    EXPECT_LT(v.x, 0.5f);
}

}  // namespace
