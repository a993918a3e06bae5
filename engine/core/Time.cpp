/*
 * Serves the clocks from one TimeState held as context state. Now() and DeltaTime() pick the
 * fixed-step pair while InStep is set and the frame pair otherwise, so the same calling code works
 * in both places. The setters only store values for later use and leave the current frame's times
 * and deltas alone.
 */
#include "engine/core/Time.h"

#include "engine/core/EngineContext.h"

#include <algorithm>

namespace Engine {
namespace detail {

TimeState& TimeState::Get()
{
    return ContextState<TimeState>();
}

void TimeState::Reset()
{
    // Assigns a fresh state, which also drops settings such as the time scale, pause and target
    // rate.
    Get() = TimeState{};
}

} // namespace detail

using detail::TimeState;

double Time::Now()
{
    const auto& t = TimeState::Get();
    return t.InStep ? t.FixedNow : t.Now;
}
double Time::RealTimeSinceStartup()
{
    return TimeState::Get().Real;
}
double Time::Of(TimeKind kind)
{
    return kind == TimeKind::Scaled ? Now() : RealTimeSinceStartup();
}
float Time::DeltaTime()
{
    const auto& t = TimeState::Get();
    return t.InStep ? t.FixedDelta : t.Delta;
}
float Time::UnscaledDeltaTime()
{
    return TimeState::Get().UnscaledDelta;
}
float Time::FixedDeltaTime()
{
    return TimeState::Get().FixedDelta;
}
void Time::SetFixedDeltaTime(float seconds)
{
    // Keeps the step above zero: a request for 0 stores 0.0001 s.
    TimeState::Get().FixedDelta = std::max(seconds, 1e-4f);
}
float Time::TimeScale()
{
    return TimeState::Get().Scale;
}
void Time::SetTimeScale(float scale)
{
    // Game time cannot run backwards: -1 is stored as 0.
    TimeState::Get().Scale = std::max(scale, 0.0f);
}
std::uint64_t Time::FrameCount()
{
    return TimeState::Get().Frames;
}
std::uint64_t Time::PhysicsStepCount()
{
    return TimeState::Get().Steps;
}
bool Time::InPhysicsStep()
{
    return TimeState::Get().InStep;
}
int Time::TargetFrameRate()
{
    return TimeState::Get().TargetFps;
}
void Time::SetTargetFrameRate(int fps)
{
    TimeState::Get().TargetFps = fps;
}
float Time::MaximumDeltaTime()
{
    return TimeState::Get().MaxDelta;
}
bool Time::IsPaused()
{
    return TimeState::Get().Paused;
}
void Time::SetPaused(bool paused)
{
    TimeState::Get().Paused = paused;
}

} // namespace Engine
