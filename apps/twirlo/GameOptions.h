// The game's command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Twirlo {

struct GameOptions
{
    /// Largest --frames: about 193 days of 60 Hz frames, far below where a frame count could wrap.
    static constexpr std::uint64_t MaxFrames = 1'000'000'000;
    /// Largest --rounds: its frame limit (AutoplayRounds::FramesPerRoundLimit per round) stays far from
    /// wrapping.
    static constexpr std::uint64_t MaxRounds = 100'000;

    bool Headless = false;               ///< null backends, virtual clock as fast as possible
    std::optional<std::uint64_t> Frames; ///< stop after this many frames
    std::uint64_t Seed = 0x7157A1B0ull;  ///< seed of every random draw
    std::filesystem::path DataDir;       ///< where the player's progress is saved; empty: kept in memory
    std::filesystem::path AssetsDir;     ///< the game data folder
    std::optional<std::filesystem::path> Scenario;   ///< run this scenario script instead of the game
    std::optional<std::filesystem::path> Trace;      ///< where the scenario writes its trace (JSON Lines)
    std::optional<std::filesystem::path> Screenshot; ///< save frame Frames as this PNG, then stop
    bool Autoplay = false;                           ///< the game's simple player plays
    bool DevPanel = false;                           ///< start the developer panel whatever DevConfig says
    std::optional<std::uint64_t> Rounds;             ///< with Autoplay: stop after this many rounds
    bool Watch = false;               ///< reload the level on show when its template file changes
    std::optional<std::string> Scene; ///< boot this scene instead of the project's first
    bool ReportFirstFrame = false;    ///< print when the window presented its first frame
};

/// Parses the command line into `options`. Returns an exit code when the program should stop at once
/// (after --help, or on a bad option, with the message printed). A scenario or screenshot run without
/// --data-dir keeps its data in memory, so it neither reads nor changes the player's own progress.
std::optional<int> ParseGameOptions(int argc, char** argv, GameOptions& options);

/// The default data folder: $XDG_DATA_HOME/twirlo, else ~/.local/share/twirlo.
std::filesystem::path DefaultDataDir();

/// The default assets folder: ./assets if present, else the source tree's assets folder.
std::filesystem::path DefaultAssetsDir();

} // namespace Twirlo
