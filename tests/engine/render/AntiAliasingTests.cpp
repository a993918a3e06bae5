// Anti-aliasing on the software renderer the tests run on (Mesa's llvmpipe), where a frame asked for with
// multisampling is smoothed by the edge filter instead: a dark box whose top edge runs nearly level over a
// flat background. Smoothed, the edge gets in-between shades along its length, and no pixel anywhere leaves
// the range of the two colours (no light or dark fringe); unsmoothed, the edge is a hard staircase.
// Also: the background, copied from a gradient drawn once, follows the camera's colours when they change.
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/EngineTestSupport.h"

#include <algorithm>
#include <memory>

using namespace Engine;

namespace {

constexpr int Width = 270;
constexpr int Height = 480;
const glm::vec4 Sky{0.9f, 0.93f, 1.0f, 1.0f};
const glm::vec4 BoxColor{0.1f, 0.2f, 0.45f, 1.0f};

class AntiAliasing : public EngineTest::EngineTestBase, public ::testing::WithParamInterface<int>
{
protected:
    /// An off-screen surface with `samples` anti-aliasing over a camera, its flat sky, and (`withBox`) an
    /// unlit box filling the lower part of the frame with its top edge tilted by `degrees`.
    void Open(int samples, float degrees, bool withBox = true)
    {
        WindowSettings settings;
        settings.Offscreen = true;
        settings.Width = Width;
        settings.Height = Height;
        settings.Samples = samples;
        try
        {
            TheWindow = Window::Open(settings);
        } catch (const DisplayUnavailable& e)
        {
            FAIL() << "no OpenGL 3.3 context can be made here: " << e.what();
        }
        TheWindow->Attach(*App);
        TheCamera = &World().CreateObject("Camera").AddBehaviour<Camera>();
        TheCamera->BackgroundTop = TheCamera->BackgroundBottom = Sky;
        if (!withBox)
            return;
        Paint.Shader = "Unlit";
        Paint.SetColor("_Color", BoxColor);
        SceneObject& box = World().CreateObject("Box");
        box.GetTransform().SetPosition({0, -2.0f, -6.0f});
        box.GetTransform().SetRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)));
        MeshDescription mesh;
        mesh.Shape = MeshShape::Box;
        mesh.Size = {3.0f, 4.0f, 0.5f};
        auto& renderer = box.AddBehaviour<MeshRenderer>();
        renderer.SetMesh(mesh);
        renderer.SetMaterial(&Paint);
    }
    void TearDown() override { TheWindow.reset(); }

    FramePixels Frame()
    {
        Frames(1);
        FramePixels pixels;
        TheWindow->ReadPixels(pixels);
        return pixels;
    }

    /// Whether `p` is `c` within rounding and the background's one step of dither noise.
    static bool Is(glm::u8vec4 p, glm::vec4 c)
    {
        const glm::vec3 d = glm::abs(glm::vec3(p) / 255.0f - glm::vec3(c));
        return std::max({d.x, d.y, d.z}) <= 2.5f / 255.0f;
    }

    Material Paint;
    Camera* TheCamera = nullptr;
    std::unique_ptr<Window> TheWindow;
};

/// The parameter is the multisampling asked for: 4 (the game's) is smoothed, 0 is not.
TEST_P(AntiAliasing, ASmoothedEdgeHasInBetweenShadesAlongItAndNoFringe)
{
    const bool smoothed = GetParam() > 1;
    Open(GetParam(), 3.0f);
    const FramePixels frame = Frame();
    const glm::vec3 low = glm::min(glm::vec3(Sky), glm::vec3(BoxColor)) - 3.0f / 255.0f;
    const glm::vec3 high = glm::max(glm::vec3(Sky), glm::vec3(BoxColor)) + 3.0f / 255.0f;
    int columns = 0;
    int blendedColumns = 0;
    int outOfRange = 0;
    for (int x = Width / 4; x < 3 * Width / 4; ++x)
    {
        ++columns;
        bool blended = false;
        for (int y = 0; y < Height; ++y)
        {
            const glm::u8vec4 p = frame.At(x, y);
            if (Is(p, Sky) || Is(p, BoxColor))
                continue;
            blended = true;
            const glm::vec3 v = glm::vec3(p) / 255.0f;
            if (glm::any(glm::lessThan(v, low)) || glm::any(glm::greaterThan(v, high)))
                ++outOfRange;
        }
        blendedColumns += blended;
    }
    EXPECT_EQ(outOfRange, 0) << "pixels lighter or darker than both sides of the edge";
    if (smoothed)
        EXPECT_GT(blendedColumns, columns * 3 / 4) << blendedColumns << " of " << columns;
    else
        EXPECT_EQ(blendedColumns, 0);
    // Inside the box and well away from it the colours are untouched.
    EXPECT_TRUE(Is(frame.At(Width / 2, Height / 8), BoxColor)) << "inside the box";
    EXPECT_TRUE(Is(frame.At(Width / 2, Height - 10), Sky)) << "the sky";
}

INSTANTIATE_TEST_SUITE_P(Samples, AntiAliasing, ::testing::Values(4, 0));

TEST_P(AntiAliasing, TheBackgroundFollowsTheCamerasColoursFromTheNextFrame)
{
    Open(GetParam(), 0.0f, false);
    EXPECT_TRUE(Is(Frame().At(Width / 2, Height - 10), Sky));
    const glm::vec4 dusk{0.5f, 0.3f, 0.6f, 1.0f};
    TheCamera->BackgroundTop = TheCamera->BackgroundBottom = dusk;
    EXPECT_TRUE(Is(Frame().At(Width / 2, Height - 10), dusk));
    TheCamera->BackgroundTop = Sky; // a gradient again: from dusk at the bottom to the sky at the top
    const FramePixels frame = Frame();
    EXPECT_TRUE(Is(frame.At(5, Height - 1), Sky));
    EXPECT_TRUE(Is(frame.At(5, 0), dusk));
}

} // namespace
