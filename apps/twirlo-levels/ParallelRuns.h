// ParallelRuns: plays many scenario scripts at once, one worker process per core.
//
// The engine keeps its state in one context per process, so rounds that run at the same time each need a
// process of their own. RunAll forks `workers` children; child k plays scripts k, k + workers, ... one after
// the other, each on a fresh Application (PlayScenario), and sends a fixed-size record per script back
// through a pipe. A script whose run throws comes back with Failed set and its message in the parent's
// stderr. The parent never makes an Application, so it forks with no engine state and no threads.
#pragma once

#include "apps/twirlo/ScenarioRunner.h"

#include <cstdint>
#include <vector>

namespace Twirlo::Levels {

/// The parts of a scenario's outcome that the level checker reads.
struct RunResult
{
    bool Failed = false; ///< the run threw (bad data, a system that never started)
    bool Won = false;
    bool Fell = false;
    bool Exploded = false;
    int FinishMultiplier = 0;
    int Coins = 0;
    double Time = 0;          ///< seconds of game time until the run stopped
    float FurthestLeadX = 0;  ///< the furthest the lead end came
    std::uint64_t Errors = 0; ///< error log entries of the run
};

class ParallelRuns
{
public:
    /// `workers` processes at most (at least one).
    ParallelRuns(Scenarios::ScenarioSettings settings, int workers);

    /// Plays every script; results in the scripts' order.
    std::vector<RunResult> RunAll(const std::vector<Scenarios::ScenarioScript>& scripts) const;

    /// Plays one script in this process (a fresh Application, destroyed before it returns).
    static RunResult RunOne(const Scenarios::ScenarioSettings& settings,
                            const Scenarios::ScenarioScript& script);

private:
    Scenarios::ScenarioSettings _settings;
    int _workers;
};

} // namespace Twirlo::Levels
