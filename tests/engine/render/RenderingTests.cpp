// The OpenGL renderer on a real context: an off-screen (EGL surfaceless) frame of a small scene, read back
// and checked where the steps, the links, a sprite, particles, an overlay and the background must show;
// screenshots written by frame number; and the game executable's --screenshot on a machine without a display.
// Each fails, saying why, where no OpenGL 3.3 context can be made: the machines that run them have Mesa's.
#include "engine/backends/gl/GlFrameTarget.h"
#include "engine/backends/gl/GlMeshPass.h"
#include "engine/backends/gl/GlRenderer.h"
#include "engine/core/Time.h"
#include "engine/platform/PointerInput.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/render/Overlays.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/StairsScene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stb_image.h>
#include <unistd.h>

using namespace Engine;

namespace {

constexpr int Width = 540;
constexpr int Height = 960;

glm::vec3 ToUnit(glm::u8vec4 pixel)
{
    return glm::vec3(pixel) / 255.0f;
}

/// How far `pixel` is from `expected` (0..1 per channel), as the largest channel difference.
float Distance(glm::u8vec4 pixel, glm::vec3 expected)
{
    const glm::vec3 d = glm::abs(ToUnit(pixel) - expected);
    return std::max({d.x, d.y, d.z});
}

std::string Describe(glm::u8vec4 p)
{
    return "rgb(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

/// The hue of a colour in degrees (0..360), and its saturation and value (0..1).
glm::vec3 Hsv(glm::vec3 c)
{
    const float high = std::max({c.x, c.y, c.z});
    const float low = std::min({c.x, c.y, c.z});
    const float range = high - low;
    float hue = 0.0f;
    if (range > 0.0f)
    {
        if (high == c.x)
            hue = 60.0f * std::fmod((c.y - c.z) / range + 6.0f, 6.0f);
        else if (high == c.y)
            hue = 60.0f * ((c.z - c.x) / range + 2.0f);
        else
            hue = 60.0f * ((c.x - c.y) / range + 4.0f);
    }
    return {hue, high > 0.0f ? range / high : 0.0f, high};
}

/// True when the pixel shows a lit surface of colour `albedo`: shading brightens and darkens a colour, and
/// the rim and highlight pale it a little, but its hue stays and it keeps clearly coloured.
bool HasHueOf(glm::u8vec4 pixel, glm::vec3 albedo)
{
    const glm::vec3 seen = Hsv(ToUnit(pixel));
    const glm::vec3 wanted = Hsv(albedo);
    const float apart = std::abs(seen.x - wanted.x);
    return std::min(apart, 360.0f - apart) < 15.0f && seen.y > wanted.y * 0.5f && seen.z > 0.25f;
}

class RenderingTest : public EngineTest::EngineTestBase
{
protected:
    void SetUp() override
    {
        if (!Open())
            FAIL() << "no OpenGL 3.3 context can be made here: " << Why;
    }
    /// Opens the off-screen surface and builds the scene; false, with the reason in Why, when no OpenGL 3.3
    /// context can be made.
    bool Open()
    {
        WindowSettings settings;
        settings.Offscreen = true;
        settings.Width = Width;
        settings.Height = Height;
        try
        {
            TheWindow = Window::Open(settings);
        } catch (const DisplayUnavailable& e)
        {
            Why = e.what();
            return false;
        }
        TheWindow->Attach(*App);
        Scene = EngineTest::BuildStairsScene(World(), 4, 14);
        return true;
    }
    void TearDown() override { TheWindow.reset(); }

    FramePixels Frame()
    {
        FramePixels pixels;
        TheWindow->ReadPixels(pixels);
        return pixels;
    }
    glm::ivec2 OnScreen(const glm::vec3& p) const { return Scene->OnScreen(p, Width, Height); }

    std::unique_ptr<Window> TheWindow;
    std::unique_ptr<EngineTest::StairsScene> Scene;
    std::string Why;
};

/// The same scene for the world-space canvases, whose tests fail (never skip) without a context.
class WorldCanvasRendering : public RenderingTest
{
protected:
    void SetUp() override { ASSERT_TRUE(Open()) << "no OpenGL 3.3 context can be made here: " << Why; }

    /// A world-space canvas of `size` canvas units (0.01 world units each) centred on `position`, facing +Z.
    SceneObject& WorldCanvas(const std::string& name, const glm::vec3& position, glm::vec2 size)
    {
        SceneObject& o = World().CreateObject(name);
        o.GetTransform().SetPosition(position);
        o.GetTransform().SetLocalScale(glm::vec3(0.01f));
        o.AddBehaviour<RectTransform>().SetSizeDelta(size);
        o.AddBehaviour<Canvas>().RenderMode = CanvasRenderMode::WorldSpace;
        return o;
    }
    /// An image over the part `anchorMin`..`anchorMax` of `parent`'s rectangle.
    SceneObject& Part(SceneObject& parent, const std::string& name, glm::vec2 anchorMin, glm::vec2 anchorMax,
                      const glm::vec4& color)
    {
        SceneObject& o = World().CreateObject(name, &parent);
        auto& rect = o.AddBehaviour<RectTransform>();
        rect.SetAnchors(anchorMin, anchorMax);
        rect.SetSizeDelta({0, 0});
        o.AddBehaviour<Image>().Color = color;
        return o;
    }
};

} // namespace

TEST_F(RenderingTest, TheFrameShowsTheStepsTheLinksAndTheBackgroundGradient)
{
    EXPECT_EQ(Screen::Width(), Width);
    EXPECT_EQ(Screen::Height(), Height);
    Frames(2);
    if (const char* path = std::getenv("TWIRLO_SAVE_TEST_FRAME"); path && *path)
        TheWindow->SaveScreenshot(path); // for a person to look at
    const FramePixels frame = Frame();
    ASSERT_EQ(frame.Width, Width);
    ASSERT_EQ(frame.Height, Height);

    const glm::vec3 stepColor(Scene->StepMaterial->GetColor("_Color"));
    const glm::vec3 linkColor(Scene->LinkMaterial->GetColor("_Color"));
    const Camera& camera = *Scene->MainCamera;

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE("step " + std::to_string(i));
        // The top face, a little in front of its centre line (the coil stands on the middle).
        const glm::ivec2 top = OnScreen(EngineTest::StairsScene::StepTop(i) + glm::vec3(0.55f, 0, 0.6f));
        EXPECT_TRUE(HasHueOf(frame.At(top.x, top.y), stepColor)) << Describe(frame.At(top.x, top.y));
        // The front face, lit from in front: same hue.
        const glm::ivec2 front = OnScreen(EngineTest::StairsScene::StepTop(i) + glm::vec3(0.3f, -0.2f, 1.0f));
        EXPECT_TRUE(HasHueOf(frame.At(front.x, front.y), stepColor)) << Describe(frame.At(front.x, front.y));
    }

    // The tube of the link at the top of the arch, at the ring's front (ring axis along the arch: the ring
    // stands in the XZ plane turned to the tangent, which at the top is along x, so the front is +z).
    const auto& top = *Scene->Links[Scene->Links.size() / 2];
    const glm::vec3 tube = top.GetTransform().TransformPoint({0, 0, EngineTest::StairsScene::LinkRadius});
    const glm::ivec2 link = OnScreen(tube);
    EXPECT_TRUE(HasHueOf(frame.At(link.x, link.y), linkColor)) << Describe(frame.At(link.x, link.y));
    // Just above the arch there is sky again.
    const glm::ivec2 above = OnScreen(top.GetTransform().Position() + glm::vec3(0, 0.6f, 0));
    EXPECT_GT(Hsv(ToUnit(frame.At(above.x, above.y))).x, 190.0f) << Describe(frame.At(above.x, above.y));
    EXPECT_LT(Hsv(ToUnit(frame.At(above.x, above.y))).x, 220.0f) << Describe(frame.At(above.x, above.y));

    // The gradient: the top row is BackgroundTop, the bottom-left corner (no step there) near
    // BackgroundBottom, and between them it is graded.
    EXPECT_LT(Distance(frame.At(5, Height - 2), glm::vec3(camera.BackgroundTop)), 3.0f / 255.0f);
    EXPECT_LT(Distance(frame.At(5, 1), glm::vec3(camera.BackgroundBottom)), 3.0f / 255.0f);
    const float mid = ToUnit(frame.At(5, Height / 2)).x;
    EXPECT_GT(mid, camera.BackgroundTop.x + 0.05f);
    EXPECT_LT(mid, camera.BackgroundBottom.x - 0.05f);
}

// Opaque instances of a mesh are drawn nearest first, so the depth test spares the shading of what they
// hide; the frame must not depend on that order. The coil laid out again with its links' places swapped end
// for end (the same rings, drawn by other renderers in another order) shows the same pixels.
TEST_F(RenderingTest, TheLinksDrawTheSameFrameWhicheverRendererHoldsWhichPlace)
{
    Frames(2);
    const FramePixels before = Frame();
    std::reverse(Scene->Links.begin(), Scene->Links.end());
    Scene->LayOutCoil();
    Frames(2);
    const FramePixels after = Frame();
    ASSERT_EQ(before.Rgba.size(), after.Rgba.size());
    int differing = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            differing += Distance(after.At(x, y), ToUnit(before.At(x, y))) > 2.0f / 255.0f;
    EXPECT_EQ(differing, 0);
}

TEST_F(RenderingTest, OpaqueInstancesOfAMeshAreDrawnNearestFirst)
{
    Frames(1);
    Backends::GlMeshPass pass(MeshDetail::Light);
    Backends::GlFrameView view;
    const Camera& camera = *Scene->MainCamera;
    const glm::mat4 pose = camera.GetTransform().LocalToWorldMatrix();
    view.ViewProjection = camera.ViewProjection(static_cast<float>(Width) / Height);
    view.CameraPosition = glm::vec3(pose[3]);
    view.CameraForward = -glm::normalize(glm::vec3(pose[2]));
    view.Width = Width;
    view.Height = Height;
    pass.Draw(view, camera.BackgroundTop);
    ASSERT_EQ(pass.InstanceCount(), Scene->Steps.size() + Scene->Links.size());
    const auto depth = [&](std::size_t i) {
        return glm::dot(pass.DrawnOrigin(i) - view.CameraPosition, view.CameraForward);
    };
    // The steps' mesh was made first, so the steps come first, then the links; each nearest first.
    for (std::size_t i = 1; i < Scene->Steps.size(); ++i)
        EXPECT_LE(depth(i - 1), depth(i)) << "step " << i;
    for (std::size_t i = Scene->Steps.size() + 1; i < pass.InstanceCount(); ++i)
        EXPECT_LE(depth(i - 1), depth(i)) << "link " << i;
}

TEST_F(RenderingTest, RecolouringASharedMaterialRecoloursEveryLinkNextFrame)
{
    Frames(1);
    Scene->LinkMaterial->SetColor("_Color", {0.2f, 0.75f, 0.3f, 1.0f}); // green
    Frames(1);
    const FramePixels frame = Frame();
    for (const std::size_t i : {std::size_t{2}, Scene->Links.size() / 2})
    {
        const auto& link = *Scene->Links[i];
        const glm::ivec2 p =
            OnScreen(link.GetTransform().TransformPoint({0, 0, EngineTest::StairsScene::LinkRadius}));
        EXPECT_TRUE(HasHueOf(frame.At(p.x, p.y), {0.2f, 0.75f, 0.3f}))
            << i << ": " << Describe(frame.At(p.x, p.y));
    }
}

TEST_F(RenderingTest, EmissionBrightensAndUnlitMaterialsShowTheirPlainColour)
{
    Scene->StepMaterial->SetColor("_Color", {0.3f, 0.3f, 0.3f, 1.0f});
    Frames(1);
    const glm::ivec2 p = OnScreen(EngineTest::StairsScene::StepTop(2) + glm::vec3(0.3f, -0.2f, 1.0f));
    const float plain = ToUnit(Frame().At(p.x, p.y)).x;

    Scene->StepMaterial->SetColor("_EmissionColor", {0.4f, 0.0f, 0.0f, 1.0f});
    Frames(1);
    const glm::vec3 glowing = ToUnit(Frame().At(p.x, p.y));
    EXPECT_NEAR(glowing.x, plain + 0.4f, 2.0f / 255.0f) << "emission adds to the lit colour";

    Scene->StepMaterial->Shader = "Unlit";
    Frames(1);
    EXPECT_LT(Distance(Frame().At(p.x, p.y), {0.7f, 0.3f, 0.3f}), 2.0f / 255.0f)
        << Describe(Frame().At(p.x, p.y));
}

TEST_F(RenderingTest, SpritesParticlesAndOverlaysAreDrawnOverTheWorld)
{
    // A red sprite facing the camera, in front of the first step.
    SceneObject& spriteObject = World().CreateObject("Sprite");
    spriteObject.GetTransform().SetPosition({3.2f, 1.2f, 0.5f});
    auto& sprite = spriteObject.AddBehaviour<SpriteRenderer>();
    sprite.Color = {0.9f, 0.1f, 0.1f, 1.0f};
    sprite.Size = {0.6f, 0.6f};

    // Big, slow, long-lived yellow particles right of the coil.
    SceneObject& fxObject = World().CreateObject("Fx");
    fxObject.GetTransform().SetPosition({2.2f, 1.9f, 0.5f});
    auto& fx = fxObject.AddBehaviour<ParticleSystem>();
    fx.StartColor = {1.0f, 0.85f, 0.1f, 1.0f};
    fx.BurstCount = 8;
    fx.StartSpeed = 0.01f;
    fx.SpeedVariation = 0.0f;
    fx.StartSize = 0.5f;
    fx.EndSize = 0.5f;
    fx.Lifetime = 10.0f;
    fx.Play();

    // A rounded green panel and a textured rectangle in the top-left corner of the screen.
    Texture2D texture(2, 1, TextureFormat::Rgba8);
    texture.EditPixels() = {255, 0, 0, 255, 0, 0, 255, 255}; // red, blue
    texture.MarkChanged();
    const int overlay = Overlays::Add([&](DrawList2D& list) {
        list.AddRect({20, Height - 220}, {220, Height - 20}, {0.1f, 0.8f, 0.2f, 1.0f}, 40.0f);
        list.AddRect({240, Height - 120}, {440, Height - 20}, glm::vec4(1.0f), 0.0f, &texture);
    });

    Frames(2);
    if (const char* path = std::getenv("TWIRLO_SAVE_TEST_FRAME"); path && *path)
        TheWindow->SaveScreenshot(path);
    FramePixels frame = Frame();
    const glm::ivec2 s = OnScreen(spriteObject.GetTransform().Position());
    EXPECT_LT(Distance(frame.At(s.x, s.y), {0.9f, 0.1f, 0.1f}), 2.0f / 255.0f)
        << Describe(frame.At(s.x, s.y));
    const glm::ivec2 f = OnScreen(fxObject.GetTransform().Position());
    EXPECT_TRUE(HasHueOf(frame.At(f.x, f.y), {1.0f, 0.85f, 0.1f})) << Describe(frame.At(f.x, f.y));

    EXPECT_LT(Distance(frame.At(120, Height - 120), {0.1f, 0.8f, 0.2f}), 1.0f / 255.0f) << "panel centre";
    EXPECT_LT(Distance(frame.At(22, Height - 22), glm::vec3(Scene->MainCamera->BackgroundTop)), 4.0f / 255.0f)
        << "the rounded corner leaves the background: " << Describe(frame.At(22, Height - 22));
    const float edge = ToUnit(frame.At(120, Height - 221)).y; // the straight edge: coverage falls across it
    EXPECT_LT(Distance(frame.At(120, Height - 219), {0.1f, 0.8f, 0.2f}), 1.0f / 255.0f);
    EXPECT_NE(frame.At(120, Height - 221), frame.At(120, Height - 219)) << edge;
    // Filtering blends a texel's neighbour in by a hair at these points.
    EXPECT_LT(Distance(frame.At(290, Height - 70), {1, 0, 0}), 3.0f / 255.0f)
        << Describe(frame.At(290, Height - 70));
    EXPECT_LT(Distance(frame.At(390, Height - 70), {0, 0, 1}), 3.0f / 255.0f)
        << Describe(frame.At(390, Height - 70));

    // A changed texture is uploaded again.
    texture.EditPixels() = {0, 255, 0, 255, 0, 255, 0, 255};
    texture.MarkChanged();
    Frames(1);
    frame = Frame();
    EXPECT_LT(Distance(frame.At(290, Height - 70), {0, 1, 0}), 3.0f / 255.0f)
        << Describe(frame.At(290, Height - 70));
    Overlays::Remove(overlay);
}

TEST_F(WorldCanvasRendering, PanelsLieOnTheirFacesReadableFromTheFrontAndHiddenBehindTheLevel)
{
    using Stairs = EngineTest::StairsScene;
    // A red-and-blue panel laid right on the front face of step 2 (the polygon offset keeps it from
    // fighting the face), a label on step 1's front face, and a panel inside step 0, behind its front face.
    SceneObject& flag = WorldCanvas("flag", Stairs::StepTop(2) + glm::vec3(0, -0.2f, 1.0f), {120, 30});
    Part(flag, "left", {0, 0}, {0.5f, 1}, {0.9f, 0.1f, 0.1f, 1});
    Part(flag, "right", {0.5f, 0}, {1, 1}, {0.1f, 0.1f, 0.9f, 1});
    SceneObject& label = WorldCanvas("label", Stairs::StepTop(1) + glm::vec3(0, -0.2f, 1.002f), {150, 40});
    auto& text = label.AddBehaviour<Text>();
    text.SetText("x3");
    text.SetFontSize(34.0f);
    text.SetBold(true);
    SceneObject& buried = WorldCanvas("buried", Stairs::StepTop(0) + glm::vec3(0, -0.2f, 0.5f), {120, 30});
    Part(buried, "fill", {0, 0}, {1, 1}, {0.1f, 0.9f, 0.1f, 1});

    Frames(2);
    if (const char* path = std::getenv("TWIRLO_SAVE_TEST_FRAME"); path && *path)
        TheWindow->SaveScreenshot(path);
    const FramePixels frame = Frame();

    // Readable from the front: red on the left, blue on the right, as authored (not mirrored).
    const glm::ivec2 red = OnScreen(Stairs::StepTop(2) + glm::vec3(-0.3f, -0.2f, 1.0f));
    const glm::ivec2 blue = OnScreen(Stairs::StepTop(2) + glm::vec3(0.3f, -0.2f, 1.0f));
    EXPECT_LT(Distance(frame.At(red.x, red.y), {0.9f, 0.1f, 0.1f}), 3.0f / 255.0f)
        << Describe(frame.At(red.x, red.y));
    EXPECT_LT(Distance(frame.At(blue.x, blue.y), {0.1f, 0.1f, 0.9f}), 3.0f / 255.0f)
        << Describe(frame.At(blue.x, blue.y));
    // Just beside the panel the face shows again.
    const glm::vec3 stepColor(Scene->StepMaterial->GetColor("_Color"));
    const glm::ivec2 beside = OnScreen(Stairs::StepTop(2) + glm::vec3(-0.7f, -0.1f, 1.0f));
    EXPECT_TRUE(HasHueOf(frame.At(beside.x, beside.y), stepColor)) << Describe(frame.At(beside.x, beside.y));

    // The depth test hides the panel inside step 0 behind the step's own front face.
    const glm::ivec2 hidden = OnScreen(Stairs::StepTop(0) + glm::vec3(0, -0.2f, 0.5f));
    EXPECT_TRUE(HasHueOf(frame.At(hidden.x, hidden.y), stepColor)) << Describe(frame.At(hidden.x, hidden.y));

    // The label's glyphs: white ink on the face, inside the label's rectangle, left and right of its middle.
    int inkLeft = 0;
    int inkRight = 0;
    for (float x = -0.7f; x <= 0.7f; x += 0.01f)
        for (float y = -0.15f; y <= 0.15f; y += 0.01f)
        {
            const glm::ivec2 p = OnScreen(Stairs::StepTop(1) + glm::vec3(x, -0.2f + y, 1.0f));
            const glm::vec3 c = ToUnit(frame.At(p.x, p.y));
            if (std::min({c.x, c.y, c.z}) > 0.9f)
                ++(x < 0.0f ? inkLeft : inkRight);
        }
    EXPECT_GT(inkLeft, 20) << "the x";
    EXPECT_GT(inkRight, 20) << "the 3";
}

TEST_F(RenderingTest, TheRequestedFrameIsSavedAsAPngOfTheRenderedPixels)
{
    const auto path =
        std::filesystem::temp_directory_path() / ("twirlo-frame-" + std::to_string(::getpid()) + ".png");
    TheWindow->CaptureFrame(3, path);
    Frames(2);
    EXPECT_FALSE(TheWindow->CaptureWritten());
    Frames(1);
    ASSERT_TRUE(TheWindow->CaptureWritten()) << TheWindow->CaptureError();
    EXPECT_EQ(Time::FrameCount(), 3u);
    const FramePixels frame = Frame();

    int w = 0;
    int h = 0;
    int channels = 0;
    unsigned char* png = stbi_load(path.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(png, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, Width);
    EXPECT_EQ(h, Height);
    // Rows run top-down in the file: the file's row y is the frame's row Height - 1 - y.
    for (const glm::ivec2 p : {glm::ivec2(5, 5), glm::ivec2(270, 600), glm::ivec2(400, 100)})
    {
        const unsigned char* q = png + (static_cast<std::size_t>(Height - 1 - p.y) * Width + p.x) * 4;
        EXPECT_EQ(glm::u8vec4(q[0], q[1], q[2], 255), glm::u8vec4(glm::u8vec3(frame.At(p.x, p.y)), 255));
    }
    stbi_image_free(png);
    std::filesystem::remove(path);

    TheWindow->CaptureFrame(4, "/no/such/folder/frame.png");
    Frames(1);
    EXPECT_FALSE(TheWindow->CaptureWritten());
    EXPECT_NE(TheWindow->CaptureError().find("/no/such/folder"), std::string::npos)
        << TheWindow->CaptureError();
    EXPECT_TRUE(App->IsQuitRequested());
    EXPECT_EQ(App->ExitCode(), 1);
}

TEST_F(RenderingTest, TheWindowsFrameHookRoutesQueuedPointerInputBeforeThePhysicsSteps)
{
    PointerSurface& surface = World().CreateObject("Input").AddBehaviour<PointerSurface>();
    std::vector<glm::vec2> presses;
    SubscriptionBag bag;
    surface.OnPress.Subscribe([&](const PointerEventData& e) { presses.push_back(e.Position); }).AddTo(bag);
    std::uint64_t stepsAtPress = 99;
    surface.OnPress.Subscribe([&](const PointerEventData&) { stepsAtPress = Time::PhysicsStepCount(); })
        .AddTo(bag);

    PointerInput::Push({PointerPhase::Press, {270, 480}, PointerInput::KeyboardPointerId});
    Frames(1);
    EXPECT_EQ(presses, (std::vector<glm::vec2>{{270, 480}}));
    EXPECT_EQ(stepsAtPress, 0u) << "input comes first in the frame";
    EXPECT_TRUE(PointerInput::Pending().empty());
    PointerInput::Push({PointerPhase::Release, {270, 480}, PointerInput::KeyboardPointerId});
    Frames(1);
    EXPECT_FALSE(surface.IsPressed());
}

namespace {

/// Runs the game executable with no display server named, so it must render off-screen or refuse.
EngineTest::RunResult RunWithoutDisplay(const std::string& arguments)
{
    return EngineTest::RunCommand("env",
                                  "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" TWIRLO_EXECUTABLE
                                  "' --assets '" TWIRLO_SOURCE_ASSETS_DIR "' " +
                                      arguments);
}

bool GlAvailable(std::string& why)
{
    try
    {
        WindowSettings settings;
        settings.Offscreen = true;
        settings.Width = 8;
        settings.Height = 8;
        Window::Open(settings);
        return true;
    } catch (const DisplayUnavailable& e)
    {
        why = e.what();
        return false;
    }
}

} // namespace

/// The window shows the finished frame by drawing it onto its own framebuffer (BlitTo): pixel for pixel
/// at the frame's own size, filtered when the window's drawable is larger.
TEST_F(RenderingTest, TheFinishedFrameIsDrawnOntoAFramebufferAsItIsAtItsSizeAndScaledToAnother)
{
    Frames(2);
    Backends::GlRenderer renderer(4);
    renderer.Render(Width, Height);
    FramePixels frame;
    renderer.ReadPixels(frame);
    for (const int scale : {1, 2})
    {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const int w = Width * scale;
        const int h = Height * scale;
        GLuint color = 0;
        GLuint framebuffer = 0;
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        renderer.BlitTo(framebuffer, w, h);
        std::vector<std::uint8_t> shown(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &color);

        const auto shownAt = [&](int x, int y) {
            const std::uint8_t* q = &shown[(static_cast<std::size_t>(y) * w + x) * 4];
            return glm::u8vec4(q[0], q[1], q[2], q[3]);
        };
        // Scaled by two, the pixel at (2x, 2y) samples the frame a quarter texel from (x, y) towards
        // (x - 1, y - 1): it must lie within those four pixels' colours (one step either way for rounding).
        int differing = 0;
        for (int y = 1; y < Height; y += 7)
            for (int x = 1; x < Width; x += 5)
            {
                const glm::ivec4 seen(shownAt(x * scale, y * scale));
                glm::ivec4 low(frame.At(x, y));
                glm::ivec4 high = low;
                if (scale > 1)
                    for (const glm::ivec2 n :
                         {glm::ivec2(x - 1, y), glm::ivec2(x, y - 1), glm::ivec2(x - 1, y - 1)})
                    {
                        low = glm::min(low, glm::ivec4(frame.At(n.x, n.y)) - 1);
                        high = glm::max(high, glm::ivec4(frame.At(n.x, n.y)) + 1);
                    }
                differing += glm::any(glm::lessThan(seen, low)) || glm::any(glm::greaterThan(seen, high));
            }
        EXPECT_EQ(differing, 0);
    }
}

/// Graphics cards draw the frame multisampled and resolve it into the finished texture that the window
/// shows; llvmpipe offers multisampling too, so the path is checked here even though the game's frames on
/// it are smoothed by the edge filter.
TEST_F(RenderingTest, AMultisampledFrameIsResolvedIntoTheFinishedTexture)
{
    Backends::GlFrameTarget target(Backends::FrameSmoothing::Multisampled, 4);
    ASSERT_EQ(target.Smoothing(), Backends::FrameSmoothing::Multisampled);
    EXPECT_EQ(target.Samples(), 4);
    target.Resize(32, 16); // throws when a framebuffer is incomplete
    glBindFramebuffer(GL_FRAMEBUFFER, target.SceneFramebuffer());
    glViewport(0, 0, 32, 16);
    glClearColor(0.2f, 0.6f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    target.Resolve();
    std::vector<std::uint8_t> pixels(32 * 16 * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.ResolvedFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 32, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(glm::ivec4(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]),
                  glm::ivec4(51, 153, 102, 255))
            << "pixel " << i / 4;
    EXPECT_NE(target.ResolvedTexture(), 0u);
}

TEST(GlRenderer, SoftwareRenderersAreToldByTheirName)
{
    const struct
    {
        const char* Renderer;
        bool Software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Backends::IsSoftwareRenderer(c.Renderer), c.Software) << c.Renderer;
}

TEST(TwirloScreenshotCli, WithoutADisplayTheGameRendersOffScreenOrRefusesPointingToHeadless)
{
    std::string why;
    if (!GlAvailable(why))
        FAIL() << "no OpenGL 3.3 context can be made here: " << why;
    const auto path =
        std::filesystem::temp_directory_path() / ("twirlo-cli-shot-" + std::to_string(::getpid()) + ".png");

    auto r = RunWithoutDisplay("--screenshot '" + path.string() + "' --frames 3");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    int w = 0;
    int h = 0;
    int channels = 0;
    EXPECT_EQ(stbi_info(path.c_str(), &w, &h, &channels), 1) << r.Output;
    EXPECT_EQ(glm::ivec2(w, h), glm::ivec2(540, 960));
    std::filesystem::remove(path);

    r = RunWithoutDisplay("--frames 3");
    EXPECT_EQ(r.ExitCode, 3) << r.Output;
    EXPECT_NE(r.Output.find("no display"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("--headless"), std::string::npos) << r.Output;

    for (const char* bad : {"--screenshot x.png", "--headless --screenshot x.png --frames 2"})
    {
        r = RunWithoutDisplay(bad);
        EXPECT_NE(r.ExitCode, 0) << bad;
        EXPECT_NE(r.Output.find("screenshot"), std::string::npos) << bad << "\n" << r.Output;
    }
    r = RunWithoutDisplay("--screenshot /no/such/folder/x.png --frames 2");
    EXPECT_EQ(r.ExitCode, 1) << r.Output;
    EXPECT_NE(r.Output.find("/no/such/folder"), std::string::npos) << r.Output;
}

// --report-first-frame stamps the moment the window's first present returned: after the process started and
// before it ended, by the system clock the measuring script starts its clock with. It needs a window.
TEST(TwirloScreenshotCli, UnderXvfbTheGameReportsWhenItsFirstFrameWasPresented)
{
    if (EngineTest::RunCommand("sh", "-c 'command -v xvfb-run'").ExitCode != 0)
        FAIL() << "xvfb-run is not installed (scripts/setup installs it)";
    const char* preload = std::getenv("LD_PRELOAD");
    const std::string game =
        (preload && *preload ? "env LD_PRELOAD='" + std::string(preload) + "' " : std::string()) +
        "'" TWIRLO_EXECUTABLE "' --assets '" TWIRLO_SOURCE_ASSETS_DIR "'";
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("twirlo-first-frame-" + std::to_string(::getpid()));
    // xvfb-run starts its server before the game; the game's process starts after `before`.
    const auto before = std::chrono::system_clock::now();
    const auto r = EngineTest::RunCommand("env", "-u LD_PRELOAD xvfb-run -a -s '-screen 0 1280x1024x24' " +
                                                     game + " --data-dir '" + dataDir.string() +
                                                     "' --frames 2 --report-first-frame");
    const auto after = std::chrono::system_clock::now();
    std::filesystem::remove_all(dataDir);
    if (r.Output.find("cannot be shown") != std::string::npos)
        FAIL() << "the virtual display offers no OpenGL 3.3: " << r.Output;
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    const std::string prefix = "twirlo: first frame presented at ";
    const auto at = r.Output.find(prefix);
    ASSERT_NE(at, std::string::npos) << r.Output;
    ASSERT_EQ(r.Output.find(prefix, at + 1), std::string::npos) << "one report, of the first frame only";
    const std::string stamp =
        r.Output.substr(at + prefix.size(), r.Output.find('\n', at) - at - prefix.size());
    ASSERT_EQ(stamp.find('.'), stamp.size() - 7) << "seconds and six digits of microseconds: " << stamp;
    const auto presented = std::chrono::system_clock::time_point(
        std::chrono::microseconds(std::stoll(stamp.substr(0, stamp.size() - 7)) * 1'000'000 +
                                  std::stoll(stamp.substr(stamp.size() - 6))));
    EXPECT_GT(presented, before) << stamp;
    EXPECT_LT(presented, after) << stamp;

    for (const char* refused :
         {"--headless --frames 2 --report-first-frame", "--headless --scenario x.json --report-first-frame"})
    {
        const auto bad = RunWithoutDisplay(refused);
        EXPECT_EQ(bad.ExitCode, 2) << refused << "\n" << bad.Output;
        EXPECT_NE(bad.Output.find("--report-first-frame"), std::string::npos) << refused << "\n"
                                                                              << bad.Output;
    }
}

TEST(TwirloScreenshotCli, UnderXvfbTheGameOpensARealWindowAndSavesItsFrame)
{
    if (EngineTest::RunCommand("sh", "-c 'command -v xvfb-run'").ExitCode != 0)
        FAIL() << "xvfb-run is not installed (scripts/setup installs it)";
    const auto path =
        std::filesystem::temp_directory_path() / ("twirlo-xvfb-shot-" + std::to_string(::getpid()) + ".png");
    // Libraries preloaded for the game (sanitizer runs) are kept away from the X server itself.
    const char* preload = std::getenv("LD_PRELOAD");
    const std::string game =
        (preload && *preload ? "env LD_PRELOAD='" + std::string(preload) + "' " : std::string()) +
        "'" TWIRLO_EXECUTABLE "'";
    const auto r =
        EngineTest::RunCommand("env", "-u LD_PRELOAD xvfb-run -a -s '-screen 0 1280x1024x24' " + game +
                                          " --assets '" TWIRLO_SOURCE_ASSETS_DIR "' --screenshot '" +
                                          path.string() + "' --frames 3");
    if (r.Output.find("cannot be shown") != std::string::npos)
        FAIL() << "the virtual display offers no OpenGL 3.3: " << r.Output;
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    int w = 0;
    int h = 0;
    int channels = 0;
    ASSERT_EQ(stbi_info(path.c_str(), &w, &h, &channels), 1) << r.Output;
    // Portrait, 540 x 960 shrunk to fit the 1024 pixels of the virtual screen with room for its edges.
    EXPECT_NEAR(static_cast<double>(w) / h, 540.0 / 960.0, 0.01);
    EXPECT_GT(h, 800);
    EXPECT_LE(h, 960);
    std::filesystem::remove(path);
}
