#include "presentation/CameraMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "engine/Node.h"

using game::CameraMath;

namespace {

const float TanHalf = std::tan(glm::radians(CameraMath::VerticalFovDegrees) / 2);

glm::mat4 ViewProjection(const glm::mat4& cameraWorld, float aspect = CameraMath::CanvasAspect) {
    return CameraMath::ProjectionMatrix(aspect) * CameraMath::ViewMatrix(cameraWorld);
}

float AngleDegrees(const glm::vec3& a, const glm::vec3& b) {
    return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

TEST(CameraMathTest, PointsInFrontOfAnUnturnedCameraLandOnTheCanvas) {
    struct Case {
        std::string what;
        glm::vec3 world;
        glm::vec2 canvas;
    };
    const float d = 10;
    const float halfHeight = d * TanHalf;
    const float halfWidth = halfHeight * CameraMath::CanvasAspect;
    const std::vector<Case> cases = {
        {"straight ahead", {0, 0, d}, {540, 960}},
        {"top edge", {0, halfHeight, d}, {540, 0}},
        {"bottom edge", {0, -halfHeight, d}, {540, 1920}},
        {"right edge", {halfWidth, 0, d}, {1080, 960}},
        {"left edge", {-halfWidth, 0, d}, {0, 960}},
        {"top-right corner, twice as far", {2 * halfWidth, 2 * halfHeight, 2 * d}, {1080, 0}},
        {"off screen to the right", {2 * halfWidth, 0, d}, {1620, 960}},
    };
    const glm::mat4 vp = ViewProjection(glm::mat4(1.0f));
    for (const auto& c : cases) {
        auto p = CameraMath::WorldToCanvas(vp, c.world);
        ASSERT_TRUE(p.has_value()) << c.what;
        EXPECT_NEAR(p->x, c.canvas.x, 0.05f) << c.what;
        EXPECT_NEAR(p->y, c.canvas.y, 0.05f) << c.what;
    }
}

TEST(CameraMathTest, PointsBehindOrAtTheEyeHaveNoCanvasPosition) {
    const glm::mat4 vp = ViewProjection(glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0)));
    for (const glm::vec3& world : {glm::vec3(5, 0, -10), glm::vec3(5, 0, 0), glm::vec3(500, 300, -0.01f)})
        EXPECT_FALSE(CameraMath::WorldToCanvas(vp, world).has_value()) << world.x << "," << world.y << "," << world.z;
    EXPECT_TRUE(CameraMath::WorldToCanvas(vp, glm::vec3(5, 0, 0.01f)).has_value());
}

// The game's rig: the camera sits above and behind the player's ship and aims at the enemy.
TEST(CameraMathTest, AimedRigCameraCentresItsTargetAndKeepsRightAndUp) {
    engine::Node rig("rig");
    engine::Node* cam = rig.CreateChild("camera");
    rig.SetLocalPosition({30, 10, -50});
    cam->SetLocalPosition({0, 3, -12});
    const glm::vec3 enemy(60, 0, 90);
    cam->LookAt(enemy);
    const glm::mat4 vp = ViewProjection(cam->WorldMatrix());

    auto centre = CameraMath::WorldToCanvas(vp, enemy);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 540, 0.1f);
    EXPECT_NEAR(centre->y, 960, 0.1f);

    auto right = CameraMath::WorldToCanvas(vp, enemy + cam->Right() * 5.0f);
    auto up = CameraMath::WorldToCanvas(vp, enemy + cam->Up() * 5.0f);
    ASSERT_TRUE(right && up);
    EXPECT_GT(right->x, 560);
    EXPECT_NEAR(right->y, 960, 0.5f);
    EXPECT_LT(up->y, 940);
    EXPECT_NEAR(up->x, 540, 0.5f);
    // The world behind the camera stays off the canvas.
    EXPECT_FALSE(CameraMath::WorldToCanvas(vp, cam->WorldPosition() - cam->Forward() * 20.0f));
}

TEST(CameraMathTest, ProjectionKeepsTheDepthRangeFromNearToFar) {
    const glm::mat4 vp = ViewProjection(glm::mat4(1.0f));
    auto depth = [&](float z) {
        const glm::vec4 clip = vp * glm::vec4(0, 0, z, 1);
        return clip.z / clip.w;
    };
    EXPECT_NEAR(depth(CameraMath::NearPlane), -1, 1e-4f);
    EXPECT_NEAR(depth(CameraMath::FarPlane), 1, 1e-4f);
    // A boss far down the track (several enemy places ahead) is still inside the depth range.
    EXPECT_LT(depth(2000), 1);
    EXPECT_GT(depth(2000), depth(50));
}

TEST(CameraMathTest, SkyDirectionFollowsTheCameraAndNarrowsTowardsTheCentre) {
    const glm::quat yawRight = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const glm::mat3 basis = CameraMath::SkyBasis(yawRight, glm::quat(1, 0, 0, 0));
    const glm::vec3 forward = yawRight * glm::vec3(0, 0, 1);

    EXPECT_LT(AngleDegrees(CameraMath::SkyDirection({0, 0}, CameraMath::CanvasAspect, 1, basis), forward), 0.01f);
    // The top edge of the normal view is half the vertical field of view away from the centre.
    EXPECT_NEAR(AngleDegrees(CameraMath::SkyDirection({0, 1}, CameraMath::CanvasAspect, 1, basis), forward),
                CameraMath::VerticalFovDegrees / 2, 0.01f);
    // In the tunnel the whole screen looks at a narrow cone around the centre.
    const float narrowed = AngleDegrees(CameraMath::SkyDirection({1, 1}, CameraMath::CanvasAspect, 0.02f, basis), forward);
    EXPECT_LT(narrowed, 1.0f);
    EXPECT_GT(narrowed, 0.1f);
}

TEST(CameraMathTest, SkyTurnIsAboutTheViewersOwnHorizontalAxis) {
    // A quarter of the warp's sky turn, with the camera yawed towards +X: the centre of the view must
    // swing to straight up, not stay level as a turn about the world's X axis would leave it.
    const glm::quat yawRight = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const glm::quat skyTurn = engine::Node::EulerToQuat({-90, 0, 0});
    const glm::vec3 centre = CameraMath::SkyDirection({0, 0}, 1, 1, CameraMath::SkyBasis(yawRight, skyTurn));
    EXPECT_LT(AngleDegrees(centre, glm::vec3(0, 1, 0)), 0.01f);
}

}  // namespace
