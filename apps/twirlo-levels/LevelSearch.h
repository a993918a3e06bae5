// LevelSearch: proves a level winnable by playing it, and measures it.
//
// Every figure comes from rounds of the real game (the scenario runner) with scripted presses, played on the
// virtual clock in parallel worker processes, as a returning player (no one-time lesson):
//   - no input: what the coil does when nobody presses;
//   - random players: scripts of presses at random times (about one every two seconds, random holds);
//     the difficulty figure is 50 × (1 − the share that wins) + 50 × (1 − how far they get on average, as
//     a share of the way to the finish), 0 when every random player wins, 100 when none leaves the start;
//   - a press search: starting from no presses, each stage tries one more press (times on a grid in the
//     seconds before the round was lost, a few hold lengths) and keeps the script that gets furthest, until
//     one wins, within 70 % of the budget; the rest refines the wins found: presses left out of the
//     fewest-press win while it still wins, and the last press varied (or one more tried) for a higher
//     finish multiplier.
// Every win counts, a random player's too. The best winning script (highest multiplier, then fewest presses,
// then fastest) is kept as the replay.
#pragma once

#include "apps/twirlo-levels/ParallelRuns.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Twirlo::Levels {

/// A press held for `Hold` seconds from `At` seconds of game time since the round started.
struct Press
{
    double At = 0;
    double Hold = 0;
};
using PressScript = std::vector<Press>;

/// How much a check may play of each level.
struct SearchBudget
{
    int SearchRuns = 400;   ///< rounds the press search may play
    int RandomRuns = 200;   ///< random players
    double Duration = 60;   ///< seconds of game time a round may last
    std::uint64_t Seed = 1; ///< of the random players' scripts (the rounds use the scenario seed)
};

/// A winning script and what it came to.
struct Winner
{
    PressScript Presses;
    int Multiplier = 0;
    double Time = 0;
};

struct LevelReport
{
    std::string Name;           ///< the replay's name: "Level07"
    std::string Path;           ///< the template, "templates/levels/Level07_LongGap.json"
    std::optional<Winner> Best; ///< none: not won within the budget
    double ParTime = 0;         ///< the fastest win found
    int FewestPresses = 0;      ///< the fewest presses of a win found
    std::string NoInput;        ///< "wins x1 at 9.8 s", "falls at 5.2 s", "explodes at 3.0 s", "stands"
    double RandomWinShare = 0;  ///< of the random players
    double Difficulty = 0;      ///< 0 (every random player wins) to 100 (none gets anywhere)
    float FurthestX = 0;        ///< the furthest any run came
    std::uint64_t Runs = 0;     ///< rounds played for this level
    std::vector<std::string> PickupsInSteps; ///< coins and bundles whose trigger overlaps a tread

    bool Winnable() const { return Best.has_value(); }
};

/// The scenario script of `presses` on `levelPath`, ending at the win.
Scenarios::ScenarioScript ScriptOf(const std::string& levelPath, const PressScript& presses, double duration);

/// Plays `levelPath` as described above.
LevelReport CheckLevel(const ParallelRuns& runs, const std::string& levelPath, const SearchBudget& budget);

/// Coins and bundles of the level whose trigger sphere overlaps a Ground or FinishStep collider: they sit
/// inside a step, where the coil cannot reach them. Builds the level once in this process.
std::vector<std::string> PickupsInsideSteps(const Scenarios::ScenarioSettings& settings,
                                            const std::string& levelPath);

/// The replay of `winner` in the scenario format (docs/scenarios.md), `seed` the rounds' seed.
std::string ReplayText(const std::string& levelPath, const Winner& winner, std::uint64_t seed);

} // namespace Twirlo::Levels
