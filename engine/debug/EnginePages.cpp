/*
 * Publishes the engine's timing, clock control, collider and log options, and collects the data
 * they show. The constructor registers callbacks that capture this object, and the destructor
 * takes them back. Physics step ticks add up step durations, and the late tick closes the frame by
 * pushing both timings into their rings. Pausing is a time scale of 0 with the former scale kept
 * in _pausedScale, whose presence is the paused state.
 */
#include "engine/debug/EnginePages.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/debug/DebugLines.h"
#include "engine/debug/OptionRegistry.h"
#include "engine/reactive/Ticks.h"

#include <algorithm>
#include <cstdio>

namespace Engine {
namespace {

// Takes values oldest first, so back() is the newest. Values 4, 9, 5 give "5.00 ms (peak 9.00)";
// an empty span reads as zeros.
std::string Milliseconds(std::span<const float> values)
{
    char text[48];
    const float last = values.empty() ? 0.0f : values.back();
    const float peak = values.empty() ? 0.0f : *std::max_element(values.begin(), values.end());
    std::snprintf(text, sizeof text, "%.2f ms (peak %.2f)", static_cast<double>(last),
                  static_cast<double>(peak));
    return text;
}

} // namespace

void EnginePages::Samples::Push(float value)
{
    // Next is the oldest slot, so the new value replaces it; after slot 119 the index wraps to 0.
    Ring[static_cast<std::size_t>(Next)] = value;
    Next = (Next + 1) % SampleCount;
}

std::span<const float> EnginePages::Samples::Oldest()
{
    // The inner copy writes from Next to the end, and the outer one continues with the part before
    // Next. With Next = 3 the order is 3 to 119, then 0 to 2. Before 120 pushes the front holds
    // the initial zeros. The span views Ordered, which the next call overwrites.
    const auto split = Ring.begin() + Next;
    std::copy(Ring.begin(), split, std::copy(split, Ring.end(), Ordered.begin()));
    return Ordered;
}

EnginePages::EnginePages()
{
    OptionRegistry& registry = OptionRegistry::Current();
    _log.reserve(LogLineCount);
    _options.push_back(registry.AddPlot(Category, "Frame time", [this] {
        const std::span<const float> values = _frameTimes.Oldest();
        return OptionPlot{values, Milliseconds(values), 0.0f};
    }));
    _options.push_back(registry.AddPlot(Category, "Physics time", [this] {
        const std::span<const float> values = _physicsTimes.Oldest();
        return OptionPlot{values, Milliseconds(values), 0.0f};
    }));
    _options.push_back(registry.AddFloat(
        Category, "Time scale", [this] { return TimeScale(); }, [this](float s) { SetTimeScale(s); }));
    _options.push_back(registry.AddBool(
        Category, "Paused", [this] { return Paused(); }, [this](bool p) { SetPaused(p); }));
    _options.push_back(registry.AddAction(Category, "Step", [this] { Step(); }));
    _options.push_back(registry.AddBool(
        Category, "Show colliders", [this] { return ShowColliders(); },
        [this](bool s) { SetShowColliders(s); }));
    _options.push_back(registry.AddLines(Category, "Log", [this] { return LogLines(); }));

    _ticks += Ticks::EveryPhysicsStep().Subscribe([this] { OnStepStart(); });
    _ticks += Ticks::PhysicsStepCompleted().Subscribe([this] { OnStepEnd(); });
    _ticks += Ticks::EveryLateTick().Subscribe([this] { OnFrameEnd(); });
    _linesProducer = DebugLines::AddProducer([](std::vector<DebugLine>& lines) {
        if (World::HasCurrent())
            DebugLines::AddColliders(World::Current(), lines);
    });
    _logListener = Log::AddListener(
        [this](const LogEntry& entry) { AddLogLine(static_cast<int>(entry.Level), entry.Text); });
}

EnginePages::~EnginePages()
{
    Log::RemoveListener(_logListener);
    DebugLines::RemoveProducer(_linesProducer);
    DebugLines::SetShown(false);
    // The registry's slot may have gone before this one: Current() is then a fresh, empty one.
    for (const int id : _options)
        OptionRegistry::Current().Remove(id);
}

void EnginePages::SetPaused(bool paused)
{
    // Needed for more than speed: pausing twice would keep 0 as the scale to resume at, and
    // resuming while running would read an empty optional.
    if (paused == Paused())
        return;
    if (paused)
    {
        _pausedScale = Time::TimeScale();
        Time::SetTimeScale(0.0f);
        return;
    }
    Time::SetTimeScale(*_pausedScale);
    _pausedScale.reset();
    // Resuming also drops a step in progress; otherwise the next late tick would set the scale
    // back to 0 while no longer paused.
    _stepping = false;
}

float EnginePages::TimeScale() const
{
    return _pausedScale ? *_pausedScale : Time::TimeScale();
}

void EnginePages::SetTimeScale(float scale)
{
    scale = std::max(scale, 0.0f);
    // While paused only the kept scale changes, so moving the slider doesn't start the game.
    if (_pausedScale)
        _pausedScale = scale;
    else
        Time::SetTimeScale(scale);
}

void EnginePages::Step()
{
    if (!Paused())
    {
        SetPaused(true);
        return;
    }
    // The next frame runs at the kept scale; its late tick holds the clock again.
    _stepping = true;
    Time::SetTimeScale(*_pausedScale);
}

bool EnginePages::ShowColliders() const noexcept
{
    return DebugLines::Shown();
}

void EnginePages::SetShowColliders(bool show)
{
    DebugLines::SetShown(show);
}

void EnginePages::OnStepStart()
{
    _stepStart = Clock::now();
}

void EnginePages::OnStepEnd()
{
    // Adds up because a frame can run several physics steps: two of 1.5 ms make 3 ms. OnFrameEnd
    // resets the sum.
    _physicsThisFrame += std::chrono::duration<double, std::milli>(Clock::now() - _stepStart).count();
}

void EnginePages::OnFrameEnd()
{
    // The first late tick has no earlier one to measure from, so it pushes a physics time but no
    // frame time.
    const Clock::time_point now = Clock::now();
    if (_lastFrameEnd)
        _frameTimes.Push(
            static_cast<float>(std::chrono::duration<double, std::milli>(now - *_lastFrameEnd).count()));
    _lastFrameEnd = now;
    _physicsTimes.Push(static_cast<float>(_physicsThisFrame));
    _physicsThisFrame = 0;
    if (_stepping)
    {
        _stepping = false;
        Time::SetTimeScale(0.0f);
    }
}

void EnginePages::AddLogLine(int level, std::string_view text)
{
    static constexpr const char* Prefix[] = {"", "[warning] ", "[error] "};
    // Dropping the oldest line before adding keeps the size within the capacity reserved in the
    // constructor.
    if (_log.size() == LogLineCount)
        _log.erase(_log.begin());
    // Level 0 gets no prefix, 1 the warning one, and 2 or above the error one; the clamp keeps the
    // index inside the table.
    _log.push_back(Prefix[std::clamp(level, 0, 2)] + Log::FormatForTerminal(text, false));
}

} // namespace Engine
