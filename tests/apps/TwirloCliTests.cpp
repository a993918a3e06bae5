// The game executable as a user runs it: options, headless runs and bad game data.
#include "tests/support/CommandRunner.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using EngineTest::RunResult;

/// Runs the game with `arguments`; progress goes to a throwaway data folder, never the user's own.
RunResult RunTwirlo(const std::string& arguments)
{
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("twirlo-cli-data-" + std::to_string(::getpid()));
    RunResult result =
        EngineTest::RunCommand(TWIRLO_EXECUTABLE, "--data-dir '" + dataDir.string() + "' " + arguments);
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
    return result;
}

class TempAssets
{
public:
    TempAssets()
    {
        _root = std::filesystem::temp_directory_path() /
                ("twirlo-cli-" + std::to_string(::getpid()) + "-" + std::to_string(_counter++));
        std::filesystem::create_directories(_root / "scenes");
    }
    ~TempAssets() { std::filesystem::remove_all(_root); }
    void Write(const std::string& relative, const std::string& text)
    {
        std::filesystem::create_directories((_root / relative).parent_path());
        std::ofstream(_root / relative) << text;
    }
    std::string Root() const { return _root.string(); }

private:
    std::filesystem::path _root;
    static inline int _counter = 0;
};

} // namespace

TEST(TwirloCli, HelpListsEveryOption)
{
    const auto r = RunTwirlo("--help");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    for (const char* option :
         {"--help", "--headless", "--frames", "--seed", "--data-dir", "--assets", "--dev-panel"})
        EXPECT_NE(r.Output.find(option), std::string::npos) << option << "\n" << r.Output;
}

TEST(TwirloCli, HeadlessRunOfTheShippedAssetsStopsAfterTheGivenFrames)
{
    const auto r = RunTwirlo("--headless --frames 120 --assets '" TWIRLO_SOURCE_ASSETS_DIR "'");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

TEST(TwirloCli, DevPanelStartsTheDeveloperPanelWhereTheShippedConfigLeavesItOff)
{
    struct Case
    {
        const char* Arguments;
        bool Started;
    };
    for (const Case& c : {Case{"", false}, Case{" --dev-panel", true}})
    {
        const auto r = RunTwirlo(
            std::string("--headless --frames 180 --assets '" TWIRLO_SOURCE_ASSETS_DIR "'") + c.Arguments);
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
        EXPECT_EQ(r.Output.find("[DebugPanel]: started") != std::string::npos, c.Started)
            << "arguments:" << c.Arguments << "\n"
            << r.Output;
    }
}

TEST(TwirloCli, SceneBootsTheNamedSceneInsteadOfTheFirst)
{
    const auto demo =
        RunTwirlo("--headless --frames 120 --scene CharacterDemo --assets '" TWIRLO_SOURCE_ASSETS_DIR "'");
    EXPECT_EQ(demo.ExitCode, 0) << demo.Output;
    EXPECT_EQ(demo.Output.find("rror"), std::string::npos) << demo.Output;
    const auto missing =
        RunTwirlo("--headless --frames 3 --scene NoSuchScene --assets '" TWIRLO_SOURCE_ASSETS_DIR "'");
    EXPECT_EQ(missing.ExitCode, 2) << missing.Output;
    EXPECT_NE(missing.Output.find("scenes/NoSuchScene.json"), std::string::npos) << missing.Output;
}

TEST(TwirloCli, BadOptionsAreRefusedWithAMessage)
{
    for (const char* args : {"--frames -3", "--frames many", "--no-such-option", "--assets /no/such/dir"})
    {
        const auto r = RunTwirlo(std::string("--headless ") + args);
        EXPECT_NE(r.ExitCode, 0) << args;
        EXPECT_FALSE(r.Output.empty()) << args;
    }
}

TEST(TwirloCli, OutOfRangeOrEmptyValuesAreRefusedWithExitCode2)
{
    struct Case
    {
        const char* Arguments;
        const char* Option; // the option the error line names
    };
    const Case cases[] = {
        {"--headless --seed -1", "--seed"},
        {"--headless --seed 18446744073709551616", "--seed"},
        {"--headless --seed 1e3", "--seed"},
        {"--headless --frames 0", "--frames"},
        {"--headless --frames 1e20", "--frames"},
        {"--headless --frames 1000000001", "--frames"},
        {"--headless --frames 18446744073709551616", "--frames"},
        {"--headless --autoplay --rounds 0", "--rounds"},
        {"--headless --autoplay --rounds 18446744073709551616", "--rounds"},
        {"--headless --autoplay --rounds 1000000000000000", "--rounds"},
        {"--headless --autoplay --rounds 100001", "--rounds"},
        {"--headless --frames 5 --data-dir ''", "--data-dir"},
        {"--headless --frames 5 --assets ''", "--assets"},
        {"--headless --scenario ''", "--scenario"},
    };
    const auto fallback =
        std::filesystem::temp_directory_path() / ("twirlo-cli-xdg-" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", fallback.c_str(), 1);
    for (const auto& c : cases)
    {
        // No --data-dir of the test's own: the command line must be refused before any folder is used. Should
        // it not be, the default folder is a throwaway one, never the user's.
        const RunResult r = EngineTest::RunCommand(TWIRLO_EXECUTABLE, c.Arguments, std::chrono::seconds(20));
        EXPECT_FALSE(r.TimedOut) << c.Arguments;
        EXPECT_EQ(r.ExitCode, 2) << c.Arguments << "\n" << r.Output;
        EXPECT_NE(r.Output.find(c.Option), std::string::npos) << c.Arguments << "\n" << r.Output;
    }
    ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(fallback, ignored);
}

TEST(TwirloCli, TheLargestValuesInRangeAreAccepted)
{
    const auto r = RunTwirlo(
        "--headless --frames 3 --seed 18446744073709551615 --assets '" TWIRLO_SOURCE_ASSETS_DIR "'");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

TEST(TwirloCli, BadSceneDataNamesTheFileAndTheFieldAndExitsNonZero)
{
    struct Case
    {
        const char* Name;
        const char* Scene; // nullptr: the file is missing
        const char* Expected;
    };
    const Case cases[] = {
        {"missing scene file", nullptr, "scenes/Boot.json"},
        {"syntax error", "{\"name\": \"Boot\", \"objects\": [ {\"name\": } ] }", "scenes/Boot.json"},
        {"bad field", "{\"name\": \"Boot\", \"objects\": [ {\"name\": \"a\", \"position\": [1, 2]} ] }",
         "/objects/0/position"},
        {"unknown behaviour",
         "{\"name\": \"Boot\", \"objects\": [ {\"name\": \"a\", \"behaviours\": [ {\"type\": \"NoSuchType\"} "
         "]} ] }",
         "/objects/0/behaviours/0/type"},
    };
    for (const auto& c : cases)
    {
        TempAssets assets;
        assets.Write("project.json", R"({"scenes": ["Boot"]})");
        if (c.Scene)
            assets.Write("scenes/Boot.json", c.Scene);
        const auto r = RunTwirlo("--headless --frames 5 --assets '" + assets.Root() + "'");
        EXPECT_NE(r.ExitCode, 0) << c.Name << "\n" << r.Output;
        EXPECT_NE(r.Output.find(c.Expected), std::string::npos) << c.Name << "\n" << r.Output;
        EXPECT_EQ(r.Output.find("Segmentation"), std::string::npos) << c.Name;
        EXPECT_EQ(std::count(r.Output.begin(), r.Output.end(), '\n'), 1) << "one clear error line\n"
                                                                         << r.Output;
    }
}

namespace {

/// A copy of the shipped assets, broken by the test.
class CopiedAssets
{
public:
    CopiedAssets()
        : _root(std::filesystem::temp_directory_path() /
                ("twirlo-cli-copy-" + std::to_string(::getpid()) + "-" + std::to_string(_counter++)))
    {
        std::filesystem::remove_all(_root);
        std::filesystem::create_directories(_root);
        std::filesystem::copy(TWIRLO_SOURCE_ASSETS_DIR, _root / "assets",
                              std::filesystem::copy_options::recursive);
    }
    ~CopiedAssets() { std::filesystem::remove_all(_root); }
    CopiedAssets(const CopiedAssets&) = delete;
    CopiedAssets& operator=(const CopiedAssets&) = delete;

    std::filesystem::path Assets() const { return _root / "assets"; }
    std::filesystem::path Folder() const { return _root; }

private:
    std::filesystem::path _root;
    static inline int _counter = 0;
};

/// The lines of `output` that are not empty.
std::vector<std::string> Lines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

} // namespace

// Whatever the mode, a game that cannot start on its data says so in one line and ends with exit code 2:
// no manager time-outs, no autoplayer or scenario failure after it. The window mode is the off-screen
// surface a screenshot run uses: the frame it saves shows the message screen a window shows the player.
TEST(TwirloCli, BadGameDataAtStartUpEndsEveryModeWithOneLineAndExitCode2)
{
    struct Breakage
    {
        const char* Name;
        const char* File;     // under the assets folder
        const char* Contents; // nullptr: the file is removed
        const char* Expected; // in the one line
    };
    const Breakage breakages[] = {
        {"a scene with a syntax error", "scenes/MainScene.json",
         "{\"name\": ", "scenes/MainScene.json: invalid JSON"},
        {"a scene with an unknown key", "scenes/MainScene.json", R"({"name": "MainScene", "objekts": []})",
         "scenes/MainScene.json: /objekts: unknown key"},
        {"a missing required config", "configs/Core.json", nullptr,
         "config file 'configs/Core.json' not found"},
        {"a config with a bad value", "configs/Core.json",
         R"({"type": "Twirlo::Configs::CoreConfig", "fields": {"NoSuchField": 1}})",
         "configs/Core.json: /fields/NoSuchField"},
        {"a screen template that is not JSON", "templates/ui/Pause.json", "[1, 2",
         "templates/ui/Pause.json: invalid JSON"},
        {"a project file with a syntax error", "project.json", "{\"scenes\": [",
         "project.json: invalid JSON"},
    };
    struct Mode
    {
        const char* Name;
        std::string Arguments; // {DIR} is the test's folder
    };
    const Mode modes[] = {
        {"headless", "--headless --frames 600"},
        {"autoplay", "--headless --autoplay --rounds 1"},
        {"scenario", "--headless --scenario '{DIR}/round.json'"},
        {"window", "--screenshot '{DIR}/frame.png' --frames 30"},
    };
    for (const Breakage& breakage : breakages)
    {
        CopiedAssets assets;
        const auto file = assets.Assets() / breakage.File;
        if (breakage.Contents)
            std::ofstream(file, std::ios::trunc) << breakage.Contents;
        else
            std::filesystem::remove(file);
        std::ofstream(assets.Folder() / "round.json") << R"({"level": 1, "duration": 5})";
        for (const Mode& mode : modes)
        {
            std::string arguments = mode.Arguments;
            for (std::size_t at; (at = arguments.find("{DIR}")) != std::string::npos;)
                arguments.replace(at, 5, assets.Folder().string());
            const auto r = EngineTest::RunCommand(
                "env", "-u DISPLAY -u WAYLAND_DISPLAY '" TWIRLO_EXECUTABLE "' --data-dir '" +
                           (assets.Folder() / "data").string() + "' --assets '" + assets.Assets().string() +
                           "' " + arguments);
            const std::string about = std::string(breakage.Name) + ", " + mode.Name + ":\n" + r.Output;
            EXPECT_EQ(r.ExitCode, 2) << about;
            const auto lines = Lines(r.Output);
            ASSERT_EQ(lines.size(), 1u) << "one clear error line; " << about;
            EXPECT_EQ(lines[0].rfind("twirlo: bad game data: ", 0), 0u) << about;
            EXPECT_NE(lines[0].find(breakage.Expected), std::string::npos) << about;
            if (std::string(mode.Name) == "window")
            {
                EXPECT_TRUE(std::filesystem::exists(assets.Folder() / "frame.png"))
                    << "the message screen is drawn up to the saved frame; " << about;
            }
        }
    }
}

TEST(TwirloCli, TheAutoplayerPlaysRoundsThroughTheMenusAndProgressCarriesOverToTheNextRun)
{
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("twirlo-cli-autoplay-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    const auto play = [&](int rounds) {
        const RunResult run = EngineTest::RunCommand(
            TWIRLO_EXECUTABLE, "--headless --autoplay --rounds " + std::to_string(rounds) + " --data-dir '" +
                                   dataDir.string() + "'");
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        const std::string last = run.Output.substr(run.Output.find_last_of('{'));
        return nlohmann::json::parse(last, nullptr, false);
    };
    const auto first = play(2);
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first.at("rounds"), 2);
    EXPECT_EQ(first.at("wins"), 2) << "the first levels are won by the simple player";
    EXPECT_EQ(first.at("losses"), 0);
    EXPECT_EQ(first.at("level"), 2);
    EXPECT_GT(first.at("money"), 100) << "two rewards of at least 50 were paid";

    // A second process on the same data starts where the first one stopped.
    const auto second = play(1);
    ASSERT_TRUE(second.is_object());
    EXPECT_EQ(second.at("level"), 3);
    EXPECT_GT(second.at("money"), first.at("money"));
    std::filesystem::remove_all(dataDir);
}

namespace {

/// The libraries the dynamic loader reports `twirlo <arguments>` loading (LD_DEBUG=files: at start, as
/// another needs them, or opened at run time), with no display named, so a screenshot renders off-screen,
/// and nothing preloaded (sanitizer runs preload the GL driver).
std::vector<std::string> LibrariesLoaded(const std::string& arguments)
{
    const auto r = EngineTest::RunCommand(
        "env", "-u DISPLAY -u WAYLAND_DISPLAY -u LD_PRELOAD LD_DEBUG=files '" TWIRLO_EXECUTABLE
               "' --assets '" TWIRLO_SOURCE_ASSETS_DIR "' " +
                   arguments);
    std::vector<std::string> loaded;
    std::istringstream lines(r.Output);
    for (std::string line; std::getline(lines, line);)
        if (const auto file = line.find("file=");
            file != std::string::npos && (line.find("needed by") != std::string::npos ||
                                          line.find("dynamically loaded by") != std::string::npos))
            loaded.push_back(line.substr(file + 5, line.find_first_of(" \t", file) - file - 5));
    return loaded;
}

bool AnyNamed(const std::vector<std::string>& libraries, std::initializer_list<const char*> parts)
{
    return std::any_of(libraries.begin(), libraries.end(), [&](const std::string& library) {
        return std::any_of(parts.begin(), parts.end(),
                           [&](const char* part) { return library.find(part) != std::string::npos; });
    });
}

} // namespace

// The window's, the sound's and the web's backends are modules the game loads only when a run shows
// something, opens the sound device or makes a web request, so a headless run maps none of SDL, OpenGL, the
// sound libraries or their drivers, nor libcurl before the network check's first request, while an
// off-screen screenshot, the control, loads the window's module and EGL.
TEST(TwirloCli, AHeadlessRunLoadsNoGraphicsOrSoundLibraryWhileAnOffScreenScreenshotDoes)
{
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("twirlo-cli-libs-" + std::to_string(::getpid()));
    const std::string data = " --data-dir '" + dataDir.string() + "'";
    const auto headless = LibrariesLoaded("--headless --frames 120" + data);
    ASSERT_TRUE(AnyNamed(headless, {"libsqlite3"}))
        << "the loader's report is read: " << ::testing::PrintToString(headless);
    EXPECT_FALSE(
        AnyNamed(headless, {"libEGL", "libGL", "_dri.so", "libasound", "libpulse", "libX11", "libwayland",
                            "libSDL2", "libepoxy", "twirlo-window.so", "twirlo-sound.so", "libcurl",
                            "twirlo-web.so"}))
        << "the headless run loaded: " << ::testing::PrintToString(headless);

    const auto png = dataDir / "frame.png";
    const auto screenshot = LibrariesLoaded("--screenshot '" + png.string() + "' --frames 2" + data);
    EXPECT_TRUE(AnyNamed(screenshot, {"twirlo-window.so"})) << ::testing::PrintToString(screenshot);
    EXPECT_TRUE(AnyNamed(screenshot, {"libEGL"})) << ::testing::PrintToString(screenshot);
    EXPECT_FALSE(AnyNamed(screenshot, {"twirlo-sound.so"})) << "a screenshot run plays no sound";
    std::filesystem::remove_all(dataDir);
}

namespace {

/// A copy of the game executable in a folder of its own, beside the backend modules named: the game looks
/// for its modules beside itself. Hard links where the file system allows, so nothing large is copied.
class GameWithModules
{
public:
    explicit GameWithModules(std::initializer_list<const char*> modules)
    {
        _folder = std::filesystem::temp_directory_path() /
                  ("twirlo-cli-modules-" + std::to_string(::getpid()) + "-" + std::to_string(_counter++));
        std::filesystem::create_directories(_folder);
        const std::filesystem::path executable = TWIRLO_EXECUTABLE;
        Place(executable);
        for (const char* module : modules)
            Place(executable.parent_path() / module);
    }
    ~GameWithModules() { std::filesystem::remove_all(_folder); }
    GameWithModules(const GameWithModules&) = delete;
    GameWithModules& operator=(const GameWithModules&) = delete;

    std::string Executable() const { return (_folder / "twirlo").string(); }
    std::string DataDir() const { return (_folder / "data").string(); }

private:
    void Place(const std::filesystem::path& file)
    {
        std::error_code failed;
        std::filesystem::create_hard_link(file, _folder / file.filename(), failed);
        if (failed)
            std::filesystem::copy_file(file, _folder / file.filename());
    }

    std::filesystem::path _folder;
    static inline int _counter = 0;
};

} // namespace

// A module that cannot be loaded is what the game already copes with: without the window's module a run
// that shows something cannot be shown (exit code 3, pointing to --headless), which a headless run does not
// need; without the sound's the game runs silent after one warning; without the web's it plays on as
// without a network, after one warning.
TEST(TwirloCli, AMissingBackendModuleStopsOnlyTheRunsThatUseIt)
{
    if (EngineTest::RunCommand("sh", "-c 'command -v xvfb-run'").ExitCode != 0)
        FAIL() << "xvfb-run is not installed (scripts/setup installs it)";
    struct Case
    {
        const char* Name;
        std::initializer_list<const char*> Modules;
        bool InAWindow;
        int Frames; // the network check's first requests come after 10 s of its own (1,100 frames or so)
        int ExitCode;
        const char* Expected; // in the output, once
    };
    const Case cases[] = {
        {"headless, no modules",
         {},
         false,
         1800,
         0,
         "No web requests (the web request libraries cannot be loaded: "},
        {"headless with the web's module", {"twirlo-web.so"}, false, 1800, 0, nullptr},
        {"a window without the window's module",
         {"twirlo-sound.so", "twirlo-web.so"},
         true,
         30,
         3,
         "twirlo: the game cannot be shown: the window's libraries cannot be loaded ("},
        {"a window without the sound's module",
         {"twirlo-window.so", "twirlo-web.so"},
         true,
         30,
         0,
         "No sound device (the sound libraries cannot be loaded: "},
    };
    for (const Case& c : cases)
    {
        const GameWithModules game(c.Modules);
        const std::string run = "'" + game.Executable() +
                                "' --assets '" TWIRLO_SOURCE_ASSETS_DIR "' --data-dir '" + game.DataDir() +
                                "' --frames " + std::to_string(c.Frames);
        // SDL unloads libdbus when it quits, so under the sanitizers the leaks tests/lsan.supp puts down to
        // it are reported without its name and cannot be told apart; this test is about exit codes and
        // messages.
        const auto r =
            c.InAWindow
                ? EngineTest::RunCommand("env", "-u LD_PRELOAD ASAN_OPTIONS=detect_leaks=0 xvfb-run -a "
                                                "-s '-screen 0 1280x1024x24' " +
                                                    run)
                : EngineTest::RunCommand("sh", "-c \"" + run + " --headless\"");
        EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Name << "\n" << r.Output;
        if (!c.Expected)
        {
            EXPECT_EQ(r.Output.find("No web requests"), std::string::npos) << c.Name << "\n" << r.Output;
            continue;
        }
        const auto at = r.Output.find(c.Expected);
        EXPECT_NE(at, std::string::npos) << c.Name << "\n" << r.Output;
        EXPECT_EQ(r.Output.find(c.Expected, at + 1), std::string::npos) << "said once; " << c.Name << "\n"
                                                                        << r.Output;
        if (c.ExitCode == 3)
        {
            EXPECT_NE(r.Output.find("--headless"), std::string::npos) << c.Name << "\n" << r.Output;
        }
    }
}

// A game in a window opens the sound device (in the background, once its first frame is shown) and the
// sounds of the round reach it: SDL's disk driver writes what the device would play into a file.
TEST(TwirloCli, AGameInAWindowPlaysItsSoundsOnTheSoundDevice)
{
    if (EngineTest::RunCommand("sh", "-c 'command -v xvfb-run'").ExitCode != 0)
        FAIL() << "xvfb-run is not installed (scripts/setup installs it)";
    const auto dir =
        std::filesystem::temp_directory_path() / ("twirlo-cli-sound-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto played = dir / "played.raw";
    const auto r = EngineTest::RunCommand(
        "env", "-u LD_PRELOAD ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                   played.string() +
                   "' xvfb-run -a -s '-screen 0 1280x1024x24' '" TWIRLO_EXECUTABLE
                   "' --assets '" TWIRLO_SOURCE_ASSETS_DIR "' --data-dir '" +
                   (dir / "data").string() + "' --autoplay --frames 240");
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_EQ(r.Output.find("No sound device"), std::string::npos) << r.Output;
    std::ifstream in(played, std::ios::binary);
    const std::vector<char> samples{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_GT(samples.size(), 100000u) << "the device was fed for the run's seconds";
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](char b) { return b != 0; }))
        << "the round's sounds were heard";
    std::filesystem::remove_all(dir);
}
