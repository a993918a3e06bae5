// PIButton: its colours, roundness and shadow height, the press animation on the virtual clock, and the
// first-click stream of a button.
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/core/extensions/IObservableExtension.h"
#include "framework/ui/PIButton.h"
#include "tests/engine/ui/UITestSupport.h"

#include <stdexcept>

using namespace Engine;
using Vantor::Utilities::PIButton;

namespace {

class PIButtonTest : public UITest::UITestBase
{
protected:
    /// A button with a shadow and a face as children, configured before it starts.
    PIButton& Place(const std::function<void(PIButton&)>& configure = {})
    {
        SceneObject& root = MakeCanvas("c").GetSceneObject();
        SceneObject& o = Box(root, "button", {0, 0}, {400, 160});
        // The object stays inactive while it is put together, so that the button is first enabled
        // with both parts assigned and the caller's settings made. Without this the enabling would
        // run before there is a face or shadow to style.
        o.SetActive(false);
        o.AddBehaviour<Image>().Color = glm::vec4(0.0f); // the hit area
        Button = &o.AddBehaviour<PIButton>();
        Shadow = &Fill(o, "shadow").AddBehaviour<RoundedImage>();
        Face = &Fill(o, "face").AddBehaviour<RoundedImage>();
        Button->ShadowPartPI = Shadow;
        Button->MainPartPI = Face;
        if (configure)
            configure(*Button);
        o.SetActive(true);
        return *Button;
    }
    // The point is the middle of a 1080 × 1920 screen, where the button lies. Press and Release
    // must use the same pointer id to form one click.
    void Press() { EventSystem::PointerDown(1, {540, 960}, PointerKind::Touch); }
    void Release() { EventSystem::PointerUp(1, {540, 960}, PointerKind::Touch); }
    float Scale() const { return Button->GetTransform().LocalScale().x; }

    PIButton* Button = nullptr;
    RoundedImage* Face = nullptr;
    RoundedImage* Shadow = nullptr;
};

glm::vec4 Rgb(int r, int g, int b)
{
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

void ExpectColor(const glm::vec4& actual, const glm::vec4& expected, const char* what)
{
    // The tolerance is far below one 8-bit colour step, 1/255 or about 0.0039, so a colour that is
    // off by one step fails.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " component " << i;
}

} // namespace

TEST_F(PIButtonTest, EnablingColoursRoundsAndLiftsTheFace)
{
    Place();
    ExpectColor(Face->Color, Rgb(164, 225, 0), "face");
    ExpectColor(Shadow->Color, Rgb(113, 184, 1), "shadow");
    EXPECT_FLOAT_EQ(Face->CornerRadius, 75.0f);
    EXPECT_FLOAT_EQ(Shadow->CornerRadius, 75.0f);
    // Only the bottom edge moves: it rises by 18 while the top offset stays 0, so the face ends up
    // shorter by the shadow height.
    EXPECT_EQ(Face->GetSceneObject().GetBehaviour<RectTransform>()->OffsetMin(), glm::vec2(0, 18));
    EXPECT_EQ(Face->GetSceneObject().GetBehaviour<RectTransform>()->OffsetMax(), glm::vec2(0, 0));
}

TEST_F(PIButtonTest, DarkeningTakesTwentyPercentOfTheFacesValue)
{
    Place([](PIButton& b) {
        b.SetShadowType(PIButton::TypeOfShadow::Darkening);
        b.SetButtonColor(Rgb(200, 100, 50));
    });
    // value 200/255 → 200/255 − 0.2, hue and saturation kept.
    const float v = 200.0f / 255.0f - 0.2f;
    // 200/255 is 0.784 and v is 0.584, which is 149 on the 255 scale. The ratios 100/200 and
    // 50/200 are kept, so green is 74.5 and blue 37.25.
    ExpectColor(Shadow->Color, glm::vec4(v, v * 0.5f, v * 0.25f, 1.0f), "darkened shadow");
}

TEST_F(PIButtonTest, TheDisabledStateUsesTheNotInteractableColours)
{
    Place();
    Button->SetInteractable(false);
    EXPECT_EQ(Button->CurrentSelectionState(), SelectionState::Disabled);
    ExpectColor(Face->Color, Rgb(165, 165, 165), "face");
    ExpectColor(Shadow->Color, Rgb(138, 138, 138), "shadow");

    Button->SetInteractable(true);
    ExpectColor(Face->Color, Rgb(164, 225, 0), "normal again");

    // The button's own flag is true again here, so the disabled look can come only from the group
    // on the canvas above. It arrives without a frame or a call on the button.
    Button->GetSceneObject().Parent()->AddBehaviour<CanvasGroup>().SetInteractable(false);
    ExpectColor(Face->Color, Rgb(165, 165, 165), "a non-interactable group above");
}

TEST_F(PIButtonTest, SettingAPropertyToItsValueDoesNotRefreshTheLook)
{
    Place();
    // Magenta is no colour the button sets, so it lasts exactly as long as no refresh runs.
    // Setting the height to its present 18 leaves it; setting 30 rewrites the colours along with
    // the offset.
    Face->Color = glm::vec4(1, 0, 1, 1); // changed behind the button's back
    Button->SetShadowHeight(18.0f);
    EXPECT_EQ(Face->Color, glm::vec4(1, 0, 1, 1));
    Button->SetShadowHeight(30.0f);
    ExpectColor(Face->Color, Rgb(164, 225, 0), "refreshed");
    EXPECT_EQ(Face->GetSceneObject().GetBehaviour<RectTransform>()->OffsetMin().y, 30.0f);
    Button->SetButtonRoundness(10.0f);
    EXPECT_FLOAT_EQ(Shadow->CornerRadius, 10.0f);
}

TEST_F(PIButtonTest, AShadowTypeOutsideTheEnumerationIsRejected)
{
    Place();
    // The cast yields a value that names no shadow type. The setter has to throw before it stores
    // anything, so the earlier type is still there afterwards.
    EXPECT_THROW(Button->SetShadowType(static_cast<PIButton::TypeOfShadow>(0)), std::out_of_range);
    EXPECT_EQ(Button->ShadowType(), PIButton::TypeOfShadow::CustomColor);
}

TEST_F(PIButtonTest, PressingShrinksOverATenthOfASecondAndReleasingGrowsBack)
{
    Place();
    Press();
    EXPECT_EQ(Button->CurrentSelectionState(), SelectionState::Pressed);
    EXPECT_FLOAT_EQ(Scale(), 1.0f) << "the first step starts where the button is";
    Frames(1);
    // A tenth of a second is 6 frames, and the scale goes from 1 towards 0.95. One frame gives 1 -
    // 0.05/6 = 0.9917, and four give 0.9667.
    EXPECT_NEAR(Scale(), 1.0f - 0.05f / 6.0f, 1e-4f);
    Frames(3);
    EXPECT_NEAR(Scale(), 1.0f - 0.05f * 4.0f / 6.0f, 1e-4f);
    Frames(10);
    const float shrunk = Scale();
    // The bounds leave room for an animation that stops one step short of its target: 0.95 +
    // 0.05/6 is 0.9583, still under 0.96. The check above 0.99 after the release allows the same
    // on the way back.
    EXPECT_LT(shrunk, 0.96f);
    EXPECT_GE(shrunk, 0.95f);
    Frames(5);
    EXPECT_EQ(Scale(), shrunk) << "the animation is over";

    Release();
    Frames(1);
    EXPECT_GT(Scale(), shrunk);
    Frames(20);
    EXPECT_GT(Scale(), 0.99f);
    EXPECT_LE(Scale(), 1.0f);
}

TEST_F(PIButtonTest, ReleasingStopsTheShrinkAndGrowsBackFromTheScaleReached)
{
    Place();
    Press();
    // The press has made only its first step, which leaves the scale at 1, so there is nothing to
    // grow back from and the shrink must not go on.
    Release(); // within one frame
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    Frames(10);
    EXPECT_FLOAT_EQ(Scale(), 1.0f) << "nothing shrinks once released";

    Press();
    Frames(3);
    const float reached = Scale();
    EXPECT_LT(reached, 1.0f);
    Release();
    // Three frames bring the scale to about 0.975. The release starts from that value and not from
    // 0.95, so there is no jump within the call.
    EXPECT_EQ(Scale(), reached);
    Frames(1);
    EXPECT_GT(Scale(), reached);
}

TEST_F(PIButtonTest, WithTimeFrozenThePressDoesNotProgress)
{
    Place();
    Time::SetTimeScale(0.0f);
    Press();
    // Half a second of frames passes with no game time, so the press is held at its start rather
    // than lost: it goes on once the scale is 1 again.
    Frames(30);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    Time::SetTimeScale(1.0f);
    Frames(2);
    EXPECT_LT(Scale(), 1.0f);
}

TEST_F(PIButtonTest, DisablingSnapsBackToTheDefaultScale)
{
    Place();
    Press();
    Frames(3);
    EXPECT_LT(Scale(), 1.0f);
    Button->SetEnabled(false);
    // The scale is reset inside SetEnabled, before another frame runs.
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    Frames(5);
    EXPECT_FLOAT_EQ(Scale(), 1.0f) << "the animation stopped";
}

TEST_F(PIButtonTest, ClicksStillComeFromTheToolkitAndTheFirstClickStreamHearsOne)
{
    Place();
    int clicks = 0;
    int first = 0;
    // Declared after the counters, the bag is destroyed before them; the callbacks hold references
    // to both.
    SubscriptionBag bag;
    Button->OnClick.Subscribe([&clicks] { ++clicks; }).AddTo(bag);
    Vantor::Core::Extensions::IObservableExtension::OnFirstClickAsObservable(*Button)
        .Subscribe([&first] { ++first; })
        .AddTo(bag);
    Press();
    Release();
    Press();
    Release();
    EXPECT_EQ(clicks, 2);
    // Both clicks happen without a frame in between, and the stream still passes on only the
    // first.
    EXPECT_EQ(first, 1);
}
