// ScenarioRunner: plays one scripted round headless on the virtual clock (docs/scenarios.md).
//
// Boots MainScene, places the script's level at LevelsConfig::LevelSpawnPosition, waits until every coil
// system that suits the level's coil has taken it on, fires Events::RoundStarted and feeds the scripted
// presses and releases to MInput's pointer surface (at its centre) between frames. It records a trace line
// at the end of every physics step (Ticks::PhysicsStepCompleted, once the step's movement is done) and one
// per event, stops at the script's condition or its duration, and prints a one-line JSON summary.
//
// PlayScenario is the same run in process, for tools that play many rounds (the level checker): it returns
// the outcome instead of printing it. Each call makes (and destroys) its own Application, so calls may follow
// one another in one process; they may not overlap in one process (the engine context is per process).
#pragma once

#include "apps/twirlo/GameOptions.h"
#include "apps/twirlo/ScenarioScript.h"
#include "apps/twirlo/Trace.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace Engine {
class Application;
class SceneObject;
} // namespace Engine

namespace Twirlo::Scenarios {

/// Where and how a scenario runs, besides its script.
struct ScenarioSettings
{
    std::filesystem::path AssetsDir;            ///< the game data folder
    std::filesystem::path DataDir;              ///< the player's saved data; empty: kept in memory
    std::uint64_t Seed = 0x7157A1B0ull;         ///< used when the script names no seed
    std::optional<std::filesystem::path> Trace; ///< where the trace goes; none: no trace
    /// Called with the application before its first scene loads (a window attaches itself here).
    std::function<void(Engine::Application&)> BeforeBoot;
    /// Called once the run is over, before the application goes (a window BeforeBoot attached closes here:
    /// it must not outlive the application it is attached to).
    std::function<void()> BeforeShutdown;
    /// Called after every frame of the round (a window paces its frames to the real clock here).
    std::function<void()> AfterFrame;
    /// Called with the level's root once the coil systems have taken the coil on, just before the round
    /// starts (a checker inspects the level as built here).
    std::function<void(Engine::SceneObject&)> BeforeRound;
};

/// What a played round came to.
struct ScenarioOutcome
{
    std::string LevelPath;   ///< the template played
    std::uint64_t Seed = 0;  ///< the seed the run used
    std::uint64_t Steps = 0; ///< physics steps of the round
    double Time = 0;         ///< seconds of game time since the round started
    std::string Reason;      ///< the stop reason, as the summary names it
    CoilSample LastSample;   ///< the coil at the end
    float FurthestLeadX = 0; ///< the largest x the coil's lead end reached
    std::array<std::uint64_t, TraceEventCount> Events{};
    std::optional<int> Coins; ///< the round's coin tally, when the scene has MGame
    int FinishMultiplier = 0; ///< the finish step reached; 0 for none
    std::uint64_t Errors = 0; ///< error log entries during the run
    std::uint64_t Warnings = 0;

    std::uint64_t Count(TraceEvent event) const { return Events[static_cast<std::size_t>(event)]; }
    bool Won() const { return Count(TraceEvent::Win) > 0; }
};

/// The run cannot go on: a manager or coil system that never starts, a trace not written in full.
class ScenarioFailure : public std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// The trace file cannot be created.
class TraceFileError : public std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// Plays `script` and returns its outcome. Throws ScriptError (an unknown level), Engine::AssetError (bad
/// game data), TraceFileError and ScenarioFailure.
ScenarioOutcome PlayScenario(const ScenarioSettings& settings, const ScenarioScript& script);

/// Plays the scenario `options.Scenario` names, headless, or in `BeforeBoot`'s window. Returns the exit
/// code: 0 when the round was played; 2 for a bad script (unknown level included), bad game data or a trace
/// file that cannot be created, with one error line and no trace; 1 when the run itself fails (a manager or
/// coil system that never starts, a trace that could not be written in full); 3 when the window cannot open.
int RunScenario(const GameOptions& options, ScenarioSettings settings = {});

} // namespace Twirlo::Scenarios
