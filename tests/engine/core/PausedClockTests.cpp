// The paused game clock the window holds while it is minimised or out of focus (Time::SetPaused).
#include "engine/core/Time.h"
#include "tests/support/EngineTestSupport.h"

using namespace Engine;

namespace {

using PausedClockTest = EngineTest::EngineTestBase;

} // namespace

TEST_F(PausedClockTest, APausedClockStopsGameTimeAndPhysicsButNotRealTime)
{
    // A scale other than 1 shows that pausing leaves it alone.
    Time::SetTimeScale(0.5f);
    Frames(6);
    const double now = Time::Now();
    const std::uint64_t steps = Time::PhysicsStepCount();
    const double real = Time::RealTimeSinceStartup();

    Time::SetPaused(true);
    Frames(30);
    EXPECT_EQ(Time::Now(), now);
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
    EXPECT_EQ(Time::PhysicsStepCount(), steps);
    // Thirty frames of 1/60 s add 0.5 s of real time while game time stands still.
    EXPECT_NEAR(Time::RealTimeSinceStartup(), real + 30.0 / 60.0, 1e-6);
    EXPECT_EQ(Time::TimeScale(), 0.5f) << "the game's own time scale is kept";

    Time::SetPaused(false);
    Frames(1);
    // One frame at half scale adds 0.5 / 60 s; the paused time is not made up afterwards.
    EXPECT_NEAR(Time::Now(), now + 0.5 / 60.0, 1e-9);
}
