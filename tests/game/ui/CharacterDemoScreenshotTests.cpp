// The character demo end to end in an off-screen window drawn by the OpenGL renderer: a drag through the
// platform's pointer feed shows the joystick under the finger and runs the character in the dragged
// direction, relative to the follow camera. Set TWIRLO_SAVE_SCREENS_DIR to a folder to keep the frames as
// PNG files for a person to look at. Fails where no OpenGL 3.3 context can be made.
#include "engine/platform/PointerInput.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "tests/game/ui/CharacterDemoFixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;

class CharacterDemoWindow : public DemoTest::CharacterDemoScene
{
protected:
    void TearDown() override { _window.reset(); }
    /// Ends the run: the window first, as at the end of a test.
    void Close()
    {
        _window.reset();
        App.reset();
    }

    /// The demo with `variant` in an off-screen window, up to the joystick panel being shown.
    void Open(const std::string& variant)
    {
        ChooseVariant(variant);
        Engine::WindowSettings settings;
        settings.Offscreen = true;
        settings.Width = kWidth;
        settings.Height = kHeight;
        Start(kWidth, kHeight, [&](Engine::Application& app) {
            _window = Engine::Window::Open(settings);
            _window->Attach(app);
        });
    }

    /// A finger's raw event, delivered by the next frame's input routing like a real touch.
    void Touch(Engine::PointerPhase phase, glm::vec2 at)
    {
        Engine::PointerInput::Push({phase, at, Engine::PointerInput::FirstTouchPointerId});
        App->RunFrames(1);
    }

    /// The next frame, saved as `name`.png when TWIRLO_SAVE_SCREENS_DIR names a folder.
    Engine::FramePixels Frame(const std::string& name)
    {
        App->RunFrames(1);
        if (const char* dir = std::getenv("TWIRLO_SAVE_SCREENS_DIR"); dir && *dir)
            _window->SaveScreenshot(std::string(dir) + "/" + name + ".png");
        Engine::FramePixels pixels;
        _window->ReadPixels(pixels);
        return pixels;
    }

    const Engine::Transform& CameraTransform() const
    {
        return App->GetWorld().FindObjectsOfType<Engine::Camera>().front()->GetTransform();
    }

private:
    std::unique_ptr<Engine::Window> _window;
};

glm::vec3 Flat(glm::vec3 v)
{
    v.y = 0;
    return glm::length(v) > 0 ? glm::normalize(v) : v;
}

} // namespace

TEST_F(CharacterDemoWindow, ADragOnTheJoystickRunsTheCharacterTheDraggedWayAndShowsTheStick)
{
    struct Case
    {
        const char* Name;
        glm::vec2 Drag; // screen pixels from the press point
        bool AlongView; // up the screen: where the camera looks; right: the camera's right
        float Sign;
    };
    for (const Case c : {Case{"up", {0, 120}, true, 1}, Case{"right", {120, 0}, false, 1},
                         Case{"left", {-120, 0}, false, -1}})
    {
        SCOPED_TRACE(c.Name);
        Open("FirstTouch");
        const glm::vec2 press{kWidth * 0.3f, kHeight * 0.2f};
        const glm::vec2 handleAt = press + c.Drag;
        const Engine::FramePixels before = Frame(std::string("demo-before-") + c.Name);
        const glm::vec3 start = Character().GetTransform().Position();
        const glm::vec3 camera = CameraTransform().Rotation() * glm::vec3(0, 0, -1);
        const glm::vec3 expected =
            c.Sign * Flat(c.AlongView ? camera : CameraTransform().Rotation() * glm::vec3(1, 0, 0));

        Touch(Engine::PointerPhase::Press, press);
        for (int step = 1; step <= 6; ++step) // a finger sliding over a few frames
            Touch(Engine::PointerPhase::Move, press + c.Drag * (step / 6.0f));
        App->RunFrames(40);
        ASSERT_TRUE(Joystick->IsShown());
        const Engine::FramePixels held = Frame(std::string("demo-dragging-") + c.Name);
        // The base is under the press point and the handle at full deflection towards the finger, drawn
        // near-white; the base's translucent disc tints the scene on the other side of its centre.
        EXPECT_NEAR(glm::distance(BaseCentre(), press), 0.0f, 0.01f);
        const glm::vec2 handleOffset = HandleCentre() - BaseCentre();
        EXPECT_GT(glm::dot(glm::normalize(handleOffset), glm::normalize(c.Drag)), 0.9999f);
        const glm::u8vec4 handle = held.At(int(HandleCentre().x), int(HandleCentre().y));
        EXPECT_GT(int(std::min({handle.x, handle.y, handle.z})), 215) << "the handle is drawn";
        const glm::ivec2 onBase(press - handleOffset * 0.9f);
        EXPECT_NE(held.At(onBase.x, onBase.y), before.At(onBase.x, onBase.y)) << "the base is drawn";

        const glm::vec3 moved = Character().GetTransform().Position() - start;
        EXPECT_GT(glm::length(glm::vec2(moved.x, moved.z)), 2.0f);
        EXPECT_GT(glm::dot(Flat(moved), expected), 0.99f);
        EXPECT_GT(glm::dot(Flat(Character().GetTransform().Forward()), expected), 0.99f)
            << "it faces its run";

        Touch(Engine::PointerPhase::Release, handleAt);
        const glm::vec3 stopped = Character().GetTransform().Position();
        App->RunFrames(10);
        EXPECT_FALSE(Joystick->IsShown());
        const glm::vec3 after = Character().GetTransform().Position() - stopped;
        EXPECT_LT(glm::length(glm::vec2(after.x, after.z)), 1e-3f) << "released, it stands";
        Close();
    }
}

TEST_F(CharacterDemoWindow, TheFixedJoystickIsDrawnAtItsAnchorBeforeAnyTouch)
{
    Open("Fixed");
    const Engine::FramePixels frame = Frame("demo-fixed");
    ASSERT_TRUE(Joystick->IsShown());
    EXPECT_NEAR(BaseCentre().x, 220.0f, 0.01f);
    EXPECT_NEAR(BaseCentre().y, 220.0f, 0.01f);
    const glm::u8vec4 handle = frame.At(220, 220);
    EXPECT_GT(int(std::min({handle.x, handle.y, handle.z})), 215) << "the handle rests at the centre";
}
