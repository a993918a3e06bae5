// Validation of config values as an editor applies it: values outside what the game accepts are clamped
// or truncated in place, and each change is returned so tools can report it or write it back to the file.
//
// Rules:
//   LevelsConfig             Interval.x and .y each clamped into [0, Levels.size() - 1] ([0, 0] without
//                            levels).
//   DynamicDifficultyConfig  both MinMaxDifficulties truncated toward zero to whole numbers;
//                            MatchesCoundStartAfter clamped into [0, 2147483647];
//                            WinsInARowToIncreaseDifficulty and LosesInARowToDecreaseDifficulty each
//                            clamped into [1, 2147483647].
//   ColorScheme              empty entries removed from ColoredMaterialsList; a SchemeColors entry appended
//                            for each listed material without one (named after the material, white);
//                            entries whose TargetMaterial is not listed removed; only the first entry per
//                            TargetMaterial kept, in order.
// Other configs have no rules.
#pragma once

#include "engine/core/ConfigAsset.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace Twirlo::Configs {

class ColorScheme;
class DynamicDifficultyConfig;
class LevelsConfig;

/// One value a validation rule changed.
struct ConfigChange
{
    enum class Rule
    {
        Clamp,
        Truncate,
        Edit ///< a list edited: From says what would be done, To what was done
    };

    std::string Field; ///< the registered field name, e.g. "Interval"
    Rule Kind = Rule::Clamp;
    std::string From;     ///< the old value as text: "(-2, 9)", "0"
    std::string To;       ///< the new value as text
    nlohmann::json Value; ///< the new value as the field's JSON

    /// "clamp (-2, 9) to (0, 4)", or "clamped (-2, 9) to (0, 4)" when `done`.
    std::string Describe(bool done = false) const;
};

std::vector<ConfigChange> Validate(LevelsConfig& config);
std::vector<ConfigChange> Validate(DynamicDifficultyConfig& config);
std::vector<ConfigChange> Validate(ColorScheme& scheme);
/// The rules of the config's run-time class; no changes for classes without rules.
std::vector<ConfigChange> Validate(Engine::ConfigAsset& config);

} // namespace Twirlo::Configs
