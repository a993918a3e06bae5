// MPause and the ways out of a paused round: when a round can be paused, the time scale it stops and gives
// back, Esc and P, focus loss, and restart and main menu giving the round up without any result, with the
// level behind the menu and without.
#include "engine/platform/AppFocus.h"
#include "engine/platform/Keyboard.h"
#include "game/app/Events.h"
#include "game/managers/MPause.h"
#include "game/ui/UIPPause.h"
#include "tests/game/app/GameFlowFixture.h"

#include <vector>

using namespace GameFlowTest;
using Twirlo::Events;
using Twirlo::AppManagers::MPause;
using Twirlo::UI::UIPPause;
using Twirlo::UI::UIWGameplay;
using Twirlo::UI::UIWMain;
using Twirlo::UI::UIWRoundEnd;

namespace {

// Counts round starts and finishes from the event channels while the tests pause, resume and leave
// rounds, so a round that was given up shows as a start without a finish.
class PauseFlow : public GameFlow
{
protected:
    void StartGame(bool loadLevelInMenu)
    {
        Start(loadLevelInMenu);
        // Pausing brings up this panel, so the tests begin only once it is registered.
        ASSERT_TRUE(App->RunUntil([this] { return UI().ResolveUIEntity<UIPPause>() != nullptr; }, 5.0));
        // A test may start several applications in turn. The old subscriptions go first, then the
        // counts return to 0 for the new one.
        _bag.Clear();
        _bag.Add(Events::RoundFinished.Subscribe([this](bool) { ++Finishes; }));
        _bag.Add(Events::RoundStarted.Subscribe([this] { ++Starts; }));
        Finishes = 0;
        Starts = 0;
    }
    /// Launches a round and runs until the launch has completed.
    void Launch()
    {
        // The handle is kept because the loop below polls it, frame by frame, until the launch is
        // complete.
        auto launch = Game().LaunchRound();
        ASSERT_TRUE(App->RunUntil([&launch] { return launch.IsCompleted(); }, 5.0));
        launch.Result();
    }
    MPause& Pause() { return *Managers::Resolve<MPause>(); }
    bool Paused() { return Pause().IsPaused().Value(); }
    // The panel counts as shown only if the UI manager lists it and its scene object is active, so
    // the two cannot disagree unnoticed.
    bool PanelShown()
    {
        const UIPPause& panel = Screen<UIPPause>();
        bool listed = false;
        for (const auto& shown : UI().ShowedPanels())
            listed = listed || shown.Get() == &panel;
        return listed && panel.GetSceneObject().ActiveSelf();
    }

    int Finishes = 0;
    int Starts = 0;

private:
    // Destroyed before the application in the base class, so the callbacks into this fixture end
    // first.
    Engine::SubscriptionBag _bag;
};

} // namespace

// Level 3 and 12 coins are set up so that any progress or reward from the round would be visible.
TEST_F(PauseFlow, AnAbandonedRoundEndsWithoutVibrationResultRewardOrProgress)
{
    StartGame(false);
    Data().Level = 3;
    Launch();
    Game().AdditionalRoundReward = 12;
    // Taken as a baseline, so only requests made after this point matter.
    const auto vibrations = Engine::Haptics::RequestCount();
    Game().AbandonRound();
    // Both conditions are raised after the round was given up, and the two seconds that follow are
    // well over the half second an ended round waits before RoundFinished.
    Events::WinConditionReached.Fire();
    Events::LoseConditionReached.Fire();
    Frames(FramesOf(2.0));
    EXPECT_EQ(Finishes, 0);
    EXPECT_EQ(Engine::Haptics::RequestCount(), vibrations);
    EXPECT_EQ(Data().Level.Value(), 3);
    EXPECT_EQ(Data().Money.Value(), 0);
    EXPECT_EQ(CurrentWindow(), &Screen<UIWGameplay>()) << "no round-end window";
}

// Tries to pause at each stage outside a running round: before a launch, during it, while the
// round is ending, and at the round-end window. The second pass starts from the window the first
// one left open.
TEST_F(PauseFlow, OnlyARunningRoundCanBePausedAndEscNoLongerQuits)
{
    StartGame(false);
    const auto pauseBy = [this](const char* how) {
        if (std::string(how) == "call")
            Pause().Pause();
        else
            Engine::Keyboard::Press(Engine::Key::Escape);
    };
    for (const char* how : {"call", "Esc"})
    {
        SCOPED_TRACE(how);
        pauseBy(how); // between rounds
        EXPECT_FALSE(Paused());
        EXPECT_FALSE(Pause().CanPause().Value());

        auto launch = Game().LaunchRound();
        Frames(FramesOf(0.25)); // covering the screen before the level loads
        // Makes sure the launch really is still under way, otherwise the refusal below would prove
        // nothing.
        ASSERT_FALSE(launch.IsCompleted());
        pauseBy(how);
        EXPECT_FALSE(Paused()) << "a launch under way";
        ASSERT_TRUE(App->RunUntil([&launch] { return launch.IsCompleted(); }, 5.0));
        EXPECT_TRUE(Pause().CanPause().Value());

        // No frame runs between the condition and the attempt, so the pause has to be refused from
        // the moment the condition is raised.
        Events::WinConditionReached.Fire();
        pauseBy(how);
        EXPECT_FALSE(Paused()) << "a round that is ending";
        ASSERT_TRUE(App->RunUntil([this] { return CurrentWindow() == &Screen<UIWRoundEnd>(); }, 5.0));
        pauseBy(how);
        EXPECT_FALSE(Paused()) << "the round-end window";
        // A refused pause must not have touched the time scale either.
        EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 1.0f);
    }
    EXPECT_FALSE(App->IsQuitRequested());
    // One win per pass; the refused attempts neither lost a finish nor added one.
    EXPECT_EQ(Finishes, 2);
}

TEST_F(PauseFlow, APauseStopsTimeAndGivesBackTheScaleItStopped)
{
    StartGame(false);
    Launch();
    // Resume has to return the stopped scale and not simply 1. With 0.5 the scale goes 0.5, 0,
    // 0.5; with 0 it stays 0 after Resume, so a round held for another reason is not set running.
    for (const float scale : {1.0f, 0.5f, 0.0f}) // 0: the tutorial holds the round already
    {
        SCOPED_TRACE(scale);
        Engine::Time::SetTimeScale(scale);
        Pause().Pause();
        ASSERT_TRUE(Paused());
        EXPECT_TRUE(PanelShown());
        EXPECT_FALSE(Pause().CanPause().Value()) << "the pause control hides while paused";
        EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 0.0f);
        const double now = Engine::Time::Now();
        Frames(30);
        // Exact equality is right here, because game time must not move at all at scale 0.
        EXPECT_EQ(Engine::Time::Now(), now);
        // If the second call kept the scale again it would keep 0, and Resume would leave the game
        // standing still.
        Pause().Pause(); // again: nothing changes, the kept scale stays
        Pause().Resume();
        EXPECT_FALSE(Paused());
        EXPECT_FALSE(PanelShown());
        EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), scale);
        EXPECT_TRUE(Pause().CanPause().Value());
    }
    // The last pass leaves the scale at 0, and it is shared state outside the fixture, so it is
    // put back.
    Engine::Time::SetTimeScale(1.0f);
}

// The steps form one sequence, each starting from the state the one before it left, so their order
// matters.
TEST_F(PauseFlow, EscAndPToggleThePauseAndLosingTheFocusPausesWithThePanelUp)
{
    StartGame(false);
    Launch();
    using Engine::Key;
    struct Step
    {
        const char* Name;
        std::function<void()> Act;
        bool Paused;
    };
    const Step steps[] = {
        {"Esc pauses", [] { Engine::Keyboard::Press(Key::Escape); }, true},
        {"a held Esc repeating does nothing",
         [] {
             // The last flag marks a key repeat. A held key must not toggle, or the pause would
             // flicker for as long as Esc is down.
             Engine::Keyboard::Press({Key::Escape, false, true});
         },
         true},
        {"Esc resumes", [] { Engine::Keyboard::Press(Key::Escape); }, false},
        {"P pauses", [] { Engine::Keyboard::Press(Key::P); }, true},
        {"Shift+P resumes",
         [] {
             Engine::Keyboard::Press({Key::P, true, false});
         },
         false},
        {"Enter alone does nothing", [] { Engine::Keyboard::Press(Key::Enter); }, false},
        {"focus lost pauses", [] { Engine::AppFocus::Report(false); }, true},
        {"focus back keeps the pause", [] { Engine::AppFocus::Report(true); }, true},
        {"focus lost again changes nothing", [] { Engine::AppFocus::Report(false); }, true},
        {"Esc resumes", [] { Engine::Keyboard::Press(Key::Escape); }, false},
    };
    for (const Step& step : steps)
    {
        step.Act();
        Frames(1);
        EXPECT_EQ(Paused(), step.Paused) << step.Name;
        EXPECT_EQ(PanelShown(), step.Paused) << step.Name;
        // State, panel and time scale are checked together after each step, so none of them can
        // lag behind the others.
        EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), step.Paused ? 0.0f : 1.0f) << step.Name;
    }
    EXPECT_EQ(Finishes, 0);
}

// Both ways out are taken from a paused round, with and without the level behind the menu, which
// decides whether a level remains in the scene after leaving to the menu.
TEST_F(PauseFlow, RestartAndMainMenuGiveTheRoundUpWithoutAResult)
{
    struct Case
    {
        const char* Name;
        bool LoadLevelInMenu;
        bool Restart;
        bool LevelAfter; // a level is in the scene at the end
    };
    const Case cases[] = {
        {"restart", false, true, true},
        {"restart with the level behind the menu", true, true, true},
        {"main menu", false, false, false},
        {"main menu with the level behind the menu", true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        StartGame(c.LoadLevelInMenu);
        Data().Level = 1;
        Launch();
        // Kept only for comparing later: after leaving, a level in the scene must be a different
        // instance.
        const auto playedLevel = World().CurrentLevel.Value();
        const auto vibrations = Engine::Haptics::RequestCount();
        Pause().Pause();
        ASSERT_TRUE(Paused());
        auto leave = c.Restart ? Pause().RestartLevel() : Pause().LeaveToMenu();
        // Checked before any frame runs, so the pause has to be lifted within the call that starts
        // leaving. At scale 0 the fades would never finish.
        EXPECT_FALSE(Paused());
        EXPECT_FALSE(PanelShown());
        EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 1.0f) << "the fades run on game time";
        // The old round's conditions no longer end anything.
        Events::WinConditionReached.Fire();
        Events::LoseConditionReached.Fire();
        ASSERT_TRUE(App->RunUntil([&leave] { return leave.IsCompleted(); }, 5.0));
        leave.Result();
        Frames(FramesOf(1.5)); // the cover clears

        EXPECT_EQ(Finishes, 0);
        EXPECT_EQ(Engine::Haptics::RequestCount(), vibrations);
        EXPECT_EQ(Data().Level.Value(), 1) << "the progress is kept";
        // A restart starts a second round, the main menu does not.
        EXPECT_EQ(Starts, c.Restart ? 2 : 1);
        // The casts give both branches the common type UIWindow*, which the conditional operator
        // needs.
        EXPECT_EQ(CurrentWindow(), c.Restart ? static_cast<UIWindow*>(&Screen<UIWGameplay>())
                                             : static_cast<UIWindow*>(&Screen<UIWMain>()));
        EXPECT_EQ(LevelsInScene(), c.LevelAfter ? 1u : 0u);
        if (c.LevelAfter)
        {
            EXPECT_NE(World().CurrentLevel.Value(), playedLevel) << "the level is loaded afresh";
        }
        EXPECT_FLOAT_EQ(CoverAlpha(), 0.0f);
        EXPECT_EQ(Pause().CanPause().Value(), c.Restart);

        if (c.Restart)
        {
            // Shows that only the old round was cut off: one win in the new round gives the first
            // finish and moves the level from 1 to 2.
            Events::WinConditionReached.Fire(); // the new round ends as usual
            ASSERT_TRUE(App->RunUntil([this] { return Finishes == 1; }, 5.0));
            EXPECT_EQ(Data().Level.Value(), 2);
        }
        EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u);
        // Ends this case's application before the next one starts its own.
        App.reset();
    }
}
