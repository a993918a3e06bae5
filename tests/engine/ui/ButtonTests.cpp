// Button: clicks, the interactable flag, and the visual states it reports to its transition hook.
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "tests/engine/ui/UITestSupport.h"

using namespace Engine;

namespace {

/// Records every state the toolkit reports, on top of the default tint.
class RecordingButton : public Button
{
public:
    // Never cleared, so it runs from the first enable onwards; tests that care only about the
    // latest state look at back().
    std::vector<SelectionState> States;

protected:
    // The state is recorded before the base class runs, and the base call has to stay: it applies
    // the tint that the tests read from the image.
    void DoStateTransition(SelectionState state, bool instant) override
    {
        States.push_back(state);
        Button::DoStateTransition(state, instant);
    }
};

class ButtonTest : public UITest::UITestBase
{
protected:
    // The box is centred on the canvas, whose middle is (540, 960). At 200 x 100 it covers x from
    // 440 to 640 and y from 910 to 1010, so the tests press its centre. No TargetGraphic is set,
    // so the button has to tint the image on its own object.
    ButtonTest()
    {
        SceneObject& o = Box(MakeCanvas("c").GetSceneObject(), "button", {0, 0}, {200, 100});
        Face = &o.AddBehaviour<Image>();
        Face->Color = {0.2f, 0.4f, 0.6f, 1.0f};
        Subject = &o.AddBehaviour<RecordingButton>();
        Subject->OnClick.Subscribe([this] { ++Clicks; }).AddTo(Bag);
    }

    Image* Face = nullptr;
    RecordingButton* Subject = nullptr;
    int Clicks = 0;
    // Declared last, so it is destroyed first, while the counter that the click handler writes to
    // still exists.
    SubscriptionBag Bag;
};

using States = std::vector<SelectionState>;

} // namespace

TEST_F(ButtonTest, ATouchGoesFromNormalToPressedAndBackAndClicks)
{
    // One touch down reports two states, since the finger comes over the button before it presses
    // it, and the lift reports two more. With the Normal from enabling, that makes the five
    // entries expected below.
    EventSystem::PointerDown(1, {540, 960}, PointerKind::Touch);
    EXPECT_EQ(Subject->CurrentState(), SelectionState::Pressed);
    EXPECT_EQ(Face->Tint(), Subject->Colors.Pressed);
    EXPECT_EQ(Face->Color, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f)) << "the authored colour is left alone";
    EventSystem::PointerUp(1, {540, 960}, PointerKind::Touch);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Subject->States,
              (States{SelectionState::Normal, SelectionState::Highlighted, SelectionState::Pressed,
                      SelectionState::Highlighted, SelectionState::Normal}))
        << "enabled as normal; the finger is over it from touching down until it lifts";
    EXPECT_EQ(Face->Tint(), Subject->Colors.Normal);
}

TEST_F(ButtonTest, AMouseHighlightsWhileHovering)
{
    // No pointer kind is passed here, so the default has to act as a mouse, which can hover
    // without pressing.
    EventSystem::PointerMove(0, {540, 960});
    EXPECT_EQ(Subject->CurrentState(), SelectionState::Highlighted);
    EventSystem::PointerDown(0, {540, 960});
    EventSystem::PointerUp(0, {540, 960});
    EXPECT_EQ(Subject->CurrentState(), SelectionState::Highlighted) << "the mouse is still over it";
    // This point is well outside the box, so only the hover ends; the click already counted stays
    // at 1.
    EventSystem::PointerMove(0, {10, 10});
    EXPECT_EQ(Subject->CurrentState(), SelectionState::Normal);
    EXPECT_EQ(Clicks, 1);
}

TEST_F(ButtonTest, ANonInteractableButtonShowsDisabledAndIgnoresThePointer)
{
    Subject->SetInteractable(false);
    EXPECT_EQ(Subject->CurrentState(), SelectionState::Disabled);
    EXPECT_EQ(Face->Tint(), Subject->Colors.Disabled);
    EventSystem::PointerDown(1, {540, 960}, PointerKind::Touch);
    EventSystem::PointerUp(1, {540, 960}, PointerKind::Touch);
    EXPECT_EQ(Clicks, 0);
    EXPECT_EQ(Subject->CurrentState(), SelectionState::Disabled);

    // The touch has lifted by now, so the button comes back as Normal and not Highlighted.
    Subject->SetInteractable(true);
    EXPECT_EQ(Subject->CurrentState(), SelectionState::Normal);

    // The group sits on the canvas object, the button's parent, so the button must react to a
    // change made above it.
    auto& group = Subject->GetSceneObject().Parent()->AddBehaviour<CanvasGroup>();
    group.SetInteractable(false);
    EXPECT_EQ(Subject->CurrentState(), SelectionState::Disabled) << "a group above disables it too";
    // IsInteractable combines the button's own flag with the groups above it, while Interactable
    // returns the flag alone, which is still true.
    EXPECT_FALSE(Subject->IsInteractable());
    EXPECT_TRUE(Subject->Interactable());
    group.SetEnabled(false);
    EXPECT_EQ(Subject->CurrentState(), SelectionState::Normal) << "a disabled group has no effect";
    EXPECT_EQ(Subject->States.back(), SelectionState::Normal);
}

TEST_F(ButtonTest, DisablingMidPressForgetsThePressAndClearsTheTint)
{
    EventSystem::PointerDown(1, {540, 960}, PointerKind::Touch);
    Subject->SetEnabled(false);
    // Plain white is expected rather than an entry of Colors: a disabled button leaves no tint
    // behind.
    EXPECT_EQ(Face->Tint(), glm::vec4(1.0f));
    EventSystem::PointerUp(1, {540, 960}, PointerKind::Touch);
    EXPECT_EQ(Clicks, 0);
    // The press was dropped on disabling, so enabling again starts from Normal and does not resume
    // it.
    Subject->SetEnabled(true);
    EXPECT_EQ(Subject->CurrentState(), SelectionState::Normal);
}

TEST_F(ButtonTest, TargetGraphicNamesAnotherGraphicToTint)
{
    // The label is centred on the button, so the pointer position lies over both and the press
    // still has to reach the button.
    SceneObject& label = Box(Subject->GetSceneObject(), "label", {0, 0}, {50, 50});
    auto& other = label.AddBehaviour<Image>();
    Subject->TargetGraphic = &other;
    Subject->Transition = ButtonTransition::ColorTint;
    EventSystem::PointerDown(1, {540, 960}, PointerKind::Touch);
    EXPECT_EQ(other.Tint(), Subject->Colors.Pressed);
    // This release has to come before transitions are switched off: it puts the label back to the
    // Normal tint, which the check after the next press expects to find unchanged.
    EventSystem::PointerUp(1, {540, 960}, PointerKind::Touch);

    Subject->Transition = ButtonTransition::None;
    EventSystem::PointerDown(1, {540, 960}, PointerKind::Touch);
    EXPECT_EQ(other.Tint(), Subject->Colors.Normal) << "no transition: no tint";
    EXPECT_EQ(Subject->States.back(), SelectionState::Pressed) << "the hook still hears about it";
}
