// SmoothDamp: a critically damped approach that never passes its target, whatever the frame rate.
#include "engine/core/MathUtil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace Engine;

namespace {

/// Runs `seconds` of steps of `dt` from `from` towards a fixed `to`; checks every step on the way.
float Approach(float from, float to, float smoothTime, float dt, float seconds, float& velocity)
{
    float x = from;
    const int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < steps; ++i)
    {
        const float next = SmoothDamp(x, to, velocity, smoothTime, dt);
        EXPECT_LE(std::abs(to - next), std::abs(to - x)) << "step " << i << ": moved away";
        EXPECT_GE((to - next) * (to - from), 0.0f) << "step " << i << ": passed the target";
        x = next;
    }
    return x;
}

TEST(SmoothDamp, ClosesAJumpTheSameWayAtEveryFrameRateWithoutPassingIt)
{
    // The exact critically damped path from rest: gap(t) = (1 + ωt)·e^(−ωt) with ω = 2 / smoothTime.
    const float smoothTime = 0.1f;
    const auto gapAt = [](float t) { return (1.0f + 20.0f * t) * std::exp(-20.0f * t); };
    for (float fps : {20.0f, 30.0f, 60.0f, 144.0f, 240.0f})
    {
        const float dt = 1.0f / fps;
        for (float seconds : {0.1f, 0.3f, 0.5f})
        {
            float velocity = 0.0f;
            const float x = Approach(0.0f, 1.0f, smoothTime, dt, seconds, velocity);
            const float t = static_cast<float>(std::lround(seconds / dt)) * dt;
            EXPECT_NEAR(1.0f - x, gapAt(t), 1e-4f) << fps << " fps after " << seconds << " s";
            EXPECT_GT(velocity, 0.0f);
        }
    }
    float velocity = 0.0f;
    EXPECT_LT(1.0f - Approach(0.0f, 1.0f, smoothTime, 1.0f / 60.0f, 0.3f, velocity), 0.05f);
}

TEST(SmoothDamp, ACarriedVelocityThatWouldSwingPastStopsAtTheTarget)
{
    // Moving fast towards a target that is close: the spring would swing through it.
    float velocity = 30.0f;
    float x = SmoothDamp(0.9f, 1.0f, velocity, 0.1f, 1.0f / 30.0f);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(velocity, 0.0f);

    // In 3D the whole point moves as one spring and stops at the target as well.
    glm::vec3 v(0.0f, 0.0f, -40.0f);
    const glm::vec3 p = SmoothDamp(glm::vec3(0, 0, 0.1f), glm::vec3(0.0f), v, 0.1f, 1.0f / 30.0f);
    EXPECT_EQ(p, glm::vec3(0.0f));
    EXPECT_EQ(v, glm::vec3(0.0f));

    // A velocity away from the target is carried on and turned round smoothly: no jump back.
    velocity = -5.0f;
    x = SmoothDamp(0.0f, 1.0f, velocity, 0.1f, 1.0f / 60.0f);
    EXPECT_LT(x, 0.0f);
    EXPECT_GT(velocity, -5.0f);
}

TEST(SmoothDamp, DegenerateStepsAreSafe)
{
    struct Case
    {
        const char* Name;
        float SmoothTime;
        float Dt;
        float Expected;
        float ExpectedVelocity;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"no time passes", 0.1f, 0.0f, 0.0f, 2.0f},
        {"negative time", 0.1f, -0.5f, 0.0f, 2.0f},
        {"NaN time", 0.1f, nan, 0.0f, 2.0f},
        {"zero smoothing arrives at once", 0.0f, 0.1f, 1.0f, 0.0f},
        {"NaN smoothing arrives at once", nan, 0.1f, 1.0f, 0.0f},
        {"a huge step arrives", 0.1f, 1000.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        float velocity = 2.0f;
        EXPECT_EQ(SmoothDamp(0.0f, 1.0f, velocity, c.SmoothTime, c.Dt), c.Expected) << c.Name;
        EXPECT_EQ(velocity, c.ExpectedVelocity) << c.Name;
    }
}

} // namespace
