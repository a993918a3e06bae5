// What the player is told while playing, in the real MainScene on the virtual clock: the keys that press a
// screen's main button, the links and coins on the HUD and the cues of a press, the round's progress, the
// money counting up when a reward is paid, and why a round was lost.
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/platform/Keyboard.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "game/app/Events.h"
#include "game/managers/MCamera.h"
#include "game/managers/MConfig.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"
#include "game/managers/configs/LevelsConfig.h"
#include "game/ui/UIElementToggleIcon.h"
#include "game/ui/UIPRoundProgress.h"
#include "game/ui/UIPRoundStatus.h"
#include "tests/game/ui/ScreensFixture.h"
#include "tests/support/AllocationCounter.h"

using namespace ScreensTest;
using Engine::Key;
using Engine::KeyPress;
using Engine::Text;
using Twirlo::Components::CTwirlo;
using Twirlo::UI::UIPMoneyIndicator;
using Twirlo::UI::UIPRoundProgress;
using Twirlo::UI::UIPRoundStatus;

namespace {

// A window size in pixels, passed to Start by the tests that repeat their checks over several
// screen shapes.
struct ScreenSize
{
    int Width, Height;
};

// Fixture for the tests on the running game. Its accessors look their object up again on each call
// and keep nothing, so they stay right when a test drops the app and starts another inside a loop.
// A reference a test stores itself belongs to the app it was taken from and has to be taken anew
// after the next Start.
class Feedback : public ScreensBase
{
protected:
    // The player is dereferenced directly, so a round has to be launched before this is called.
    CTwirlo& Coil() const { return *Managers::Resolve<Twirlo::AppManagers::MWorld>()->Player.Value().Get(); }
    Twirlo::AppManagers::MGame& Game() const { return *Managers::Resolve<Twirlo::AppManagers::MGame>(); }
    UIPRoundStatus& Status() const { return Entity<UIPRoundStatus>(); }
    const std::string& LinksLabel() const { return Part<Text>(Status(), "LinksPill/Count").GetText(); }
    const std::string& CoinsLabel() const { return Part<Text>(Status(), "CoinsPill/Count").GetText(); }
    // Reads the x scale alone. The badge rests at 1 and a pop shows as a larger value.
    float LinksBadgeScale() const { return Find(Status(), "LinksPill")->GetTransform().LocalScale().x; }
    const std::string& MoneyLabel() const
    {
        return Part<Text>(Entity<UIPMoneyIndicator>(), "Amount").GetText();
    }

    /// The level number that plays `path`.
    static int LevelIndex(const std::string& path)
    {
        // Gives the zero-based position in the configured list, which is the form Data().Level
        // takes. A path that is not listed records a failure but does not stop the test, since a
        // function that returns a value cannot use the ASSERT macros; the result is then the size
        // of the list.
        const auto& levels = Managers::Resolve<Twirlo::AppManagers::MConfig>()->Levels()->Levels;
        const auto level = std::find_if(levels.begin(), levels.end(),
                                        [&path](const auto& entry) { return entry.Path() == path; });
        EXPECT_NE(level, levels.end()) << path;
        return static_cast<int>(level - levels.begin());
    }

    /// The object at `path` below `entity`, names separated by '/'.
    static Engine::SceneObject* Find(const Engine::Behaviour& entity, const std::string& path)
    {
        // Returns null as soon as one name on the path is not found, so a caller can test for a
        // missing part.
        const Engine::SceneObject* part = &entity.GetSceneObject();
        // One name is consumed per turn. For "LinksPill/Count" the first turn cuts 0..9 and moves
        // begin to 10; the second finds no further slash, so end is clamped to the length 15 and
        // "Count" is looked up. Begin is then 16, past the length, and the loop ends.
        for (std::size_t begin = 0; part && begin <= path.size();)
        {
            const std::size_t end = std::min(path.find('/', begin), path.size());
            part = FindIn(*part, path.substr(begin, end - begin));
            begin = end + 1;
        }
        // The walk starts from a const entity and stays const. The cast gives callers the
        // non-const object they need, as when Part hands out a T& from it.
        return const_cast<Engine::SceneObject*>(part);
    }
    // The path has to name an existing object that carries a T. The expectation is there to put a
    // mistyped path into the test log.
    template <class T>
    static T& Part(const Engine::Behaviour& entity, const std::string& path)
    {
        Engine::SceneObject* o = Find(entity, path);
        EXPECT_NE(o, nullptr) << path;
        return *o->GetBehaviour<T>();
    }

    /// A finger held down on the middle of the level, well away from every HUD control.
    void PressLevel() { Engine::EventSystem::PointerDown(Finger, {540, 1300}, Engine::PointerKind::Touch); }
    // Uses the same pointer id and the same point as PressLevel, so the two form one touch without
    // a drag.
    void ReleaseLevel() { Engine::EventSystem::PointerUp(Finger, {540, 1300}, Engine::PointerKind::Touch); }
    /// Runs frames until `seconds` of real time have passed.
    void RunFor(double seconds)
    {
        // The small allowance absorbs rounding in the summed frame times: a clock that stands a
        // hair under the target counts as having reached it, and no extra frame is run.
        const double until = Engine::Time::RealTimeSinceStartup() + seconds - 1e-6;
        // Whole frames are run, so the clock may end up to one frame past the target. It is the
        // unscaled time that counts, so this also finishes while the time scale is zero.
        while (Engine::Time::RealTimeSinceStartup() < until)
            Frames(1);
    }

    // Pointer id shared by the press and the release of a touch; a release under another id would
    // not end the press.
    static constexpr int Finger = 3;
};

} // namespace

TEST_F(Feedback, SpaceAndEnterPressThePlayButtonOfTheMenuAndARepeatDoesNot)
{
    // Each key gets an app of its own, because an accepted press leaves the menu.
    for (const Key key : {Key::Space, Key::Enter})
    {
        SCOPED_TRACE(key == Key::Space ? "space" : "enter");
        Start();
        Engine::Keyboard::Press(KeyPress{key, false, true}); // a key held from before: its repeat
        // Leaves time for a wrongly accepted repeat to change the window before the menu is
        // checked; a check straight after the press could pass too early.
        Frames(30);
        EXPECT_TRUE(IsCurrent<UIWMain>());
        Engine::Keyboard::Press(key);
        // Being the current window is not enough: the wait also covers the fade, which still
        // blocks the screen for a while after the switch.
        ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWGameplay>() && !FadeBlocks(); }, 10.0));
        // Space was a key only on the menu; in the round it is the burst press again.
        EXPECT_TRUE(Engine::Keyboard::SpaceBarPointer());
        App.reset();
    }
}

TEST_F(Feedback, EnterAndSpaceConfirmTheRoundEndOnceAndPayTheWin)
{
    for (const Key key : {Key::Enter, Key::Space})
    {
        SCOPED_TRACE(key == Key::Space ? "space" : "enter");
        Start();
        // Taken before the window opens, so the check at the end compares against whatever balance
        // the save started with.
        const int before = Data().Money.Value();
        // The opening runs on over the coming frames and is not awaited here; the RunUntil below
        // drives those frames until the window is current.
        Entity<UIWRoundEnd>().Open(true, 12).Forget();
        ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWRoundEnd>(); }, 5.0));
        EXPECT_FALSE(Engine::Keyboard::SpaceBarPointer()) << "a held space bar must not press the window";
        Engine::Keyboard::Press(key);
        // The second press comes before any frame has run, so the window has had no time to close.
        // If both were accepted, the balance would rise by 24 and not by 12.
        Engine::Keyboard::Press(key);
        ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>(); }, 5.0));
        EXPECT_EQ(Data().Money.Value(), before + 12);
        App.reset();
    }
}

TEST_F(Feedback, TheLinkCountFollowsPickupsAndSpendingWithAPop)
{
    Start();
    LaunchRound();
    // A new coil may already carry links, so the label is compared with the coil's own count and
    // later with start + 3 and start + 2, not with fixed numbers.
    EXPECT_EQ(LinksLabel(), std::to_string(Coil().ConsumableLinks.size()));
    const std::size_t start = Coil().ConsumableLinks.size();
    // Three gains arrive before one frame is run, so the label has to show their sum after that
    // frame.
    for (int i = 0; i < 3; ++i)
        Coil().AddConsumableLinkToFront.Fire(Twirlo::LinkColor::Blue);
    Frames(1);
    EXPECT_EQ(LinksLabel(), std::to_string(start + 3));
    EXPECT_GT(LinksBadgeScale(), 1.1f) << "a gain pops the badge";
    // One frame of the pop has already been run, so waiting its full duration lands past the end,
    // where the scale has to be exactly 1 again.
    RunFor(UIPRoundStatus::PopDuration);
    EXPECT_FLOAT_EQ(LinksBadgeScale(), 1.0f) << "and it settles";

    Coil().RemoveConsumableLink.Fire();
    Frames(1);
    EXPECT_EQ(LinksLabel(), std::to_string(start + 2));
    EXPECT_GT(LinksBadgeScale(), 1.1f) << "spending pops it too";
}

TEST_F(Feedback, APressWithoutLinksShowsTheEmptyCueAndABurstTheBurstCue)
{
    Start();
    LaunchRound();
    // No frame runs inside this loop, so it ends because the event takes a link off the coil
    // during Fire itself. With the coil empty, the next press has nothing to spend.
    while (!Coil().ConsumableLinks.empty())
        Coil().RemoveConsumableLink.Fire();
    PressLevel();
    Frames(1);
    EXPECT_EQ(Status().ShownCue(), UIPRoundStatus::Cue::NoLinks);
    // One frame after the press the cue has to be almost opaque, so a slow fade-in would fail
    // here.
    EXPECT_TRUE(Find(Status(), "Cue")->GetBehaviour<Engine::CanvasGroup>()->Alpha() > 0.9f);
    ReleaseLevel();
    // The extra 0.05 s carries the clock safely past the end of the cue, so that the exact zero of
    // the alpha can be checked.
    RunFor(UIPRoundStatus::CueDuration + 0.05);
    EXPECT_EQ(Status().ShownCue(), UIPRoundStatus::Cue::None);
    EXPECT_FLOAT_EQ(Find(Status(), "Cue")->GetBehaviour<Engine::CanvasGroup>()->Alpha(), 0.0f);

    for (int i = 0; i < 5; ++i)
        Coil().AddConsumableLinkToFront.Fire(Twirlo::LinkColor::Green);
    // Declared before the bag: locals are destroyed in reverse order, so the subscription goes
    // first and the handler cannot touch a counter that no longer exists.
    int bursts = 0;
    Engine::SubscriptionBag bag;
    Coil().BurstStarted.Subscribe([&bursts] { ++bursts; }).AddTo(bag);
    PressLevel();
    // The burst does not have to start in the frame of the press, so the finger stays down until
    // the coil reports it.
    ASSERT_TRUE(RunUntil([&bursts] { return bursts > 0; }, 5.0)) << "the held press never burst";
    EXPECT_EQ(Status().ShownCue(), UIPRoundStatus::Cue::Burst);
    ReleaseLevel();
}

TEST_F(Feedback, TheCoinsOfTheRoundShowAsTheyArePickedUp)
{
    Start();
    LaunchRound();
    const int coins = Game().AdditionalRoundReward.Value(); // the walk may have picked one up already
    EXPECT_EQ(CoinsLabel(), "+" + std::to_string(coins));
    // A coin picked up on the walk may have started a pop of its own. Waiting it out makes the
    // scale checked below the work of the raise alone.
    RunFor(UIPRoundStatus::PopDuration);
    Game().AdditionalRoundReward = coins + 4; // as a coin pickup raises it
    Frames(1);
    EXPECT_EQ(CoinsLabel(), "+" + std::to_string(coins + 4));
    EXPECT_GT(Find(Status(), "CoinsPill")->GetTransform().LocalScale().x, 1.1f);
}

TEST_F(Feedback, TheProgressBarFollowsTheCoilFromItsStartToTheFinish)
{
    Start();
    Data().TutorialCompleted = true; // a returning player: the first level's lesson does not stop the walk
    LaunchRound();
    const UIPRoundProgress& progress = Entity<UIPRoundProgress>();
    EXPECT_TRUE(progress.GetSceneObject().ActiveInHierarchy()) << "shown during play";
    // Measured from where the coil stood when the window opened; it has walked a little since.
    EXPECT_LT(progress.Progress(), 0.3f);
    // The label cuts the fraction off and does not round: a progress of 0.239 reads "23%".
    EXPECT_EQ(Part<Text>(progress, "Text").GetText(),
              std::to_string(static_cast<int>(progress.Progress() * 100.0f)) + "%");
    // The first level is walked to its finish without a press.
    ASSERT_TRUE(RunUntil([&progress] { return progress.Progress() >= 0.5f; }, 30.0));
    // Kept so that the end can be compared with it, which shows that the bar went on moving after
    // the middle.
    const float halfway = progress.Progress();
    // A multiplier above zero is the sign that the coil has reached the finish.
    ASSERT_TRUE(RunUntil([this] { return Game().FinishMultiplier.Value() > 0; }, 30.0));
    Frames(60);
    EXPECT_GT(progress.Progress(), halfway);
    // The value has to be exactly 1, not merely close to it: because the label cuts fractions off,
    // 0.999 would read "99%".
    EXPECT_FLOAT_EQ(progress.Progress(), 1.0f);
    EXPECT_EQ(Part<Text>(progress, "Text").GetText(), "100%");
}

TEST_F(Feedback, APaidRewardCountsUpBesideTheBalanceToThePaidValue)
{
    Start();
    EXPECT_EQ(Entity<UIPMoneyIndicator>().ShownGain(), 0) << "the first value of a showing is no rise";
    // Sets a known balance. This is itself a rise and starts a count, which has to be over before
    // the payment is measured.
    Data().Money = 100;
    RunFor(2.0); // that rise has counted and faded
    Entity<UIWRoundEnd>().Open(true, 60).Forget();
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWRoundEnd>(); }, 5.0));
    Data().Money = 100; // as it stood before the round: the tag counts the payment alone
    // Enter confirms the window, and that pays the reward: 100 + 60 gives the 160 expected below.
    Engine::Keyboard::Press(Key::Enter);
    Frames(1);
    EXPECT_EQ(MoneyLabel(), "160") << "the balance itself shows the payment at once";
    const UIPMoneyIndicator& money = Entity<UIPMoneyIndicator>();
    EXPECT_GT(money.ShownGain(), 0) << "the count moves in the frame of the payment";
    EXPECT_LT(money.ShownGain(), 60) << "and counts up, not jumps";
    // Each shown value is compared with the one before, so a count that drops back or restarts
    // fails even if it ends on 60.
    long long last = money.ShownGain();
    for (int i = 0; i < 40; ++i)
    {
        Frames(1);
        EXPECT_GE(money.ShownGain(), last);
        last = money.ShownGain();
    }
    EXPECT_EQ(money.ShownGain(), 60) << "it reaches the paid value";
    EXPECT_EQ(Part<Text>(money, "GainText").GetText(), "+60");
    // The tag keeps its text while it fades, so the end of the fade is read from the alpha of its
    // group and not from the label.
    RunFor(UIPMoneyIndicator::GainFadeDuration + 0.05);
    EXPECT_FLOAT_EQ(Find(money, "Gain")->GetBehaviour<Engine::CanvasGroup>()->Alpha(), 0.0f);
}

TEST_F(Feedback, TheLossSaysWhyTheRoundWasLostAndShowsTheFigureAsNotEarned)
{
    // One way to lose the round and the message the window has to give for it.
    struct Case
    {
        const char* Name;
        bool FallOff; // the second level's gap takes a walking coil off the level
        const char* Reason;
    };
    for (const Case c :
         {Case{"fell", true, "Fell off the level!"}, Case{"exploded", false, "Hit with no links left!"}})
    {
        SCOPED_TRACE(c.Name);
        Start();
        // The level with the gap is looked up by its file, so the case still plays the right one
        // if the list is reordered. It has to be set before LaunchRound, which loads the level.
        Data().Level = c.FallOff ? LevelIndex("templates/levels/Level02_Gap.json") : 0;
        LaunchRound();
        // The explosion is fired directly, with no obstacle needed. In the other case nothing is
        // fired and the coil has to walk off the edge by itself, hence the long wait below.
        if (!c.FallOff)
            Coil().Explode.Fire();
        ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWRoundEnd>(); }, 30.0)) << "the round never ended";
        const UIWRoundEnd& window = Entity<UIWRoundEnd>();
        ASSERT_FALSE(window.Victory());
        EXPECT_EQ(Part<Text>(window, "Lose/Message").GetText(), c.Reason);
        EXPECT_EQ(Part<Text>(window, "RewardCaption").GetText(), "NOT EARNED");
        App.reset();
    }
    // A win shows the figure as earned.
    Start();
    LaunchRound();
    // Reports the win without walking the level, since it is the caption of the window that is
    // under test.
    Twirlo::Events::WinConditionReached.Fire();
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWRoundEnd>(); }, 5.0));
    EXPECT_EQ(Part<Text>(Entity<UIWRoundEnd>(), "RewardCaption").GetText(), "REWARD");
}

// ---------------------------------------------------------------------------------------------- settings

namespace {

// Adds access to the settings panel. The menu starts folded, so the tests tap "SettingsButton"
// before they look at what is in it.
class Settings : public Feedback
{
protected:
    Twirlo::UI::UIPSettings& Panel() const { return Entity<Twirlo::UI::UIPSettings>(); }
    // Asks for the state in the hierarchy, so a menu under a hidden parent counts as not shown.
    bool MenuShown() const { return Find(Panel(), "Menu")->ActiveInHierarchy(); }
    const Twirlo::UI::UIElementToggleIcon& Icon(const std::string& name) const
    {
        return *Find(Panel(), name)->GetBehaviour<Twirlo::UI::UIElementToggleIcon>();
    }
};

} // namespace

TEST_F(Settings, ATapOutsideTheUnfoldedMenuFoldsItAndATapOnItDoesNot)
{
    Start();
    Tap(Panel(), "SettingsButton");
    ASSERT_TRUE(MenuShown());
    // On the menu's own face, between its buttons: it stays.
    const Engine::Rect2D menu = Find(Panel(), "Menu")->GetBehaviour<Engine::RectTransform>()->ScreenRect();
    // Eight pixels in from the left edge at half height: on the face of the menu but beside the
    // buttons, so the touch cannot toggle a setting.
    const glm::vec2 onFace{menu.Min.x + 8.0f, menu.Center().y};
    Engine::EventSystem::PointerDown(Finger, onFace, Engine::PointerKind::Touch);
    // Press and release are put into separate frames, as with a real finger, so the panel gets a
    // frame to react to each of them.
    Frames(1);
    Engine::EventSystem::PointerUp(Finger, onFace, Engine::PointerKind::Touch);
    Frames(1);
    EXPECT_TRUE(MenuShown());
    EXPECT_TRUE(Panel().IsOpened());
    // On the level behind the menu: it folds.
    const glm::vec2 outside{540, 1500};
    Engine::EventSystem::PointerDown(Finger, outside, Engine::PointerKind::Touch);
    Frames(1);
    Engine::EventSystem::PointerUp(Finger, outside, Engine::PointerKind::Touch);
    Frames(1);
    // The visible menu and the state the panel reports are checked separately, because one could
    // change without the other.
    EXPECT_FALSE(MenuShown());
    EXPECT_FALSE(Panel().IsOpened());
    Tap(Panel(), "SettingsButton");
    EXPECT_TRUE(MenuShown()) << "the button unfolds it again";
}

TEST_F(Settings, EachIconIsCrossedExactlyWhileItsSettingIsOff)
{
    Start();
    Tap(Panel(), "SettingsButton");
    struct Case
    {
        const char* Button;
        const char* Icon;
        // A pointer to member, so that one loop can read either setting from the saved data:
        // Data().*c.Setting is the field belonging to the tapped button.
        Engine::ObservableValue<bool> MData::*Setting;
    };
    for (const Case c : {Case{"Sound", "SoundIcon", &MData::SoundEnabled},
                         Case{"Vibration", "VibrationIcon", &MData::VibrationEnabled}})
    {
        SCOPED_TRACE(c.Button);
        EXPECT_FALSE(Icon(c.Icon).Crossed());
        Tap(Panel(), c.Button);
        EXPECT_FALSE((Data().*c.Setting).Value());
        EXPECT_TRUE(Icon(c.Icon).Crossed());
        // The second tap switches the setting on again, which checks the way back and leaves the
        // setting as it was found.
        Tap(Panel(), c.Button);
        EXPECT_FALSE(Icon(c.Icon).Crossed());
    }
    // The crossed look differs from the plain one where the slash runs.
    using Shape = Twirlo::UI::UIElementToggleIcon::IconShape;
    for (const Shape shape : {Shape::Speaker, Shape::Vibration})
    {
        // The middle of the icon lies on the slash, so it is inked. The second point, 0.12 to the
        // right and 0.02 up, falls into the gap kept free beside the slash, which makes the slash
        // stand out from the shape.
        EXPECT_TRUE(Twirlo::UI::UIElementToggleIcon::Covers(shape, true, 0.5f, 0.5f));
        EXPECT_FALSE(Twirlo::UI::UIElementToggleIcon::Covers(shape, true, 0.62f, 0.52f))
            << "a clear margin along the slash";
    }
}

TEST_F(Settings, AnIconIsDrawnOnlyWhenItsPixelsAreReadAndThenShowsItsShape)
{
    Start();
    Tap(Panel(), "SettingsButton");
    Twirlo::UI::UIElementToggleIcon& icon =
        *Find(Panel(), "SoundIcon")->GetBehaviour<Twirlo::UI::UIElementToggleIcon>();
    // Asking for the look must not draw it; the drawing waits until Pixels() is called. This has
    // to be checked before the first read below.
    EXPECT_TRUE(icon.Look().DrawingPending()) << "a run without a renderer never reads it";
    constexpr int Size = Twirlo::UI::UIElementToggleIcon::TextureSize;
    // The look holds one value per pixel, row after row. Both coordinates are cut to whole pixels
    // before they are combined: with a size of 100, the point (0.18, 0.45) is row 45, column 18,
    // index 4518. Coordinates have to stay below 1, or the index runs into the next row or past
    // the end.
    const auto at = [](const Engine::Texture2D& look, float x, float y) {
        return look.Pixels()[static_cast<std::size_t>(static_cast<int>(y * Size) * Size +
                                                      static_cast<int>(x * Size))];
    };
    struct Case
    {
        bool Crossed;
        float X, Y;
        // 255 where the icon is fully drawn and 0 where it is clear. The points are chosen away
        // from edges, where values in between could occur.
        int Coverage;
    };
    // The body inside both looks, a corner outside both, the cone beside the slash cut from the crossed look.
    for (const Case c :
         {Case{false, 0.18f, 0.45f, 255}, Case{false, 0.03f, 0.97f, 0}, Case{false, 0.44f, 0.465f, 255},
          Case{true, 0.44f, 0.465f, 0}, Case{true, 0.5f, 0.5f, 255}, Case{true, 0.18f, 0.45f, 255}})
    {
        SCOPED_TRACE(testing::Message() << "crossed " << c.Crossed << " at " << c.X << ", " << c.Y);
        // The plain and the crossed look are separate drawings, so each has to be requested
        // through its own state before it is read.
        icon.SetCrossed(c.Crossed);
        EXPECT_EQ(at(icon.Look(), c.X, c.Y), c.Coverage);
        // Has to come after the read above, since it is the read that completes the drawing.
        EXPECT_FALSE(icon.Look().DrawingPending());
    }
}

TEST_F(Settings, ARateUsThatCannotOpenTheStoreSaysSoForAMoment)
{
    // Done before Start, so that the app comes up from a project without a store address.
    PatchTemplate("project.json",
                  [](nlohmann::json& project) { project["application"].erase("storeAddress"); });
    Start();
    // The list belongs to the platform and not to the app, so entries from earlier tests could
    // still be in it and spoil the check that nothing was opened.
    Engine::Platform::ClearOpenedURLs();
    Tap(Panel(), "SettingsButton");
    // Shows that the message is hidden at first, so its later appearance is caused by the tap.
    EXPECT_FALSE(Find(Panel(), "RateUsFailed")->ActiveInHierarchy());
    Tap(Panel(), "RateUs");
    EXPECT_TRUE(Engine::Platform::OpenedURLs().empty());
    EXPECT_TRUE(Find(Panel(), "RateUsFailed")->ActiveInHierarchy());
    RunFor(Twirlo::UI::UIPSettings::RateUsMessageSeconds + 0.05);
    EXPECT_FALSE(Find(Panel(), "RateUsFailed")->ActiveInHierarchy());
}

TEST_F(Settings, TheUnfoldedMenuKeepsClearOfTheLevelLabelOnEveryShape)
{
    for (const ScreenSize size : {ScreenSize{1080, 1920}, ScreenSize{540, 960}, ScreenSize{360, 1000},
                                  ScreenSize{1280, 720}, ScreenSize{1080, 2400}})
    {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        Start(size.Width, size.Height);
        Tap(Panel(), "SettingsButton");
        const Engine::Rect2D menu =
            Find(Panel(), "Menu")->GetBehaviour<Engine::RectTransform>()->ScreenRect();
        const Engine::Rect2D label = Find(Entity<Twirlo::UI::UIPLevelIndicator>(), "Pill")
                                         ->GetBehaviour<Engine::RectTransform>()
                                         ->ScreenRect();
        // Two rectangles are apart if one lies wholly below, above, left or right of the other, so
        // one true comparison is enough. Edges that just touch count as apart.
        EXPECT_TRUE(menu.Max().y <= label.Min.y || label.Max().y <= menu.Min.y ||
                    menu.Max().x <= label.Min.x || label.Max().x <= menu.Min.x)
            << "menu " << menu.Min.x << "," << menu.Min.y << " label " << label.Min.x << "," << label.Min.y;
        App.reset();
    }
}

TEST_F(Feedback, AHitShakesTheCameraBrieflyAndItSettlesBackOnTheFollow)
{
    Start();
    LaunchRound();
    auto* camera = Managers::Resolve<Twirlo::AppManagers::MCamera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->ShakeOffset(), glm::vec3(0.0f));
    // Fired directly, so no obstacle has to be hit and the moment of the shake is known exactly.
    Coil().RecoveryStarted.Fire(); // as a paid collision reports it
    Frames(2);
    const float strength = glm::length(camera->ShakeOffset());
    EXPECT_GT(strength, 0.0f);
    // Bounds the length of the whole offset, not of a single axis.
    EXPECT_LE(strength, Twirlo::AppManagers::MCamera::HitShakeStrength * 1.5f);
    RunFor(Twirlo::AppManagers::MCamera::HitShakeDuration + 0.05);
    // Compared exactly: the shake has to end at zero and not merely fade towards it, or the camera
    // would stay slightly beside its follow position.
    EXPECT_EQ(camera->ShakeOffset(), glm::vec3(0.0f)) << "the shake is over";
}

TEST_F(Feedback, TheHudAnimationsAllocateNothingFrameByFrame)
{
    Start();
    LaunchRound();
    Engine::Time::SetTimeScale(0.0f); // the coil holds still; the HUD runs on real time
    // Lets the animations of the opening round run out, so that the sample taken next is a true
    // idle one.
    Frames(30);
    constexpr int Sampled = 12; // within every animation's length
    // The main loop's own allocations: the game's worker threads (the connectivity probe, analytics) allocate
    // at moments of their own.
    const std::uint64_t idleStart = EngineTest::AllocationCountOnThisThread();
    Frames(Sampled);
    const std::uint64_t idle = EngineTest::AllocationCountOnThisThread() - idleStart;

    // A gain, a cue, a coin and a paid reward: their labels change now, their animations run on.
    Coil().AddConsumableLinkToFront.Fire(Twirlo::LinkColor::Blue);
    Game().AdditionalRoundReward = Game().AdditionalRoundReward.Value() + 5;
    Data().Money = Data().Money.Value() + 50;
    // The changed labels may allocate for their new text. These two frames take that in before the
    // counting starts, so the sample covers the animations alone.
    Frames(2);
    const std::uint64_t start = EngineTest::AllocationCountOnThisThread();
    Frames(Sampled);
    const std::uint64_t animating = EngineTest::AllocationCountOnThisThread() - start;
    // Guards the comparison: if the pop had already ended, the two counts would agree without
    // having tested anything.
    EXPECT_GT(LinksBadgeScale(), 1.0f) << "the pop was running";
    EXPECT_EQ(animating, idle);
    // The time scale is global and outlasts this test; left at zero, it would freeze the rounds of
    // the tests that follow.
    Engine::Time::SetTimeScale(1.0f);
}

TEST_F(Feedback, EveryObstacleOfEveryLevelCollidesWithTheBoxItDraws)
{
    Start();
    auto* world = Managers::Resolve<Twirlo::AppManagers::MWorld>();
    auto* config = Managers::Resolve<Twirlo::AppManagers::MConfig>();
    ASSERT_TRUE(world && config && config->Levels());
    const int levels = static_cast<int>(config->Levels()->Levels.size());
    int obstacles = 0;
    for (int level = 0; level < levels; ++level)
    {
        SCOPED_TRACE("level " + std::to_string(level + 1));
        // Levels are counted from zero here, while the trace above names them from one.
        Data().Level = level;
        // The load is kept in a variable so that its completion can be checked after the two
        // frames it is given.
        auto load = world->LoadLevel();
        Frames(2);
        ASSERT_TRUE(load.IsCompleted());
        std::vector<Engine::BoxCollider*> boxes;
        world->CurrentLevel.Value()->GetSceneObject().GetBehavioursInChildren(boxes);
        for (const Engine::BoxCollider* box : boxes)
        {
            const Engine::SceneObject& o = box->GetSceneObject();
            // Other boxes of the level, on other layers, may differ from what is drawn and are
            // passed over.
            if (o.Layer() != Engine::LayerMask::NameToLayer("Obstacle"))
                continue;
            ++obstacles;
            // The collider and the renderer are looked for on the same object, so both share its
            // transform and comparing their local sizes and centres is enough.
            const auto* drawn = o.GetBehaviour<Engine::MeshRenderer>();
            ASSERT_NE(drawn, nullptr) << o.Name() << " collides with nothing the player sees";
            EXPECT_EQ(drawn->Mesh().Shape, Engine::MeshShape::Box) << o.Name();
            EXPECT_EQ(box->Size(), drawn->Mesh().Size) << o.Name();
            EXPECT_EQ(box->Center(), glm::vec3(0.0f))
                << o.Name() << ": the drawn box is centred on its object";
        }
    }
    // Without this the test would pass with nothing compared, for instance if the layer were
    // renamed and each box skipped.
    EXPECT_GT(obstacles, 0) << "no level has an obstacle to check";
}

TEST_F(Feedback, TheRoundHudStaysOnScreenAndClearOfTheOtherControlsOnEveryShape)
{
    const auto rectOf = [](const Engine::Behaviour& entity, const std::string& path) {
        return Find(entity, path)->GetBehaviour<Engine::RectTransform>()->ScreenRect();
    };
    const auto apart = [](const Engine::Rect2D& a, const Engine::Rect2D& b) {
        return a.Max().x <= b.Min.x || b.Max().x <= a.Min.x || a.Max().y <= b.Min.y || b.Max().y <= a.Min.y;
    };
    for (const ScreenSize size : {ScreenSize{1080, 1920}, ScreenSize{540, 960}, ScreenSize{360, 1000},
                                  ScreenSize{1280, 720}, ScreenSize{1080, 2400}, ScreenSize{1920, 1080}})
    {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        Start(size.Width, size.Height);
        // Long numbers make the labels wide, which is where an overlap would show first. They are
        // set before the round is launched, so the rectangles are measured with them in place.
        Data().Money = 99999;
        Data().LevelIndicator = 998;
        LaunchRound();
        // The cue is included although no press has shown it yet: its place has to be free for the
        // moment it appears.
        const std::vector<std::pair<std::string, Engine::Rect2D>> rects = {
            {"level", rectOf(Entity<Twirlo::UI::UIPLevelIndicator>(), "Pill")},
            {"money", rectOf(Entity<UIPMoneyIndicator>(), "Pill")},
            {"pause", rectOf(Entity<UIWGameplay>(), "PauseControl")},
            {"links", rectOf(Status(), "LinksPill")},
            {"coins", rectOf(Status(), "CoinsPill")},
            {"progress", rectOf(Entity<UIPRoundProgress>(), "Bar")},
            {"cue", rectOf(Status(), "Cue")},
        };
        for (std::size_t i = 0; i < rects.size(); ++i)
        {
            const Engine::Rect2D& r = rects[i].second;
            // The far edges get half a pixel of tolerance for rounding in the layout; the near
            // edges have to be at zero or above.
            EXPECT_TRUE(r.Min.x >= 0 && r.Min.y >= 0 && r.Max().x <= size.Width + 0.5f &&
                        r.Max().y <= size.Height + 0.5f)
                << rects[i].first << " is off screen";
            // Starting at i + 1 compares each pair once and no control with itself: 21 pairs for
            // these seven.
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_TRUE(apart(r, rects[j].second)) << rects[i].first << " overlaps " << rects[j].first;
        }
        App.reset();
    }
}

TEST_F(Feedback, ALongBurstKeepsBothEndsOfTheCoilInFrame)
{
    for (const ScreenSize size : {ScreenSize{1080, 1920}, ScreenSize{1280, 720}, ScreenSize{360, 1000}})
    {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        Start(size.Width, size.Height);
        LaunchRound();
        for (int i = 0; i < 25; ++i) // five seconds of burst
            Coil().AddConsumableLinkToFront.Fire(Twirlo::LinkColor::Purple);
        // Two flags, because they answer different questions: bursting follows the current state
        // and ends the loop below, while burst stays set once a burst has begun, so the wait
        // cannot miss one that is already over.
        bool bursting = false;
        bool burst = false;
        Engine::SubscriptionBag bag;
        Coil().BurstStarted.Subscribe([&] { bursting = burst = true; }).AddTo(bag);
        Coil().BurstEnded.Subscribe([&bursting] { bursting = false; }).AddTo(bag);
        PressLevel();
        ASSERT_TRUE(RunUntil([&burst] { return burst; }, 5.0)) << "the held press never burst";
        const float aspect = float(size.Width) / float(size.Height);
        int frames = 0;
        // The limit of 600 frames ends the loop even if the end of the burst is not reported.
        for (; bursting && frames < 600; ++frames)
        {
            Frames(1);
            const glm::mat4 view = Engine::Camera::Main()->ViewProjection(aspect);
            for (const glm::vec3 end : {Coil().LeadEndPos(), Coil().FollowingEndPos()})
            {
                const glm::vec4 clip = view * glm::vec4(end, 1.0f);
                // After the division by w, the visible area runs from -1 to 1 on both axes: an x
                // of 1.05 lies just beyond the right edge. Both ends are checked in each frame, so
                // a short slip out of view is caught too.
                const glm::vec2 ndc = glm::vec2(clip) / clip.w;
                ASSERT_TRUE(std::fabs(ndc.x) <= 1.0f && std::fabs(ndc.y) <= 1.0f)
                    << "an end left the frame " << frames << " frames into the burst: " << ndc.x << ", "
                    << ndc.y;
            }
        }
        // Makes sure that the loop followed a long flight; a burst that broke off early would have
        // put hardly any strain on the framing.
        EXPECT_GT(frames, 60) << "a long burst";
        ReleaseLevel();
        App.reset();
    }
}
