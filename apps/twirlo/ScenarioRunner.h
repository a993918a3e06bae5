// ScenarioRunner: plays one scripted round headless on the virtual clock (docs/scenarios.md).
//
// Boots MainScene, places the script's level at LevelsConfig::LevelSpawnPosition, waits until every coil
// system that suits the level's coil has taken it on, fires Events::RoundStarted and feeds the scripted
// presses and releases to MInput's pointer surface (at its centre) between frames. It records a trace line
// at the end of every physics step (Ticks::PhysicsStepCompleted, once the step's movement is done) and one
// per event, stops at the script's condition or its duration, and prints a one-line JSON summary.
#pragma once

#include "apps/twirlo/GameOptions.h"

namespace Twirlo::Scenarios {

/// Plays the scenario `options.Scenario` names. Returns the exit code: 0 when the round was played; 2 for a
/// bad script (unknown level included), bad game data or a trace file that cannot be created, with one
/// error line and no trace; 1 when the run itself fails (a manager or coil system that never starts, a
/// trace that could not be written in full).
int RunScenario(const GameOptions& options);

} // namespace Twirlo::Scenarios
