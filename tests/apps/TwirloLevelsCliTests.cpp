// twirlo-levels as a designer runs it: the check of every shipped level, its replays, the chart, and the
// levels it must refuse. The stored replays are played back through the game's scenario runner.
#include "tests/support/CommandRunner.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Runs the level tool and the game as child processes and judges them by exit code, printed text
// and the files they leave. The level list comes from configs/Levels.json, and ReplayName turns an
// entry into the short name that the tool's table and the replay files share. PlayReplay hands a
// script to the game and gives back the last line it prints as JSON, from which the tests read the
// outcome. Tests that make files put them in a TempDir.
const fs::path Assets = TWIRLO_SOURCE_ASSETS_DIR;

/// A throwaway folder, removed with the test.
class TempDir
{
public:
    // The test name and process id keep tests that run side by side out of each other's folders.
    // current_test_info() is null outside a running test, so a TempDir may only be made inside
    // one.
    TempDir()
        : _root(fs::temp_directory_path() /
                ("twirlo-levels-cli-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                 std::to_string(::getpid())))
    {
        // Process ids come round again, so a folder left by a killed run is cleared first; an old
        // replay or chart in it could pass for a new one.
        fs::remove_all(_root);
        fs::create_directories(_root);
    }
    ~TempDir() { fs::remove_all(_root); }
    fs::path operator/(const std::string& name) const { return _root / name; }

private:
    fs::path _root;
};

// Arguments travel as one string, so the quotes keep a path with spaces in one piece. The path
// itself must hold no single quote.
std::string Quoted(const fs::path& p)
{
    return "'" + p.string() + "'";
}

std::string ReadFile(const fs::path& file)
{
    // Binary mode keeps the bytes as stored, which PngSize relies on. A file that can't be opened
    // reads as an empty string: PngSize then returns zeros and Json::parse throws.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ShippedLevels()
{
    // at() throws when a key is missing, so a changed layout fails the test instead of giving no
    // levels to check.
    const Json levels = Json::parse(ReadFile(Assets / "configs/Levels.json"));
    return levels.at("fields").at("Levels").get<std::vector<std::string>>();
}

/// The replay's name for a level template: "templates/levels/Level07_LongGap.json" → "Level07".
std::string ReplayName(const std::string& levelPath)
{
    const std::string stem = fs::path(levelPath).stem().string();
    // In "Level07_LongGap" the underscore is at index 7, so the first seven characters stay.
    // Without one, find gives npos and the whole stem is kept.
    return stem.substr(0, stem.find('_'));
}

/// Plays `script` with the game's scenario runner; its one-line summary.
Json PlayReplay(const fs::path& script, const fs::path& assets = Assets)
{
    const auto run = EngineTest::RunCommand(TWIRLO_EXECUTABLE, "--headless --assets " + Quoted(assets) +
                                                                   " --scenario " + Quoted(script));
    // An ASSERT can't be used in a function that returns a value, so a failed run is recorded here
    // and its output is still parsed.
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    std::istringstream lines(run.Output);
    // Whatever the game prints earlier is passed over: each non-empty line replaces the one
    // before, and trailing blank lines don't count.
    std::string last;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            last = line;
    // With exceptions turned off, text that isn't JSON gives a discarded value rather than a parse
    // error thrown from here.
    return Json::parse(last, nullptr, false);
}

/// The width and height a PNG file declares, or zeros when it is not one.
std::array<std::uint32_t, 2> PngSize(const fs::path& file)
{
    const std::string bytes = ReadFile(file);
    // The 24 bytes are the signature (8), the chunk length (4), the chunk type (4), the width (4)
    // and the height (4). The size is tested first so that no later read passes the end.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto be32 = [&bytes](std::size_t at) {
        // PNG stores numbers with the high byte first: 00 00 04 B0 builds up to 0x04B0, which is
        // 1200. The cast matters where char is signed, as B0 would otherwise be widened with ones
        // and spoil the upper bits.
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

TEST(TwirloLevelsCli, EveryShippedLevelIsWonAndTheReplaysItWritesWinThroughTheScenarioRunner)
{
    TempDir dir;
    std::vector<std::string> levels = ShippedLevels();
    ASSERT_GE(levels.size(), 20u);
    std::string named; // none: every listed level
#ifdef TWIRLO_SANITIZED_BUILD
    // Rounds run about ten times slower under the sanitizers: there the check covers the first level and the
    // two hardest (the whole list runs in the normal build's suite).
    named = "1 " + std::to_string(levels.size() - 1) + " " + std::to_string(levels.size());
    // Level numbers on the command line count from 1, indices from 0: for 20 levels the tool is
    // given "1 19 20" and indices 0, 18 and 19 stay here. The numbers must be built before this
    // line shrinks the list.
    levels = {levels.front(), levels[levels.size() - 2], levels.back()};
#endif
    // A small budget for the test suite; two workers, as on a small machine.
    const auto run = EngineTest::RunCommand(
        TWIRLO_LEVELS_EXECUTABLE,
        "check --assets " + Quoted(Assets) + " --jobs 2 --runs 150 --random 30 " + "--replays " +
            Quoted(dir / "replays") + " --plot " + Quoted(dir / "chart.png") + " " + named,
        std::chrono::seconds(280));
    // Stops here on failure, since the table, replays and chart read below come from this run.
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    for (const std::string& level : levels)
    {
        const std::string name = ReplayName(level);
        // The newline and the space pin the name to the start of a row and to its full length, so
        // "Level1" can't match the row of "Level10".
        const auto at = run.Output.find("\n" + name + " ");
        ASSERT_NE(at, std::string::npos) << level << " is not in the table:\n" << run.Output;
        // `at` is the newline before the row. With it at 10 and the next one at 30, this takes 19
        // characters from 11 on, without either newline.
        const std::string line = run.Output.substr(at + 1, run.Output.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(" yes "), std::string::npos) << line;

        const Json summary = PlayReplay(dir / "replays" / (name + ".json"));
        // A missing key falls back to an empty string, so the test fails with the summary shown
        // instead of throwing.
        EXPECT_EQ(summary.value("reason", ""), "win") << level << ": " << summary.dump();
        EXPECT_EQ(summary.value("level", ""), level);
    }
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // own arguments.
    EXPECT_EQ(PngSize(dir / "chart.png"), (std::array<std::uint32_t, 2>{1200, 560}));
}

TEST(TwirloLevelsCli, EveryStoredReplayWinsItsLevelAsAReturningPlayer)
{
    for (const std::string& level : ShippedLevels())
    {
        const fs::path replay = Assets / "replays" / (ReplayName(level) + ".json");
        // Must stop before the parse below, which would throw on the empty text of a missing file.
        ASSERT_TRUE(fs::exists(replay)) << level << " has no replay: run twirlo-levels check";
        const Json script = Json::parse(ReadFile(replay));
        EXPECT_EQ(script.at("level"), level);
        EXPECT_EQ(script.at("returning"), true) << "replays skip the one-time tutorial";
        const Json summary = PlayReplay(replay);
        EXPECT_EQ(summary.value("reason", ""), "win") << replay << ": " << summary.dump();
        // The default of -1 makes a summary without an error count fail rather than pass as zero
        // errors.
        EXPECT_EQ(summary.value("errors", -1), 0) << replay;
    }
}

TEST(TwirloLevelsCli, AStoredReplayPlaysInAWindowStepForStepAsItDoesHeadless)
{
    // `command` is built into the shell, so the lookup has to go through sh.
    if (EngineTest::RunCommand("sh", "-c 'command -v xvfb-run'").ExitCode != 0)
        FAIL() << "xvfb-run is not installed (scripts/setup installs it)";
    // The shortest replay: a window plays it at 60 frames a second of real time.
    fs::path shortest;
    // A start value above any real duration, so the first replay replaces it. On a tie the earlier
    // level stays.
    double shortestDuration = 1e9;
    for (const std::string& level : ShippedLevels())
    {
        const fs::path replay = Assets / "replays" / (ReplayName(level) + ".json");
        const double duration = Json::parse(ReadFile(replay)).at("duration").get<double>();
        if (duration < shortestDuration)
        {
            shortest = replay;
            shortestDuration = duration;
        }
    }
    ASSERT_FALSE(shortest.empty());
    const Json headless = PlayReplay(shortest);
    // Libraries preloaded for the game (sanitizer runs) are kept away from the X server itself.
    const char* preload = std::getenv("LD_PRELOAD");
    // With LD_PRELOAD set to /a.so this becomes env LD_PRELOAD='/a.so' followed by the quoted
    // game. The outer env below unsets the variable for xvfb-run, and this inner one gives it back
    // to the game alone.
    const std::string game =
        (preload && *preload ? "env LD_PRELOAD='" + std::string(preload) + "' " : std::string()) +
        "'" TWIRLO_EXECUTABLE "'";
    const auto windowed =
        EngineTest::RunCommand("env", "-u LD_PRELOAD xvfb-run -a -s '-screen 0 1280x1024x24' " + game +
                                          " --assets " + Quoted(Assets) + " --scenario " + Quoted(shortest));
    ASSERT_EQ(windowed.ExitCode, 0) << windowed.Output;
    // Found by its opening text, not as the last line, so output printed after the summary does no
    // harm. It relies on "type" being the first key.
    const auto last = windowed.Output.rfind("{\"type\":\"summary\"");
    ASSERT_NE(last, std::string::npos) << windowed.Output;
    const Json summary = Json::parse(windowed.Output.substr(last, windowed.Output.find('\n', last) - last));
    EXPECT_EQ(summary.at("reason"), "win");
    // Steps and end position are compared exactly, with no tolerance: both runs must simulate the
    // same thing.
    EXPECT_EQ(summary.at("steps"), headless.at("steps"));
    EXPECT_EQ(summary.at("LeadEndPos"), headless.at("LeadEndPos"));
}

TEST(TwirloLevelsCli, AFaultyLevelEndsTheCheckWithExitCode1AndALineNamingIt)
{
    // The game data with two broken levels of ours beside the shipped ones.
    TempDir dir;
    const fs::path assets = dir / "assets";
    // The whole tree is copied so the tool finds its usual data, while the broken levels never
    // enter the source assets.
    fs::copy(Assets, assets, fs::copy_options::recursive);
    for (const char* level : {"Wall.json", "CoinInTread.json"})
        fs::copy_file(fs::path(TWIRLO_LEVELS_TEST_DATA) / level, assets / "templates/levels" / level);

    // Level is given to the tool as a path, not a number. Each of Lines must appear in the output
    // after the tool's own name.
    struct Case
    {
        const char* Level;
        std::vector<std::string> Lines;
    };
    const std::vector<Case> cases = {
        {"templates/levels/Wall.json",
         {"Wall (templates/levels/Wall.json) cannot be won within 60 search runs"}},
        {"templates/levels/CoinInTread.json",
         {"CoinInTread (templates/levels/CoinInTread.json): Coin1 (in Step02) sits inside a step",
          "CoinInTread (templates/levels/CoinInTread.json): Bundle1 (in Step03) sits inside a step"}},
    };
    for (const Case& c : cases)
    {
        const auto run = EngineTest::RunCommand(TWIRLO_LEVELS_EXECUTABLE,
                                                "check --assets " + Quoted(assets) +
                                                    " --jobs 2 --runs 60 --random 10 " + c.Level);
        EXPECT_EQ(run.ExitCode, 1) << run.Output;
        for (const std::string& line : c.Lines)
            EXPECT_NE(run.Output.find("twirlo-levels: " + line), std::string::npos) << run.Output;
        EXPECT_EQ(run.Output.find("Coin2"), std::string::npos) << "a coin above the tread is fine:\n"
                                                               << run.Output;
    }
    // No --replays was passed, so this looks in the replays folder of the copied assets.
    EXPECT_FALSE(fs::exists(assets / "replays/Wall.json")) << "a level not won has no replay";
}

TEST(TwirloLevelsCli, ALevelNumberOutsideTheListIsRefusedWithExitCode2)
{
    const auto run =
        EngineTest::RunCommand(TWIRLO_LEVELS_EXECUTABLE, "check --assets " + Quoted(Assets) + " 999");
    // Exit code 2 marks a bad argument, apart from the 1 of a level that fails its check.
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Output.find("there is no level 999"), std::string::npos) << run.Output;
}

} // namespace
