#include "engine/ParticleSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <glm/geometric.hpp>
#include <vector>

#include "engine/FrameLoop.h"
#include "engine/Random.h"
#include "engine/Task.h"

using namespace engine;

namespace {

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        FrameLoop::Instance().RunFrame(0);  // brings the task scheduler's frame count in line
    }

    ParticleSystem* MakeEmitter() {
        ParticleSystem* ps = Node::Create("emitter")->AddComponent<ParticleSystem>();
        ps->simulateEachFrame = false;
        return ps;
    }
};

}  // namespace

TEST_F(ParticleSystemTest, EmitsAtItsRateOnlyWhilePlaying) {
    ParticleSystem* ps = MakeEmitter();
    ps->emissionRate = 10;
    ps->startLifetime = 100;
    ps->Simulate(1);
    EXPECT_EQ(ps->ParticleCount(), 0u) << "not playing yet";

    ps->Play();
    EXPECT_TRUE(ps->IsPlaying());
    // Fractions of a particle carry over: 0.25 s steps at 10/s give 2.5 per step.
    ps->Simulate(0.25f);
    EXPECT_EQ(ps->ParticleCount(), 2u);
    ps->Simulate(0.25f);
    EXPECT_EQ(ps->ParticleCount(), 5u);
    ps->Stop();
    ps->Simulate(1);
    EXPECT_EQ(ps->ParticleCount(), 5u) << "stopping keeps the live particles";
    EXPECT_FALSE(ps->IsPlaying());
}

TEST_F(ParticleSystemTest, NeverExceedsItsMaximum) {
    ParticleSystem* ps = MakeEmitter();
    ps->maxParticles = 7;
    ps->emissionRate = 1000;
    ps->startLifetime = 100;
    ps->Play();
    ps->Simulate(1);
    EXPECT_EQ(ps->ParticleCount(), 7u);
    ps->Emit(3);
    EXPECT_EQ(ps->ParticleCount(), 7u);
}

TEST_F(ParticleSystemTest, ParticlesMoveAgeAndExpire) {
    ParticleSystem* ps = MakeEmitter();
    ps->startLifetime = 1;
    ps->startSpeed = 4;
    ps->startDirection = {0, 1, 0};
    ps->startSize = 0.5f;
    ps->startColor = {0.1f, 0.2f, 0.3f, 0.4f};
    ps->Emit(1);
    ASSERT_EQ(ps->ParticleCount(), 1u);
    const Particle born = ps->Particles()[0];
    EXPECT_EQ(born.size, 0.5f);
    EXPECT_EQ(born.color, (Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(born.startLifetime, 1);

    ps->Simulate(0.25f);
    const Particle& p = ps->Particles()[0];
    EXPECT_NEAR(p.position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(p.lifetime, 0.75f, 1e-6f);
    ps->Simulate(0.75f);
    EXPECT_EQ(ps->ParticleCount(), 0u) << "a particle is gone when its lifetime runs out";
}

TEST_F(ParticleSystemTest, NonLoopingEmitterStopsAfterItsDuration) {
    ParticleSystem* ps = MakeEmitter();
    ps->looping = false;
    ps->duration = 1;
    ps->emissionRate = 10;
    ps->startLifetime = 100;
    ps->Play();
    ps->Simulate(0.5f);
    EXPECT_TRUE(ps->IsPlaying());
    // The step that crosses the end only emits for the part before it.
    ps->Simulate(1.5f);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 10u);
    ps->Simulate(1);
    EXPECT_EQ(ps->ParticleCount(), 10u);
}

TEST_F(ParticleSystemTest, BornInsideTheBoxAndTheConeAsSetAtEachEmission) {
    // One emitter whose cone changes between bursts: each burst follows the settings of its moment.
    struct Case { glm::vec3 direction; float spread; };
    const Case cases[] = {{{1, 0, 0}, 30}, {{0, 0, -3}, 30}, {{0, 0, -3}, 10}, {{0, 2, 0}, 0}, {{1, 0, 0}, 30}};
    ParticleSystem* ps = MakeEmitter();
    ps->maxParticles = 500;
    ps->boxHalfExtents = {2, 3, 4};
    ps->startSpeed = 2;
    Random::InitState(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction.x << "," << c.direction.y << "," << c.direction.z << " spread " << c.spread);
        ps->startDirection = c.direction;
        ps->spreadAngle = c.spread;
        ps->Clear();
        ps->Emit(500);
        const glm::vec3 axis = glm::normalize(c.direction);
        bool spread = false;
        for (const Particle& p : ps->Particles()) {
            EXPECT_LE(std::abs(p.position.x), 2.0f);
            EXPECT_LE(std::abs(p.position.y), 3.0f);
            EXPECT_LE(std::abs(p.position.z), 4.0f);
            EXPECT_NEAR(glm::length(p.velocity), 2.0f, 1e-4f);
            const float cosine = glm::dot(glm::normalize(p.velocity), axis);
            EXPECT_GE(cosine, std::cos(glm::radians(c.spread)) - 1e-5f);
            if (cosine < std::cos(glm::radians(c.spread / 2))) spread = true;
        }
        EXPECT_EQ(spread, c.spread > 0) << "directions use the cone, not just its axis";
    }
}

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
    auto run = [this] {
        Scene::Current().Clear();
        ParticleSystem* ps = MakeEmitter();
        ps->boxHalfExtents = {5, 5, 5};
        ps->spreadAngle = 45;
        ps->emissionRate = 50;
        ps->startLifetime = 0.5f;
        Random::InitState(1234);
        ps->Play();
        for (int i = 0; i < 60; ++i) ps->Simulate(1 / 45.0f);
        return ps->Particles();
    };
    const std::vector<Particle> a = run();
    const std::vector<Particle> b = run();
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position) << i;
        EXPECT_EQ(a[i].velocity, b[i].velocity) << i;
        EXPECT_EQ(a[i].lifetime, b[i].lifetime) << i;
    }
}

TEST_F(ParticleSystemTest, ParticlesCanBeReadAndRewrittenThroughABuffer) {
    ParticleSystem* ps = MakeEmitter();
    ps->maxParticles = 8;
    ps->startLifetime = 10;
    ps->Emit(5);
    std::vector<Particle> buffer(ps->maxParticles);

    // A buffer smaller than the live count gets only what fits.
    EXPECT_EQ(ps->GetParticles(std::span<Particle>(buffer.data(), 3)), 3u);

    const size_t n = ps->GetParticles(buffer);
    ASSERT_EQ(n, 5u);
    for (size_t i = 0; i < n; ++i) buffer[i].velocity = {0, 0, 600};
    ps->SetParticles(buffer, n);
    ASSERT_EQ(ps->ParticleCount(), 5u);
    for (const Particle& p : ps->Particles()) EXPECT_EQ(p.velocity, glm::vec3(0, 0, 600));

    // Writing fewer drops the rest; writing more than the maximum keeps the maximum.
    ps->SetParticles(buffer, 2);
    EXPECT_EQ(ps->ParticleCount(), 2u);
    std::vector<Particle> many(20, buffer[0]);
    ps->SetParticles(many, many.size());
    EXPECT_EQ(ps->ParticleCount(), 8u);
}

TEST_F(ParticleSystemTest, FrameLoopSimulatesActiveEmittersOnly) {
    Node* n = Node::Create("emitter");
    ParticleSystem* ps = n->AddComponent<ParticleSystem>();
    ps->emissionRate = 45;
    ps->startLifetime = 100;
    ps->Play();
    for (int i = 0; i < 45; ++i) FrameLoop::Instance().RunFrame(1 / 45.0);
    EXPECT_NEAR(static_cast<double>(ps->ParticleCount()), 45.0, 1.0);

    const size_t before = ps->ParticleCount();
    n->SetActive(false);
    for (int i = 0; i < 10; ++i) FrameLoop::Instance().RunFrame(1 / 45.0);
    EXPECT_EQ(ps->ParticleCount(), before);

    // Destroying the emitter takes it out of the loop.
    n->SetActive(true);
    Node::Destroy(n);
    FrameLoop::Instance().RunFrame(1 / 45.0);
    EXPECT_EQ(FrameLoop::Instance().update.Count(), 0u);
}

TEST_F(ParticleSystemTest, AnIdleEmitterSleepsUntilItIsGivenWorkAndThenPlaysAsBefore) {
    // Asleep from the start and after each play-out; each way of giving it work wakes it, and it is
    // simulated from the next frame on.
    Node* n = Node::Create("emitter");
    ParticleSystem* ps = n->AddComponent<ParticleSystem>();
    ps->emissionRate = 0;
    ps->startLifetime = 0.2f;
    ps->startSpeed = 10;
    for (int i = 0; i < 30; ++i) FrameLoop::Instance().RunFrame(1 / 45.0);  // asleep from the start
    const struct {
        const char* what;
        std::function<void()> wake;
        size_t live;
    } wakes[] = {
        {"Emit", [&] { ps->Emit(3); }, 3},
        {"SetParticles", [&] { std::vector<Particle> one(1); one[0].lifetime = 0.2f; one[0].velocity = {0, 0, 10}; ps->SetParticles(one, 1); }, 1},
        {"Play", [&] { ps->emissionRate = 45; ps->looping = false; ps->duration = 0.1f; ps->Play(); }, 0},
    };
    for (const auto& w : wakes) {
        SCOPED_TRACE(w.what);
        w.wake();
        EXPECT_EQ(ps->ParticleCount(), w.live);
        FrameLoop::Instance().RunFrame(1 / 45.0);
        // Simulated in the frame after it woke: the particles moved, or the emitter emitted.
        ASSERT_GT(ps->ParticleCount(), 0u);
        if (w.live > 0) {
            EXPECT_GT(ps->Particles()[0].position.z, 0.0f);
        }
        for (int i = 0; i < 45; ++i) FrameLoop::Instance().RunFrame(1 / 45.0);
        EXPECT_EQ(ps->ParticleCount(), 0u) << "played out";
        EXPECT_FALSE(ps->IsPlaying());
        ps->emissionRate = 0;
    }
    EXPECT_EQ(FrameLoop::Instance().update.Count(), 1u) << "asleep, but still hooked in";
}
