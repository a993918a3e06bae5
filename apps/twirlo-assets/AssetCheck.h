// The "check" command of twirlo-assets: loads the game data as the game does and applies the editor's
// value rules (game/managers/configs/ConfigValidation.h).
#pragma once

#include <filesystem>
#include <ostream>

namespace Twirlo::AssetTool {

struct CheckOptions
{
    std::filesystem::path AssetsDir;
    bool Fix = false; ///< write the values the rules change back into their files
};

/// Exit statuses of the check.
enum CheckStatus : int
{
    CheckClean = 0,      ///< every file loads and no rule changes a value (or --fix wrote the changes)
    CheckErrors = 1,     ///< a file failed to load, or a fix could not be written
    CheckWouldChange = 3 ///< rules would change values; run with --fix to write them
};

/// Loads project.json, every scene, every template under templates/ and every config under configs/,
/// materials/ and audio/, printing each error as "<file>: <json path>: <message>"; then applies the value
/// rules to the loaded configs, printing "<file>: /fields/<Field>: would clamp (-2, 9) to (0, 4)" (or
/// "clamped ..." when fixing). Returns a CheckStatus.
int RunCheck(const CheckOptions& options, std::ostream& out);

} // namespace Twirlo::AssetTool
