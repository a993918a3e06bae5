// MGame: launching a round (with and without the level behind the menu), the single end of a round, its
// vibration, the 0.5 s pause before RoundFinished, the reward, the progress, and the round-end window.
#include "game/app/Events.h"
#include "game/managers/configs/VibrationsConfig.h"
#include "tests/game/app/GameFlowFixture.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

using namespace GameFlowTest;
using Twirlo::Events;
using Twirlo::UI::UIWGameplay;
using Twirlo::UI::UIWRoundEnd;

namespace {

// Records each finish with its game time, which lets the tests check both that a round ends once
// and when it does.
class RoundFlow : public GameFlow
{
protected:
    /// Launches a round and runs until the launch has completed.
    void Launch()
    {
        auto launch = Game().LaunchRound();
        ASSERT_TRUE(App->RunUntil([&launch] { return launch.IsCompleted(); }, 5.0));
        launch.Result();
    }

    /// Every RoundFinished of the application started last, with the game time it came at.
    struct Finished
    {
        bool Won;
        double Time;
    };
    // Has to be called after the application has started, and it only adds to what is recorded. A
    // test that needs counts per case clears them itself.
    void RecordFinishes()
    {
        _bag.Add(Events::RoundFinished.Subscribe([this](bool won) {
            Finishes.push_back({won, Engine::Time::Now()});
        }));
        _bag.Add(Events::RoundStarted.Subscribe([this] { ++Starts; }));
    }

    std::vector<Finished> Finishes;
    int Starts = 0;

private:
    // Belongs to the derived fixture, so it goes before the application in the base class.
    Engine::SubscriptionBag _bag;
};

/// Seconds and strength (of 1) of a vibration entry of the shipped configs/Vibrations.json.
Engine::VibrationRequest Expected(int durationMs, int strength)
{
    Engine::VibrationRequest r;
    // The cast comes before the division, since integer division would turn 60 / 1000 into 0. So
    // 60 ms gives 0.06 s and a strength of 200 about 0.78.
    r.Duration = static_cast<float>(durationMs) / 1000.0f;
    r.Amplitude = static_cast<float>(strength) / 255.0f;
    return r;
}

} // namespace

// All cases run one after the other in a single application, so a round that left something behind
// would also disturb the next case.
TEST_F(RoundFlow, TheFirstConditionEndsTheRoundOnceWithItsResultRewardAndProgress)
{
    enum Signal
    {
        Win,
        Lose
    };
    struct Case
    {
        const char* Name;
        int Level;
        int Coins;
        std::vector<Signal> SameFrame; // raised one after the other within one frame
        bool Won;
        int Reward; // LevelsConfig: 50, +10 per started interval of 5 levels
    };
    // The reward uses the level index before any progress. Index 6 has started two intervals: 50 +
    // 20 + 5 coins = 75. Index 3 has started one: 50 + 10 + 2 = 62. Index 11 has started three: 50
    // + 30 = 80. Index 0 has started none. Where several signals are listed, only the first
    // decides.
    const Case cases[] = {
        {"a win on the first level pays the default reward", 0, 0, {Win}, true, 50},
        {"a win on index 0 adds the coins", 0, 14, {Win}, true, 64},
        {"a loss keeps the level and still computes the reward", 6, 5, {Lose}, false, 75},
        {"win then lose in the same frame is one win", 3, 2, {Win, Lose}, true, 62},
        {"lose then win in the same frame is one loss", 11, 0, {Lose, Win, Win}, false, 80},
        {"a win at the highest level stays there and a huge reward saturates",
         Twirlo::AppManagers::MData::MaxLevel,
         std::numeric_limits<int>::max(),
         {Win},
         true,
         std::numeric_limits<int>::max()},
    };
    Start(false);
    RecordFinishes();
    for (const Case& c : cases)
    {
        Data().Level = c.Level;
        Finishes.clear();
        Launch();
        // Set after the launch, because launching puts the additional reward back to 0.
        Game().AdditionalRoundReward = c.Coins;
        const auto vibrations = Engine::Haptics::RequestCount();
        const double endedAt = Engine::Time::Now();
        for (const Signal s : c.SameFrame)
            (s == Win ? Events::WinConditionReached : Events::LoseConditionReached).Fire();

        // No frame has run since the conditions were raised, so the vibration must come from the
        // first condition itself and not from RoundFinished.
        ASSERT_EQ(Engine::Haptics::RequestCount(), vibrations + 1) << c.Name << ": one vibration, at once";
        const Engine::VibrationRequest played = Engine::Haptics::Last();
        const Engine::VibrationRequest expected = c.Won ? Expected(60, 200) : Expected(45, 255);
        EXPECT_FLOAT_EQ(played.Duration, expected.Duration) << c.Name;
        EXPECT_FLOAT_EQ(played.Amplitude, expected.Amplitude) << c.Name;

        // Stops one frame short of the half second, when nothing may have happened yet. The two
        // frames run further down then cross the mark with one to spare.
        Frames(FramesOf(0.5) - 1);
        EXPECT_TRUE(Finishes.empty()) << c.Name << ": RoundFinished waits for the gameplay-finish pause";
        EXPECT_EQ(Data().Level.Value(), c.Level) << c.Name << ": nothing advances before RoundFinished";
        Frames(2);
        ASSERT_EQ(Finishes.size(), 1u) << c.Name;
        EXPECT_EQ(Finishes[0].Won, c.Won) << c.Name;
        // The tolerance is one and a half frames at 60 per second, as the event can only arrive on
        // a frame.
        EXPECT_NEAR(Finishes[0].Time - endedAt, 0.5, 1.5 / 60.0) << c.Name;

        EXPECT_EQ(Data().Level.Value(),
                  c.Won ? std::min(c.Level + 1, Twirlo::AppManagers::MData::MaxLevel) : c.Level)
            << c.Name;
        UIWRoundEnd& roundEnd = Screen<UIWRoundEnd>();
        EXPECT_EQ(CurrentWindow(), &roundEnd) << c.Name;
        EXPECT_EQ(roundEnd.Victory(), c.Won) << c.Name;
        EXPECT_EQ(roundEnd.Reward(), c.Reward) << c.Name;
        EXPECT_EQ(Data().Money.Value(), 0) << c.Name << ": the window pays, on confirmation";

        // Raised while the round-end window is open; the following second is twice the finish
        // pause, enough for a second finish to show.
        Events::WinConditionReached.Fire();
        Events::LoseConditionReached.Fire();
        Frames(FramesOf(1.0));
        EXPECT_EQ(Finishes.size(), 1u) << c.Name << ": an ended round takes no further condition";
        EXPECT_EQ(Engine::Haptics::RequestCount(), vibrations + 1) << c.Name;
    }
    // One start per case, so no ended round launched another by itself.
    EXPECT_EQ(Starts, static_cast<int>(std::size(cases)));
    EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u);
}

// Both cases first load a level as the menu would. What differs afterwards is the launch alone: it
// either plays that instance or replaces it behind a full cover.
TEST_F(RoundFlow, LaunchingFadesAndLoadsUnlessTheLevelIsShownBehindTheMenu)
{
    struct Case
    {
        bool LoadLevelInMenu;
        bool Fades;
    };
    for (const Case c : {Case{true, false}, Case{false, true}})
    {
        Start(c.LoadLevelInMenu);
        RecordFinishes(); // the channels of this case's application
        ASSERT_EQ(Twirlo::AppCore::AppParameters::LoadLevelInMenu(), c.LoadLevelInMenu);
        Starts = 0;
        auto load = World().LoadLevel(); // the level the menu shows
        Frames(2);
        ASSERT_TRUE(load.IsCompleted());
        // Compared after the launch to tell whether the same instance is played or a new one was
        // loaded.
        const auto menuLevel = World().CurrentLevel.Value();
        ASSERT_TRUE(World().LevelLoaded.Value());

        auto launch = Game().LaunchRound();
        float highestCover = CoverAlpha();
        // Stays at -1 until the cover is first complete, then holds the number of starts at that
        // moment. A value of 0 shows that the round had not begun when the screen was covered.
        int startsWhenCovered = -1;
        for (int frame = 0; frame < FramesOf(2.0) && !launch.IsCompleted(); ++frame)
        {
            Frames(1);
            // The cover is sampled on every frame, because it rises and falls again and a single
            // look at the end could miss its peak.
            highestCover = std::max(highestCover, CoverAlpha());
            if (startsWhenCovered < 0 && CoverAlpha() >= 1.0f)
                startsWhenCovered = Starts;
        }
        ASSERT_TRUE(launch.IsCompleted()) << c.LoadLevelInMenu;
        EXPECT_EQ(Starts, 1) << c.LoadLevelInMenu;
        EXPECT_EQ(World().CurrentLevel.Value() == menuLevel, !c.Fades)
            << (c.Fades ? "a new instance of the level is loaded" : "the menu's level is played");
        // Exactly one, so a newly loaded level has replaced the menu's and does not stand beside
        // it.
        EXPECT_EQ(LevelsInScene(), 1u);
        EXPECT_FALSE(World().LevelLoaded.Value()) << "the round has started on the level";
        EXPECT_EQ(Game().AdditionalRoundReward.Value(), 0);
        EXPECT_EQ(CurrentWindow(), &Screen<UIWGameplay>());
        if (c.Fades)
        {
            EXPECT_FLOAT_EQ(highestCover, 1.0f);
            EXPECT_EQ(startsWhenCovered, 0) << "the round starts once the level is loaded behind the cover";
            // Two frames more than the second the uncovering takes, so rounding to whole frames
            // does not matter.
            Frames(FramesOf(1.0) + 2);
            EXPECT_FLOAT_EQ(CoverAlpha(), 0.0f) << "uncovered over a second";
        }
        else
        {
            EXPECT_FLOAT_EQ(highestCover, 0.0f) << "no fade at all";
        }
        App.reset();
    }
}

// If the first launch still listened, the single win would finish two rounds and take the level to
// 2 instead of 1.
TEST_F(RoundFlow, ALaunchDropsTheConditionsOfAnEarlierRound)
{
    Start(true);
    RecordFinishes();
    Launch();
    Launch(); // a second launch while the first round runs
    Events::WinConditionReached.Fire();
    Frames(FramesOf(1.0));
    EXPECT_EQ(Finishes.size(), 1u);
    EXPECT_EQ(Starts, 2);
    EXPECT_EQ(Data().Level.Value(), 1);
}

// Builds its own application from a UI config without the round-end window, so the end of the
// round waits for something that never registers.
TEST_F(RoundFlow, WithoutTheRoundEndWindowTheEndStopsAfterTheProgressWithAnError)
{
    // Written before the application is created, so that it starts with this list of windows.
    Assets.Write("configs/UI.json", R"({"type": "Vantor::Core::UI::UIConfig", "fields": {"UIEntities": [
        {"Template": "templates/ui/MainMenu.json", "LoadAtStartUp": true},
        {"Template": "templates/ui/Gameplay.json", "LoadAtStartUp": true}]}})");
    Assets.Write("templates/Game.json", R"({"name": "Game", "children": [)" + GameObjects(true) + "]}");
    Engine::ApplicationDef def;
    def.AssetsRoot = Assets.Root();
    App = std::make_unique<Engine::Application>(def);
    App->Assets().Template("templates/Game.json").Instantiate(App->GetWorld());
    ASSERT_TRUE(App->RunUntil(
        [] {
            // The UI manager itself may not be registered in the first frames, so it is tested
            // before it is asked for a window.
            auto* ui = Managers::Resolve<UIManager>();
            return Managers::Resolve<MGame>() && ui && ui->ResolveUIEntity<UIWGameplay>();
        },
        5.0));
    RecordFinishes();
    Launch();
    Events::WinConditionReached.Fire();
    Frames(FramesOf(0.5) + 1);
    EXPECT_EQ(Finishes.size(), 1u);
    EXPECT_EQ(Data().Level.Value(), 1) << "the progress advances before the window is awaited";
    // Brings the total to 30 s and one frame after the condition. The wait for the window began
    // only after the half-second pause, so it runs out near 30.5 s and must not have been reported
    // yet.
    Frames(FramesOf(30.0) - FramesOf(0.5));
    const std::string timedOut = "Awaiting for UI Entity (Twirlo::UI::UIWRoundEnd) registration timed out!";
    EXPECT_FALSE(Logs.Contains(timedOut)) << "the window is awaited for 30 s";
    // Goes past 30.5 s, where the timeout and the error that follows it are due.
    Frames(FramesOf(0.5) + 2);
    EXPECT_TRUE(Logs.Contains(timedOut));
    EXPECT_TRUE(Logs.Contains("the round-end window did not register"));
    // With no window to move to, the gameplay window stays. Nothing is paid either, as the payment
    // belongs to the missing window.
    EXPECT_EQ(CurrentWindow(), &Screen<UIWGameplay>());
    EXPECT_EQ(Data().Money.Value(), 0);
}
