/*
 * Fires the ray, particle and homing shot effects in a small hand-built scene and compares their
 * hit times, line points, particle counts and aim with values worked out in the tests. SetUp makes
 * a bare controller with two enemy places. The builder methods then set an effect's fields and
 * call Create, after which a test fires with Shoot and passes time with Frames. The aim follows
 * the controller's enemyContainerIndex, so a test moves the target by changing that index. The
 * last fixture runs a full game instead, where time passes through loop.Run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>
#include <memory>
#include <vector>

#include "common/MessageSystem.h"
#include "console/FixedStepLoop.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "scene/GameScene.h"
#include "engine/FrameLoop.h"
#include "engine/LineRenderer.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Task.h"
#include "engine/TimeSource.h"
#include "ships/AlternatingParticleController.h"
#include "ships/LaserRayController.h"
#include "ships/MultipleParticleController.h"
#include "ships/Player.h"
#include "ships/ShotParticleController.h"
#include "ships/TeslaRayController.h"
#include "ships/TestHomingParticle.h"
#include "support/GameFixture.h"

using namespace game;

namespace {

// A duration of 0.25 s is exactly 16 of these steps and 0.125 s exactly 8. A step such as 1/60 is
// rounded, and the sum could then end a ray one frame early or late.
constexpr double Frame = 1.0 / 64;  // adds up exactly, so durations end on known frames

class ShotEffectTest : public ::testing::Test {
protected:
    // Puts the shared state (frame loop, random numbers, controller instance) into a known
    // condition before a test builds its effect.
    void SetUp() override {
        engine::FrameLoop::Instance().RunFrame(0);
        // The same seed before each test makes the random draws repeat from run to run, whichever
        // tests ran earlier.
        engine::Random::InitState(5);
        root = engine::Node::Create("scene");
        // A game controller with just its enemy places: the effects aim at the current one.
        gc = root->CreateChild("GameController")->AddComponent<GameController>();
        // The builders hand no controller to the effects, so the global instance is set by hand to
        // make this one current.
        GameController::Instance = gc;
        for (int i = 0; i < 2; ++i) {
            Container place;
            place.container = root->CreateChild("Container " + std::to_string(i));
            gc->enemyContainers.push_back(place);
        }
        // The first place lies straight ahead, so an aim without scatter has x and y of 0. The
        // second differs on all three axes, so a change of target shows in each coordinate.
        gc->enemyContainers[0].container->localPosition = glm::vec3(0, 0, 100);
        gc->enemyContainers[1].container->localPosition = glm::vec3(40, 10, 250);
    }
    // Passes game time with no real clock involved: Frames(16) is a quarter of a second.
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) engine::FrameLoop::Instance().RunFrame(Frame);
    }

    // With no steady emission and no looping, particles come just from bursts and explicit Emit
    // calls, so tests can expect exact counts. Tests must stay within 16 live particles. The ray
    // builders turn emission and looping back on for their sparks.
    engine::ParticleSystem* Emitter(engine::Node* at, float lifetime) {
        auto* ps = at->AddComponent<engine::ParticleSystem>();
        ps->startLifetime = lifetime;
        ps->emissionRate = 0;
        ps->looping = false;
        ps->maxParticles = 16;
        return ps;
    }
    // The emitter and the delay have to be in place before Create, since callers read hitTime as
    // soon as this returns.
    ShotParticleController* Basic(const char* name, float lifetime, float delay = 0) {
        engine::Node* n = root->CreateChild(name);
        Emitter(n, lifetime);
        auto* fx = n->AddComponent<ShotParticleController>();
        fx->delay = delay;
        fx->Create();
        return fx;
    }
    // A laser on the player's ship, 50 units in front of the first enemy place, with sparks below it.
    LaserRayController* Laser(float duration) {
        engine::Node* ship = root->CreateChild("ship");
        ship->localPosition = glm::vec3(0, 0, 50);
        engine::Node* n = ship->CreateChild("laser");
        line = n->AddComponent<engine::LineRenderer>();
        // This single point is the muzzle. A shot keeps it as points[0] and puts the end of the
        // ray in points[1].
        line->points = {glm::vec3(0, 0, 1.5f)};
        engine::Node* sparks = n->CreateChild("sparks");
        // Sparks live 0.2 s and come at 50 a second, so about 10 are alive at once, below the cap
        // of 16.
        sparkEmitter = Emitter(sparks, 0.2f);
        sparkEmitter->emissionRate = 50;
        sparkEmitter->looping = true;
        auto* laser = n->AddComponent<LaserRayController>();
        laser->duration = duration;
        laser->sparks = sparks;
        laser->Create();
        return laser;
    }
    // The arc hangs directly under the root with no offset, so its own space and the world's are
    // the same, and its line is given no starting point.
    TeslaRayController* Tesla(float duration) {
        engine::Node* n = root->CreateChild("tesla");
        line = n->AddComponent<engine::LineRenderer>();
        engine::Node* sparks = n->CreateChild("sparks");
        sparkEmitter = Emitter(sparks, 0.2f);
        sparkEmitter->emissionRate = 50;
        sparkEmitter->looping = true;
        auto* tesla = n->AddComponent<TeslaRayController>();
        tesla->duration = duration;
        tesla->sparks = sparks;
        tesla->Create();
        return tesla;
    }

    engine::Node* root = nullptr;
    GameController* gc = nullptr;
    // Both pointers belong to the ray built last. A test that builds a laser and a tesla must copy
    // them in between.
    engine::LineRenderer* line = nullptr;
    engine::ParticleSystem* sparkEmitter = nullptr;
};

}  // namespace

// A base effect hits after its particle lifetime plus its delay, 0.4 + 0.1 = 0.5. A ray hits
// halfway through its duration, so 0.3 gives 0.15.
TEST_F(ShotEffectTest, HitTimeComesFromTheEffectsOwnTiming) {
    EXPECT_FLOAT_EQ(Basic("base", 0.4f, 0.1f)->hitTime, 0.5f);
    EXPECT_FLOAT_EQ(Basic("no delay", 0.25f)->hitTime, 0.25f);
    EXPECT_FLOAT_EQ(Laser(0.3f)->hitTime, 0.15f);
    EXPECT_FLOAT_EQ(Tesla(0.5f)->hitTime, 0.25f);

    // The alternating effect takes its first child's lifetime; its own delay is not added.
    auto* alternating = root->CreateChild("alternating")->AddComponent<AlternatingParticleController>();
    // The left child's own hit time is 0.35 + 0.2 = 0.55, so the expected 0.35 shows that the
    // child's delay is left out as well.
    alternating->particles = {Basic("left", 0.35f, 0.2f), Basic("right", 0.9f)};
    alternating->delay = 0.1f;
    alternating->Create();
    EXPECT_FLOAT_EQ(alternating->hitTime, 0.35f);
    // The parent node has no particle system of its own; it borrows the first child's.
    EXPECT_EQ(alternating->emitter, alternating->particles[0]->emitter);
}

TEST_F(ShotEffectTest, BaseEffectPlaysItsEmitterAndStopClearsItWithItsChildren) {
    // The burst size is changed after Create, so Shoot has to read it at each shot.
    ShotParticleController* fx = Basic("base", 1);
    fx->burstCount = 3;
    engine::ParticleSystem* trail = Emitter(fx->node->CreateChild("trail"), 1);
    // The child starts with live particles and steady emission, so Stop has to both halt it and
    // empty it.
    trail->Emit(4);
    trail->emissionRate = 20;
    trail->Play();

    fx->Shoot();
    EXPECT_TRUE(fx->emitter->IsPlaying());
    EXPECT_EQ(fx->emitter->ParticleCount(), 3u);
    // No frame runs between the shots, so the first three particles cannot have aged out: 3 + 3 =
    // 6.
    fx->Shoot();
    EXPECT_EQ(fx->emitter->ParticleCount(), 6u) << "every shot fires, also while the last one flies";

    fx->Stop();
    EXPECT_FALSE(fx->emitter->IsPlaying());
    EXPECT_EQ(fx->emitter->ParticleCount(), 0u);
    EXPECT_FALSE(trail->IsPlaying());
    EXPECT_EQ(trail->ParticleCount(), 0u);
}

TEST_F(ShotEffectTest, AlternatingFiresChildrenInTurnAndMultipleFiresThemAll) {
    // Builds a separate set of three children for each parent, so the shots of one parent never
    // show in the counts of the other.
    auto children = [this](const char* prefix) {
        std::vector<ShotParticleController*> list;
        for (int k = 0; k < 3; ++k) list.push_back(Basic((std::string(prefix) + std::to_string(k)).c_str(), 1));
        return list;
    };
    auto* alternating = root->CreateChild("alternating")->AddComponent<AlternatingParticleController>();
    alternating->particles = children("a");
    alternating->Create();
    auto* multiple = root->CreateChild("multiple")->AddComponent<MultipleParticleController>();
    multiple->particles = children("m");
    multiple->Create();

    // With three children the turn is the shot number modulo 3, and five shots are enough to see
    // it wrap back to child 0.
    const int expectedChild[] = {0, 1, 2, 0, 1};
    for (int shot = 0; shot < 5; ++shot) {
        // Counts are taken afresh before each shot, so the difference names the child that fired.
        std::vector<uint64_t> before;
        for (auto* c : alternating->particles) before.push_back(c->ShotsFired());
        alternating->Shoot();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(alternating->particles[k]->ShotsFired() - before[k], k == expectedChild[shot] ? 1u : 0u)
                << "shot " << shot << " child " << k;
        // Nothing else fires these children, so after shot index 2, for example, each has fired
        // exactly 3 times.
        multiple->Shoot();
        for (auto* c : multiple->particles) EXPECT_EQ(c->ShotsFired(), static_cast<uint64_t>(shot + 1));
    }

    // Stopping either stops every child.
    for (auto* parent : {static_cast<AlternatingParticleController*>(alternating), static_cast<AlternatingParticleController*>(multiple)}) {
        // No frame has run since the last shots, so no particle has expired by age; it is Stop
        // that must leave the emitters empty.
        parent->Stop();
        for (auto* c : parent->particles) {
            EXPECT_FALSE(c->emitter->IsPlaying());
            EXPECT_EQ(c->emitter->ParticleCount(), 0u);
        }
    }
}

// The ray's points are in the laser node's own space. With the ship at z 50 and facing ahead, the
// enemy place at z 100 becomes (0, 0, 50) there.
TEST_F(ShotEffectTest, LaserAimsAtTheCurrentEnemyPlaceWithinItsScatter) {
    LaserRayController* laser = Laser(0.3f);
    struct Case {
        const char* name;
        glm::quat shipRotation;
        float randomTarget;
    };
    const Case cases[] = {
        {"facing the enemy, no scatter", glm::quat(1, 0, 0, 0), 0},
        {"facing the enemy, scatter 1", glm::quat(1, 0, 0, 0), 1},
        // The ship turns toward its enemy; the ray's points are in the ship's space and still land on it.
        {"ship turned, no scatter", glm::angleAxis(glm::radians(35.0f), glm::vec3(0, 1, 0)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent ship is turned, not the laser, so the aim must undo a rotation inherited
        // through the tree.
        laser->node->Parent()->localRotation = c.shipRotation;
        laser->randomTarget = c.randomTarget;
        // Scatter is random, so one shot could land close by luck; twenty make a limit that is too
        // wide likely to show.
        for (int shot = 0; shot < 20; ++shot) {
            laser->Shoot();
            // Checked before indexing, and on each shot, so repeated firing must replace the end
            // point and not append another.
            ASSERT_EQ(line->points.size(), 2u);
            EXPECT_EQ(line->points[0], glm::vec3(0, 0, 1.5f)) << "the muzzle stays where the scene put it";
            EXPECT_EQ(line->points[1], laser->target);
            const glm::vec3 world = glm::vec3(laser->node->WorldMatrix() * glm::vec4(laser->target, 1));
            // The miss is turned back into the ray's axes because scatter is sideways there, in x
            // and y, while the depth must match exactly. In world axes a turned ship would mix the
            // two.
            const glm::vec3 miss = glm::inverse(laser->node->WorldRotation()) * (world - glm::vec3(0, 0, 100));
            EXPECT_LE(std::abs(miss.x), c.randomTarget + 1e-3f);
            EXPECT_LE(std::abs(miss.y), c.randomTarget + 1e-3f);
            EXPECT_NEAR(miss.z, 0, 1e-3f);
            EXPECT_EQ(laser->sparks->localPosition, laser->target);
        }
    }
    // The next enemy place once the controller has moved on.
    laser->node->Parent()->localRotation = glm::quat(1, 0, 0, 0);
    laser->randomTarget = 0;
    gc->enemyContainerIndex = 1;
    laser->Shoot();
    // The place at (40, 10, 250) minus the ship at (0, 0, 50) gives (40, 10, 200).
    EXPECT_NEAR(glm::distance(laser->target, glm::vec3(40, 10, 200)), 0, 1e-3f);

    // Without aiming it fires straight ahead.
    laser->setTarget = false;
    laser->Shoot();
    // The index still points at the second place, so an aimed shot would give (40, 10, 200) here.
    EXPECT_EQ(laser->target, glm::vec3(0, 0, 50));
    EXPECT_EQ(line->points[1], glm::vec3(0, 0, 50));
}

TEST_F(ShotEffectTest, LaserShowsDriftsAndFlickersUntilItsDurationRunsOut) {
    LaserRayController* laser = Laser(0.25f);  // 16 frames of 1/64 s
    laser->randomTarget = 0;
    EXPECT_FALSE(line->visible) << "hidden until it fires";
    laser->Shoot();
    EXPECT_TRUE(line->visible);
    EXPECT_TRUE(laser->shooting);
    EXPECT_TRUE(sparkEmitter->IsPlaying());
    // Both values are copied right after the shot, because target moves with every frame while
    // drift stays the rate to compare it with.
    const glm::vec3 start = laser->target;
    const glm::vec3 drift = laser->drift;
    EXPECT_LE(std::abs(drift.x), 1.0f);
    EXPECT_LE(std::abs(drift.y), 1.0f);
    EXPECT_EQ(drift.z, 0.0f);

    std::vector<float> alphas;
    // Stops one frame short of the end, since frame 16 completes the 0.25 s and switches the ray
    // off.
    for (int f = 1; f <= 15; ++f) {
        Frames(1);
        ASSERT_TRUE(laser->shooting) << "frame " << f;
        alphas.push_back(line->startColor.a);
        EXPECT_EQ(line->endColor, line->startColor);
        EXPECT_EQ(line->startColor.r, 1.0f);
        // Drift is in units per second: after 8 frames, 0.125 s, the target has moved by an eighth
        // of it. It counts from the start point, so an error that builds up would show.
        const glm::vec3 expected = start + drift * static_cast<float>(f * Frame);
        EXPECT_NEAR(glm::distance(laser->target, expected), 0, 1e-4f);
        EXPECT_EQ(line->points[1], laser->target);
        EXPECT_EQ(laser->sparks->localPosition, laser->target);
    }
    // With just two brightness levels allowed, a change at every frame means they alternate
    // strictly.
    for (size_t k = 1; k < alphas.size(); ++k) EXPECT_NE(alphas[k], alphas[k - 1]) << "flickers every frame";
    for (float a : alphas) EXPECT_TRUE(a == 1.0f || a == 0.75f) << a;

    Frames(1);
    EXPECT_FALSE(laser->shooting) << "stops by itself after its duration";
    EXPECT_FALSE(line->visible);
    EXPECT_FALSE(sparkEmitter->IsPlaying());
    // Sparks live 0.2 s and the last ones are younger than that, so the count is 0 because the ray
    // clears them when it ends.
    EXPECT_EQ(sparkEmitter->ParticleCount(), 0u);
}

TEST_F(ShotEffectTest, StopHidesEitherRayAtOnce) {
    LaserRayController* laser = Laser(1);
    // Taken before Tesla is called, which overwrites both fixture pointers.
    engine::LineRenderer* laserLine = line;
    engine::ParticleSystem* laserSparks = sparkEmitter;
    TeslaRayController* tesla = Tesla(1);
    engine::LineRenderer* teslaLine = line;
    engine::ParticleSystem* teslaSparks = sparkEmitter;
    laser->Shoot();
    tesla->Shoot();
    // Three frames are about 0.047 s, time for roughly two sparks at 50 a second, so the empty
    // emitters checked later mean something.
    Frames(3);
    ASSERT_TRUE(laserLine->visible);
    ASSERT_TRUE(teslaLine->visible);
    ASSERT_GT(laserSparks->ParticleCount() + teslaSparks->ParticleCount(), 0u);

    laser->Stop();
    tesla->Stop();
    // The flags are copied into the tuples after both Stop calls, so the loop checks the state as
    // it was at that moment.
    for (auto [visible, shooting, sparks] : {std::tuple{laserLine->visible, laser->shooting, laserSparks},
                                             std::tuple{teslaLine->visible, tesla->shooting, teslaSparks}}) {
        EXPECT_FALSE(visible);
        EXPECT_FALSE(shooting);
        EXPECT_FALSE(sparks->IsPlaying());
        EXPECT_EQ(sparks->ParticleCount(), 0u);
    }
    // Nothing brings them back until the next shot.
    Frames(5);
    // Only 8 of the 64 frames in each ray's second have passed, so the lines are dark because of
    // Stop and not because time ran out.
    EXPECT_FALSE(laserLine->visible);
    EXPECT_FALSE(teslaLine->visible);
}

TEST_F(ShotEffectTest, TeslaArcBowsMostAtItsMiddleAndEndsByItself) {
    TeslaRayController* tesla = Tesla(0.125f);  // 8 frames
    struct Case {
        int vertices;
        size_t points;
    };
    // An even, an odd and two degenerate counts. With 0 vertices the line still keeps its one
    // starting point.
    for (Case c : {Case{10, 10}, Case{7, 7}, Case{1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.vertices);
        tesla->vertices = c.vertices;
        tesla->randomTarget = 0;
        tesla->randomCurve = 0.5f;
        // No frame runs between the cases, so each shot must rebuild the line at once, even over a
        // ray that is still active.
        tesla->Shoot();
        EXPECT_EQ(tesla->target, glm::vec3(0, 0, 52));
        ASSERT_EQ(line->points.size(), c.points);
        EXPECT_EQ(line->points[0], glm::vec3(0));
        const int h = c.vertices / 2;
        // Counts of 0 and 1 make h zero, but they never enter this loop, so the division by h
        // below is not reached.
        for (int k = 1; k < c.vertices; ++k) {
            // Off the straight line by the bow, most in the middle, along the same sideways direction.
            const glm::vec3 straight = tesla->target * (static_cast<float>(k) / static_cast<float>(c.vertices));
            const glm::vec3 off = line->points[k] - straight;
            // With 10 vertices h is 5: point 5 gives sin(pi/2) = 1, the full bow, and points 1 and
            // 9 both give about 0.31. With 7, h is 3 and point 6 gives 0, back on the straight
            // line.
            const float bow = std::sin((h - std::abs(k - h)) * 1.5707964f / h);
            EXPECT_NEAR(glm::distance(off, tesla->displacement * bow), 0, 1e-4f) << k;
        }
        EXPECT_LE(std::abs(tesla->displacement.x), 0.5f);
        EXPECT_LE(std::abs(tesla->displacement.y), 0.5f);
        EXPECT_EQ(tesla->displacement.z, 0);
    }

    // With jitter every point strays at most randomTarget per axis; the arc is reshaped every frame.
    tesla->vertices = 10;
    tesla->randomTarget = 0.3f;
    // Without a bow, the distance from the straight line is jitter alone.
    tesla->randomCurve = 0;
    tesla->Shoot();
    for (int f = 1; f <= 7; ++f) {
        // A copy, because the next frame reshapes the same vector.
        const std::vector<glm::vec3> before = line->points;
        Frames(1);
        ASSERT_TRUE(tesla->shooting) << f;
        EXPECT_NE(line->points, before);
        for (int k = 1; k < 10; ++k) {
            const glm::vec3 off = line->points[k] - tesla->target * (k / 10.0f);
            // The limit holds for each axis by itself, so a point may lie up to about 0.52 away in
            // a straight line.
            EXPECT_LE(std::max({std::abs(off.x), std::abs(off.y), std::abs(off.z)}), 0.3f + 1e-4f);
        }
        EXPECT_EQ(tesla->sparks->localPosition, tesla->target);
    }
    Frames(1);
    EXPECT_FALSE(tesla->shooting);
    EXPECT_FALSE(line->visible);
}

TEST_F(ShotEffectTest, HomingVolleyKeepsItsTargetWhileInFlightAndTurnsWithoutSpeedingUp) {
    engine::Node* n = root->CreateChild("homing");
    engine::ParticleSystem* ps = Emitter(n, 0.5f);  // 32 frames
    ps->startSpeed = 30;
    // Sideways fire gives no speed toward the enemy, so any forward speed seen later comes from
    // steering.
    ps->startDirection = glm::vec3(1, 0, 0);  // fired sideways
    auto* homing = n->AddComponent<TestHomingParticle>();
    homing->burstCount = 2;
    homing->forceToTarget = 40;
    homing->Create();

    homing->Shoot();
    // The aim scatters by up to 2 in x and y but keeps the exact depth of the enemy place.
    const glm::vec3 first = homing->target;
    EXPECT_LE(std::abs(first.x), 2.0f);
    EXPECT_LE(std::abs(first.y), 2.0f);
    EXPECT_EQ(first.z, 100.0f);

    // Ten of the 32 frames of life, so both particles are still in flight and can be measured.
    Frames(10);
    ASSERT_EQ(ps->ParticleCount(), 2u);
    for (const engine::Particle& p : ps->Particles()) {
        EXPECT_NEAR(glm::length(p.velocity), 30, 1e-3f) << "the speed stays";
        EXPECT_GT(p.velocity.z, 1.0f) << "turned toward the enemy ahead";
    }

    // The controller moves on while the volley flies: a second shot keeps the old aim.
    gc->enemyContainerIndex = 1;
    // Live particles from the first volley hold the aim, even though the controller already points
    // at the other place.
    homing->Shoot();
    EXPECT_EQ(homing->target, first);
    // The second volley left at frame 10 and lives until frame 42. At frame 50 the emitter is
    // empty, and the next shot may choose a new target.
    Frames(40);
    ASSERT_EQ(ps->ParticleCount(), 0u);
    homing->Shoot();
    EXPECT_NEAR(homing->target.x, 40, 2.0f);
    EXPECT_NEAR(homing->target.y, 10, 2.0f);
    EXPECT_EQ(homing->target.z, 250.0f);
}

TEST_F(ShotEffectTest, HomingFollowerSteersOnlyItsOwnParticles) {
    engine::Node* n = root->CreateChild("homing");
    engine::ParticleSystem* ps = Emitter(n, 5);
    ps->startDirection = glm::vec3(1, 0, 0);
    engine::ParticleSystem* follower = Emitter(n->CreateChild("trail"), 5);
    // The two emitters start in opposite directions, so both gaining forward speed cannot come
    // from their launch.
    follower->startDirection = glm::vec3(-1, 0, 0);
    auto* homing = n->AddComponent<TestHomingParticle>();
    homing->followerParticleSystem = follower;
    homing->rotateTowardsTarget = true;
    homing->burstCount = 5;
    homing->Create();
    // Two particles against a burst of five, so mixing up the two counts would show.
    follower->Emit(2);
    homing->Shoot();

    Frames(3);
    EXPECT_EQ(ps->ParticleCount(), 5u);
    EXPECT_EQ(follower->ParticleCount(), 2u) << "the follower's count is its own";
    for (const engine::Particle& p : follower->Particles()) {
        // No start speed is set in this test, so the 5 is the particle system's default, which
        // steering must preserve.
        EXPECT_NEAR(glm::length(p.velocity), 5, 1e-3f);
        EXPECT_GT(p.velocity.z, 0.0f) << "steered like the main volley";
    }
    // One rotation is kept for each particle of the main emitter, in the same order; the
    // follower's two add none.
    ASSERT_EQ(homing->ParticleRotations().size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(glm::distance(homing->ParticleRotations()[i], TestHomingParticle::RotationAlong(ps->Particles()[i].velocity)), 0,
                    1e-4f);
}

// Expected angles are in degrees about x, y and z. Upward motion is a negative x angle, and (1, 0,
// 1) shows that the velocity need not have length 1.
TEST(HomingRotationTest, TurnsTheForwardAxisAlongTheVelocity) {
    struct Case {
        glm::vec3 velocity;
        glm::vec3 degrees;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 0}},     {{1, 0, 0}, {0, 90, 0}},   {{-1, 0, 0}, {0, -90, 0}},
        {{0, 1, 0}, {-90, 0, 0}},   {{0, -1, 0}, {90, 0, 0}},  {{1, 0, 1}, {0, 45, 0}},
        {{0, 1, 1}, {-45, 0, 0}},   {{0, 0, -1}, {-180, 180, 0}},  // sign of 0 counts as +
    };
    for (const Case& c : cases) {
        const glm::vec3 r = TestHomingParticle::RotationAlong(c.velocity);
        // Angles are compared as plain numbers, so -180 and 180 count as different even though
        // they describe the same turn.
        EXPECT_NEAR(glm::distance(r, c.degrees), 0, 1e-3f) << c.velocity.x << "," << c.velocity.y << "," << c.velocity.z;
    }
}

// The laser on the player's ship in the real game: the ship turns toward each new enemy while the
// fleet moves on, and every ray still ends on the current enemy's place.
namespace {
// Needs a full game because the ship's turning, the kills and the fleet's moves come from the
// running controller.
class LaserInGameTest : public testing_support::GameFixture {
protected:
    void SetUp() override { StartGame(17); }
};
}  // namespace

TEST_F(LaserInGameTest, EveryRayEndsOnTheCurrentEnemyAcrossMoves) {
    {
        engine::Node* shot = scene.player->node->CreateChild("Laser");
        shot->localPosition = glm::vec3(0, -0.3f, 2);
        auto* ray = shot->AddComponent<engine::LineRenderer>();
        ray->points = {glm::vec3(0)};
        engine::Node* sparks = shot->CreateChild("Sparks");
        auto* sparkEmitter = sparks->AddComponent<engine::ParticleSystem>();
        sparkEmitter->emissionRate = 60;
        auto* laser = shot->AddComponent<LaserRayController>();
        laser->duration = 0.3f;
        laser->sparks = sparks;
        laser->Create();
        // Swapped in once Create has finished, so the player's next shot already goes through a
        // complete laser.
        scene.player->shootParticle = laser;

        int rays = 0;
        float largestTurn = 0;
        const uint64_t kills = gc->stats.enemyKills;
        for (int f = 0; f < 45 * 12; ++f) {
            // A tap may fire nothing, so the counter tells whether there is a new ray to check.
            const uint64_t shots = laser->ShotsFired();
            scene.player->Shoot(true);
            if (laser->ShotsFired() > shots) {
                ++rays;
                // Checked before the loop runs on, while ship and enemy are still where the shot
                // found them. Scatter of 1 on two axes reaches at most about 1.41, hence the limit
                // of 1.5.
                const glm::vec3 end = glm::vec3(shot->WorldMatrix() * glm::vec4(ray->points[1], 1));
                // Within the scatter (1 sideways each way) of the enemy's place.
                EXPECT_LE(glm::distance(end, gc->EnemyContainer()->WorldPosition()), 1.5f) << "frame " << f;
                // The angle between the laser's world rotation and no rotation at all. Without a
                // real turn, the aim checks above would pass trivially.
                largestTurn = std::max(largestTurn, glm::degrees(glm::angle(shot->WorldRotation())));
            }
            loop.Run(1);
        }
        EXPECT_GT(gc->stats.enemyKills, kills + 2) << "the rays killed enemies";
        EXPECT_GT(rays, 45 * 3);  // none while a new enemy is still invulnerable
        EXPECT_GT(largestTurn, 5.0f) << "the ship really turned between enemies";
    }
}
