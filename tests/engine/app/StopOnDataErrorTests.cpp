// An application that stops on bad game data: the first AssetError met while running ends the run with
// exit code 2 and is kept for the executable; without the setting it is logged and the run goes on.
#include "engine/app/Application.h"
#include "engine/core/AssetError.h"
#include "engine/core/Time.h"
#include "engine/reactive/Ticks.h"
#include "tests/support/EngineTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Writes a good and a broken scene to a folder and builds applications on it, with the stop
// setting on or off, to see how an AssetError met during a run is handled. The error comes from a
// scene load in one test and from frame handlers in the other. Both are judged by exit code, frame
// count, the kept DataError and the recorded log. Applications live in the test bodies, so they
// are gone before the fixture removes the folder.
class StopOnDataError : public ::testing::Test
{
protected:
    StopOnDataError()
        : Root(fs::temp_directory_path() / ("twirlo-stop-on-data-" + std::to_string(::getpid())))
    {
        fs::create_directories(Root / "scenes");
        // Each stream is a temporary that closes at the end of its statement, so the text is on
        // disk before a scene is loaded.
        std::ofstream(Root / "scenes/Good.json") << R"({"name": "Good", "objects": [{"name": "a"}]})";
        std::ofstream(Root / "scenes/Broken.json") << R"({"name": "Broken", "objects": [{"name": }]})";
    }
    ~StopOnDataError() override { fs::remove_all(Root); }

    std::unique_ptr<Engine::Application> MakeApp(bool stop) const
    {
        Engine::ApplicationDef def;
        def.AssetsRoot = Root;
        def.StopOnDataError = stop;
        return std::make_unique<Engine::Application>(def);
    }

    EngineTest::LogRecorder Logs;
    fs::path Root;
};

TEST_F(StopOnDataError, ASceneThatDoesNotLoadEndsTheRunOrIsLoggedAsTheSettingSays)
{
    struct Case
    {
        bool Stop;
        int ExitCode;
        std::uint64_t Frames; // run before the end
        bool Logged;
    };
    // With the setting on, the run ends with code 2 after one frame and nothing is logged. With it
    // off, all 30 frames run, the code is 0 and the failure is in the log.
    for (const Case c : {Case{true, 2, 1, false}, Case{false, 0, 30, true}})
    {
        // The recorder outlives both cases, so entries of the first must not count for the second.
        Logs.Entries.clear();
        const auto app = MakeApp(c.Stop);
        app->LoadSceneNow("Good");
        // Only asks for the scene; the failure comes up inside Run, where the setting applies.
        app->LoadScene("Broken");
        EXPECT_EQ(app->Run(30), c.ExitCode) << "stop " << c.Stop;
        EXPECT_EQ(Engine::Time::FrameCount(), c.Frames) << "stop " << c.Stop;
        EXPECT_EQ(Logs.Contains("Couldn't load scene 'Broken'"), c.Logged) << "stop " << c.Stop;
        EXPECT_EQ(app->ActiveSceneName(), "Good") << "the old scene stays";
        if (c.Stop)
        {
            ASSERT_NE(app->DataError(), nullptr);
            EXPECT_EQ(app->DataError()->File(), "scenes/Broken.json");
            app->Quit(0);
            EXPECT_EQ(app->ExitCode(), 2) << "a run stopped for bad data never ends as a success";
        }
        else
            EXPECT_EQ(app->DataError(), nullptr);
    }
}

TEST_F(StopOnDataError, TheFirstAssetErrorEscapingAHandlerStopsTheRunAndLaterOnesAreDropped)
{
    const auto app = MakeApp(true);
    int thrown = 0;
    const auto subscription = Engine::Ticks::EveryFrame().Subscribe([&thrown] {
        // Numbering the files shows which error was kept: had the handler's second throw replaced
        // the first, the name would be T2.
        if (Engine::Time::FrameCount() >= 3)
            throw Engine::AssetError("templates/T" + std::to_string(++thrown) + ".json", "/x", "bad value");
    });
    // Throws in the same frame as the first handler, so there is a later error to drop even though
    // the run stops at once.
    const auto secondSubscription = Engine::Ticks::EveryFrame().Subscribe([] {
        if (Engine::Time::FrameCount() >= 3)
            throw Engine::AssetError("templates/Second.json", "bad too");
    });
    EXPECT_EQ(app->Run(100), 2);
    EXPECT_EQ(Engine::Time::FrameCount(), 3u);
    ASSERT_NE(app->DataError(), nullptr);
    EXPECT_EQ(app->DataError()->File(), "templates/T1.json");
    EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u) << "the executable reports it, once";
    // The virtual-clock loops stop as well.
    EXPECT_FALSE(app->RunUntil([] { return false; }, 10.0));
    app->RunFrames(5);
    EXPECT_EQ(Engine::Time::FrameCount(), 3u);
}

} // namespace
