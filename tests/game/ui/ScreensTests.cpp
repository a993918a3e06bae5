// The main menu, gameplay, round-end and HUD screens in the real MainScene, driven by taps through the
// pointer event system on the virtual clock.
#include "engine/platform/Platform.h"
#include "engine/ui/Text.h"
#include "game/app/Events.h"
#include "game/managers/MConfig.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"
#include "game/managers/configs/LevelsConfig.h"
#include "game/ui/UIPRoundProgress.h"
#include "tests/game/ui/ScreensFixture.h"

#include <algorithm>
#include <cmath>
#include <sys/wait.h>
#include <unistd.h>

using namespace ScreensTest;
using Engine::SceneObject;
using Engine::Text;
using Twirlo::Events;
using Twirlo::UI::UIPLevelIndicator;
using Twirlo::UI::UIPMoneyIndicator;
using Twirlo::UI::UIPSettings;

namespace {

// Adds event counters and label readers to the shared screen fixture. The readers look their
// entity up again on each call, so they keep working in tests that drop the app and start another.
class Screens : public ScreensBase
{
protected:
    // Returns an index into `_counters`, not the count itself: the first call gives 0, the next 1.
    // Counting begins at the subscription, so where this is called decides which firings a test
    // sees. The lambda holds its own share of the integer, which therefore stays valid when the
    // vector grows.
    int CountOf(const Engine::EventChannel<>& channel)
    {
        auto counter = std::make_shared<int>(0);
        channel.Subscribe([counter] { ++*counter; }).AddTo(_bag);
        _counters.push_back(counter);
        return static_cast<int>(_counters.size()) - 1;
    }
    // Takes the index that CountOf returned and does not check its range.
    int Count(int counter) const { return *_counters[static_cast<std::size_t>(counter)]; }

    // Hands out a reference rather than a copy, so compare it at once and do not hold it across
    // `App.reset()`.
    const std::string& LevelLabel() const
    {
        return Part<Text>(Entity<UIPLevelIndicator>(), "Label").GetText();
    }
    const std::string& MoneyLabel() const
    {
        return Part<Text>(Entity<UIPMoneyIndicator>(), "Amount").GetText();
    }
    const std::string& RewardLabel() const { return Part<Text>(Entity<UIWRoundEnd>(), "Reward").GetText(); }
    bool IsShown(const Engine::Behaviour& entity) const
    {
        return entity.GetSceneObject().ActiveInHierarchy();
    }
    // A part that cannot be found counts as not shown, so a false result does not by itself prove
    // that the part exists.
    bool IsShown(const Engine::Behaviour& entity, const std::string& part) const
    {
        const SceneObject* o = Find(entity, part);
        return o && o->ActiveInHierarchy();
    }

    /// Opens the round-end window as the round flow does, and runs until it is up.
    void OpenRoundEnd(bool victory, int reward)
    {
        Entity<UIWRoundEnd>().Open(victory, reward).Forget();
        // A failed ASSERT in a helper returns from the helper alone, and the calling test carries
        // on with its next line.
        ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWRoundEnd>(); }, 5.0));
    }
    // Levels are counted from 0 here, as in the stored progress, so the first round played is
    // `RoundReward(0)`.
    int RoundReward(int level) const
    {
        return Managers::Resolve<Twirlo::AppManagers::MConfig>()->Levels()->GetRoundReward(level);
    }

    // Holds the counting subscriptions as long as the fixture. The counters are destroyed before
    // it, which is harmless because each lambda shares ownership of its integer.
    Engine::SubscriptionBag _bag;
    std::vector<std::shared_ptr<int>> _counters;
};

} // namespace

// ---------------------------------------------------------------------------------------------- main menu

TEST_F(Screens, PlayLaunchesOneRoundEvenWhenTappedTwiceAndHandsOverToTheGameplayWindow)
{
    Start();
    // Subscribed after the start and before the taps, so the count covers the launches these taps
    // cause.
    const int started = CountOf(Events::RoundStarted);
    UIWMain& menu = Entity<UIWMain>();
    Tap(menu, "Play");
    Tap(menu, "Play", 2); // still on screen while the launch covers it
    // Both conditions matter: the gameplay window can be current while the fade still covers it.
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWGameplay>() && !FadeBlocks(); }, 10.0));
    // A second launch caused by the second tap would need some frames to show, so the count is
    // read after half a second more.
    Frames(30);
    EXPECT_EQ(Count(started), 1);
    EXPECT_FALSE(IsShown(menu));
    EXPECT_TRUE(IsShown(Entity<UIWGameplay>()));
    EXPECT_TRUE(Managers::Resolve<Twirlo::AppManagers::MWorld>()->CurrentLevel.Value())
        << "the round is played on a loaded level";
}

TEST_F(Screens, APressWhileTheStartUpFadeCoversTheMenuDoesNothing)
{
    // The app is created without `Start()`, and frames stop as soon as the menu is current. That
    // leaves the test inside the short time when the menu is up but still covered, which the next
    // assertion confirms.
    CreateAppOnScreen(1080, 1920);
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>(); }, 10.0));
    ASSERT_TRUE(FadeBlocks()) << "the menu opens before the start-up cover has cleared";
    const int started = CountOf(Events::RoundStarted);
    Tap(Entity<UIWMain>(), "Play");
    ASSERT_TRUE(RunUntil([this] { return !FadeBlocks(); }, 5.0));
    // One more second after the cover has cleared: a press that had merely been held back would
    // launch the round in this time.
    Frames(60);
    EXPECT_EQ(Count(started), 0);
    EXPECT_TRUE(IsCurrent<UIWMain>());

    // The same tap now launches a round, which shows that the first one failed because of the
    // cover and not because it missed the button.
    Tap(Entity<UIWMain>(), "Play");
    EXPECT_TRUE(RunUntil([&] { return Count(started) == 1; }, 5.0));
}

// ---------------------------------------------------------------------------------------------- round end

TEST_F(Screens, TheRoundEndShowsItsVariantAndPaysOnlyAWinWhenConfirmed)
{
    // Both cases start from 100 money and a level indicator of 3, with a reward of 12. A win ends
    // at 100 + 12 = 112 and indicator 4, while a loss keeps 100 and 3.
    struct Case
    {
        bool Victory;
        const char* Button;
        int MoneyAfter;
        int IndicatorAfter;
    };
    for (const Case c : {Case{true, "Continue", 112, 4}, Case{false, "Restart", 100, 3}})
    {
        SCOPED_TRACE(c.Victory ? "win" : "loss");
        // Each case gets its own app, dropped at the end of the loop body, so nothing on screen
        // carries over from the win to the loss.
        Start();
        Data().Money = 100;
        Data().LevelIndicator = 3;
        OpenRoundEnd(c.Victory, 12);
        UIWRoundEnd& window = Entity<UIWRoundEnd>();
        EXPECT_EQ(RewardLabel(), "+12");
        EXPECT_EQ(IsShown(window, "Win"), c.Victory);
        EXPECT_EQ(IsShown(window, "Lose"), !c.Victory);
        EXPECT_TRUE(IsShown(window, "Reward"));
        EXPECT_FALSE(IsShown(window, "WithAds"));
        EXPECT_EQ(IsShown(window, "WithoutAds"), c.Victory);
        // The four emitters must be alive on a win and idle on a loss, so the expected value is
        // the victory flag itself.
        for (const char* fx : {"ConfettiGold", "ConfettiPink", "ConfettiGreen", "ConfettiBlue"})
            EXPECT_EQ(Part<Engine::ParticleSystem>(window, fx).IsAlive(), c.Victory) << fx;
        EXPECT_TRUE(IsShown(Entity<UIPMoneyIndicator>()))
            << "the balance is in sight when the reward is paid";

        int clicks = 0;
        auto sound = UI().UiButtonClicked.Subscribe([&clicks] { ++clicks; });
        Tap(window, c.Button);
        EXPECT_EQ(clicks, 1) << "the button is one the screens' click sound follows";
        // The payment is checked before the wait for the menu, since it belongs to the click and
        // must not depend on the window closing.
        EXPECT_EQ(Data().Money.Value(), c.MoneyAfter);
        EXPECT_EQ(MoneyLabel(), std::to_string(c.MoneyAfter)) << "the label follows the payment at once";
        EXPECT_EQ(App->Store().GetInt("Money"), c.MoneyAfter) << "stored at once";
        ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>() && !FadeBlocks(); }, 10.0));
        EXPECT_FALSE(IsShown(window));
        // The indicator is read after the window has gone, because a win advances it when the
        // window hides and not when the button is pressed.
        EXPECT_EQ(Data().LevelIndicator.Value(), c.IndicatorAfter);
        // The label counts from 1 and the indicator from 0, so after the win the indicator 4 reads
        // "LEVEL 5".
        EXPECT_EQ(LevelLabel(), "LEVEL " + std::to_string(c.IndicatorAfter + 1));
        // Read a second time to show that closing the window does not pay again.
        EXPECT_EQ(Data().Money.Value(), c.MoneyAfter);
        App.reset();
    }
}

TEST_F(Screens, TwoConfirmationsInTheSameFramePayOnceAndAskForTheMenuOnce)
{
    Start();
    Data().Money = 5;
    OpenRoundEnd(true, 12);
    UIWRoundEnd& window = Entity<UIWRoundEnd>();
    int menuOpenings = 0;
    // Counts how often the menu becomes the current window. The comparison yields 0 or 1, which is
    // added to the total.
    auto watch = UI().CurrentWindow().Subscribe([&](const Engine::Handle<Vantor::Core::UI::UIWindow>& w) {
        menuOpenings += w.Get() == UI().ResolveUIEntity<UIWMain>();
    });
    // Discards anything the subscription itself may have reported, so the count covers just the
    // window changes that follow.
    menuOpenings = 0;

    // Two fingers lift from the continue button in one frame, and the restart button (of the hidden lose
    // variant) reports a click in the same frame.
    const glm::vec2 at = CentreOf(*Find(window, "Continue"));
    Engine::EventSystem::PointerDown(1, at, Engine::PointerKind::Touch);
    // The second finger lands 20 units to the side, close enough to press the same button under a
    // different pointer id.
    Engine::EventSystem::PointerDown(2, at + glm::vec2(20, 0), Engine::PointerKind::Touch);
    // The frame between the presses and the lifts lets both presses register first. No frame runs
    // between the two lifts and the click below, so all three confirmations fall together.
    Frames(1);
    Engine::EventSystem::PointerUp(1, at, Engine::PointerKind::Touch);
    Engine::EventSystem::PointerUp(2, at + glm::vec2(20, 0), Engine::PointerKind::Touch);
    // The click event is fired directly because a hidden button cannot be reached by a pointer.
    Part<Engine::Button>(window, "Restart").OnClick.Fire();
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>() && !FadeBlocks(); }, 10.0));
    Frames(30);
    // 5 + 12 = 17. A second payment would give 29.
    EXPECT_EQ(Data().Money.Value(), 17);
    EXPECT_EQ(menuOpenings, 1);
    EXPECT_EQ(UI().WindowsStack().back().Get(), UI().ResolveUIEntity<UIWMain>());
}

TEST_F(Screens, TheButtonsActOnlyOnceTheWindowIsShownAndNotAfterItHides)
{
    Start();
    Data().Money = 0;
    OpenRoundEnd(true, 12);
    UIWRoundEnd& window = Entity<UIWRoundEnd>();
    Tap(window, "Continue");
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>() && !FadeBlocks(); }, 10.0));
    ASSERT_EQ(Data().Money.Value(), 12);
    // Firing the event goes round the hit test, so the window's own handling has to ignore the
    // click. If it paid again, the balance would be 24.
    Part<Engine::Button>(window, "Continue").OnClick.Fire(); // a click that arrives after the hide
    Frames(5);
    EXPECT_EQ(Data().Money.Value(), 12);
}

TEST_F(Screens, OpeningForANewResultOverAShownWinCompletesThatWin)
{
    Start();
    Data().LevelIndicator = 2;
    OpenRoundEnd(true, 12);
    // No button was pressed for the win, so the second opening finds it still on screen and has to
    // finish it first.
    Entity<UIWRoundEnd>().Open(false, 5).Forget();
    Frames(1);
    EXPECT_EQ(Data().LevelIndicator.Value(), 3) << "the win that was shown has been hidden";
    EXPECT_TRUE(IsShown(Entity<UIWRoundEnd>(), "Lose"));
    Tap(Entity<UIWRoundEnd>(), "Restart");
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>() && !FadeBlocks(); }, 10.0));
    // The win moved the indicator from 2 to 3 when it was replaced. The loss that followed must
    // not move it again.
    EXPECT_EQ(Data().LevelIndicator.Value(), 3);
    // Nothing is paid: the win was never confirmed with its button, and a loss pays nothing, so
    // neither 12 nor 5 arrives.
    EXPECT_EQ(Data().Money.Value(), 0);
}

// ---------------------------------------------------------------------------------------------- full rounds

TEST_F(Screens, AWonRoundAdvancesTheLevelLabelOnlyOnceTheRoundEndWindowHasGone)
{
    Start();
    EXPECT_EQ(LevelLabel(), "LEVEL 1") << "a stored level indicator of 0 reads as level 1";
    EXPECT_EQ(MoneyLabel(), "0");
    LaunchRound();
    auto& game = *Managers::Resolve<Twirlo::AppManagers::MGame>();
    // No frame runs between this line and the firing of the win, so the coil cannot pick up a coin
    // in between and change the expected figure.
    game.AdditionalRoundReward = 7;
    // Uses level 0, the one being played. By the time the window is up, the stored level already
    // reads 1 and would look up the wrong reward.
    const int reward = RoundReward(0) + 7;
    Events::WinConditionReached.Fire();
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWRoundEnd>(); }, 5.0));
    EXPECT_EQ(Data().Level.Value(), 1) << "the round flow advanced the progress";
    // Two values track the progress: `Level` moves on with the result, while `LevelIndicator`,
    // which the label shows, waits until the window hides. The label therefore still names the
    // level just played.
    EXPECT_EQ(Data().LevelIndicator.Value(), 0);
    EXPECT_EQ(LevelLabel(), "LEVEL 1");
    EXPECT_EQ(RewardLabel(), "+" + std::to_string(reward));

    Tap(Entity<UIWRoundEnd>(), "Continue");
    EXPECT_EQ(MoneyLabel(), std::to_string(reward));
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>() && !FadeBlocks(); }, 10.0));
    EXPECT_EQ(LevelLabel(), "LEVEL 2");

    // Each showing of the menu arms play again.
    const int started = CountOf(Events::RoundStarted);
    LaunchRound();
    EXPECT_EQ(Count(started), 1);
}

TEST_F(Screens, ALostRoundShowsTheFigureButPaysNothingAndKeepsTheLevel)
{
    Start();
    LaunchRound();
    // The coil walks meanwhile and may pick a coin up: the figure is the level's reward plus the coins held
    // when the result is announced, right before the reward is computed.
    int coins = -1;
    // A local bag, not the fixture's, because the lambda refers to the local `coins`. Declared
    // after it, the bag is destroyed first, so the subscription does not outlive the integer.
    Engine::SubscriptionBag announced;
    Events::RoundFinished
        .Subscribe([&coins](bool) {
            coins = Managers::Resolve<Twirlo::AppManagers::MGame>()->AdditionalRoundReward.Value();
        })
        .AddTo(announced);
    Events::LoseConditionReached.Fire();
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWRoundEnd>(); }, 5.0));
    UIWRoundEnd& window = Entity<UIWRoundEnd>();
    EXPECT_TRUE(IsShown(window, "Lose"));
    EXPECT_EQ(RewardLabel(), "+" + std::to_string(RoundReward(0) + coins));
    Tap(window, "Restart");
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>() && !FadeBlocks(); }, 10.0));
    EXPECT_EQ(Data().Money.Value(), 0);
    EXPECT_EQ(Data().Level.Value(), 0);
    EXPECT_EQ(LevelLabel(), "LEVEL 1");
}

TEST_F(Screens, AWinLeftOnTheRoundEndWindowIsPaidOnceAtTheNextStart)
{
    // The first life wins a round and ends the process on the round-end window, before or right after the
    // confirmation, with no shut-down at all (as a kill or a power cut would); the next starts find the
    // reward paid exactly once.
    for (const bool confirmed : {false, true})
    {
        SCOPED_TRACE(confirmed ? "confirmed, then gone" : "gone before confirming");
        // The path is fixed before the fork, so the child writes to the folder the parent later
        // starts from. Clearing it first keeps each pass from seeing the progress of an earlier
        // one.
        DataDir = std::filesystem::temp_directory_path() / ("twirlo-unpaid-" + std::to_string(::getpid()));
        std::filesystem::remove_all(DataDir);
        // The fork comes before any app is created in this pass, so the child builds its own and
        // the parent starts with none.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            Start();
            LaunchRound();
            Managers::Resolve<Twirlo::AppManagers::MGame>()->AdditionalRoundReward = 7;
            const int reward = RoundReward(0) + 7;
            Events::WinConditionReached.Fire();
            const bool shown = RunUntil([this] { return IsCurrent<UIWRoundEnd>(); }, 5.0);
            if (shown && confirmed)
                Tap(Entity<UIWRoundEnd>(), "Continue");
            // Test failures recorded in the child would not reach the parent, so the verdict
            // travels as the exit code. The balance must be 0 before confirming and the full
            // reward after it. Leaving through `_exit` runs no destructors, which is what makes
            // this an abrupt end.
            const bool right = shown && RewardLabel() == "+" + std::to_string(reward) &&
                               Data().Money.Value() == (confirmed ? reward : 0);
            ::_exit(right ? 0 : 1);
        }
        int status = 0;
        // The parent must wait here, as the stored data is complete only once the child has gone.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first life did not win as planned";

        // The first start shows that the reward has arrived, and the second that it does not
        // arrive again.
        for (int start = 0; start < 2; ++start)
        {
            Start();
            EXPECT_EQ(Data().Money.Value(), RoundReward(0) + 7) << "start " << start;
            EXPECT_EQ(Data().Level.Value(), 1);
            // With the key gone, no pending reward is left for a later start to pay.
            EXPECT_FALSE(App->Store().HasKey(Twirlo::AppManagers::MData::UnpaidRewardKey));
            // The app is dropped before the next start and before its data folder is removed.
            App.reset();
        }
        std::filesystem::remove_all(DataDir);
    }
}

TEST_F(Screens, TheWinNamesTheFinishMultiplierReachedAndTheLossDoesNot)
{
    Start();
    auto& game = *Managers::Resolve<Twirlo::AppManagers::MGame>();
    // Set before the window opens, as the text is expected to carry the value reached in the
    // round: 3 gives "FINISH x3".
    game.FinishMultiplier = 3;
    OpenRoundEnd(true, 12);
    UIWRoundEnd& window = Entity<UIWRoundEnd>();
    EXPECT_TRUE(IsShown(window, "Multiplier"));
    EXPECT_EQ(Part<Text>(window, "Multiplier").GetText(), "FINISH x3");
    OpenRoundEnd(false, 12);
    EXPECT_FALSE(IsShown(window, "Multiplier"));
}

TEST_F(Screens, ACoilThatMissesAGapLosesTheRoundThroughTheRoundEndWindow)
{
    Start();
    // The first shipped gap level: a gap that walking alone cannot cross.
    const auto& levels = Managers::Resolve<Twirlo::AppManagers::MConfig>()->Levels()->Levels;
    const auto gap = std::find_if(levels.begin(), levels.end(), [](const auto& level) {
        return level.Path() == "templates/levels/Level02_Gap.json";
    });
    ASSERT_NE(gap, levels.end());
    // The distance from the beginning is the level's index. It is stored before the launch so that
    // the round is played on this level.
    Data().Level = static_cast<int>(gap - levels.begin());
    const int finished = CountOf(Events::LoseConditionReached);
    LaunchRound();
    // No event is fired by the test: the coil has to walk, miss and lose on its own within 30
    // seconds of virtual time.
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWRoundEnd>(); }, 30.0)) << "the round never ended";
    EXPECT_TRUE(IsShown(Entity<UIWRoundEnd>(), "Lose"));
    // Two more seconds behind the round-end window, in which a coil still falling must not report
    // the loss again.
    Frames(120);
    EXPECT_EQ(Count(finished), 1);
}

// ---------------------------------------------------------------------------------------------- gameplay

namespace {

// Fixture for the finger hint. Its timing runs on real time, so the tests can freeze the game and
// still step the animation frame by frame.
class Tutorial : public Screens
{
protected:
    // The round stands still, as the tutorial holds it, unless a test lets it run.
    void SetUp() override
    {
        Start();
        LaunchRound();
        // Frozen after the launch, so the gameplay window is already in place and the coil does
        // not move while the hint is measured.
        Engine::Time::SetTimeScale(0.0f);
    }
    // The time scale belongs to the engine and not to one app, so a value of 0 would carry over
    // into the next test.
    void TearDown() override { Engine::Time::SetTimeScale(1.0f); }
    UIWGameplay& Window() const { return Entity<UIWGameplay>(); }
    float Alpha() const { return Part<Engine::Image>(Window(), "Finger").Color.w; }
    float Scale() const { return Find(Window(), "Finger")->GetTransform().LocalScale().x; }
    /// Runs frames of 1/60 s until `seconds` of real time have passed since `start`.
    void RunTo(double start, double seconds)
    {
        while (Engine::Time::RealTimeSinceStartup() < start + seconds - 1e-6)
            Frames(1);
    }
};

} // namespace

TEST_F(Tutorial, TheHintCyclesOnRealTimeWhileTheGameIsFrozen)
{
    const double gameTime = Engine::Time::Now();
    const double start = Engine::Time::RealTimeSinceStartup();
    Window().StartTutor();
    EXPECT_TRUE(IsShown(Window(), "Tutorial"));
    // The finger must be transparent before the first frame, or it would flash at its former
    // opacity.
    EXPECT_EQ(Alpha(), 0.0f);
    struct Sample
    {
        double At;
        float Alpha, Scale;
    };
    // Fade in 0.5 s, press to 0.7 in 0.2 s, hold 0.7 s, release in 0.1 s, fade out 0.5 s, pause 0.5 s. Each
    // step ends on the frame after its time without a final write: the release stops short, at about 0.95.
    for (const Sample s : {Sample{0.25, 0.5f, 1.0f}, Sample{0.6, 1.0f, 0.87f}, Sample{1.1, 1.0f, 0.71f},
                           Sample{1.6, 0.8f, 0.95f}, Sample{2.3, 0.0f, 0.95f}, Sample{2.75, 0.5f, 0.95f}})
    {
        RunTo(start, s.At);
        SCOPED_TRACE("at " + std::to_string(s.At) + " s");
        // One frame changes the opacity by (1/60) / 0.5, about 0.033, so the margin allows a slip
        // of a single frame.
        EXPECT_NEAR(Alpha(), s.Alpha, 0.04f);
        EXPECT_NEAR(Scale(), s.Scale, 0.02f);
    }
    // An exact comparison is right here, because a time scale of 0 adds nothing to the game time.
    EXPECT_EQ(Engine::Time::Now(), gameTime) << "the game stayed frozen";

    // Neither the hint nor the HUD of a round takes a touch: presses reach the input surface behind them.
    for (const SceneObject* part : {Find(Window(), "Finger"), Find(Entity<UIPLevelIndicator>(), "Pill"),
                                    Find(Entity<UIPMoneyIndicator>(), "Pill")})
    {
        // The ray goes through the centre of the visible part, so a part that took touches would
        // be returned in place of the input surface.
        const SceneObject* hit = Engine::EventSystem::Raycast(CentreOf(*part));
        ASSERT_NE(hit, nullptr) << part->Name();
        EXPECT_EQ(hit->Name(), "Input") << part->Name();
    }
}

TEST_F(Tutorial, StartingAgainRestartsFromATransparentFingerWithASingleLoop)
{
    Window().StartTutor();
    Frames(48); // 0.8 s: pressing
    Window().StartTutor();
    EXPECT_EQ(Alpha(), 0.0f);
    const double start = Engine::Time::RealTimeSinceStartup();
    // A first loop still running would write its own values over the new fade in. Half opacity at
    // 0.25 s and full opacity at 0.5 s show that one loop drives the finger.
    RunTo(start, 0.25);
    EXPECT_NEAR(Alpha(), 0.5f, 0.04f) << "one fade in, at its own speed";
    RunTo(start, 0.5);
    EXPECT_NEAR(Alpha(), 1.0f, 0.04f);
}

TEST_F(Tutorial, EndingDuringThePressKeepsTheScaleAndTheNextHintPressesFromThere)
{
    Window().StartTutor();
    const double start = Engine::Time::RealTimeSinceStartup();
    RunTo(start, 0.6);
    const float pressed = Scale();
    // The two bounds make sure that the hint really is ended in the middle of the press, between
    // the full size of 1 and the pressed 0.7.
    ASSERT_LT(pressed, 0.95f);
    ASSERT_GT(pressed, 0.75f);
    Window().EndTutor();
    EXPECT_FALSE(IsShown(Window(), "Tutorial"));
    EXPECT_FALSE(Window().IsTutorRunning());
    // Two seconds would take a running loop through a press, so an unchanged scale proves that it
    // has stopped.
    Frames(120);
    EXPECT_EQ(Scale(), pressed);

    Window().StartTutor();
    const double again = Engine::Time::RealTimeSinceStartup();
    RunTo(again, 0.25);
    EXPECT_EQ(Scale(), pressed) << "fading in, not pressing yet";
    EXPECT_NEAR(Alpha(), 0.5f, 0.04f);
    // With about 0.87 left behind, half of the press leads to (0.87 + 0.7) / 2, about 0.785. A
    // press that began again from 1 would be near 0.85.
    RunTo(again, 0.6); // half way down from the scale left behind
    EXPECT_NEAR(Scale(), (pressed + 0.7f) / 2.0f, 0.02f);
    RunTo(again, 0.75);
    EXPECT_NEAR(Scale(), 0.7f, 0.02f);
    Window().EndTutor();
}

TEST_F(Tutorial, FramesLongerThanTheReleaseLeaveTheFingerPressed)
{
    Window().StartTutor();
    float largestAfterPress = 0.0f;
    bool pressed = false;
    // The 4 s exceed the nominal cycle of 2.5 s, so the run passes through a release and not just
    // the press.
    for (int frame = 0; frame < 20; ++frame) // 4 s at 5 frames per second
    {
        App->RunFrames(1, 0.2f);
        // Stays true once the finger has been pressed, so the largest scale is gathered from that
        // frame on, through the release and whatever follows it.
        pressed = pressed || Scale() < 0.75f;
        if (pressed)
            largestAfterPress = std::max(largestAfterPress, Scale());
    }
    ASSERT_TRUE(pressed);
    EXPECT_LT(largestAfterPress, 0.75f) << "the 0.1 s release only ever wrote its starting value";
    Window().EndTutor();
}

// ---------------------------------------------------------------------------------------------- HUD

TEST_F(Screens, TheLevelLabelFollowsTheIndicatorOnlyWhileShown)
{
    Start();
    auto& panel = Entity<UIPLevelIndicator>();
    // The label is read straight after the assignment, with no frame in between, so a visible
    // panel has to update at once. The values cover one and two digits, each shown one higher than
    // stored.
    for (const auto& [stored, label] :
         {std::pair{0, "LEVEL 1"}, std::pair{4, "LEVEL 5"}, std::pair{41, "LEVEL 42"}})
    {
        Data().LevelIndicator = stored;
        EXPECT_EQ(LevelLabel(), label);
    }
    // From here the panel is hidden and must keep its last text, "LEVEL 42", although the
    // indicator changes to 8.
    UI().HidePanel(&panel, false).Forget();
    Data().LevelIndicator = 8;
    EXPECT_EQ(LevelLabel(), "LEVEL 42");
    UI().DisplayPanel(&panel).Forget();
    EXPECT_EQ(LevelLabel(), "LEVEL 9") << "refreshed at the next showing";
}

namespace {

class SettingsPanel : public Screens
{
protected:
    UIPSettings& Panel() const { return Entity<UIPSettings>(); }
    glm::vec4 IconColor(const char* icon) const { return Part<Engine::Image>(Panel(), icon).Color; }
    // The icon tints, written as 8-bit channel values divided by 255: 0x4C is 76, or about 0.298.
    static constexpr glm::vec4 Enabled{0x4C / 255.0f, 0xD9 / 255.0f, 0x64 / 255.0f, 1.0f};
    static constexpr glm::vec4 Disabled{0xB8 / 255.0f, 0xC0 / 255.0f, 0xCC / 255.0f, 1.0f};
};

// The margin of 0.001 absorbs float rounding but is smaller than one 8-bit step, 1/255 or about
// 0.004, so a neighbouring colour does not pass.
bool Near(const glm::vec4& a, const glm::vec4& b)
{
    return glm::all(glm::lessThan(glm::abs(a - b), glm::vec4(1e-3f)));
}

} // namespace

TEST_F(SettingsPanel, TheMenuStartsFoldedAtEveryShowingAndTheButtonUnfoldsIt)
{
    Start();
    EXPECT_FALSE(IsShown(Panel(), "Menu"));
    Tap(Panel(), "SettingsButton");
    EXPECT_TRUE(Panel().IsOpened());
    EXPECT_TRUE(IsShown(Panel(), "Menu"));
    Tap(Panel(), "SettingsButton");
    EXPECT_FALSE(IsShown(Panel(), "Menu"));
    // The menu is left unfolded on purpose, so finding it folded after the round shows that a new
    // showing resets it.
    Tap(Panel(), "SettingsButton");
    ASSERT_TRUE(IsShown(Panel(), "Menu"));

    LaunchRound(); // the gameplay window does not list the settings
    EXPECT_FALSE(IsShown(Panel()));
    Events::LoseConditionReached.Fire();
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWRoundEnd>(); }, 5.0));
    Tap(Entity<UIWRoundEnd>(), "Restart");
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>() && !FadeBlocks(); }, 10.0));
    EXPECT_TRUE(IsShown(Panel()));
    EXPECT_FALSE(Panel().IsOpened());
    EXPECT_FALSE(IsShown(Panel(), "Menu"));
}

TEST_F(SettingsPanel, EachToggleFlipsItsStoredSettingAndIconAndTwiceRestoresThem)
{
    struct Case
    {
        const char* Button;
        const char* Icon;
        const char* Key;
        // A pointer to the data member lets one loop body read both settings.
        Engine::ObservableValue<bool> MData::*Setting;
    };
    Start();
    Tap(Panel(), "SettingsButton");
    for (const Case c : {Case{"Sound", "SoundIcon", "SoundEnabled", &MData::SoundEnabled},
                         Case{"Vibration", "VibrationIcon", "VibrationEnabled", &MData::VibrationEnabled}})
    {
        SCOPED_TRACE(c.Button);
        const auto& setting = Data().*c.Setting;
        // Both settings start switched on, so the first tap must switch off and the second back
        // on.
        ASSERT_TRUE(setting.Value());
        EXPECT_TRUE(Near(IconColor(c.Icon), Enabled));
        Tap(Panel(), c.Button);
        EXPECT_FALSE(setting.Value());
        // The fallback of -1 tells a key that was never written apart from a stored 0.
        EXPECT_EQ(App->Store().GetInt(c.Key, -1), 0);
        EXPECT_TRUE(Near(IconColor(c.Icon), Disabled));
        Tap(Panel(), c.Button);
        EXPECT_TRUE(setting.Value());
        EXPECT_EQ(App->Store().GetInt(c.Key, -1), 1);
        EXPECT_TRUE(Near(IconColor(c.Icon), Enabled));
    }

    // The toggles act while the menu is folded too, and the icons follow the settings while hidden.
    Tap(Panel(), "SettingsButton");
    ASSERT_FALSE(IsShown(Panel(), "Menu"));
    // Fired directly, since a button in a folded menu is not on screen to be tapped.
    Part<Engine::Button>(Panel(), "Vibration").OnClick.Fire();
    EXPECT_FALSE(Data().VibrationEnabled.Value());
    UI().HidePanel(&Panel(), false).Forget();
    Data().SoundEnabled = false;
    EXPECT_TRUE(Near(IconColor("SoundIcon"), Disabled));
}

TEST_F(SettingsPanel, RateUsOpensTheGamesStorePage)
{
    Start();
    // The list of opened addresses belongs to the platform layer and not to the app, so entries
    // from earlier tests are cleared first.
    Engine::Platform::ClearOpenedURLs();
    Tap(Panel(), "SettingsButton");
    Tap(Panel(), "RateUs");
    const auto opened = Engine::Platform::OpenedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].URL, "https://play.google.com/store/apps/details?id=com.vantor.twirlo");
}

TEST_F(SettingsPanel, WithoutASoundButtonOnlyVibrationAndRateUsReact)
{
    // The template is changed before the start, so the panel is built without the reference. The
    // button stays on screen and is merely no longer known to the panel. The index selects the
    // second behaviour and depends on the order in the template.
    PatchTemplate("templates/ui/Settings.json",
                  [](nlohmann::json& t) { t["behaviours"][1]["fields"].erase("_soundButton"); });
    Start();
    Engine::Platform::ClearOpenedURLs();
    const glm::vec4 before = IconColor("SoundIcon");
    Tap(Panel(), "SettingsButton");
    Tap(Panel(), "Sound");
    EXPECT_TRUE(Data().SoundEnabled.Value());
    Data().SoundEnabled = false;
    // The colours are compared exactly, because nothing may have written the icon at all.
    EXPECT_EQ(IconColor("SoundIcon"), before) << "no sound button, no sound icon binding";
    Tap(Panel(), "Vibration");
    EXPECT_FALSE(Data().VibrationEnabled.Value());
    EXPECT_TRUE(Near(IconColor("VibrationIcon"), Disabled));
    Tap(Panel(), "RateUs");
    EXPECT_EQ(Engine::Platform::OpenedURLs().size(), 1u);
    // The sound button counts as optional, so leaving it out must not log an error.
    EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(Screens, TheRoundProgressTextShowsOnlyWhenAskedFor)
{
    for (const bool withText : {true, false})
    {
        SCOPED_TRACE(withText);
        PatchTemplate("templates/ui/RoundProgress.json", [withText](nlohmann::json& t) {
            t["behaviours"][1]["fields"]["_withText"] = withText;
        });
        Start();
        Twirlo::UI::UIPRoundProgress* progress = nullptr;
        // The panel may not exist right after the start, so it is looked up again on each pass.
        // The assignment inside the condition both tests the pointer and keeps it for the check
        // below.
        ASSERT_TRUE(
            RunUntil([&] { return (progress = UI().ResolveUIEntity<Twirlo::UI::UIPRoundProgress>()); }, 2.0));
        // Checks the text's own flag, so the result does not depend on whether the panel above it
        // is being shown.
        EXPECT_EQ(Find(*progress, "Text")->ActiveSelf(), withText);
        App.reset();
    }
}

// ---------------------------------------------------------------------------------------------- layout

namespace {

struct ScreenSize
{
    int Width, Height;
};

/// The rectangles that must stay on screen and clear of each other on every screen shape.
class ScreenLayout : public Screens, public ::testing::WithParamInterface<ScreenSize>
{
protected:
    Engine::Rect2D RectOf(const Engine::Behaviour& entity, const std::string& part) const
    {
        return Find(entity, part)->GetBehaviour<Engine::RectTransform>()->ScreenRect();
    }
    /// Every label shown below `entity` stays on one line inside its rectangle.
    static void ExpectLabelsFit(const Engine::Behaviour& entity)
    {
        std::vector<Text*> labels;
        CollectShownLabels(entity.GetSceneObject(), labels);
        // Without this check, an entity whose labels are all hidden would pass with nothing
        // measured.
        EXPECT_FALSE(labels.empty());
        for (Text* label : labels)
        {
            SCOPED_TRACE(label->Name() + " \"" + label->GetText() + "\"");
            // At most one line, not exactly one, so that an empty label is accepted too.
            EXPECT_LE(label->LineCount(), 1u);
            EXPECT_LE(label->LayoutWidth(),
                      label->GetSceneObject().GetBehaviour<Engine::RectTransform>()->Rect().Width());
        }
    }
    // Walks the tree depth first and drops a whole branch at its first inactive object, so labels
    // in hidden variants are not measured.
    static void CollectShownLabels(const SceneObject& o, std::vector<Text*>& out)
    {
        if (!o.ActiveInHierarchy())
            return;
        if (Text* t = o.GetBehaviour<Text>())
            out.push_back(t);
        for (const Engine::Transform* child : o.GetTransform().Children())
            CollectShownLabels(child->Owner(), out);
    }
    // Takes each pair once by starting `j` after `i`. For upright rectangles, testing the two
    // extreme corners is enough to show that the whole lies on the screen.
    void ExpectLaidOut(const std::vector<std::pair<std::string, Engine::Rect2D>>& rects) const
    {
        const Engine::Rect2D screen{{0, 0}, {float(GetParam().Width), float(GetParam().Height)}};
        for (std::size_t i = 0; i < rects.size(); ++i)
        {
            const auto& [name, r] = rects[i];
            EXPECT_TRUE(screen.Contains(r.Min) && screen.Contains(r.Max())) << name << " leaves the screen";
            for (std::size_t j = i + 1; j < rects.size(); ++j)
            {
                const Engine::Rect2D& o = rects[j].second;
                // One separating side is enough. Touching edges count as apart: a rectangle ending
                // at x = 100 and another starting at 100 do not overlap.
                const bool apart = r.Max().x <= o.Min.x || o.Max().x <= r.Min.x || r.Max().y <= o.Min.y ||
                                   o.Max().y <= r.Min.y;
                EXPECT_TRUE(apart) << name << " overlaps " << rects[j].first;
            }
        }
    }
};

} // namespace

TEST_P(ScreenLayout, EveryScreenFitsAndKeepsItsControlsApart)
{
    Start(GetParam().Width, GetParam().Height);
    Data().Money = 99999; // the widest figures the labels are made for
    // Shown one higher than stored, this becomes "LEVEL 999", the widest three-digit label.
    Data().LevelIndicator = 998;
    const auto& level = Entity<UIPLevelIndicator>();
    const auto& money = Entity<UIPMoneyIndicator>();
    const auto& settings = Entity<UIPSettings>();
    const auto hud = [&] {
        return std::vector<std::pair<std::string, Engine::Rect2D>>{
            {"level", RectOf(level, "Pill")},
            {"money", RectOf(money, "Pill")},
            {"settings", RectOf(settings, "SettingsButton")}};
    };
    auto menu = hud();
    menu.emplace_back("title", RectOf(Entity<UIWMain>(), "Title"));
    menu.emplace_back("tagline", RectOf(Entity<UIWMain>(), "Tagline"));
    menu.emplace_back("play", RectOf(Entity<UIWMain>(), "Play"));
    ExpectLaidOut(menu);
    // The casts give the list a single element type. The settings panel is absent because its menu
    // is still folded and hidden labels would not be measured. It follows after the tap that
    // unfolds it.
    for (const Engine::Behaviour* entity :
         {static_cast<const Engine::Behaviour*>(&Entity<UIWMain>()),
          static_cast<const Engine::Behaviour*>(&level), static_cast<const Engine::Behaviour*>(&money)})
        ExpectLabelsFit(*entity);
    Tap(settings, "SettingsButton");
    ExpectLabelsFit(settings);
    // A shorter side of the screen never shrinks the big button below a comfortable touch.
    EXPECT_GE(RectOf(Entity<UIWMain>(), "Play").Height(), 0.09f * GetParam().Height);

    OpenRoundEnd(true, 12);
    auto roundEnd =
        std::vector<std::pair<std::string, Engine::Rect2D>>{{"level", RectOf(level, "Pill")},
                                                            {"money", RectOf(money, "Pill")},
                                                            {"card", RectOf(Entity<UIWRoundEnd>(), "Card")}};
    ExpectLaidOut(roundEnd);
    ExpectLabelsFit(Entity<UIWRoundEnd>());
    // Opened over the win to measure the other variant, with a four-digit reward as a wide figure.
    Entity<UIWRoundEnd>().Open(false, 9999).Forget();
    Frames(1);
    ExpectLabelsFit(Entity<UIWRoundEnd>());
    UI().OpenWindow(&Entity<UIWGameplay>()).Forget();
    // The hint is started so that its labels are shown, since the check skips hidden ones.
    Entity<UIWGameplay>().StartTutor();
    ExpectLabelsFit(Entity<UIWGameplay>());
    Entity<UIWGameplay>().EndTutor();
}

// Builds names such as "1080x1920", as the test framework accepts just letters, digits and
// underscores and needs a different name for each shape.
std::string ShapeName(const ::testing::TestParamInfo<ScreenSize>& shape)
{
    return std::to_string(shape.param.Width) + "x" + std::to_string(shape.param.Height);
}

// Two sizes share the 9:16 shape at different resolutions, one is a taller portrait and two are
// landscape, so both scaling and change of shape are covered.
INSTANTIATE_TEST_SUITE_P(Shapes, ScreenLayout,
                         ::testing::Values(ScreenSize{1080, 1920}, ScreenSize{540, 960},
                                           ScreenSize{1080, 2400}, ScreenSize{1280, 720},
                                           ScreenSize{1920, 1080}),
                         ShapeName);
