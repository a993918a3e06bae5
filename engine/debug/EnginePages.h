// EnginePages: the engine's own options on the developer panel, under the category "Engine", for the people
// who tune the game:
//   "Frame time" and "Physics time"   plots of the last SampleCount frames, in milliseconds of wall time: a
//                                     frame from one late tick to the next, and the physics of a frame from
//                                     the start of each step's ticks to its end, summed over the frame's
//                                     steps
//   "Time scale"                      the game's time scale (while paused, the scale it resumes at)
//   "Paused"                          holds game time at scale 0; unticking resumes at the kept scale
//   "Step"                            while paused, runs exactly one frame at the kept scale, then holds
//   again;
//                                     while running, pauses
//   "Show colliders"                  draws every collider's outline and what other producers of DebugLines
//                                     add (the game's coil adds its control points)
//   "Log"                             the last LogLineCount log lines, oldest first
// They exist while the panel does: DebugPanel::Start makes them, Stop removes them.
#pragma once

#include "engine/reactive/SubscriptionBag.h"

#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Engine {

class EnginePages
{
public:
    static constexpr const char* Category = "Engine";
    static constexpr int SampleCount = 120;
    static constexpr std::size_t LogLineCount = 60;

    /// Registers the pages in OptionRegistry::Current().
    EnginePages();
    ~EnginePages();
    EnginePages(const EnginePages&) = delete;
    EnginePages& operator=(const EnginePages&) = delete;

    bool Paused() const noexcept { return _pausedScale.has_value(); }
    void SetPaused(bool paused);
    /// The time scale shown: the game's, or the one it resumes at while paused.
    float TimeScale() const;
    void SetTimeScale(float scale);
    void Step();
    bool ShowColliders() const noexcept;
    void SetShowColliders(bool show);
    std::span<const std::string> LogLines() const noexcept { return _log; }

private:
    using Clock = std::chrono::steady_clock;

    /// A ring of the last SampleCount values, read oldest first.
    struct Samples
    {
        std::array<float, SampleCount> Ring{};
        std::array<float, SampleCount> Ordered{};
        int Next = 0;

        void Push(float value);
        std::span<const float> Oldest(); ///< oldest first (fills Ordered)
    };

    void OnStepStart();
    void OnStepEnd();
    void OnFrameEnd();
    void AddLogLine(int level, std::string_view text);

    std::vector<int> _options;
    SubscriptionBag _ticks;
    int _logListener = 0;
    int _linesProducer = 0;
    std::vector<std::string> _log;
    Samples _frameTimes;
    Samples _physicsTimes;
    std::optional<Clock::time_point> _lastFrameEnd;
    Clock::time_point _stepStart{};
    double _physicsThisFrame = 0;
    std::optional<float> _pausedScale; ///< while paused: the scale to resume at
    bool _stepping = false;            ///< a paused step runs this frame
};

} // namespace Engine
