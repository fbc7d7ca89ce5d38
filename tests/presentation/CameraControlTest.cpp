#include "presentation/CameraControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "engine/FrameLoop.h"
#include "engine/Task.h"
#include "presentation/WarpFXController.h"

using namespace game;

namespace {

class CameraControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty frame brings the task scheduler's frame count in line with the reset loop.
        engine::FrameLoop::Instance().RunFrame(0);
        allyNodes.clear();
        rig = engine::Node::Create("rig");
        cam = rig->CreateChild("camera");
        cam->SetLocalPosition({0, 4, -12});
        ship = engine::Node::Create("player");
        formation = engine::Node::Create("allies");
        for (int i = 0; i < 3; ++i) {
            engine::Node* ally = formation->CreateChild("ally");
            ally->SetLocalPosition({-3.0f + 3.0f * i, 0, -5});
            allyNodes.push_back(ally);
        }
        control = rig->AddComponent<CameraControl>();
        control->cam = cam;
        control->Player = ship;
        control->alliesContainer = formation;
        control->allies = allyNodes;
        control->Init(enemy);
        WarpFXController::canRestart = true;
    }
    static void RunFrames(int count, double dt = 1 / 45.0) {
        for (int i = 0; i < count; ++i) engine::FrameLoop::Instance().RunFrame(dt);
    }
    static bool Near(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) { return glm::distance(a, b) <= eps; }

    // The ship's roll about its own forward axis, in degrees, against an unrolled ship looking the same
    // way.
    static float RollOf(const engine::Node* shipNode, const glm::vec3& lookPoint) {
        engine::Node* reference = engine::Node::Create("reference");
        reference->SetLocalPosition(shipNode->WorldPosition());
        reference->LookAt(lookPoint);
        const glm::vec3 up = shipNode->Up();
        const glm::vec3 refUp = reference->Up();
        engine::Node::Destroy(reference);
        return glm::degrees(std::atan2(glm::dot(glm::cross(refUp, up), shipNode->Forward()), glm::dot(refUp, up)));
    }

    glm::vec3 enemy{0, 0, 50};
    engine::Node* rig = nullptr;
    engine::Node* cam = nullptr;
    engine::Node* ship = nullptr;
    engine::Node* formation = nullptr;
    std::vector<engine::Node*> allyNodes;
    CameraControl* control = nullptr;
};

}  // namespace

TEST_F(CameraControlTest, InitStartsEveryLookAtTheCurrentEnemy) {
    EXPECT_EQ(CameraControl::Instance, control);
    EXPECT_EQ(control->cameraLook, enemy);
    EXPECT_EQ(control->currentCameraLook, enemy);
    EXPECT_EQ(control->currentPlayerLook, enemy);
    EXPECT_FLOAT_EQ(control->transitionTime, 0.7f);
    EXPECT_EQ(control->cameraTranform, rig);
}

TEST_F(CameraControlTest, AMoveLastsSevenTenthsOfASecondAndThenReopensRestarts) {
    const glm::vec3 look(60, 10, 120);
    const glm::vec3 destination(50, 10, 80);
    control->StartTransition(look, destination, 1);
    EXPECT_FALSE(WarpFXController::canRestart);

    RunFrames(15);  // 0.33 s: the rig is on its way
    EXPECT_GT(glm::distance(rig->WorldPosition(), destination), 1.0f);
    RunFrames(8);  // 0.51 s: the rig has arrived, the camera still turns
    EXPECT_TRUE(Near(rig->WorldPosition(), destination));
    EXPECT_FALSE(Near(control->currentCameraLook, look, 0.01f));

    RunFrames(8);  // 31 frames: 0.689 s
    EXPECT_FALSE(WarpFXController::canRestart);
    EXPECT_TRUE(control->transitioning);
    RunFrames(1);  // 0.711 s
    EXPECT_TRUE(WarpFXController::canRestart);
    EXPECT_FALSE(control->transitioning);

    EXPECT_TRUE(Near(control->currentCameraLook, look));
    EXPECT_TRUE(Near(ship->WorldPosition(), destination));
    EXPECT_TRUE(Near(formation->WorldPosition(), destination));
    EXPECT_TRUE(Near(cam->Forward(), glm::normalize(look - destination)));
    EXPECT_TRUE(Near(ship->Forward(), glm::normalize(look - destination)));
    EXPECT_TRUE(Near(formation->Forward(), glm::normalize(look - destination)));

    // Idle frames change nothing.
    const glm::quat camRotation = cam->LocalRotation();
    RunFrames(10);
    EXPECT_EQ(cam->LocalRotation(), camRotation);
    EXPECT_EQ(rig->WorldPosition(), destination);
}

TEST_F(CameraControlTest, ShipsBankAtTheMiddleOfTheCameraTurnAndLevelOut) {
    struct Case {
        int direction;
        float peak;
    };
    const Case cases[] = {{0, 0}, {1, 15}, {-1, -15}, {2, 21}, {-2, -21}};
    for (const Case& c : cases) {
        engine::Scene::Current().Clear();  // the last case's rig goes
        SetUp();
        const glm::vec3 look = c.direction >= 0 ? glm::vec3(40, 0, 110) : glm::vec3(-40, 0, 110);
        control->StartTransition(look, look - glm::vec3(0, 0, 50), c.direction);
        RunFrames(7, 0.05);  // 0.35 s: half the camera's turn
        EXPECT_NEAR(RollOf(ship, control->currentPlayerLook), c.peak, 0.01f) << c.direction;
        for (engine::Node* ally : allyNodes)
            EXPECT_NEAR(RollOf(ally, control->currentPlayerLook), c.peak, 0.01f) << c.direction;
        RunFrames(4, 0.05);  // 0.55 s: on the way back
        EXPECT_LT(std::abs(RollOf(ship, control->currentPlayerLook)), std::abs(c.peak) * 0.5f + 1e-3f) << c.direction;
        RunFrames(4, 0.05);  // 0.75 s: done
        EXPECT_NEAR(RollOf(ship, control->currentPlayerLook), 0, 0.01f) << c.direction;
    }
}

// The allies are turned in one pass over the formation: without a bank every ally ends each frame
// of a move with exactly the rotation LookAt gives it, in the turning formation and as a node of its own.
TEST_F(CameraControlTest, AlliesTurnExactlyAsLookAtWould) {
    engine::Node* loner = engine::Node::Create("loner");
    loner->SetLocalPosition({7, 1, -3});
    allyNodes.push_back(loner);
    control->allies = allyNodes;
    // A turn on the spot (the rig and the formation stay at the origin), so that a reference node placed
    // after the frame sees the formation as the allies did.
    control->StartTransition(glm::vec3(-30, 8, 20), rig->WorldPosition(), 0);
    for (int frame = 0; frame < 12; ++frame) {
        RunFrames(1);
        SCOPED_TRACE(frame);
        ASSERT_EQ(formation->WorldPosition(), glm::vec3(0));
        for (size_t i = 0; i < allyNodes.size(); ++i) {
            engine::Node* reference = engine::Node::Create("reference");
            reference->SetParent(allyNodes[i]->Parent());
            reference->SetLocalPosition(allyNodes[i]->LocalPosition());
            reference->LookAt(control->currentPlayerLook);
            const glm::quat expected = reference->LocalRotation();
            const glm::quat actual = allyNodes[i]->LocalRotation();
            EXPECT_TRUE(actual.w == expected.w && actual.x == expected.x && actual.y == expected.y && actual.z == expected.z)
                << i;
            engine::Node::Destroy(reference);
        }
    }
}

TEST_F(CameraControlTest, RecentringKeepsTheCameraOnTheSameEnemy) {
    const glm::vec3 look(60, 0, 100);
    const glm::vec3 destination(50, 0, 60);
    control->StartTransition(look, destination, 1);
    RunFrames(40);
    ASSERT_FALSE(control->transitioning);
    const glm::vec3 heading = cam->Forward();

    // The game controller moves the world by minus the rig's position, then asks for the recentring.
    const glm::vec3 shift = rig->WorldPosition();
    const glm::vec3 shiftedEnemy = look - shift;
    control->ResetPosition();
    EXPECT_EQ(rig->WorldPosition(), glm::vec3(0));
    EXPECT_EQ(ship->WorldPosition(), glm::vec3(0));
    EXPECT_EQ(formation->WorldPosition(), glm::vec3(0));
    EXPECT_TRUE(Near(control->currentCameraLook, shiftedEnemy));
    EXPECT_TRUE(Near(cam->Forward(), glm::normalize(shiftedEnemy), 1e-3f));

    // The next move starts from that enemy: the camera does not jump on its first frame.
    control->StartTransition(shiftedEnemy + glm::vec3(-30, 0, 80), shiftedEnemy + glm::vec3(-25, 0, 30), -1);
    RunFrames(1);
    EXPECT_GT(glm::dot(cam->Forward(), heading), std::cos(glm::radians(0.5f)));
}

TEST_F(CameraControlTest, ANewMoveDuringAMoveStartsFromWhereTheRigIs) {
    control->StartTransition({40, 0, 120}, {40, 0, 70}, 1);
    RunFrames(10);
    const glm::vec3 position = rig->WorldPosition();
    const glm::vec3 looking = control->currentCameraLook;
    control->StartTransition({-40, 0, 120}, {-40, 0, 70}, -1);
    EXPECT_EQ(control->playerOrigin, position);
    EXPECT_EQ(control->cameraOrigin, looking);
    RunFrames(1);
    EXPECT_LT(glm::distance(rig->WorldPosition(), position), 2.0f) << "no jump back to the old origin";
    RunFrames(40);
    EXPECT_TRUE(Near(rig->WorldPosition(), {-40, 0, 70}));
    EXPECT_TRUE(WarpFXController::canRestart);
}

TEST_F(CameraControlTest, EasingCurves) {
    const glm::vec3 a(0, 0, 0), b(10, -20, 40);
    struct Case {
        float t;
        float smooth;     // fraction of the way for Smooth
        float translate;  // fraction of the way for SmoothTraslate
    };
    const Case cases[] = {{0, 0, 0}, {0.25f, 0.103516f, 0.327254f}, {0.5f, 0.5f, 0.792893f}, {1, 1, 1}, {1.5f, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(CameraControl::Smooth(a, b, c.t), b * c.smooth, 1e-4f)) << c.t;
        EXPECT_TRUE(Near(CameraControl::SmoothTraslate(a, b, c.t), b * c.translate, 1e-4f)) << c.t;
    }
}

TEST_F(CameraControlTest, DestroyingTheRigLeavesTheFrameLoop) {
    engine::Node::Destroy(rig);
    RunFrames(1);
    EXPECT_EQ(CameraControl::Instance, nullptr);
    EXPECT_EQ(engine::FrameLoop::Instance().lateUpdate.Count(), 0u);
}

TEST_F(CameraControlTest, TheCameraNeverLooksBackWhileTheRigOvertakesTheOldLookPoint) {
    // The game's move: from 50 in front of the old enemy to 50 in front of the next, 150 further on.
    rig->SetLocalPosition({0, 0, 0});
    const glm::vec3 next{20, 20, 200};
    control->StartTransition(next, next - glm::vec3(0, 0, 50), 1);
    float worst = 1;
    for (int frame = 0; frame < 40; ++frame) {
        RunFrames(1);
        worst = std::min(worst, glm::dot(cam->Forward(), glm::vec3(0, 0, 1)));
    }
    EXPECT_GT(worst, 0.5f);  // always looking ahead, never round behind the fleet
    // And the move ends looking from the destination at the new enemy.
    EXPECT_TRUE(Near(cam->Forward(), glm::normalize(next - rig->WorldPosition()), 1e-3f));
}
