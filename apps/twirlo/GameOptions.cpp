#include "apps/twirlo/GameOptions.h"

#include <CLI/CLI.hpp>
#include <cstdlib>

namespace Twirlo {

std::filesystem::path DefaultDataDir()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "twirlo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "twirlo";
    return std::filesystem::current_path() / "twirlo-data";
}

std::filesystem::path DefaultAssetsDir()
{
    std::error_code ec;
    if (std::filesystem::is_regular_file("assets/project.json", ec))
        return "assets";
    return TWIRLO_SOURCE_ASSETS_DIR;
}

std::optional<int> ParseGameOptions(int argc, char** argv, GameOptions& options)
{
    CLI::App cli{"Twirlo: guide a coil spring down the steps. Hold a press to burst forward."};
    cli.name("twirlo");
    std::uint64_t frames = 0;
    std::string dataDir;
    std::string assetsDir;
    auto* headless = cli.add_flag("--headless", options.Headless,
                                  "Run without a window or sound, on a virtual clock, as fast as possible");
    auto* framesOption =
        cli.add_option("--frames", frames, "Stop after N frames")->check(CLI::PositiveNumber);
    framesOption->type_name("N");
    cli.add_option("--seed", options.Seed, "Seed of every random draw (same seed and input, same game)")
        ->type_name("N");
    cli.add_option("--data-dir", dataDir, "Folder where progress and settings are saved")->type_name("DIR");
    cli.add_option("--assets", assetsDir, "Folder of the game data (scenes, templates, configs)")
        ->type_name("DIR")
        ->check(CLI::ExistingDirectory);
    std::string scenario;
    std::string trace;
    auto* scenarioOption =
        cli.add_option("--scenario", scenario,
                       "Play the scripted round of this file (docs/scenarios.md), print a summary and exit; "
                       "data stays in memory unless --data-dir is given")
            ->type_name("SCRIPT.json")
            ->needs(headless)
            ->excludes(framesOption);
    auto* traceOption =
        cli.add_option("--trace", trace, "Write the scenario's trace to this file (JSON Lines)")
            ->type_name("OUT.jsonl")
            ->needs(scenarioOption);
    std::string screenshot;
    auto* screenshotOption =
        cli.add_option(
               "--screenshot", screenshot,
               "Save the last frame (--frames N) as this PNG file; in a window when there is a display, "
               "else rendered off-screen (EGL)")
            ->type_name("PATH.png")
            ->needs(framesOption)
            ->excludes(headless);
    auto* autoplayOption = cli.add_flag("--autoplay", options.Autoplay,
                                        "Let the game's simple player play: it clicks through the menus and "
                                        "holds the press where a burst helps");
    std::uint64_t rounds = 0;
    auto* roundsOption =
        cli.add_option("--rounds", rounds,
                       "With --autoplay: stop after N rounds and print "
                       "{\"rounds\",\"wins\",\"losses\",\"level\",\"money\"} as one JSON line")
            ->type_name("N")
            ->check(CLI::PositiveNumber)
            ->needs(autoplayOption)
            ->excludes(framesOption);
    autoplayOption->excludes(scenarioOption);
    try
    {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e)
    {
        return cli.exit(e);
    }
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
    if (!dataDir.empty())
        options.DataDir = dataDir;
    else if (!options.Scenario && !options.Screenshot)
        options.DataDir = DefaultDataDir();
    options.AssetsDir = assetsDir.empty() ? DefaultAssetsDir() : std::filesystem::path(assetsDir);
    return std::nullopt;
}

} // namespace Twirlo
