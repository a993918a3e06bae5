// World-space canvases without a GPU: where their panel lies in the world, the scale factor they are laid out
// at for the camera's distance, the order the renderer gets them in, and that nothing lays them out unless a
// renderer asks (a headless run pays nothing for them).
#include "engine/render/WorldOverlays.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UITestSupport.h"

#include <cmath>

using namespace Engine;

namespace {

/// A camera at (0, 0, depth) looking down −Z that shows `pixelsAtUnitDepth` pixels per world unit at depth 1.
WorldView ViewFrom(float depth, float pixelsAtUnitDepth = 1000.0f)
{
    WorldView view;
    view.CameraPosition = {0, 0, depth};
    view.CameraForward = {0, 0, -1};
    view.PixelsPerUnit = pixelsAtUnitDepth;
    return view;
}

glm::vec3 ToWorld(const WorldBatch& batch, glm::vec2 plane)
{
    return glm::vec3(batch.PlaneToWorld * glm::vec4(plane, 0, 1));
}

class WorldCanvasTest : public UITest::UITestBase
{
protected:
    /// A world-space canvas of `size` canvas units about `pivot`, on an object at `position` whose scale
    /// makes a canvas unit 0.01 world units.
    Canvas& MakeWorldCanvas(const std::string& name, glm::vec3 position, glm::vec2 size = {200, 50},
                            glm::vec2 pivot = glm::vec2(0.5f))
    {
        SceneObject& o = World().CreateObject(name);
        o.GetTransform().SetPosition(position);
        o.GetTransform().SetLocalScale(glm::vec3(0.01f));
        auto& rect = o.AddBehaviour<RectTransform>();
        rect.SetSizeDelta(size);
        rect.SetPivot(pivot);
        auto& canvas = o.AddBehaviour<Canvas>();
        canvas.RenderMode = CanvasRenderMode::WorldSpace;
        return canvas;
    }

    WorldDrawList Build(const WorldView& view)
    {
        WorldDrawList list;
        WorldOverlays::BuildAll(list, view);
        return list;
    }
};

} // namespace

TEST_F(WorldCanvasTest, ThePanelLiesInItsObjectsPlaneAboutItsPivotAndStaysOffTheScreenAndThePointer)
{
    Canvas& canvas = MakeWorldCanvas("label", {1, 2, 0}, {200, 50}, {0.5f, 0.0f});
    SceneObject& right = Element(canvas.GetSceneObject(), "right", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0});
    right.AddBehaviour<Image>().Color = {0, 0, 1, 1};

    // 8 world units away, 1000 / 8 pixels per world unit: a canvas unit spans 1.25 pixels, laid out at
    // the next quarter-octave step up, 2^(1/2).
    const WorldDrawList list = Build(ViewFrom(8.0f));
    EXPECT_NEAR(canvas.ScaleFactor(), std::sqrt(2.0f), 1e-5f);
    ASSERT_EQ(list.Batches.size(), 1u);
    ASSERT_EQ(list.Geometry.Vertices.size(), 4u);
    const WorldBatch& batch = list.Batches[0];
    EXPECT_EQ(batch.IndexCount, 6u);
    EXPECT_FLOAT_EQ(batch.Depth, 8.0f);
    // The right half of a 2 × 0.5 panel whose bottom centre is the object's origin, whatever the factor.
    const auto& v = list.Geometry.Vertices;
    const glm::vec3 low = ToWorld(batch, v[0].Position);
    const glm::vec3 high = ToWorld(batch, v[2].Position);
    EXPECT_NEAR(glm::distance(low, glm::vec3(1, 2, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(high, glm::vec3(2, 2.5f, 0)), 0.0f, 1e-5f);

    DrawList2D overlay;
    Canvas::BuildDrawList(overlay);
    EXPECT_TRUE(overlay.Vertices.empty()) << "a world canvas is not drawn over the screen";
    EXPECT_TRUE(Canvas::RootsInDrawOrder().empty());
    const glm::vec2 plane = right.GetBehaviour<RectTransform>()->ScreenRect().Center();
    EXPECT_EQ(HitName(plane), "<none>") << "the pointer does not hit world panels";

    // Turned and moved, the panel follows its object.
    canvas.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    const WorldDrawList turned = Build(ViewFrom(8.0f));
    ASSERT_EQ(turned.Batches.size(), 1u);
    const glm::vec3 turnedHigh = ToWorld(turned.Batches[0], turned.Geometry.Vertices[2].Position);
    EXPECT_NEAR(glm::distance(turnedHigh, glm::vec3(1, 2.5f, -1)), 0.0f, 1e-5f);
}

TEST_F(WorldCanvasTest, TextIsLaidOutAboutAsLargeAsItShowsAndKeepsItsWorldSize)
{
    Canvas& canvas = MakeWorldCanvas("label", {0, 0, 0});
    auto& text = canvas.GetSceneObject().AddBehaviour<Text>();
    text.SetText("x3");
    text.SetFontSize(36.0f);
    text.SetBold(true);

    float firstWorldWidth = 0.0f;
    for (const float depth : {2.0f, 5.0f, 13.0f, 40.0f})
    {
        SCOPED_TRACE(depth);
        const WorldView view = ViewFrom(depth);
        const WorldDrawList list = Build(view);
        ASSERT_EQ(list.Batches.size(), 1u);
        ASSERT_EQ(list.Geometry.Vertices.size(), 8u) << "two glyphs";
        // Pixels one canvas unit spans there, and what it was laid out at: never less, at most a quarter
        // octave more, so glyphs are rasterised at about the size they show.
        const float shown = view.PixelsPerWorldUnitAt({0, 0, 0}) * 0.01f;
        EXPECT_GE(canvas.ScaleFactor(), shown * 0.9999f);
        EXPECT_LE(canvas.ScaleFactor(), shown * std::exp2(0.25f) * 1.0001f);

        const float worldWidth = text.LayoutWidth() * 0.01f;
        if (firstWorldWidth == 0.0f)
            firstWorldWidth = worldWidth;
        EXPECT_NEAR(worldWidth, firstWorldWidth, firstWorldWidth * 0.05f)
            << "the label keeps its size in the world";
    }
}

TEST(WorldCanvasScale, StepsUpToTheNextQuarterOctave)
{
    const float q = std::exp2(0.25f);
    struct Case
    {
        float Pixels, Factor;
    };
    for (const Case c :
         {Case{1.0f, 1.0f}, Case{1.001f, q}, Case{2.0f, 2.0f}, Case{0.5f, 0.5f}, Case{0.6f, std::exp2(-0.5f)},
          Case{3.0f, std::exp2(1.75f)}, Case{1e9f, 1024.0f}, Case{1e-9f, 1.0f / 1024.0f}, Case{0.0f, 1.0f},
          Case{-2.0f, 1.0f}, Case{std::nanf(""), 1.0f}, Case{INFINITY, 1.0f}})
        EXPECT_NEAR(Canvas::WorldScaleFactorFor(c.Pixels), c.Factor, c.Factor * 1e-5f) << c.Pixels;
}

TEST_F(WorldCanvasTest, TheRendererGetsPanelsFarthestFirstAndOnlyThoseThatDraw)
{
    for (const float z : {-5.0f, -20.0f, -10.0f})
    {
        Canvas& canvas = MakeWorldCanvas("at" + std::to_string(static_cast<int>(-z)), {0, 0, z});
        Fill(canvas.GetSceneObject(), "fill").AddBehaviour<Image>();
    }
    MakeWorldCanvas("empty", {0, 0, -30}); // nothing to draw: no batch
    Canvas& off = MakeWorldCanvas("off", {0, 0, -40});
    Fill(off.GetSceneObject(), "fill").AddBehaviour<Image>();
    off.SetEnabled(false);
    Canvas& inactive = MakeWorldCanvas("inactive", {0, 0, -50});
    Fill(inactive.GetSceneObject(), "fill").AddBehaviour<Image>();
    inactive.GetSceneObject().SetActive(false);

    const WorldDrawList list = Build(ViewFrom(0.0f));
    ASSERT_EQ(list.Batches.size(), 3u);
    EXPECT_FLOAT_EQ(list.Batches[0].Depth, 20.0f);
    EXPECT_FLOAT_EQ(list.Batches[1].Depth, 10.0f);
    EXPECT_FLOAT_EQ(list.Batches[2].Depth, 5.0f);
    for (const WorldBatch& b : list.Batches)
        EXPECT_EQ(b.IndexCount, 6u);
}

TEST_F(WorldCanvasTest, AHeadlessRunNeverLaysWorldPanelsOut)
{
    int builds = 0;
    const int counter = WorldOverlays::Add([&builds](WorldDrawList&, const WorldView&) { ++builds; });
    Canvas& canvas = MakeWorldCanvas("label", {0, 0, 0});
    auto& text = canvas.GetSceneObject().AddBehaviour<Text>();
    text.SetText("x1");
    Frames(30);
    EXPECT_EQ(builds, 0) << "only a renderer builds the world overlays";
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 1.0f) << "never laid out for a camera";
    WorldOverlays::Remove(counter);
}
