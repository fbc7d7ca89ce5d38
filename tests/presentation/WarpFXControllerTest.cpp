/*
 * Checks the warp and restart effects by stepping the engine's frame loop by hand and reading back
 * what they leave on the scene. The fixture builds a small node tree, wires it into one controller
 * and calls Create; a test then starts a warp, fade or restart, advances a known number of frames
 * and compares material values, transforms, particles and label alpha with the expected curves.
 * Starting an effect takes hold at once, while its progress needs frames, so some checks sit
 * before the first frame. The static canRestart flag is shared by every controller, and Create
 * opens it again for each test.
 */
#include "presentation/WarpFXController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/FrameLoop.h"
#include "engine/Label3D.h"
#include "engine/Material.h"
#include "engine/ParticleSystem.h"
#include "engine/Task.h"
#include "presentation/SoundController.h"

using namespace game;

namespace {

// Forty-five frames make one second, so the two-second warp lasts 90 frames, and the tests that
// run 95 leave a few spare for it to finish.
constexpr double Frame = 1 / 45.0;

// The pointers refer to nodes and components in the scene tree, and the fixture never deletes
// them. Tests use them to pose the scene before an effect and to inspect it afterwards.
class WarpFXControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty frame brings the task scheduler's frame count in line with the reset loop.
        engine::FrameLoop::Instance().RunFrame(0);
        engine::Node* root = engine::Node::Create("scene");
        sound = root->AddComponent<SoundController>();
        skyCam = root->CreateChild("skyCam");
        ship = root->CreateChild("player");
        engine::Node* starsNode = root->CreateChild("stars");
        stars = starsNode->AddComponent<engine::ParticleSystem>();
        stars->maxParticles = 64;
        stars->emissionRate = 200;
        stars->startLifetime = 0.5f;
        // Differs from the speeds a warp imposes, which start at 100, so a star left at its own
        // launch speed would fail the velocity check.
        stars->startSpeed = 7;
        sky = root->AddComponent<engine::Material>("Sky");
        zoneCanvas = root->CreateChild("zoneCanvas");
        zoneText = zoneCanvas->CreateChild("zoneText")->AddComponent<engine::Label3D>();
        // The label starts hidden so that the zone label test can see the warp itself switch it
        // on.
        zoneText->node->SetActive(false);

        warp = root->CreateChild("warp")->AddComponent<WarpFXController>();
        warp->skyboxCam = skyCam;
        warp->player = ship;
        warp->starsParticles = stars;
        warp->skyboxMat = sky;
        warp->skyboxes = {"Sky0", "Sky1", "Sky2", "Sky3", "Sky4", "Sky5"};
        warp->zoneCanvas = zoneCanvas;
        warp->zoneText = zoneText;
        // Comes after the references are assigned because Create already writes to the sky
        // material, setting its _FOV to 1.
        warp->Create();
    }
    static void RunFrames(int count) {
        for (int i = 0; i < count; ++i) engine::FrameLoop::Instance().RunFrame(Frame);
    }

    SoundController* sound = nullptr;
    engine::Node* skyCam = nullptr;
    engine::Node* ship = nullptr;
    engine::ParticleSystem* stars = nullptr;
    engine::Material* sky = nullptr;
    engine::Node* zoneCanvas = nullptr;
    engine::Label3D* zoneText = nullptr;
    WarpFXController* warp = nullptr;
};

}  // namespace

TEST_F(WarpFXControllerTest, CreationOpensRestartsAndWidensTheSky) {
    // SetUp has already opened the flag, so it is closed here to prove that the second Create
    // opens it.
    WarpFXController::canRestart = false;
    warp->Create();
    EXPECT_TRUE(WarpFXController::canRestart);
    EXPECT_EQ(warp->SkyboxIndex(), 0);
    EXPECT_EQ(sky->GetFloat("_FOV"), 1.0f);
}

// The expected names follow the level modulo the six skyboxes: 13 gives Sky1, 14 gives Sky2, 15
// gives Sky3, and 18 wraps round to Sky0. Slot 0 is the _Cube texture and slot 1 is _Cube2.
TEST_F(WarpFXControllerTest, SkyboxesFollowTheLevelAcrossWarps) {
    warp->LoadSkyboxs(13);
    EXPECT_EQ(sky->GetTexture("_Cube"), "Sky1");
    EXPECT_EQ(sky->GetFloat("_Blend", -1), 0.0f);

    struct Step {
        int level;
        int slot;
        const char* cube;
        const char* cube2;
    };
    // Each warp fills the other slot and ends blended onto it; the old sky stays in the slot it had.
    const Step steps[] = {{14, 1, "Sky1", "Sky2"}, {15, 0, "Sky3", "Sky2"}, {18, 1, "Sky3", "Sky0"}};
    for (const Step& s : steps) {
        int completions = 0;
        warp->Warp([&] { ++completions; }, s.level);
        // Slot and textures are checked before any frame runs, because Warp swaps them during the
        // call and only the blend takes time.
        EXPECT_EQ(warp->SkyboxIndex(), s.slot) << s.level;
        EXPECT_EQ(sky->GetTexture("_Cube"), s.cube) << s.level;
        EXPECT_EQ(sky->GetTexture("_Cube2"), s.cube2) << s.level;
        RunFrames(95);
        ASSERT_EQ(completions, 1) << s.level;
        EXPECT_EQ(sky->GetFloat("_Blend", -1), static_cast<float>(s.slot)) << s.level;
        EXPECT_EQ(sky->GetFloat("_FOV"), 1.0f) << s.level;
    }
}

// After one warp slot 1 is on show, so level 7 (7 mod 6 = 1) must put Sky1 into _Cube2 and keep
// the blend at 1. Writing to _Cube would leave the visible sky unchanged.
TEST_F(WarpFXControllerTest, LoadingASavedLevelUsesTheCurrentSlot) {
    warp->Warp({}, 2);
    RunFrames(95);
    ASSERT_EQ(warp->SkyboxIndex(), 1);
    warp->LoadSkyboxs(7);
    EXPECT_EQ(sky->GetTexture("_Cube2"), "Sky1");
    EXPECT_EQ(sky->GetFloat("_Blend", -1), 1.0f);
}

// The expected values tie together through c. FOV is 1 - c with a floor of 0.02, the stretch fits
// 1 + 3c capped at 2, and the depth is 4000 - 4100 b³. At frame 9, b = 0.1 and c = 0.4, which
// gives 0.6, 2 and 3995.9.
TEST_F(WarpFXControllerTest, CurvesAtPointsOfTheWarp) {
    warp->LoadSkyboxs(1);
    warp->Warp({}, 2);  // slot 1 receives the new sky: the blend runs 0 -> 1
    ASSERT_EQ(warp->SkyboxIndex(), 1);

    // Frames of 1/45 s over a 2 s warp: after k frames the progress b is k/90.
    struct Point {
        int frame;
        float tunnel;   // c
        float skyTurn;  // s(b)
        float fov;
        float stretch;  // player ship's z scale
        float depth;    // zone canvas depth
    };
    const Point points[] = {
        {9, 0.4f, 0.00856f, 0.6f, 2.0f, 3995.9f},            // b = 0.1: the tunnel opening
        {3, 2.0f / 15, 0.000352f, 13.0f / 15, 1.4f, 3999.85f},  // b = 1/30: the ship is still stretching
        {45, 1.0f, 0.5f, 0.02f, 2.0f, 3487.5f},               // b = 0.5: full tunnel, FOV clamped
        {81, 0.4f, 0.99144f, 0.6f, 2.0f, 1011.1f},            // b = 0.9: closing again
    };
    int ran = 0;
    // The table is not sorted by frame, and time only moves forward. This order visits frames 3,
    // 9, 45 and 81, so the difference passed to RunFrames stays positive.
    for (int p : {1, 0, 2, 3}) {  // in frame order
        const Point& pt = points[p];
        RunFrames(pt.frame - ran);
        ran = pt.frame;
        const float b = pt.frame / 90.0f;
        EXPECT_NEAR(sky->GetFloat("_Blend"), b, 1e-4f) << pt.frame;
        EXPECT_NEAR(sky->GetFloat("_FOV"), pt.fov, 1e-4f) << pt.frame;
        EXPECT_NEAR(ship->LocalScale().z, pt.stretch, 1e-4f) << pt.frame;
        EXPECT_EQ(ship->LocalScale().x, 1.0f);
        EXPECT_NEAR(zoneCanvas->LocalPosition().z, pt.depth, 0.1f) << pt.frame;
        // The sky camera pitches about its horizontal axis by -360 s(b) degrees.
        const float angle = glm::radians(360.0f * pt.skyTurn);
        const glm::vec3 forward = skyCam->Forward();
        EXPECT_NEAR(forward.x, 0, 1e-4f) << pt.frame;
        EXPECT_NEAR(forward.y, std::sin(angle), 1e-3f) << pt.frame;
        EXPECT_NEAR(forward.z, std::cos(angle), 1e-3f) << pt.frame;
        // Every star flies straight ahead at 100 + 500 c.
        ASSERT_GT(stars->ParticleCount(), 0u) << pt.frame;
        // Stars emitted on earlier frames must match too, so the speed is applied to living
        // particles as c changes and not just at launch. With c = 0.4 each one moves at 300.
        for (const engine::Particle& s : stars->Particles())
            ASSERT_NEAR(glm::distance(s.velocity, glm::vec3(0, 0, 100 + 500 * pt.tunnel)), 0, 1e-2f) << pt.frame;
        EXPECT_FALSE(WarpFXController::canRestart);
    }
}

// The ship stretches forward from its tail: whatever way it faces, its tail stays put while it
// grows, and it is back in its place and size after the warp.
TEST_F(WarpFXControllerTest, TheShipStretchesForwardFromItsTail) {
    // The tail lies this far behind the ship's origin at scale 1. At scale 2 it would lie 3 units
    // behind, so the origin has to move 1.5 units forward to hold the tail still.
    warp->stretchTail = 1.5f;
    ship->SetLocalPosition({2, -1, 3});
    ship->LookAt(glm::vec3(12, -1, 13));  // facing 45 degrees to the right
    const glm::vec3 forward = ship->LocalRotation() * glm::vec3(0, 0, 1);
    const glm::vec3 tail = ship->LocalPosition() - forward * 1.5f;
    warp->Warp({}, 2);
    bool stretched = false;
    for (int i = 0; i < 90; ++i) {
        RunFrames(1);
        const float s = ship->LocalScale().z;
        // Without this flag the tail check would also pass for a ship that never stretched.
        stretched = stretched || s > 1.5f;
        EXPECT_NEAR(glm::distance(ship->LocalPosition() - forward * (1.5f * s), tail), 0, 1e-4f) << i;
    }
    EXPECT_TRUE(stretched);
    RunFrames(5);
    EXPECT_EQ(ship->LocalScale(), glm::vec3(1));
    EXPECT_NEAR(glm::distance(ship->LocalPosition(), glm::vec3(2, -1, 3)), 0, 1e-5f);
}

// A blend of 0 shows slot 0, so a warp into that slot runs from 1 down to 0: at b = 0.2 it reads 1
// - 0.2 = 0.8.
TEST_F(WarpFXControllerTest, TheSkyFadesTowardsSlotZeroToo) {
    warp->Warp({}, 2);
    RunFrames(95);
    warp->Warp({}, 3);
    ASSERT_EQ(warp->SkyboxIndex(), 0);
    RunFrames(18);  // b = 0.2
    EXPECT_NEAR(sky->GetFloat("_Blend"), 0.8f, 1e-4f);
}

TEST_F(WarpFXControllerTest, CompletesOnceAfterTheDurationAndRestoresTheScene) {
    int completions = 0;
    float blendAtCompletion = -1;
    warp->Warp(
        [&] {
            ++completions;
            // Read inside the callback, since a check made after the frames have run could not
            // tell whether the blend settled before or after the completion.
            blendAtCompletion = sky->GetFloat("_Blend");
        },
        2);
    EXPECT_FALSE(WarpFXController::canRestart);
    EXPECT_TRUE(stars->IsPlaying());
    EXPECT_EQ(sound->PlayCount("warp"), 1u);

    RunFrames(88);  // 1.96 s
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(warp->IsWarping());
    // Brings the total to 92 frames, about 2.04 s, just past the end of the warp.
    RunFrames(4);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(blendAtCompletion, 1.0f) << "the scene is settled before the level changes";
    EXPECT_FALSE(warp->IsWarping());
    EXPECT_EQ(ship->LocalScale(), glm::vec3(1));
    // The camera has made one full turn of 360 degrees, so it faces forward again.
    EXPECT_NEAR(glm::distance(skyCam->Forward(), glm::vec3(0, 0, 1)), 0, 1e-6f);
    // Restarts stay closed: the camera move that follows the warp re-opens them.
    EXPECT_FALSE(WarpFXController::canRestart);

    // Runs for more than two further warp lengths to show that neither the callback nor the sound
    // repeats.
    RunFrames(200);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(sound->PlayCount("warp"), 1u);
}

TEST_F(WarpFXControllerTest, ZoneLabelFliesInFadesInAndFadesOut) {
    ASSERT_FALSE(zoneText->node->ActiveSelf());
    warp->Warp({}, 2);
    EXPECT_TRUE(zoneText->node->ActiveSelf());
    EXPECT_EQ(zoneCanvas->LocalPosition(), glm::vec3(0, 0, 4000));
    EXPECT_EQ(zoneText->color.a, 0.0f);

    // Fade in to 0.8 over the first half second.
    RunFrames(9);
    // Nine frames are 0.2 s, so the alpha is 0.8 * 0.2 / 0.5 = 0.32.
    EXPECT_NEAR(zoneText->color.a, 0.32f, 1e-4f);
    RunFrames(20);
    EXPECT_NEAR(zoneText->color.a, 0.8f, 0.02f);
    EXPECT_LE(zoneText->color.a, 0.8f);
    EXPECT_TRUE(zoneText->node->ActiveSelf());

    // At the end the label fades out over a second and is hidden.
    int frames = 29;
    // The limit of 100 frames turns a warp that never ends into a failed assertion instead of an
    // endless loop.
    while (warp->IsWarping() && frames < 100) {
        RunFrames(1);
        ++frames;
    }
    ASSERT_FALSE(warp->IsWarping());
    EXPECT_NEAR(frames, 90, 1);
    EXPECT_NEAR(zoneText->color.a, 0.8f, 1e-4f);
    RunFrames(22);
    EXPECT_NEAR(zoneText->color.a, 0.8f - 0.8f * 22 / 45, 1e-3f);
    EXPECT_TRUE(zoneText->node->ActiveSelf());
    // Makes 46 frames of fading, just over the one second it takes, after which the node is
    // switched off.
    RunFrames(24);
    EXPECT_FALSE(zoneText->node->ActiveSelf());
}

TEST_F(WarpFXControllerTest, FadeRunsFromOneAlphaToAnother) {
    engine::Label3D* label = engine::Node::Create("label")->AddComponent<engine::Label3D>();
    struct Case {
        float from, to, time;
        bool onStart, onFinish;
    };
    const Case cases[] = {{1, 0, 0.5f, true, false}, {0.2f, 1, 1, true, true}, {0, 1, 0, false, true}};
    for (const Case& c : cases) {
        // Starts the node in the opposite state, so the check below passes only if Fade sets it.
        label->node->SetActive(!c.onStart);
        engine::TaskHandle h = warp->node->StartTask(warp->Fade(label, c.from, c.to, c.time, c.onStart, c.onFinish));
        // The starting state is tested before any frame, as the task runs its first step inside
        // StartTask. A fade of zero time has no midpoint and is judged only by its final state.
        if (c.time > 0) {
            EXPECT_EQ(label->node->ActiveSelf(), c.onStart);
            EXPECT_NEAR(label->color.a, c.from, 1e-6f);
            RunFrames(9);  // 0.2 s
            // In the first case this is 1 - 0.2 / 0.5 = 0.6, and in the second 0.2 + 0.2 * 0.8 =
            // 0.36.
            EXPECT_NEAR(label->color.a, c.from + 0.2f * (c.to - c.from) / c.time, 1e-4f);
        }
        RunFrames(46);
        EXPECT_FALSE(h.IsRunning());
        EXPECT_EQ(label->node->ActiveSelf(), c.onFinish);
    }
}

// The tunnel values fit 4b and 4(1 - b), capped at 1, so 0.8 gives 0.8 on the way down. The turn
// fits 6b⁵ - 15b⁴ + 10b³, which starts and ends at rest.
TEST_F(WarpFXControllerTest, CurveShapes) {
    struct Case {
        float b, tunnel, turn;
    };
    const Case cases[] = {{0, 0, 0}, {0.125f, 0.5f, 0.016052f}, {0.25f, 1, 0.10352f}, {0.5f, 1, 0.5f},
                          {0.8f, 0.8f, 0.94208f}, {1, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_NEAR(WarpFXController::TunnelCurve(c.b), c.tunnel, 1e-5f) << c.b;
        EXPECT_NEAR(WarpFXController::SkyTurn(c.b), c.turn, 1e-5f) << c.b;
    }
}

TEST_F(WarpFXControllerTest, SilentWithEffectsOff) {
    sound->soundActive = false;
    warp->Warp({}, 2);
    EXPECT_EQ(sound->PlayCount("warp"), 0u);
}

// Restart waits for canRestart, calls the callback once as the departure begins, and ends with the
// veil shut. FadeInFromRestart is a separate task that opens it again.
TEST_F(WarpFXControllerTest, TheRestartWaitsForTheFleetSpreadsItAndFadesToBlackAndBack) {
    engine::Node* root = ship->Parent();
    engine::Node* left = root->CreateChild("ally1");
    engine::Node* right = root->CreateChild("ally2");
    const glm::vec3 leftAt(-2, 0.5f, 1), rightAt(3, -1, 2);
    left->SetLocalPosition(leftAt);
    right->SetLocalPosition(rightAt);
    warp->allies = {left, right};
    auto* stream = root->CreateChild("stream")->AddComponent<engine::ParticleSystem>();
    stream->maxParticles = 32;
    stream->emissionRate = 100;
    stream->looping = false;
    warp->restartParticles = stream;
    engine::Widget veil("CameraFade");
    veil.visible = false;
    warp->cameraFade = &veil;
    const glm::vec3 shipAt(0, -1, 4);
    ship->SetLocalPosition(shipAt);

    int prepared = 0;
    WarpFXController::canRestart = false;  // a camera move is still running
    engine::TaskHandle restart = root->StartTask(warp->Restart(1, [&] { ++prepared; }));
    RunFrames(5);
    EXPECT_EQ(prepared, 0) << "the fleet settles first";
    // The veil is already shown while waiting, but at alpha 0, so it does not darken the picture
    // yet.
    EXPECT_TRUE(veil.visible);
    EXPECT_EQ(warp->CameraFadeAlpha(), 0.0f);
    EXPECT_EQ(sound->PlayCount("restart"), 0u);
    EXPECT_EQ(sky->GetTexture("_Cube2"), "Sky1") << "the first level's sky goes into the other slot";

    WarpFXController::canRestart = true;
    RunFrames(1);
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(sound->PlayCount("restart"), 1u);
    EXPECT_TRUE(stream->IsPlaying());

    // Halfway the formation has spread to three times its size and the veil is half shut.
    RunFrames(67);
    // With b near 0.5, the spread 1 + 4b is about 3 and the veil 2b² about 0.5. The tolerances
    // leave room for a frame's difference in when the motion starts.
    const float b = 67 * static_cast<float>(Frame) / warp->restartDuration;
    EXPECT_NEAR(glm::length(left->LocalPosition()) / glm::length(leftAt), 1 + 4 * b, 0.1f);
    EXPECT_NEAR(glm::length(right->LocalPosition()) / glm::length(rightAt), 1 + 4 * b, 0.1f);
    EXPECT_NEAR(warp->CameraFadeAlpha(), 2 * b * b, 0.06f);
    EXPECT_GT(ship->LocalScale().z, 3.0f);
    EXPECT_GT(ship->LocalPosition().z, shipAt.z) << "the ship leaves ahead of the fleet";

    RunFrames(80);
    EXPECT_FALSE(restart.IsRunning());
    EXPECT_EQ(prepared, 1);
    // The allies must return to exactly their old positions, whereas the ship is allowed a small
    // rounding error.
    EXPECT_EQ(left->LocalPosition(), leftAt);
    EXPECT_EQ(right->LocalPosition(), rightAt);
    EXPECT_NEAR(glm::length(ship->LocalPosition() - shipAt), 0, 1e-3f);
    EXPECT_EQ(ship->LocalScale(), glm::vec3(1));
    EXPECT_EQ(sky->GetFloat("_Blend", -1), 1.0f);
    EXPECT_EQ(sky->GetFloat("_FOV", -1), 1.0f);
    EXPECT_TRUE(veil.visible);
    EXPECT_EQ(warp->CameraFadeAlpha(), 1.0f) << "black until the fade in";

    engine::TaskHandle fadeIn = root->StartTask(warp->FadeInFromRestart(1));
    RunFrames(23);
    EXPECT_NEAR(warp->CameraFadeAlpha(), 0.5f, 0.05f);
    RunFrames(30);
    EXPECT_FALSE(fadeIn.IsRunning());
    EXPECT_FALSE(veil.visible);
    EXPECT_EQ(warp->CameraFadeAlpha(), 0.0f);
    // The veil is a local that dies with this test body, while the controller lives on in the
    // scene tree, so the pointer is cleared first. The checks above use EXPECT, which does not
    // return early and skip this line.
    warp->cameraFade = nullptr;
}
