// The on-screen joystick of the character demo, in each of its three variants, driven by touches through
// the UI event system on a 1920 × 1080 screen (the input manager's distances as configured: dead zone 10,
// full deflection 150 pixels). The demo's canvas scales its units by 0.5625 there: the joystick is placed
// in screen pixels all the same, and a full deflection puts the handle half its handle zone's drawn height
// from the base's centre.
#include "engine/platform/Gamepad.h"
#include "engine/platform/PointerInput.h"
#include "framework/modules/input/MInput.h"
#include "tests/game/ui/CharacterDemoFixture.h"

#include <string>
#include <vector>

using Vantor::Modules::Input::MInput;

namespace {

constexpr glm::vec2 kPresetAnchor{220, 220}; // the demo scene's JoystickAnchor
constexpr glm::vec2 kTouch{700, 400};

class OnScreenJoystick : public DemoTest::CharacterDemoScene
{
protected:
    void Start(const std::string& variant)
    {
        ChooseVariant(variant);
        DemoTest::CharacterDemoScene::Start(1920, 1080);
    }
    glm::vec2 HandleOffset() const { return HandleCentre() - BaseCentre(); }
    /// Half the handle zone's height in screen pixels: where a full deflection puts the handle.
    float Travel() const { return Part("HandleZone").ScreenRect().Height() / 2; }
    static void ExpectNear(glm::vec2 actual, glm::vec2 expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 0.01f) << "x";
        EXPECT_NEAR(actual.y, expected.y, 0.01f) << "y";
    }
};

} // namespace

TEST_F(OnScreenJoystick, FixedVariantStaysAtThePresetAnchorAndRecentresOnRelease)
{
    Start("Fixed");
    EXPECT_FLOAT_EQ(Travel(), 300 / 2 * 0.5625f) << "the template's zone, in canvas units";
    EXPECT_TRUE(Joystick->IsShown());
    ExpectNear(BaseCentre(), kPresetAnchor);
    ExpectNear(HandleOffset(), {0, 0});

    Down(kPresetAnchor - glm::vec2(80, 0)); // (80 - 10) / 140: half a deflection, to the left
    ExpectNear(HandleOffset(), {-0.5f * Travel(), 0});
    MoveTo(kPresetAnchor + glm::vec2(0, 160));
    ExpectNear(HandleOffset(), {0, Travel()});
    MoveTo(kPresetAnchor + glm::vec2(5, 0)); // inside the dead zone
    ExpectNear(HandleOffset(), {0, 0});
    MoveTo(kPresetAnchor + glm::vec2(0, -400)); // beyond full deflection: the handle stops at the zone's edge
    ExpectNear(HandleOffset(), {0, -Travel()});
    Up(kPresetAnchor + glm::vec2(0, -400));
    EXPECT_TRUE(Joystick->IsShown());
    ExpectNear(BaseCentre(), kPresetAnchor);
    ExpectNear(HandleOffset(), {0, 0});
}

TEST_F(OnScreenJoystick, TouchVariantsShowUnderTheFingerWhileDraggingAndHideOnRelease)
{
    for (const std::string variant : {"FirstTouch", "Dynamic"})
    {
        SCOPED_TRACE(variant);
        Start(variant);
        EXPECT_FALSE(Joystick->IsShown());
        Down(kTouch);
        EXPECT_FALSE(Joystick->IsShown()) << "only once the drag begins";
        MoveTo(kTouch + glm::vec2(160, 0));
        ASSERT_TRUE(Joystick->IsShown());
        ExpectNear(BaseCentre(), kTouch);
        ExpectNear(HandleOffset(), {Travel(), 0});
        MoveTo(kTouch + glm::vec2(-45, 80)); // (|(-45, 80)| - 10) / 140 of a deflection along it
        const glm::vec2 along = glm::normalize(glm::vec2(-45, 80));
        ExpectNear(HandleOffset(), along * (glm::length(glm::vec2(-45, 80)) - 10) / 140.0f * Travel());
        MoveTo(kTouch + glm::vec2(0, 6)); // inside the dead zone: centred
        ExpectNear(HandleOffset(), {0, 0});
        Up(kTouch + glm::vec2(0, 6));
        EXPECT_FALSE(Joystick->IsShown());
        App.reset();
    }
}

TEST_F(OnScreenJoystick, DynamicBaseFollowsAFarFingerUntilItIsWithinReach)
{
    Start("Dynamic");
    Down(kTouch);
    MoveTo(kTouch + glm::vec2(0, 400));
    ExpectNear(BaseCentre(), kTouch + glm::vec2(0, 7)); // one frame of following, 7 pixels
    App->RunFrames(60);
    // Pulled 7 pixels a frame until no further than 180 from the finger.
    const float behind = kTouch.y + 400 - BaseCentre().y;
    EXPECT_LE(behind, 180.0f);
    EXPECT_GT(behind, 180.0f - 7.0f);
    EXPECT_EQ(BaseCentre().x, kTouch.x);
    Up(kTouch + glm::vec2(0, 400));
    EXPECT_FALSE(Joystick->IsShown());
}

TEST_F(OnScreenJoystick, HidingThePanelEndsEveryBindingAndShowingBindsAgain)
{
    for (const std::string variant : {"Fixed", "FirstTouch", "Dynamic"})
    {
        SCOPED_TRACE(variant);
        Start(variant);
        auto* input = Vantor::Core::ManagersCore::Managers::Resolve<MInput>();
        ASSERT_NE(input, nullptr);
        const auto subscribers = [&] {
            return std::vector<std::size_t>{input->StaticJoystickInputActive.SubscriberCount(),
                                            input->CurrentStaticJoystickInput.SubscriberCount(),
                                            input->DynamicJoystickInputActive.SubscriberCount(),
                                            input->CurrentDynamicJoystickInput.SubscriberCount()};
        };
        const std::vector<std::size_t> shown = subscribers();
        EXPECT_FALSE(Panel()->ShowtimeDisposables.IsEmpty());

        auto hide = Panel()->Hide(false);
        App->RunFrames(2);
        EXPECT_TRUE(Panel()->ShowtimeDisposables.IsEmpty());
        const std::vector<std::size_t> hidden = subscribers();
        std::size_t released = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            released += shown[i] - hidden[i];
        EXPECT_EQ(released, 2u) << "the panel's two value bindings";
        const glm::vec2 handle = Joystick->HandleOffset();
        Down(kTouch);
        MoveTo(kTouch + glm::vec2(160, 0));
        EXPECT_EQ(Joystick->HandleOffset(), handle) << "nothing moves the handle while hidden";
        Up(kTouch + glm::vec2(160, 0));

        auto show = Panel()->Display();
        App->RunFrames(2);
        EXPECT_EQ(subscribers(), shown);
        Down(kTouch);
        MoveTo(kTouch + glm::vec2(0, 160));
        EXPECT_TRUE(Joystick->IsShown());
        EXPECT_NEAR(glm::length(HandleOffset()), Travel(), 0.01f) << "a full deflection again";
        Up(kTouch + glm::vec2(0, 160));
        App.reset();
    }
}

TEST_F(OnScreenJoystick, AGamepadsLeftStickPlaysTheJoystickLikeAFinger)
{
    for (const std::string variant : {"Fixed", "FirstTouch", "Dynamic"})
    {
        SCOPED_TRACE(variant);
        Start(variant);
        App->Hooks().PollEvents = Engine::RoutePointerInput; // what a window does with the platform feed
        auto* input = Vantor::Core::ManagersCore::Managers::Resolve<MInput>();
        const glm::vec3 start = Character().GetTransform().Position();

        const glm::vec2 stick{0.3f, 0.4f}; // half way: the finger 75 pixels from the anchor
        Engine::Gamepad::SetLeftStick(stick);
        App->RunFrames(30);
        const bool dynamic = variant == "Dynamic";
        EXPECT_TRUE(dynamic ? input->DynamicJoystickInputActive.Value()
                            : input->StaticJoystickInputActive.Value());
        const glm::vec2 deflection =
            dynamic ? input->CurrentDynamicJoystickInput.Value() : input->CurrentStaticJoystickInput.Value();
        // The stick's finger goes down at the preset anchor and travels stick × the full-deflection distance.
        ExpectNear(deflection * 1000.0f, glm::normalize(stick) * ((75.0f - 10) / 140 * 1000.0f));
        EXPECT_TRUE(Joystick->IsShown());
        ExpectNear(BaseCentre(), kPresetAnchor);
        ExpectNear(HandleOffset(), deflection * Travel());
        EXPECT_GT(glm::length(Character().GetTransform().Position() - start), 1.0f);

        Engine::Gamepad::SetLeftStick({0.05f, 0.1f}); // back at rest: inside the dead zone
        App->RunFrames(2);
        EXPECT_FALSE(dynamic ? input->DynamicJoystickInputActive.Value()
                             : input->StaticJoystickInputActive.Value());
        EXPECT_EQ(Joystick->IsShown(), variant == "Fixed");
        const glm::vec3 stopped = Character().GetTransform().Position();
        App->RunFrames(10);
        EXPECT_LT(glm::length(Character().GetTransform().Position() - stopped), 0.05f);

        Engine::Gamepad::SetLeftStick(stick); // the same push again is a new gesture
        App->RunFrames(3);
        EXPECT_TRUE(Joystick->IsShown());
        ExpectNear(HandleOffset(), deflection * Travel());
        App.reset();
    }
}
