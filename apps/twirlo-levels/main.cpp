// twirlo-levels: tools for the game's levels.
//
//   twirlo-levels check [--assets DIR] [--runs N] [--random N] [--jobs N] [--replays DIR] [--plot FILE.png]
//                       [LEVEL...]
//
// plays every level named (a number into configs/Levels.json, or a template path; all listed levels by
// default) in the real game, headless on the virtual clock, searching press timings; prints a table of what
// it found, writes each level's best winning script to the replays folder, and exits with 1, naming the
// level, when a level cannot be won within the budget or has a coin or bundle inside a step.
#include "apps/twirlo-levels/DifficultyChart.h"
#include "apps/twirlo-levels/LevelSearch.h"
#include "apps/twirlo/GameOptions.h"
#include "engine/backends/bullet/BulletBackend.h"
#include "engine/backends/sqlite/SqliteBackend.h"
#include "engine/backends/stb/StbBackend.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

namespace {

using namespace Twirlo::Levels;
namespace fs = std::filesystem;

struct CheckOptions
{
    // Empty means Twirlo::DefaultAssetsDir().
    std::string AssetsDir;
    std::vector<std::string> Levels;
    // Keeps SearchBudget's own defaults unless --runs or --random overwrites them.
    SearchBudget Budget;
    // hardware_concurrency() may return 0 when the core count is unknown, hence the floor of 1.
    int Jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string ReplaysDir; ///< empty: <assets>/replays
    std::string Plot;
};

/// The template paths of configs/Levels.json, in play order.
std::vector<std::string> ListedLevels(const fs::path& assets)
{
    std::ifstream in(assets / "configs/Levels.json");
    // With exceptions off, a missing or malformed file parses to a discarded value. That is not an
    // object, so the list simply stays empty.
    const nlohmann::json config = nlohmann::json::parse(in, nullptr, false);
    std::vector<std::string> paths;
    // Each key is tested before it is indexed, because operator[] on a const json value must not
    // be given a missing key.
    if (config.is_object() && config.contains("fields") && config["fields"].contains("Levels"))
        for (const auto& level : config["fields"]["Levels"])
            if (level.is_string())
                paths.push_back(level.get<std::string>());
    return paths;
}

/// A LEVEL argument as a template path; empty (with a message) for a number outside the list.
std::string LevelPathOf(const std::string& argument, const std::vector<std::string>& listed)
{
    // Only an argument made wholly of digits counts as a number: "3" gives listed[2] and "0" is
    // refused, while "level3.json" passes through as a path without a check that it exists.
    if (!argument.empty() && argument.find_first_not_of("0123456789") == std::string::npos)
    {
        const std::size_t number = std::stoul(argument);
        if (number >= 1 && number <= listed.size())
            return listed[number - 1];
        std::fprintf(stderr, "twirlo-levels: there is no level %s: configs/Levels.json lists %zu levels\n",
                     argument.c_str(), listed.size());
        return {};
    }
    return argument;
}

void PrintTable(const std::vector<LevelReport>& reports)
{
    std::printf("%-9s %-38s %-8s %5s %7s %7s  %-20s %8s %10s %6s\n", "level", "template", "winnable", "best",
                "par s", "presses", "no input", "random", "difficulty", "runs");
    for (const LevelReport& r : reports)
    {
        // The dashes stay for a level without a winning script, whose multiplier, par time and
        // presses have no value to show.
        char best[16] = "-", par[16] = "-", presses[16] = "-";
        if (r.Best)
        {
            std::snprintf(best, sizeof best, "x%d", r.Best->Multiplier);
            std::snprintf(par, sizeof par, "%.2f", r.ParTime);
            std::snprintf(presses, sizeof presses, "%d", r.FewestPresses);
        }
        // The share is a fraction, so 0.25 prints as 25%; seven columns plus the percent sign fill
        // the header's eight. The temporary path from filename() lives until printf returns, so
        // its c_str() stays valid.
        std::printf("%-9s %-38s %-8s %5s %7s %7s  %-20s %7.0f%% %10.1f %6llu\n", r.Name.c_str(),
                    fs::path(r.Path).filename().c_str(), r.Winnable() ? "yes" : "NO", best, par, presses,
                    r.NoInput.c_str(), 100.0 * r.RandomWinShare, r.Difficulty,
                    static_cast<unsigned long long>(r.Runs));
    }
}

// Needs r.Best to be set, since it is dereferenced unchecked; Check calls this only for such
// reports. The seed is stored with the script because the runs were played with it.
void WriteReplay(const fs::path& dir, const LevelReport& r, std::uint64_t seed)
{
    // The error code keeps create_directories from throwing; a folder that could not be made shows
    // up below as a file that did not open.
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path file = dir / (r.Name + ".json");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << ReplayText(r.Path, *r.Best, seed);
    // A failed replay is only reported; it does not change the exit code.
    if (!out)
        std::fprintf(stderr, "twirlo-levels: %s: cannot write the replay\n", file.c_str());
}

// Returns 0 when every level passes, 1 when a level fails its check, and 2 when the check could
// not be carried out or the chart not drawn.
int Check(const CheckOptions& options)
{
    const fs::path assets =
        options.AssetsDir.empty() ? Twirlo::DefaultAssetsDir() : fs::path(options.AssetsDir);
    const std::vector<std::string> listed = ListedLevels(assets);
    std::vector<std::string> paths;
    // The first number outside the list ends the command here, before any level has been played.
    for (const std::string& argument : options.Levels)
        if (std::string path = LevelPathOf(argument, listed); !path.empty())
            paths.push_back(path);
        else
            return 2;
    if (options.Levels.empty())
        paths = listed;
    if (paths.empty())
    {
        std::fprintf(stderr, "twirlo-levels: no levels to check in %s\n", assets.c_str());
        return 2;
    }

    Twirlo::Scenarios::ScenarioSettings settings;
    settings.AssetsDir = assets;
    // The default game seed goes into the search runs, the pickup check and the replay files
    // alike, so all three use the same one.
    settings.Seed = Twirlo::GameOptions{}.Seed;
    const ParallelRuns runs(settings, options.Jobs);
    std::vector<LevelReport> reports;
    for (const std::string& path : paths)
    {
        // Levels are checked one after another; the parallel work lies in the runs object they
        // share. Progress goes to stderr, which leaves stdout to the table and the verdicts.
        reports.push_back(CheckLevel(runs, path, options.Budget));
        std::fprintf(stderr, "twirlo-levels: %s: %s\n", path.c_str(),
                     reports.back().Winnable() ? "won" : "not won");
    }
    // In this process, after the last worker: it builds each level once more to look at its pickups.
    for (LevelReport& r : reports)
        r.PickupsInSteps = PickupsInsideSteps(settings, r.Path);

    PrintTable(reports);
    const fs::path replays = options.ReplaysDir.empty() ? assets / "replays" : fs::path(options.ReplaysDir);
    int exitCode = 0;
    for (const LevelReport& r : reports)
    {
        if (r.Best)
            WriteReplay(replays, r, settings.Seed);
        else
        {
            std::printf("twirlo-levels: %s (%s) cannot be won within %d search runs: the furthest run came "
                        "to x = %.2f\n",
                        r.Name.c_str(), r.Path.c_str(), options.Budget.SearchRuns, r.FurthestX);
            exitCode = 1;
        }
        // Checked for won levels too, so a level can get its replay written and still make the
        // exit code 1.
        for (const std::string& pickup : r.PickupsInSteps)
        {
            std::printf("twirlo-levels: %s (%s): %s sits inside a step\n", r.Name.c_str(), r.Path.c_str(),
                        pickup.c_str());
            exitCode = 1;
        }
    }
    if (!options.Plot.empty())
    {
        std::vector<ChartEntry> entries;
        // Without LEVEL arguments the reports follow Levels.json, so i + 1 is the level's number
        // there. With arguments the position says nothing about that, and the report's name labels
        // the entry. A level that was not won gets a par time of 0.
        for (std::size_t i = 0; i < reports.size(); ++i)
            entries.push_back({options.Levels.empty() ? std::to_string(i + 1) : reports[i].Name,
                               reports[i].Difficulty, reports[i].Best ? reports[i].ParTime : 0.0});
        try
        {
            WriteDifficultyChart(options.Plot, entries);
        } catch (const std::exception& e)
        {
            // A chart that cannot be drawn returns 2 even if a level failed, but the table,
            // verdicts and replays are already out by then.
            std::fprintf(stderr, "twirlo-levels: %s\n", e.what());
            return 2;
        }
    }
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    // The backends go in before Check, whose runs need them; forked workers inherit the installed
    // state. No window or graphics backend is among them, as the runs are headless.
    Engine::Bullet::Install();
    Engine::Sqlite::Install();
    Engine::Stb::Install();

    CLI::App cli{"Tools for the Twirlo levels."};
    cli.name("twirlo-levels");
    cli.require_subcommand(1);
    CheckOptions options;
    CLI::App* check = cli.add_subcommand(
        "check",
        "Play each level, prove it winnable, measure it and write its best winning script as a replay");
    check->add_option("--assets", options.AssetsDir, "Folder of the game data")
        ->type_name("DIR")
        ->check(CLI::ExistingDirectory);
    check->add_option("--runs", options.Budget.SearchRuns, "Rounds the press search may play per level")
        ->check(CLI::Range(1, 100000));
    // Unlike --runs, this may be 0, which asks for no random players.
    check
        ->add_option("--random", options.Budget.RandomRuns,
                     "Random players per level (the difficulty figure)")
        ->check(CLI::Range(0, 100000));
    check->add_option("--jobs", options.Jobs, "Worker processes (default: one per core)")
        ->check(CLI::Range(1, 256));
    check->add_option("--replays", options.ReplaysDir, "Where the replays go (default: <assets>/replays)")
        ->type_name("DIR");
    check->add_option("--plot", options.Plot, "Draw difficulty and par time per level into this PNG")
        ->type_name("FILE.png");
    check->add_option("LEVEL", options.Levels, "A level number in configs/Levels.json or a template path");
    try
    {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e)
    {
        // CLI11 prints the help or the error in exit() and returns 0 for --help. Every other code
        // becomes 2, so that 1 keeps meaning a level that failed its check.
        return cli.exit(e) == 0 ? 0 : 2;
    }
    return Check(options);
}
