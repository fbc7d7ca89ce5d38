#include "engine/ParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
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

namespace {

// Stepping done the plain way, every particle every step: the reference the emitter's lazy stepping
// must match bit for bit (count, order, positions, lifetimes).
void PlainStep(std::vector<Particle>& live, float dt) {
    for (size_t i = 0; i < live.size();) {
        live[i].lifetime -= dt;
        if (live[i].lifetime <= 0) {
            live[i] = live.back();
            live.pop_back();
            continue;
        }
        live[i].position += live[i].velocity * dt;
        ++i;
    }
}

void ExpectSameParticles(const std::vector<Particle>& a, const std::vector<Particle>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position) << what << ", particle " << i;
        EXPECT_EQ(a[i].velocity, b[i].velocity) << what << ", particle " << i;
        EXPECT_EQ(a[i].lifetime, b[i].lifetime) << what << ", particle " << i;
        EXPECT_EQ(a[i].startLifetime, b[i].startLifetime) << what << ", particle " << i;
    }
}

// The step lengths of a run: fixed steps, a stretch of longer ones, a paused step, fixed again.
float StepLength(int step) {
    if (step >= 90 && step < 110) return 1 / 30.0f;
    if (step == 130) return 0;
    return 1 / 45.0f;
}

struct LazyCase {
    const char* name;
    size_t maxParticles;
    std::function<void(ParticleSystem&)> setUp;
    // What an effect does to the emitter before step `step` (emits, rewrites, steers).
    std::function<void(ParticleSystem&, int step)> drive;
};

const LazyCase LazyCases[] = {
    {"a stream", 600,
     [](ParticleSystem& ps) {
         ps.emissionRate = 300;
         ps.startLifetime = 0.7f;
         ps.boxHalfExtents = {60, 60, 0};
         ps.spreadAngle = 20;
         ps.Play();
     },
     [](ParticleSystem&, int) {}},
    {"bursts given uneven lifetimes as they are born", 60,
     [](ParticleSystem& ps) {
         ps.emissionRate = 0;
         ps.startLifetime = 1.1f;
         ps.spreadAngle = 180;
     },
     [](ParticleSystem& ps, int step) {
         if (step % 40 != 0) return;
         ps.Clear();
         ps.Emit(60);
         for (Particle& p : ps.EditParticles()) {
             p.velocity *= Random::Range(0.35f, 1.0f);
             p.lifetime = p.startLifetime = p.startLifetime * Random::Range(0.6f, 1.0f);
         }
     }},
    // Its velocity set every step from 20 to 170: a log longer than the small emitter's room.
    {"a small stream sped up every step", 100,
     [](ParticleSystem& ps) {
         ps.emissionRate = 60;
         ps.startLifetime = 1.5f;
         ps.boxHalfExtents = {5, 5, 0};
         ps.Play();
     },
     [](ParticleSystem& ps, int step) {
         if (step >= 20 && step < 170) ps.SetVelocity({0, 0.5f * static_cast<float>(step), 100.0f + 3.0f * static_cast<float>(step)});
     }},
    {"a big stream sped up every step", 600,
     [](ParticleSystem& ps) {
         ps.emissionRate = 300;
         ps.startLifetime = 2;
         ps.boxHalfExtents = {60, 60, 0};
         ps.Play();
     },
     [](ParticleSystem& ps, int step) {
         if (step % 3 != 1) ps.SetVelocity({0, 0, 100.0f + 5.0f * static_cast<float>(step)});
     }},
    // Steered every step while a volley lives, then lazy again for the next one.
    {"volleys steered every step", 24,
     [](ParticleSystem& ps) {
         ps.emissionRate = 0;
         ps.startLifetime = 0.5f;
         ps.spreadAngle = 30;
     },
     [](ParticleSystem& ps, int step) {
         if (step % 45 == 0) ps.Emit(24);
         if (step % 45 < 10) return;  // let the volley fly on its own first
         for (Particle& p : ps.EditParticles()) p.velocity += (glm::vec3(0, 0, 30) - p.position) * 0.05f;
     }},
    // Bursts living 9 s among bursts of 0.4 s: deaths too far ahead to count by step, even from the
    // changes of step length on.
    {"long and short bursts", 200,
     [](ParticleSystem& ps) {
         ps.emissionRate = 0;
         ps.spreadAngle = 90;
     },
     [](ParticleSystem& ps, int step) {
         if (step % 50 != 0) return;
         ps.startLifetime = (step / 50) % 2 ? 0.4f : 9.0f;
         ps.Emit(10);
     }},
    {"particles written in, some with no lifetime left", 16,
     [](ParticleSystem& ps) {
         ps.emissionRate = 20;
         ps.startLifetime = 3;
         ps.Play();
     },
     [](ParticleSystem& ps, int step) {
         if (step != 50 && step != 140) return;
         std::vector<Particle> written(ps.ParticleCount() + 3);
         const size_t n = ps.GetParticles(written);
         for (size_t i = 0; i < written.size(); ++i) {
             if (i >= n) written[i].velocity = {1, 2, 3};
             if (i % 3 == 0) written[i].lifetime = i % 2 ? 0.0f : -1.0f;
         }
         ps.SetParticles(written, written.size());
     }},
};

}  // namespace

TEST_F(ParticleSystemTest, LazySteppingMatchesStepping) {
    // Each case played three times from one seed: read after every step (checked against the plain
    // stepping, one step at a time), read now and then, and read only at the end. All three must end
    // the same, bit for bit.
    constexpr int Steps = 420;
    for (const LazyCase& c : LazyCases) {
        SCOPED_TRACE(c.name);
        auto play = [&](int readEvery, bool checkEachStep) {
            Scene::Current().Clear();
            ParticleSystem* ps = MakeEmitter();
            ps->maxParticles = c.maxParticles;
            ps->startSpeed = 40;
            Random::InitState(99);
            c.setUp(*ps);
            std::vector<Particle> plain;
            for (int step = 0; step < Steps; ++step) {
                c.drive(*ps, step);
                if (checkEachStep) plain = ps->Particles();
                const float dt = StepLength(step);
                ps->Simulate(dt);
                if (readEvery > 0 && step % readEvery == 0) (void)ps->Particles();
                if (!checkEachStep) continue;
                PlainStep(plain, dt);
                // What the plain step kept comes first, in its order; the rest was born in this step.
                const std::vector<Particle>& now = ps->Particles();
                EXPECT_LE(plain.size(), now.size()) << "step " << step;
                const std::vector<Particle> kept(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(std::min(plain.size(), now.size())));
                ExpectSameParticles(kept, plain, "one step");
                if (::testing::Test::HasFailure()) return std::vector<Particle>{};
            }
            return ps->Particles();
        };
        const std::vector<Particle> eachStep = play(1, true);
        ASSERT_FALSE(::testing::Test::HasFailure());
        ASSERT_FALSE(eachStep.empty()) << "a case that ends with nothing live shows nothing";
        ExpectSameParticles(play(37, false), eachStep, "read now and then");
        ExpectSameParticles(play(0, false), eachStep, "read at the end");
    }
}

TEST_F(ParticleSystemTest, LifetimesAStepCannotShortenNeverRunOut) {
    // The step of death is counted when a particle is born: lifetimes the step cannot bring down
    // (far longer than the step, not a number) must neither run out nor keep the count going for ever,
    // and those with nothing left go at the next step.
    const struct {
        float lifetime;
        int stepsToLive;  // -1: for ever
    } cases[] = {
        {1e9f, -1}, {std::numeric_limits<float>::quiet_NaN(), -1}, {std::numeric_limits<float>::infinity(), -1},
        {0, 1},     {-1, 1},                                        {1 / 45.0f, 1},
        {0.5f, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lifetime);
        Scene::Current().Clear();
        ParticleSystem* ps = MakeEmitter();
        std::vector<Particle> one(1);
        one[0].lifetime = c.lifetime;
        one[0].velocity = {0, 0, 1};
        ps->SetParticles(one, 1);
        // The plain stepping of the same particle tells when it goes.
        std::vector<Particle> plain = one;
        int lived = 0;
        for (int step = 0; step < 100 && ps->ParticleCount() > 0; ++step) {
            ps->Simulate(1 / 45.0f);
            PlainStep(plain, 1 / 45.0f);
            ASSERT_EQ(ps->ParticleCount(), plain.size()) << "step " << step;
            if (ps->ParticleCount() > 0) ++lived;
        }
        if (c.stepsToLive < 0) {
            EXPECT_EQ(ps->ParticleCount(), 1u);
            EXPECT_EQ(lived, 100);
        } else {
            EXPECT_EQ(lived + 1, c.stepsToLive);
        }
    }
}

TEST_F(ParticleSystemTest, ABurstEmitterStopsPlayingWhenItsBurstIsGoneOrItsTimeIsUp) {
    // With nothing to emit, a burst emitter plays until its particles are gone or its duration is
    // over, whichever comes first; a new burst plays again.
    const struct {
        const char* what;
        float lifetime;
        float duration;
    } cases[] = {
        {"burst gone first", 0.2f, 5},
        {"time up first", 5, 0.5f},  // 0.5 s: over in the 23rd step of 1/45 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene::Current().Clear();
        ParticleSystem* ps = MakeEmitter();
        ps->emissionRate = 0;
        ps->looping = false;
        ps->startLifetime = c.lifetime;
        ps->duration = c.duration;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ps->Clear();
            ps->Emit(4);
            ps->Play();
            for (int step = 1; step <= 60; ++step) {
                ps->Simulate(1 / 45.0f);
                const bool live = ps->ParticleCount() > 0;
                const bool timeLeft = step < 23 || c.duration > 1;
                ASSERT_EQ(ps->IsPlaying(), live && timeLeft) << "step " << step;
                if (!ps->IsPlaying()) break;
            }
            EXPECT_FALSE(ps->IsPlaying());
        }
    }
}
