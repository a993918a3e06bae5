// Time: the clocks of the main loop.
//
// Scaled game time advances by the frame's delta times the time scale; inside a physics step Now() is the
// fixed-step time (steps taken × FixedDeltaTime) and DeltaTime() is FixedDeltaTime(), so physics code reads
// exact step times. Real time is unscaled time since start-up, taken from the loop's clock (a virtual clock
// in tests and headless runs). Time scale 0 freezes scaled time and runs no physics step.
//
// Paused is the platform's own stop, apart from the game's time scale: the window sets it while it is
// minimised or out of focus. A paused frame has a scaled delta of 0 and runs no physics step, while real
// time goes on; TimeScale() keeps whatever the game set.
#pragma once

#include <cstdint>

namespace Engine {

/// Which clock a delay or timer follows.
enum class TimeKind
{
    Scaled, ///< game time, stopped by time scale 0
    Real    ///< real time since start-up, unaffected by time scale
};

class Time
{
public:
    static double Now();                  ///< scaled game time in seconds
    static double RealTimeSinceStartup(); ///< unscaled time since start-up in seconds
    static double Of(TimeKind kind);      ///< Now() or RealTimeSinceStartup()
    static float DeltaTime();             ///< scaled length of this frame (or of the physics step)
    static float UnscaledDeltaTime();     ///< unscaled length of this frame
    static float FixedDeltaTime();        ///< physics step length (default 1/60 s)
    static void SetFixedDeltaTime(float seconds);
    static float TimeScale(); ///< 1 is normal speed, 0 freezes game time
    static void SetTimeScale(float scale);
    static std::uint64_t FrameCount();       ///< frames started since start-up
    static std::uint64_t PhysicsStepCount(); ///< physics steps run since start-up
    static bool InPhysicsStep();             ///< true while a physics step runs
    static int TargetFrameRate();            ///< frames per second the loop paces to; <= 0 means unpaced
    static void SetTargetFrameRate(int fps);
    static float MaximumDeltaTime(); ///< longest frame the loop accounts for (longer ones are clamped)
    static bool IsPaused();          ///< true while the platform holds the game clock (see above)
    static void SetPaused(bool paused);
};

namespace detail {

/// The loop's write access to the clocks.
struct TimeState
{
    double Now = 0;
    double FixedNow = 0;
    double Real = 0;
    float Delta = 0;
    float UnscaledDelta = 0;
    float FixedDelta = 1.0f / 60.0f;
    float Scale = 1;
    float MaxDelta = 1.0f / 3.0f;
    std::uint64_t Frames = 0;
    std::uint64_t Steps = 0;
    bool InStep = false;
    bool Paused = false;
    int TargetFps = -1;

    static TimeState& Get();
    static void Reset();
};

} // namespace detail
} // namespace Engine
