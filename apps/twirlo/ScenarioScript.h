// ScenarioScript: a scripted round for `twirlo --headless --scenario SCRIPT.json` (docs/scenarios.md).
//
// A script names the level, the seed, how long the round runs, the presses and releases at given seconds of
// game time since the round started, and the event that ends the run early. Parsing checks everything a
// script can get wrong on its own (syntax, keys, types, times, press order); whether the level exists is
// checked by the runner against the game's levels config. Every problem is a ScriptError naming the JSON
// pointer of the bad entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Twirlo::Scenarios {

/// The event that ends a scenario before its duration is up.
enum class StopCondition
{
    None,      ///< run for the whole duration
    Explosion, ///< the coil's Explode channel
    Lose,      ///< Events::LoseConditionReached
    Win,       ///< Events::WinConditionReached
    Recovery,  ///< the coil's RecoveryStarted channel
    BurstEnd,  ///< the coil's BurstEnded channel
    RoundEnd   ///< the first of Win and Lose
};

/// The name a script uses for `condition` ("burst-end").
std::string_view NameOf(StopCondition condition);

/// One scripted pointer change, at `At` seconds of game time since the round started.
struct ScriptedInput
{
    double At = 0;
    bool Press = false; ///< true: press at the surface centre; false: release
};

struct ScenarioScript
{
    /// A one-based position in the levels config's list, or a template path under the assets root.
    std::variant<int, std::string> Level;
    std::optional<std::uint64_t> Seed; ///< the run's seed; absent: the --seed option
    double Duration = 0;               ///< seconds of game time the round runs at most
    std::vector<ScriptedInput> Input;  ///< in time order, presses and releases alternating
    StopCondition Until = StopCondition::None;
    bool Autoplay = false; ///< the game's simple player presses where a burst helps (with "input": both)
    /// The burst tutorial runs as for a player who has not completed it yet; otherwise it is skipped
    /// (DevConfig::SkipTutorial), so scripted times never meet its freeze.
    bool Tutorial = false;
    /// A returning player: the round is played with MData::TutorialCompleted set, so no one-time lesson
    /// (which stops the clock until a press) runs in it. Level checks and their replays play this way.
    bool Returning = false;
};

/// The longest duration a script may ask for, in seconds of game time (an hour: a typo like 1e9 would
/// otherwise run for days).
inline constexpr double MaxDuration = 3600.0;

/// A problem with a script; JsonPath() points at the bad entry ("/input/1/at"), empty for the whole file.
class ScriptError : public std::runtime_error
{
public:
    ScriptError(std::string jsonPath, const std::string& message)
        : std::runtime_error(jsonPath.empty() ? message : jsonPath + ": " + message),
          _jsonPath(std::move(jsonPath))
    {
    }
    const std::string& JsonPath() const noexcept { return _jsonPath; }

private:
    std::string _jsonPath;
};

/// Parses and checks a script's text; throws ScriptError.
ScenarioScript ParseScenarioScript(std::string_view text);

/// Reads and parses the script in `file`; throws ScriptError (also when the file cannot be read).
ScenarioScript ReadScenarioScript(const std::filesystem::path& file);

} // namespace Twirlo::Scenarios
