// The burst tutorial in the real main scene on the first level: the freeze at the step after the zone, the
// hint, the 0.3 s of pressed game time with re-freezing on early releases, the completion stored in the
// player's file and honoured by the next process, the developer switch that skips it, and a tutorial given
// up when its level goes or a pause comes in between.
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"
#include "game/gameplay/components/CTutorActivationZone.h"
#include "game/gameplay/systems/ESTutorial.h"
#include "game/managers/MPause.h"
#include "game/managers/MWorld.h"
#include "tests/game/ui/ScreensFixture.h"
#include "tests/support/CommandRunner.h"

#include <filesystem>
#include <fstream>
#include <sqlite3.h>

using namespace ScreensTest;
using Engine::Time;
namespace fs = std::filesystem;

namespace {

class Tutorial : public ScreensBase
{
protected:
    /// Launches the first level and runs until the tutorial freezes the game; records the coil's steps.
    void PlayUntilTheFreeze()
    {
        LaunchRound();
        auto* world = Managers::Resolve<Twirlo::AppManagers::MWorld>();
        ASSERT_NE(world, nullptr);
        Twirlo::Components::CTwirlo* coil = world->Player.Value().Get();
        ASSERT_NE(coil, nullptr);
        _steps = coil->StepStarted.Subscribe([this] {
            ++StepsStarted;
            LastStepStart = Time::Now();
        });
        ASSERT_TRUE(RunUntil([] { return Time::TimeScale() == 0.0f; }, 30.0)) << "the game never froze";
    }

    /// Presses the input surface at the centre of the screen for `seconds` of game time, then lets go.
    void Press(double seconds)
    {
        const glm::vec2 centre(Engine::Screen::Width() / 2.0f, Engine::Screen::Height() / 2.0f);
        Engine::EventSystem::PointerDown(1, centre, Engine::PointerKind::Touch);
        const double from = Time::Now();
        Frames(1); // the press lets time run from the next frame on
        ASSERT_TRUE(RunUntil([&] { return Time::Now() - from >= seconds - 1e-6; }, 10.0));
        Engine::EventSystem::PointerUp(1, centre, Engine::PointerKind::Touch);
        Frames(1);
    }

    bool HintShown()
    {
        return Entity<UIWGameplay>().IsTutorRunning() && IsShown(Entity<UIWGameplay>(), "Tutorial");
    }
    static bool IsShown(const Engine::Behaviour& entity, const std::string& name)
    {
        const Engine::SceneObject* o = Find(entity, name);
        return o && o->ActiveInHierarchy();
    }
    /// True when game time stands still over `frames` frames.
    bool StaysFrozen(int frames)
    {
        const double at = Time::Now();
        Frames(frames);
        return Time::TimeScale() == 0.0f && Time::Now() == at;
    }

    int StepsStarted = 0;
    double LastStepStart = -1;

private:
    Engine::Subscription _steps;
};

int StoredInt(const fs::path& dataDir, const char* key)
{
    sqlite3* db = nullptr;
    int value = -1;
    if (sqlite3_open_v2((dataDir / "player.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT int_value FROM entries WHERE key = ?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

} // namespace

TEST_F(Tutorial, ANewPlayerIsFrozenAtTheNextStepUntilPressingLongEnoughAndNeverAgain)
{
    DataDir = fs::temp_directory_path() / ("twirlo-tutorial-" + std::to_string(::getpid()));
    fs::remove_all(DataDir);
    Start();
    EXPECT_FALSE(Data().TutorialCompleted.Value()) << "a fresh data directory";
    PlayUntilTheFreeze();
    EXPECT_EQ(Time::Now(), LastStepStart) << "frozen as the step after the zone started";
    EXPECT_GE(StepsStarted, 1);
    EXPECT_TRUE(HintShown());
    EXPECT_TRUE(StaysFrozen(120)) << "two seconds of frames without a press";

    Press(0.1);
    EXPECT_TRUE(StaysFrozen(30)) << "an early release freezes again";
    EXPECT_TRUE(HintShown());
    EXPECT_FALSE(Data().TutorialCompleted.Value());

    Press(0.25); // 0.35 s in all
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(HintShown());
    EXPECT_FALSE(IsShown(Entity<UIWGameplay>(), "Tutorial"));
    EXPECT_TRUE(Data().TutorialCompleted.Value());
    const double at = Time::Now();
    Frames(30);
    EXPECT_GT(Time::Now(), at) << "time runs on";
    App.reset();
    EXPECT_EQ(StoredInt(DataDir, "TutorialCompleted"), 1);

    // A second process on the same data plays the first level with the tutorial on and never freezes:
    // a stall would end the run early as "stalled".
    const fs::path script = DataDir / "level1.json";
    std::ofstream(script) << R"({"level": 1, "duration": 15, "tutorial": true})";
    const EngineTest::RunResult run = EngineTest::RunCommand(
        TWIRLO_EXECUTABLE, "--headless --scenario '" + script.string() + "' --data-dir '" + DataDir.string() +
                               "' --assets '" TWIRLO_ASSETS_DIR "'");
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find(R"("reason":"duration")"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find(R"("steps":900)"), std::string::npos) << run.Output;
    fs::remove_all(DataDir);
}

TEST_F(Tutorial, OnlyPressedGameTimeCountsAndOnlyAReleaseEndsIt)
{
    struct Case
    {
        const char* Name;
        std::vector<double> Presses; // seconds of each press, released after it
        bool Completes;
    };
    const Case cases[] = {
        {"0.2 s then 0.15 s: the second release ends it", {0.2, 0.15}, true},
        {"three short presses stay below 0.3 s", {0.1, 0.1, 0.05}, false},
        {"one press of 0.3 s", {0.3}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Start();
        PlayUntilTheFreeze();
        for (std::size_t i = 0; i < c.Presses.size(); ++i)
        {
            Press(c.Presses[i]);
            const bool last = i + 1 == c.Presses.size();
            EXPECT_EQ(Time::TimeScale(), last && c.Completes ? 1.0f : 0.0f) << "after press " << i + 1;
        }
        EXPECT_EQ(Data().TutorialCompleted.Value(), c.Completes);
        EXPECT_EQ(HintShown(), !c.Completes);
        App.reset();
    }
}

TEST_F(Tutorial, HeldWithoutReleaseTheGameRunsButTheTutorialGoesOn)
{
    Start();
    PlayUntilTheFreeze();
    const glm::vec2 centre(Engine::Screen::Width() / 2.0f, Engine::Screen::Height() / 2.0f);
    Engine::EventSystem::PointerDown(1, centre, Engine::PointerKind::Touch);
    const double from = Time::Now();
    Frames(60);
    EXPECT_NEAR(Time::Now() - from, 1.0, 1e-4) << "time runs while held, from the frame of the press";
    EXPECT_TRUE(HintShown());
    EXPECT_FALSE(Data().TutorialCompleted.Value());
}

TEST_F(Tutorial, TheDeveloperSwitchSkipsIt)
{
    PatchTemplate("configs/Dev.json", [](nlohmann::json& dev) { dev["fields"]["SkipTutorial"] = true; });
    Start();
    LaunchRound();
    const double from = Time::Now();
    ASSERT_FALSE(RunUntil([] { return Time::TimeScale() == 0.0f; }, 12.0));
    EXPECT_GT(Time::Now() - from, 11.0);
    EXPECT_FALSE(Entity<UIWGameplay>().IsTutorRunning());
}

// The tutorial cannot be left holding the game: leaving the level gives it up, and a pause during a press
// comes back to the frozen game the release made.
TEST_F(Tutorial, LeavingTheLevelGivesItUpAndAPauseDuringAPressResumesFrozen)
{
    Start();
    PlayUntilTheFreeze();
    auto* pause = Managers::Resolve<Twirlo::AppManagers::MPause>();
    ASSERT_NE(pause, nullptr);
    const glm::vec2 centre(Engine::Screen::Width() / 2.0f, Engine::Screen::Height() / 2.0f);
    Engine::EventSystem::PointerDown(1, centre, Engine::PointerKind::Touch);
    Frames(3);
    ASSERT_EQ(Time::TimeScale(), 1.0f);
    pause->Pause(); // ends the press: too short, frozen again
    Frames(2);
    Engine::EventSystem::PointerUp(1, centre, Engine::PointerKind::Touch);
    pause->Resume();
    EXPECT_TRUE(StaysFrozen(30)) << "resumed into the tutorial's freeze";
    EXPECT_TRUE(HintShown());

    pause->Pause();
    Frames(2);
    auto leave = pause->LeaveToMenu();
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>() && !FadeBlocks(); }, 10.0));
    EXPECT_EQ(Time::TimeScale(), 1.0f) << "the menu runs";
    EXPECT_FALSE(HintShown());
    EXPECT_FALSE(Data().TutorialCompleted.Value());

    // The next round meets the tutorial again.
    PlayUntilTheFreeze();
    EXPECT_TRUE(HintShown());
}
