// The pause in the real MainScene: the pause control on the gameplay window, the pause panel's buttons by
// touch and its keyboard focus, a burst held into the pause, and the panel's layout on every screen shape.
#include "engine/platform/Keyboard.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Text.h"
#include "framework/modules/input/MInput.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/managers/MPause.h"
#include "game/managers/MWorld.h"
#include "game/ui/UIPPause.h"
#include "tests/game/ui/ScreensFixture.h"

#include <vector>

using namespace ScreensTest;
using Engine::Key;
using Engine::Keyboard;
using Engine::SceneObject;
using Twirlo::Events;
using Twirlo::AppManagers::MPause;
using Twirlo::Components::CTwirlo;
using Twirlo::UI::UIPPause;

namespace {

// Ends each wait on a state of the running scene and counts round events, so a test can tell a
// restarted round from the one it gave up. Escape, P and the control's button all lead to the same
// MPause state, which Paused reads.
class Pause : public ScreensBase
{
protected:
    /// Starts MainScene and plays until a round runs, recording round starts and results.
    void StartRound(bool desktop = true)
    {
        // The platform kind is set after the application exists and before MainScene loads, so the
        // pause panel comes up already knowing whether Quit is offered.
        Start(1080, 1920, [desktop](Engine::Application&) { Engine::Platform::SetDesktop(desktop); });
        // Subscribed before LaunchRound, so the first round counts too: Starts is 1 when this
        // method returns, and a restart makes it 2.
        Events::RoundStarted.Subscribe([this] { ++Starts; }).AddTo(_bag);
        Events::RoundFinished.Subscribe([this](bool) { ++Finishes; }).AddTo(_bag);
        LaunchRound();
        ASSERT_TRUE(Manager().CanPause().Value());
    }
    // Resolved anew at each call, because tests that loop destroy the application and build
    // another; a kept reference would point into the old one.
    MPause& Manager() const { return *Managers::Resolve<MPause>(); }
    UIPPause& Panel() const { return Entity<UIPPause>(); }
    bool Paused() const { return Manager().IsPaused().Value(); }
    // False for a part that is inactive, has an inactive parent or does not exist, so an
    // expectation of false also passes when the name matches nothing.
    bool Shown(const Engine::Behaviour& entity, const std::string& part) const
    {
        const SceneObject* o = Find(entity, part);
        return o && o->ActiveInHierarchy();
    }
    bool ControlShown() const { return Shown(Entity<UIWGameplay>(), "PauseControl"); }
    CTwirlo& Coil() const { return *Managers::Resolve<Twirlo::AppManagers::MWorld>()->Player.Value().Get(); }
    /// The name of the button the keyboard would press.
    std::string Focused() const
    {
        // With no focused button the name is empty, so a comparison fails with a readable message
        // instead of reading through a null pointer.
        const Engine::Button* b = Panel().FocusedButton();
        return b ? b->GetSceneObject().Name() : "";
    }

    int Starts = 0;
    int Finishes = 0;
    Engine::SubscriptionBag _bag;
};

// Differs from finger 1, the default of Tap, so a press held with it stays apart from the taps.
constexpr int Finger = 3;

} // namespace

TEST_F(Pause, ABurstHeldIntoThePauseEndsThereAndOnlyANewPressBurstsAgain)
{
    StartRound();
    CTwirlo& coil = Coil();
    // Bursting spends links, so the coil gets twelve more: the burst must still be going when the
    // pause comes, or its end would prove nothing about the pause.
    for (int i = 0; i < 12; ++i)
        coil.AddConsumableLinkToFront.Fire(Twirlo::LinkColor::Green);
    int bursts = 0;
    int burstEnds = 0;
    coil.BurstStarted.Subscribe([&] { ++bursts; }).AddTo(_bag);
    coil.BurstEnded.Subscribe([&] { ++burstEnds; }).AddTo(_bag);
    auto& input = *Managers::Resolve<Vantor::Modules::Input::MInput>();

    const glm::vec2 centre(540, 960); // the input surface: no control there during play
    Engine::EventSystem::PointerDown(Finger, centre, Engine::PointerKind::Touch);
    ASSERT_TRUE(RunUntil([&] { return bursts == 1; }, 5.0)) << "the held finger bursts";
    ASSERT_EQ(burstEnds, 0) << "the burst goes on";

    // No frame runs between the key and the checks below: the pause, the end of the burst and the
    // release of the input all happen within the key press itself.
    Keyboard::Press(Key::Escape);
    EXPECT_TRUE(Paused());
    EXPECT_EQ(burstEnds, 1) << "the pause ends the burst";
    EXPECT_FALSE(input.IsPressed.Value());
    // Position and link count are taken after the pause has begun and compared exactly after 60
    // frames, so even a tiny step under the pause fails the test.
    const glm::vec3 lead = coil.LeadEndPos();
    const std::size_t links = coil.ConsumableLinks.size();
    Frames(60);
    EXPECT_EQ(coil.LeadEndPos(), lead) << "nothing moves while paused";
    EXPECT_EQ(coil.ConsumableLinks.size(), links) << "no link is spent while paused";

    Keyboard::Press(Key::Escape);
    ASSERT_FALSE(Paused());
    Frames(120); // the finger is still down all along
    EXPECT_EQ(bursts, 1) << "the held press does not burst after the pause";
    EXPECT_FALSE(input.IsPressed.Value());
    EXPECT_NE(coil.LeadEndPos(), lead) << "the coil walks on";
    // The finger has to lift, with a frame in between, before it can make a new press; until then
    // its old press stays ignored.
    Engine::EventSystem::PointerUp(Finger, centre, Engine::PointerKind::Touch);
    Frames(1);

    Engine::EventSystem::PointerDown(Finger, centre, Engine::PointerKind::Touch);
    EXPECT_TRUE(RunUntil([&] { return bursts == 2; }, 5.0)) << "a new press bursts again";
    Engine::EventSystem::PointerUp(Finger, centre, Engine::PointerKind::Touch);
    EXPECT_EQ(Finishes, 0);
}

TEST_F(Pause, TheControlShowsOnlyWhileTheRoundCanBePausedAndATapPauses)
{
    Start();
    EXPECT_FALSE(IsCurrent<UIWGameplay>());
    // ActiveSelf rather than ActiveInHierarchy: the panel object itself has to be switched off,
    // not merely sit below an inactive parent.
    EXPECT_FALSE(Panel().GetSceneObject().ActiveSelf());
    Events::RoundStarted.Subscribe([this] { ++Starts; }).AddTo(_bag);
    LaunchRound();
    ASSERT_TRUE(ControlShown());

    Tap(Entity<UIWGameplay>(), "PauseButton");
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(Panel().GetSceneObject().ActiveInHierarchy());
    EXPECT_FALSE(ControlShown()) << "hidden under the panel";
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 0.0f);
    // The backdrop takes a press beside the card: nothing reaches the game below.
    const auto& input = *Managers::Resolve<Vantor::Modules::Input::MInput>();
    // Horizontally centred but only 100 pixels from the screen's edge, which is clear of the card.
    // The frame gives the press time to reach the input if the backdrop let it through.
    Engine::EventSystem::PointerDown(Finger, {540, 100}, Engine::PointerKind::Touch);
    Frames(1);
    EXPECT_FALSE(input.IsPressed.Value());
    Engine::EventSystem::PointerUp(Finger, {540, 100}, Engine::PointerKind::Touch);
    EXPECT_TRUE(Paused());

    Tap(Panel(), "Resume");
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(Panel().GetSceneObject().ActiveSelf());
    EXPECT_TRUE(ControlShown());
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 1.0f);

    // Fired directly instead of playing to a win. The control must vanish at once, before the
    // round end window opens, so the ending round cannot be paused in between.
    Events::WinConditionReached.Fire();
    EXPECT_FALSE(ControlShown()) << "the round is ending";
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWRoundEnd>(); }, 5.0));
    Keyboard::Press(Key::Escape);
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(App->IsQuitRequested());
}

TEST_F(Pause, ThePanelsButtonsRestartTheLevelOrLeaveToTheMenuWithoutAResult)
{
    struct Case
    {
        const char* Button;
        bool Restarts;
    };
    for (const Case c : {Case{"Restart", true}, Case{"MainMenu", false}})
    {
        SCOPED_TRACE(c.Button);
        StartRound();
        const int level = Data().Level.Value();
        // A handle to the level, not the level itself: it turns false once the level is destroyed,
        // which is checked after the way out is complete.
        const auto played = Managers::Resolve<Twirlo::AppManagers::MWorld>()->CurrentLevel.Value();
        Frames(30); // the coil walks
        Tap(Entity<UIWGameplay>(), "PauseButton");
        // Taken before the button is tapped, since leaving to the menu destroys the coil within
        // the frames Tap runs; a plain reference would then dangle.
        const Engine::Handle<CTwirlo> coil(&Coil());
        Tap(Panel(), c.Button);
        EXPECT_FALSE(Paused());
        if (coil) // still there while a restart covers the screen (leaving to the menu unloads it at once)
        {
            EXPECT_TRUE(coil->StepDisposable.IsEmpty());
            const glm::vec3 lead = coil->LeadEndPos();
            Frames(10);
            ASSERT_TRUE(coil);
            EXPECT_EQ(coil->LeadEndPos(), lead) << "the given-up round's coil stands still";
        }
        EXPECT_EQ(static_cast<bool>(coil), c.Restarts);
        // After a restart the gameplay window is current as before, so only a second RoundStarted
        // together with a cleared fade shows that the new round is running.
        ASSERT_TRUE(
            RunUntil([&] { return c.Restarts ? Starts == 2 && !FadeBlocks() : IsCurrent<UIWMain>(); }, 10.0));
        // Another 60 frames give a late result, a level change or a surplus round start the chance
        // to show up before the checks.
        Frames(60);
        EXPECT_EQ(Finishes, 0);
        EXPECT_EQ(Data().Level.Value(), level);
        EXPECT_EQ(Starts, c.Restarts ? 2 : 1);
        EXPECT_EQ(IsCurrent<UIWGameplay>(), c.Restarts);
        EXPECT_EQ(IsCurrent<UIWMain>(), !c.Restarts);
        EXPECT_FALSE(static_cast<bool>(played)) << "the played level is gone";
        EXPECT_EQ(static_cast<bool>(Managers::Resolve<Twirlo::AppManagers::MWorld>()->CurrentLevel.Value()),
                  c.Restarts);
        EXPECT_EQ(ControlShown(), c.Restarts);
        // The next pass begins from nothing: its wait for Starts == 2 assumes a count from zero,
        // and StartRound fills the bag again.
        App.reset();
        Starts = 0;
        Finishes = 0;
        _bag.Clear();
    }
}

TEST_F(Pause, QuitEndsTheGameOnADesktopAndIsNotOfferedElsewhere)
{
    for (const bool desktop : {false, true})
    {
        SCOPED_TRACE(desktop);
        StartRound(desktop);
        Keyboard::Press(Key::P);
        ASSERT_TRUE(Paused());
        EXPECT_EQ(Shown(Panel(), "Quit"), desktop);
        // From Resume, three steps down pass Restart and MainMenu and reach Quit on a desktop.
        // Without Quit the list has three buttons, so the third step wraps round to Resume.
        for (int i = 0; i < 3; ++i)
            Keyboard::Press(Key::Down);
        EXPECT_EQ(Focused(), desktop ? "Quit" : "Resume") << "the focus skips the hidden Quit";
        if (desktop)
        {
            Tap(Panel(), "Quit");
            EXPECT_TRUE(App->IsQuitRequested());
        }
        EXPECT_EQ(Finishes, 0);
        App.reset();
        _bag.Clear();
    }
}

TEST_F(Pause, TheKeyboardMovesTheFocusAndEnterOrSpacePressesTheFocusedButton)
{
    StartRound();
    Keyboard::Press(Key::Escape);
    ASSERT_TRUE(Paused());
    EXPECT_FALSE(Keyboard::SpaceBarPointer()) << "Space is a key while the panel shows";
    // Each row starts from the focus the row before left. Down from Quit wraps to Resume and Up
    // from Resume to Quit; the second field of a key press turns Tab round. The last row must end
    // on Resume, because the Enter after the loop presses it.
    const std::vector<std::pair<Engine::KeyPress, std::string>> moves = {
        {{Key::Down}, "Restart"},   {{Key::Down}, "MainMenu"}, {{Key::Down}, "Quit"},
        {{Key::Down}, "Resume"},    {{Key::Up}, "Quit"},       {{Key::Tab}, "Resume"},
        {{Key::Tab, true}, "Quit"}, {{Key::Left}, "MainMenu"}, {{Key::Right}, "Quit"},
        {{Key::Right}, "Resume"},
    };
    EXPECT_EQ(Focused(), "Resume") << "every showing starts on Resume";
    const Engine::RectTransform& frame = Part<Engine::RectTransform>(Panel(), "FocusFrame");
    for (const auto& [press, focus] : moves)
    {
        Keyboard::Press(press);
        EXPECT_EQ(Focused(), focus);
        // The frame surrounds the focused button.
        const Engine::Rect2D around = frame.ScreenRect();
        const Engine::Rect2D button =
            Find(Panel(), focus)->GetBehaviour<Engine::RectTransform>()->ScreenRect();
        // Strictly larger on all four sides, and read with no frame run since the key, so the
        // frame has to move together with the focus.
        EXPECT_LT(around.Min.x, button.Min.x);
        EXPECT_LT(around.Min.y, button.Min.y);
        EXPECT_GT(around.Max().x, button.Max().x);
        EXPECT_GT(around.Max().y, button.Max().y);
    }

    Keyboard::Press(Key::Enter); // on Resume
    EXPECT_FALSE(Paused());
    EXPECT_TRUE(Keyboard::SpaceBarPointer()) << "the space bar bursts again";
    Keyboard::Press(Key::Enter);
    EXPECT_FALSE(Paused()) << "Enter does nothing in play";

    Keyboard::Press(Key::Escape);
    EXPECT_EQ(Focused(), "Resume");
    Keyboard::Press({Key::Down});
    Keyboard::Press({Key::Space, false, true}); // a repeat of a held space presses nothing
    EXPECT_TRUE(Paused());
    Keyboard::Press(Key::Space); // on Restart
    EXPECT_FALSE(Paused());
    ASSERT_TRUE(RunUntil([this] { return Starts == 2 && !FadeBlocks(); }, 10.0));
    EXPECT_EQ(Finishes, 0);
}

// ------------------------------------------------------------------------------------------------ layout

namespace {

struct Shape
{
    int Width, Height;
};

class PauseLayout : public Pause, public ::testing::WithParamInterface<Shape>
{
protected:
    // The part has to exist and carry a RectTransform; neither is checked here.
    Engine::Rect2D RectOf(const Engine::Behaviour& entity, const std::string& part) const
    {
        return Find(entity, part)->GetBehaviour<Engine::RectTransform>()->ScreenRect();
    }
    bool OnScreen(const Engine::Rect2D& r) const
    {
        const Engine::Rect2D screen{{0, 0}, {float(GetParam().Width), float(GetParam().Height)}};
        return screen.Contains(r.Min) && screen.Contains(r.Max());
    }
    static bool Apart(const Engine::Rect2D& a, const Engine::Rect2D& b)
    {
        // Two upright rectangles are apart as soon as one axis separates them. Touching edges
        // count as apart: one ending at x = 100 and one starting at x = 100 pass.
        return a.Max().x <= b.Min.x || b.Max().x <= a.Min.x || a.Max().y <= b.Min.y || b.Max().y <= a.Min.y;
    }
};

} // namespace

TEST_P(PauseLayout, TheControlAndThePanelFitAndKeepClearOfTheHud)
{
    CreateAppOnScreen(GetParam().Width, GetParam().Height);
    ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>() && !FadeBlocks(); }, 10.0));
    // Long numbers, five digits of money and three of the level, are set before the round so that
    // the indicators are measured with wide texts.
    Data().Money = 99999;
    Data().LevelIndicator = 998;
    LaunchRound();
    const Engine::Rect2D control = RectOf(Entity<UIWGameplay>(), "PauseControl");
    EXPECT_TRUE(OnScreen(control));
    EXPECT_TRUE(Apart(control, RectOf(Entity<Twirlo::UI::UIPLevelIndicator>(), "Pill")));
    EXPECT_TRUE(Apart(control, RectOf(Entity<Twirlo::UI::UIPMoneyIndicator>(), "Pill")));
    // A comfortable touch on every shape.
    EXPECT_GE(control.Height(), 0.06f * GetParam().Height);

    Tap(Entity<UIWGameplay>(), "PauseButton");
    ASSERT_TRUE(Paused());
    EXPECT_TRUE(OnScreen(RectOf(Panel(), "Card")));
    EXPECT_TRUE(OnScreen(RectOf(Panel(), "Ribbon")));
    std::vector<Engine::Rect2D> buttons;
    for (const char* name : {"Resume", "Restart", "MainMenu", "Quit"})
        buttons.push_back(RectOf(Panel(), name));
    // Compares neighbours in the listed order, three pairs for four buttons. Writing i + 1 < size
    // keeps the unsigned bound from wrapping on an empty list.
    for (std::size_t i = 0; i + 1 < buttons.size(); ++i)
        EXPECT_TRUE(Apart(buttons[i], buttons[i + 1])) << i;
    std::vector<Engine::Text*> labels;
    // A std::function because the lambda calls itself by name. It returns at an inactive object
    // and so leaves out everything below it: a hidden Quit would bring the count to four.
    const std::function<void(const SceneObject&)> collect = [&](const SceneObject& o) {
        if (!o.ActiveInHierarchy())
            return;
        if (auto* t = o.GetBehaviour<Engine::Text>())
            labels.push_back(t);
        for (const Engine::Transform* child : o.GetTransform().Children())
            collect(child->Owner());
    };
    collect(Panel().GetSceneObject());
    EXPECT_EQ(labels.size(), 5u) << "PAUSED and the four buttons' labels";
    for (Engine::Text* label : labels)
    {
        SCOPED_TRACE(label->GetText());
        EXPECT_LE(label->LineCount(), 1u);
        EXPECT_LE(label->LayoutWidth(),
                  label->GetSceneObject().GetBehaviour<Engine::RectTransform>()->Rect().Width());
    }
}

// Portrait 9:16 at two sizes, a taller portrait, and landscape 16:9 at two sizes, so both the
// proportions and the scale vary.
INSTANTIATE_TEST_SUITE_P(Shapes, PauseLayout,
                         ::testing::Values(Shape{1080, 1920}, Shape{540, 960}, Shape{1080, 2400},
                                           Shape{1280, 720}, Shape{1920, 1080}),
                         [](const ::testing::TestParamInfo<Shape>& shape) {
                             // Gives names such as 1080x1920; GoogleTest accepts only letters,
                             // digits and underscores here, and each name must be unique in the
                             // suite.
                             return std::to_string(shape.param.Width) + "x" +
                                    std::to_string(shape.param.Height);
                         });
