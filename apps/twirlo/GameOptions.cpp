/*
 * Turns the command line into a GameOptions value and supplies the default folders.
 * ParseGameOptions declares the options together with their checks and the rules on which may be
 * combined, lets CLI11 parse, and then copies the values that were really given into the optional
 * fields. The data folder is settled last, because its default depends on whether a scenario or a
 * screenshot was asked for.
 */
#include "apps/twirlo/GameOptions.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace Twirlo {

namespace {

/// Accepts only plain decimal digits within [min, max]: no sign (CLI11 reads "-1" into an unsigned as its
/// largest value), no exponent, no fraction, no empty text.
CLI::Validator WholeNumberIn(std::uint64_t min, std::uint64_t max)
{
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    // By CLI11's convention a validator returns an empty string to accept and a message to refuse.
    // The captures are copies because the validator is used after this function has returned.
    return CLI::Validator(
        [min, max, range](std::string& text) -> std::string {
            std::uint64_t value = 0;
            const char* end = text.data() + text.size();
            // Parsing stops at the first character that is not a digit, so "12x" leaves `stop` at
            // the x and is refused, while "-1" fails at once for an unsigned value. A number too
            // large for 64 bits sets the error instead of wrapping.
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (text.empty() || error != std::errc() || stop != end || value < min || value > max)
                return "expected a whole number from " + range + ", got \"" + text + "\"";
            return {};
        },
        "", "whole number from " + range);
}

/// Refuses an empty path, which would otherwise quietly mean "the default".
const CLI::Validator NonEmptyPath(
    [](std::string& text) -> std::string { return text.empty() ? "expected a path, got an empty text" : ""; },
    "", "non-empty path");

} // namespace

std::filesystem::path DefaultDataDir()
{
    // A variable that is set but empty counts as unset; otherwise the path would become relative
    // to the working folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "twirlo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "twirlo";
    return std::filesystem::current_path() / "twirlo-data";
}

std::filesystem::path DefaultAssetsDir()
{
    std::error_code ec;
    // The path is relative to the working folder. The overload with an error code does not throw,
    // so a folder that cannot be examined falls through to the source tree.
    if (std::filesystem::is_regular_file("assets/project.json", ec))
        return "assets";
    return TWIRLO_SOURCE_ASSETS_DIR;
}

std::optional<int> ParseGameOptions(int argc, char** argv, GameOptions& options)
{
    CLI::App cli{"Twirlo: guide a coil spring down the steps. Hold a press to burst forward."};
    cli.name("twirlo");
    // CLI11 keeps references to these locals and writes to them during the parse, so they must
    // live until then. They stand in for optional fields, which are filled afterwards only if the
    // option was given.
    std::uint64_t frames = 0;
    std::string dataDir;
    std::string assetsDir;
    auto* headless = cli.add_flag("--headless", options.Headless,
                                  "Run without a window or sound, on a virtual clock, as fast as possible");
    auto* framesOption =
        cli.add_option("--frames", frames,
                       "Stop after N frames (1 to " + std::to_string(GameOptions::MaxFrames) + ")")
            ->check(WholeNumberIn(1, GameOptions::MaxFrames));
    framesOption->type_name("N");
    cli.add_flag("--dev-panel", options.DevPanel,
                 "Start the developer panel (F1 or ` shows it) even where DevConfig.EnableDevPanel is false");
    cli.add_option("--seed", options.Seed,
                   "Seed of every random draw, 0 to 18446744073709551615 (same seed and input, same game)")
        ->type_name("N")
        ->check(WholeNumberIn(0, std::numeric_limits<std::uint64_t>::max()));
    cli.add_option("--data-dir", dataDir, "Folder where progress and settings are saved")
        ->type_name("DIR")
        ->check(NonEmptyPath);
    cli.add_option("--assets", assetsDir, "Folder of the game data (scenes, templates, configs)")
        ->type_name("DIR")
        ->check(NonEmptyPath)
        ->check(CLI::ExistingDirectory);
    std::string scenario;
    std::string trace;
    // An exclusion works in both directions, so refusing --frames here covers either order on the
    // command line. It also rules out --screenshot with a scenario, as --screenshot needs
    // --frames.
    auto* scenarioOption =
        cli.add_option(
               "--scenario", scenario,
               "Play the scripted round of this file (docs/scenarios.md) in a window, or headless with "
               "--headless, print a summary and exit; data stays in memory unless --data-dir is given")
            ->type_name("SCRIPT.json")
            ->check(NonEmptyPath)
            ->excludes(framesOption);
    auto* traceOption =
        cli.add_option("--trace", trace, "Write the scenario's trace to this file (JSON Lines)")
            ->type_name("OUT.jsonl")
            ->check(NonEmptyPath)
            ->needs(scenarioOption);
    std::string screenshot;
    auto* screenshotOption =
        cli.add_option(
               "--screenshot", screenshot,
               "Save the last frame (--frames N) as this PNG file; in a window when there is a display, "
               "else rendered off-screen (EGL)")
            ->type_name("PATH.png")
            ->check(NonEmptyPath)
            ->needs(framesOption)
            ->excludes(headless);
    auto* autoplayOption = cli.add_flag("--autoplay", options.Autoplay,
                                        "Let the game's simple player play: it clicks through the menus and "
                                        "holds the press where a burst helps");
    std::uint64_t rounds = 0;
    // Two combinations are refused indirectly: --rounds with --scenario, because --autoplay
    // excludes the latter, and --rounds with --screenshot, because that needs --frames.
    auto* roundsOption =
        cli.add_option("--rounds", rounds,
                       "With --autoplay: stop after N rounds (1 to " +
                           std::to_string(GameOptions::MaxRounds) +
                           ") and print "
                           "{\"rounds\",\"wins\",\"losses\",\"level\",\"money\"} as one JSON line")
            ->type_name("N")
            ->check(WholeNumberIn(1, GameOptions::MaxRounds))
            ->needs(autoplayOption)
            ->excludes(framesOption);
    autoplayOption->excludes(scenarioOption);
    cli.add_flag("--watch", options.Watch,
                 "Reload the level on show whenever its template file changes (a round in play restarts on "
                 "the new data; a broken file is reported and the last good level stays)")
        ->excludes(scenarioOption);
    std::string scene;
    auto* sceneOption = cli.add_option("--scene", scene,
                                       "Boot this scene of the game data instead of the first one (for "
                                       "example CharacterDemo)")
                            ->type_name("NAME")
                            ->check(NonEmptyPath)
                            ->excludes(scenarioOption)
                            ->excludes(autoplayOption);
    cli.add_flag("--report-first-frame", options.ReportFirstFrame,
                 "In a window: print the moment its first frame was presented, as \"twirlo: first frame "
                 "presented at S\" in seconds since 1970 by the system clock (bench/scripts/first-frame.sh "
                 "measures start-up with it)")
        ->excludes(headless)
        ->excludes(scenarioOption);
    // Flags and the seed are bound straight to `options`, so after a refused command line some of
    // its fields may already have changed. A caller that gets an exit code should not use them.
    try
    {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e)
    {
        // --help and --version end with 0; every refused command line with 2, whatever CLI11's own code.
        return cli.exit(e) == 0 ? 0 : 2;
    }
    // An option converts to true when it appeared on the command line. Testing that, and not the
    // value, keeps "not given" apart from a value such as 0.
    if (*framesOption)
        options.Frames = frames;
    if (*scenarioOption)
        options.Scenario = scenario;
    if (*traceOption)
        options.Trace = trace;
    if (*screenshotOption)
        options.Screenshot = screenshot;
    if (*roundsOption)
        options.Rounds = rounds;
    if (*sceneOption)
        options.Scene = scene;
    // This must come after Scenario and Screenshot are filled in above. NonEmptyPath refuses an
    // empty argument, so an empty string here means that --data-dir was not given. With "--frames
    // 10 --screenshot a.png" the field is left untouched, while a plain run gets the default
    // folder.
    if (!dataDir.empty())
        options.DataDir = dataDir;
    else if (!options.Scenario && !options.Screenshot)
        options.DataDir = DefaultDataDir();
    // Only a folder given with --assets has been checked for existence by now; the default is
    // passed on unchecked.
    options.AssetsDir = assetsDir.empty() ? DefaultAssetsDir() : std::filesystem::path(assetsDir);
    return std::nullopt;
}

} // namespace Twirlo
