// DebugOptions through the option registry, as the developer panel uses them, on the round flow's services
// and the virtual clock: money and level fields, winning a round, jumping levels during and outside a round,
// free bursts, and deleting the player's data.
#include "engine/debug/OptionRegistry.h"
#include "engine/platform/BackendRegistry.h"
#include "game/app/Events.h"
#include "game/managers/DebugOptions.h"
#include "game/managers/MConfig.h"
#include "game/managers/configs/DevConfig.h"
#include "tests/game/app/GameFlowFixture.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace GameFlowTest;
using Twirlo::Events;
using Twirlo::AppManagers::DebugOptions;
using Twirlo::AppManagers::MConfig;

namespace {

constexpr const char* Panel = DebugOptions::Category;

class DebugOptionsFlow : public GameFlow
{
protected:
    /// The flow's services with the options registered, and every round start and end recorded.
    void StartWithOptions()
    {
        Start(false);
        DebugOptions::Instance().Register(Registry());
        _bag.Add(Events::RoundFinished.Subscribe([this](bool won) { Finishes.push_back(won); }));
        _bag.Add(Events::RoundStarted.Subscribe([this] { ++Starts; }));
    }

    static Engine::OptionRegistry& Registry() { return Engine::OptionRegistry::Current(); }
    // std::get throws if the option holds another type, so a change of an option's type fails the
    // test instead of being converted.
    int ReadInt(const char* name) { return std::get<int>(Registry().Read(Panel, name)); }
    void Press(const char* name) { Registry().Press(Panel, name); }

    /// Launches a round and runs until it has started.
    void LaunchRound()
    {
        // Compared with the count afterwards, this shows that the launch started exactly one
        // round, however many the test had started before.
        const int starts = Starts;
        auto launch = Game().LaunchRound();
        ASSERT_TRUE(App->RunUntil([&] { return launch.IsCompleted(); }, 5.0));
        launch.Result();
        ASSERT_EQ(Starts, starts + 1);
    }
    /// Runs until a further round has started, and a little more.
    void RunUntilNextStart()
    {
        // Call this straight after the press. The count is taken on entry, so a round that had
        // already started would be missed and the wait would go on for another one.
        const int starts = Starts;
        ASSERT_TRUE(App->RunUntil([&] { return Starts > starts; }, 5.0)) << "no round started";
        // The extra half second gives a second start or a late result time to show up in the
        // counters.
        Frames(FramesOf(0.5));
    }
    // Read from the loaded level and not from the saved progress, so a test can tell when the two
    // disagree.
    std::string LevelName() { return World().CurrentLevelAnalyticsData().LevelName; }

    std::vector<bool> Finishes;
    int Starts = 0;

private:
    // The handlers capture this fixture. Being the last member, the bag is destroyed before the
    // counters they write to.
    Engine::SubscriptionBag _bag;
};

TEST_F(DebugOptionsFlow, MoneyIsNeverBelowZeroAndTheLevelFieldsSetTheProgressWithoutReloading)
{
    struct Case
    {
        const char* Name;
        const char* Field;
        int Written;
        int Money; // MData.Money afterwards (it was 120)
        int Level; // MData.Level and LevelIndicator afterwards (they were 1)
        bool Refused;
    };
    // A negative amount of money is corrected to 0, while a negative level is refused and leaves
    // the old value of 1. Level 0 is valid, being the first index.
    const Case cases[] = {
        {"money written as is", "CurrentMoney", 75, 75, 1, false},
        {"negative money stored as 0", "CurrentMoney", -50, 0, 1, false},
        {"a level index sets both", "CurrentLevel", 3, 120, 3, false},
        {"level 0", "CurrentLevel", 0, 120, 0, false},
        {"a negative level is refused", "CurrentLevel", -2, 120, 1, true},
    };
    StartWithOptions();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Each case starts from the same three values, so the field it doesn't write can be
        // checked for being left alone.
        Data().Money = 120;
        Data().Level = 1;
        Data().LevelIndicator = 1;
        // The recorder counts warnings over the whole test, so each case compares against the
        // count before its own write.
        const std::size_t warnings = Logs.Count(Engine::LogLevel::Warning);
        Registry().Write(Panel, c.Field, c.Written);
        EXPECT_EQ(Data().Money.Value(), c.Money);
        EXPECT_EQ(App->Store().GetInt("Money"), c.Money); // stored at once
        EXPECT_EQ(Data().Level.Value(), c.Level);
        EXPECT_EQ(Data().LevelIndicator.Value(), c.Level);
        EXPECT_EQ(App->Store().GetInt("Level"), c.Level);
        EXPECT_EQ(ReadInt("CurrentMoney"), c.Money);
        EXPECT_EQ(ReadInt("CurrentLevel"), c.Level);
        EXPECT_EQ(Logs.Count(Engine::LogLevel::Warning), warnings + (c.Refused ? 1 : 0));
        EXPECT_EQ(LevelsInScene(), 0u); // nothing was loaded
    }
    EXPECT_TRUE(Logs.Contains("CurrentLevel -2 is refused"));
}

TEST_F(DebugOptionsFlow, WinRoundEndsARunningRoundAsAWinAndDoesNothingOutsideOne)
{
    StartWithOptions();
    // Pressed first with no round running. The second of frames that follows would reveal a result
    // that arrived late.
    Press("WinRound");
    Frames(FramesOf(1.0));
    EXPECT_TRUE(Finishes.empty());

    LaunchRound();
    Press("WinRound");
    Frames(FramesOf(1.0));
    EXPECT_EQ(Finishes, std::vector<bool>{true});
    EXPECT_EQ(Data().Level.Value(), 1); // the win advanced the progress
}

TEST_F(DebugOptionsFlow, LaunchNextLevelDuringARoundAbandonsItWithoutAResultAndStartsTheNextLevel)
{
    StartWithOptions();
    LaunchRound();
    ASSERT_EQ(LevelName(), "Small_0");

    Press("LaunchNextLevel");
    RunUntilNextStart();
    EXPECT_TRUE(Finishes.empty()) << "the abandoned round reported a result";
    // The level advances from 0 to 1 although no win was reported, so the option moves the
    // progress itself.
    EXPECT_EQ(Data().Level.Value(), 1);
    EXPECT_EQ(Data().LevelIndicator.Value(), 1);
    EXPECT_EQ(LevelName(), "Small_1");
    // The abandoned level must be gone from the scene, not merely replaced as the current one.
    EXPECT_EQ(LevelsInScene(), 1u);

    // Only the new round's binding is left: one win, one result.
    Events::WinConditionReached.Fire();
    Frames(FramesOf(1.0));
    EXPECT_EQ(Finishes, std::vector<bool>{true});
}

TEST_F(DebugOptionsFlow, APressDuringALaunchIsIgnoredSoOnlyOneLevelLoads)
{
    StartWithOptions();
    // Two presses without a frame between them, then one in the middle of the load, cover both
    // moments at which a second launch could slip in.
    Press("LaunchNextLevel");
    Press("LaunchNextLevel");
    Frames(FramesOf(0.05)); // during the level load
    Press("LaunchNextLevel");
    RunUntilNextStart();
    // Two more seconds would expose a launch that had been queued instead of ignored.
    Frames(FramesOf(2.0));
    EXPECT_EQ(Data().Level.Value(), 1);
    EXPECT_EQ(Starts, 1);
    EXPECT_EQ(LevelsInScene(), 1u);
    EXPECT_TRUE(Logs.Contains("a level launch is under way"));

    Press("LaunchNextLevel"); // the first launch is over: this one counts
    RunUntilNextStart();
    EXPECT_EQ(Data().Level.Value(), 2);
}

TEST_F(DebugOptionsFlow, LaunchPreviousLevelStopsAtTheFirstLevelAndReplaysIt)
{
    struct Case
    {
        const char* Name;
        int From;
        int To;
        const char* Level;
    };
    // At level 0 there is nothing earlier, so the index stays put, but the level is still loaded
    // again: the wait below needs a new round to start.
    const Case cases[] = {
        {"from 1 back to 0", 1, 0, "Small_0"},
        {"at 0 stays at 0 and replays the first level", 0, 0, "Small_0"},
    };
    StartWithOptions();
    // The second case presses while the first case's round is still running, so it also covers
    // abandoning a round. That is why no result may have been recorded at the end.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Data().Level = c.From;
        Press("LaunchPreviousLevel");
        RunUntilNextStart();
        EXPECT_EQ(Data().Level.Value(), c.To);
        EXPECT_EQ(Data().LevelIndicator.Value(), c.To);
        EXPECT_EQ(LevelName(), c.Level);
    }
    EXPECT_TRUE(Finishes.empty());
}

TEST_F(DebugOptionsFlow, FreeBoostReadsAndWritesTheDevConfigsFreeBurst)
{
    StartWithOptions();
    Twirlo::Configs::DevConfig& dev = *Managers::Resolve<MConfig>()->Dev();
    dev.FreeBurst = false;
    Registry().Write(Panel, "FreeBoost", true);
    EXPECT_TRUE(dev.FreeBurst);
    // The field is changed behind the option's back, so the read shows that the option looks at
    // the config each time and keeps no copy.
    dev.FreeBurst = false;
    EXPECT_FALSE(std::get<bool>(Registry().Read(Panel, "FreeBoost")));
}

TEST_F(DebugOptionsFlow, ResetDataDuringARoundQuitsAndTheNextStartHasEveryDefault)
{
    // Set before the start and remembered here, because the test opens the same folder again once
    // the application is gone.
    DataDir = Assets.Root() / "data";
    StartWithOptions();
    // Values that differ from the defaults are written first, so there is saved data for the reset
    // to delete.
    Data().Money = 300;
    Data().Level = 1;
    Data().SoundEnabled = false;
    LaunchRound();

    Press("ResetData");
    ASSERT_TRUE(App->RunUntil([this] { return App->IsQuitRequested(); }, 5.0));
    // The application is destroyed before the store is opened again, so anything it saved while
    // shutting down would be caught below.
    App.reset();

    const auto store = Engine::BackendRegistry::Installed().OpenPlayerStore(DataDir);
    // A missing key is what makes the next start use the default, so the keys must be absent and
    // not merely hold default values.
    for (const char* key : {"Money", "Level", "SoundEnabled", "VibrationEnabled", "GamesPlayed",
                            "RoundsPlayed", "WinsInARow", "LosesInARow", "TutorialCompleted"})
        EXPECT_FALSE(store->HasKey(key)) << key << " survived the reset";
}

// No manager is placed here, so the options have nothing to read from or write to. They must cope
// with that instead of dereferencing null.
TEST(DebugOptionsAlone, WithoutTheManagersTheFieldsReadZeroAndIgnoreWrites)
{
    EngineTest::LogRecorder logs;
    Engine::Application app;
    Engine::OptionRegistry registry;
    DebugOptions::Instance().Register(registry);
    for (const char* field : {"CurrentMoney", "CurrentLevel"})
    {
        // The 7 must not come back from the read, which shows that the option doesn't hold on to a
        // value it couldn't deliver.
        registry.Write(Panel, field, 7);
        EXPECT_EQ(std::get<int>(registry.Read(Panel, field)), 0) << field;
    }
    registry.Write(Panel, "FreeBoost", true);
    EXPECT_FALSE(std::get<bool>(registry.Read(Panel, "FreeBoost")));
    registry.Press(Panel, "WinRound"); // nobody listens
}

} // namespace
