// Particle systems on the virtual clock: bursts and emission, lifetimes to the frame, the stop event once
// per play, motion under gravity, the fixed pool, and their own random draws.
#include "engine/core/Random.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/render/ParticleSystem.h"
#include "tests/support/EngineTestSupport.h"

#include <glm/gtc/quaternion.hpp>

using namespace Engine;

namespace {

// Plays particle systems in frames of 1/64 second, so that times set in seconds become whole frame
// counts: 0.25 is 16 frames and 0.125 is 8. A test makes a system, sets its fields, calls Play,
// advances the clock with Run, then compares particles and stop events. The stop events of all
// systems in a test go into one shared counter, so a test with several systems must know which of
// them can still stop.
constexpr float Delta = 1.0f / 64.0f; // exact in binary: ages add up without rounding

class ParticleSystemTest : public EngineTest::EngineTestBase
{
protected:
    ParticleSystem& MakeSystem(const std::string& name = "Fx")
    {
        SceneObject& object = World().CreateObject(name);
        ParticleSystem& fx = object.AddBehaviour<ParticleSystem>();
        fx.OnStopped.Subscribe([this] { ++Stopped; }).AddTo(Bag);
        return fx;
    }
    void Run(int frames) { App->RunFrames(frames, Delta); }

    // Belongs to the derived fixture, so it is destroyed before the base class and the application
    // held there.
    SubscriptionBag Bag;
    int Stopped = 0;
};

} // namespace

TEST_F(ParticleSystemTest, ABurstLivesItsLifetimeToTheFrameThenStopsOnce)
{
    ParticleSystem& fx = MakeSystem();
    fx.BurstCount = 12;
    fx.Lifetime = 0.25f; // 16 frames
    fx.Play();
    EXPECT_EQ(fx.ParticleCount(), 12) << "a burst is there at once";
    EXPECT_FALSE(fx.IsEmitting()) << "a burst alone emits nothing more";
    EXPECT_TRUE(fx.IsAlive());

    // After 15 frames the age is 15/64, just under 0.25. The 16th frame reaches the lifetime
    // exactly, and that already ends the particle.
    Run(15);
    EXPECT_EQ(fx.ParticleCount(), 12);
    EXPECT_EQ(Stopped, 0);
    Run(1);
    EXPECT_EQ(fx.ParticleCount(), 0);
    EXPECT_EQ(Stopped, 1) << "the frame the last particle dies";
    Run(30);
    EXPECT_EQ(Stopped, 1) << "once per play";

    // No frame runs between Play and Clear, so the second event comes from Clear itself. Each new
    // play can raise the event again.
    fx.Play();
    fx.Clear();
    EXPECT_EQ(Stopped, 2) << "cleared with nothing emitting: stopped at once";
}

TEST_F(ParticleSystemTest, EmissionRunsForItsDurationAndStopLetsTheLivingFinish)
{
    ParticleSystem& timed = MakeSystem("Timed");
    timed.BurstCount = 0;
    timed.EmissionRate = 32; // one every other frame
    timed.Duration = 0.5f;   // 32 frames
    timed.Lifetime = 10;
    timed.Play();
    // 32 a second × 1/64 second is half a particle a frame, so 32 frames give 16. A lifetime of 10
    // seconds is 640 frames, so none has died yet.
    Run(32);
    EXPECT_EQ(timed.ParticleCount(), 16);
    EXPECT_FALSE(timed.IsEmitting());
    Run(10);
    EXPECT_EQ(timed.ParticleCount(), 16);

    // The first system still holds its 16 particles through the rest of the test, about 170 frames
    // in all against their 640, so any stop event counted below comes from this one.
    ParticleSystem& looping = MakeSystem("Looping");
    looping.BurstCount = 0;
    looping.EmissionRate = 64;
    looping.Looping = true;
    looping.Lifetime = 0.125f; // 8 frames
    looping.Play();
    Run(100);
    EXPECT_TRUE(looping.IsEmitting());
    EXPECT_EQ(looping.ParticleCount(), 8) << "one a frame, each living eight";
    looping.Stop();
    EXPECT_EQ(Stopped, 0) << "its particles still live";
    // The youngest particle came in the last frame before Stop: it outlives seven more frames and
    // dies in the eighth.
    Run(7);
    EXPECT_EQ(Stopped, 0);
    EXPECT_GT(looping.ParticleCount(), 0);
    Run(1);
    EXPECT_EQ(looping.ParticleCount(), 0);
    EXPECT_EQ(Stopped, 1);

    looping.Play();
    Run(4);
    looping.GetSceneObject().SetActive(false);
    EXPECT_EQ(looping.ParticleCount(), 0) << "disabling removes the particles";
    Run(20);
    EXPECT_EQ(Stopped, 1) << "without a stop event";
    looping.Play();
    EXPECT_EQ(looping.ParticleCount(), 0) << "an inactive system does not play";
}

TEST_F(ParticleSystemTest, ParticlesFlyAlongTheObjectsUpAndFallWithGravity)
{
    ParticleSystem& fx = MakeSystem();
    fx.GetTransform().SetPosition({1, 2, 3});
    fx.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1))); // up is -x
    fx.BurstCount = 5;
    // Without spread or speed variation all five particles share one path, so a single expected
    // position fits them all.
    fx.SpreadAngle = 0;
    fx.StartSpeed = 4;
    fx.SpeedVariation = 0;
    fx.Gravity = {0, -8, 0};
    fx.Lifetime = 10;
    fx.Play();
    const int frames = 32;
    Run(frames);
    // Velocity first, then position, every frame: y falls by g × Δ² × n (n + 1) / 2.
    const float t = frames * Delta;
    // With 32 frames t is 0.5, so x = 1 - 2 = -1 and y = 2 - 8 × 528 / 4096 = 0.96875. The
    // continuous formula would give y = 1, which the tolerance below tells apart.
    const glm::vec3 expected{1 - 4 * t, 2 - 8 * Delta * Delta * frames * (frames + 1) / 2.0f, 3};
    for (const ParticleSystem::Particle& p : fx.Particles())
    {
        EXPECT_NEAR(p.Position.x, expected.x, 1e-4f);
        EXPECT_NEAR(p.Position.y, expected.y, 1e-4f);
        EXPECT_NEAR(p.Position.z, expected.z, 1e-4f);
    }
    EXPECT_EQ(fx.ColorAt(0.0f), fx.StartColor);
    EXPECT_EQ(fx.ColorAt(1.0f).w, 0.0f) << "faded out by the end of a life";
}

TEST_F(ParticleSystemTest, ThePoolIsFixedAndTheDrawsAreTheSystemsOwn)
{
    ParticleSystem& a = MakeSystem("A");
    a.MaxParticles = 10;
    a.BurstCount = 100;
    a.Lifetime = 1;
    ParticleSystem& b = MakeSystem("B");
    b.MaxParticles = 10;
    b.BurstCount = 10;
    b.Lifetime = 1;

    const std::uint64_t draws = Random::DrawCount();
    a.Play();
    b.Play();
    EXPECT_EQ(a.ParticleCount(), 10) << "emission beyond the pool is dropped";
    EXPECT_EQ(Random::DrawCount(), draws) << "gameplay's random sequence is untouched";
    // Neither system is given a seed here. One asked for 100 particles and the other for 10, so
    // dropping the surplus must not disturb the first ten.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.Particles()[static_cast<std::size_t>(i)].Velocity,
                  b.Particles()[static_cast<std::size_t>(i)].Velocity)
            << "the same seed, the same particles";

    const ParticleSystem::Particle* storage = a.Particles().data();
    for (int round = 0; round < 5; ++round)
    {
        a.Play();
        // 70 frames outlast the 64 of a lifetime, so each round ends with the pool empty; the
        // first round starts with it still full.
        Run(70);
    }
    EXPECT_EQ(a.Particles().data(), storage) << "the pool made at creation serves every play";
}
