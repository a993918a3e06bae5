// RectTransform layout: anchors (point and stretch), pivot, anchored position, size delta, offsets and the
// canvas scaler at several screen sizes, as a table; then what makes a laid-out element lay out again.
#include "engine/ui/CanvasScaler.h"
#include "tests/engine/ui/UITestSupport.h"

#include <functional>

using namespace Engine;

namespace {

// Checks where an element lands for given anchors, pivot, position, size and screen. Each table
// row sets up one element, and the parameterized test compares its rectangle in canvas units and
// in screen pixels; the two differ by the canvas's scale factor. The separate tests after it
// change a parent, the screen or the element itself and read the rectangle again, so a stale
// layout would show. Rectangles are a minimum corner and a size, with y growing upwards from the
// bottom left.
struct LayoutCase
{
    const char* Name;
    glm::ivec2 Screen;
    // 0 takes the factor from the width, 1 from the height, and values between blend the two.
    float Match; // the scaler's MatchWidthOrHeight
    // Runs on an element that already has Box's default layout, so a row sets just what it is
    // about.
    std::function<void(RectTransform&)> Setup;
    Rect2D ExpectedCanvas;
    Rect2D ExpectedScreen;
};

// With both anchors on one point there is no anchor span to add to, so the size delta is the
// element's size.
void Point(RectTransform& r, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 position, glm::vec2 size)
{
    r.SetAnchors(anchor, anchor);
    r.SetPivot(pivot);
    r.SetAnchoredPosition(position);
    r.SetSizeDelta(size);
}

// The offsets run from the lower anchor to the minimum corner and from the upper anchor to the
// maximum corner, so a positive lower and a negative upper offset shrink the element. The pivot is
// left as it was.
void Stretch(RectTransform& r, glm::vec2 min, glm::vec2 max, glm::vec2 offsetMin, glm::vec2 offsetMax)
{
    r.SetAnchors(min, max);
    r.SetOffsetMin(offsetMin);
    r.SetOffsetMax(offsetMax);
}

Rect2D R(float x, float y, float w, float h)
{
    return Rect2D{{x, y}, {w, h}};
}

const LayoutCase LayoutCases[] = {
    {"centred point",
     {1080, 1920},
     0.0f,
     [](RectTransform& r) {
         Point(r, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
     },
     R(440, 910, 200, 100),
     R(440, 910, 200, 100)},
    {"point moved by anchored position",
     {1080, 1920},
     0.0f,
     [](RectTransform& r) {
         // From the centred 440, 910: 440 + 30 = 470 and 910 - 40 = 870.
         Point(r, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -40}, {200, 100});
     },
     R(470, 870, 200, 100),
     R(470, 870, 200, 100)},
    {"top-right corner with pivot at the element's corner",
     {1080, 1920},
     0.0f,
     [](RectTransform& r) {
         // The pivot lands at 1080 - 20 = 1060 and 1920 - 10 = 1910. Being the top-right corner,
         // it puts the minimum at 960, 1860.
         Point(r, {1, 1}, {1, 1}, {-20, -10}, {100, 50});
     },
     R(960, 1860, 100, 50),
     R(960, 1860, 100, 50)},
    {"bottom-left pivot",
     {1080, 1920},
     0.0f,
     [](RectTransform& r) {
         Point(r, {0, 0}, {0, 0}, {10, 20}, {100, 50});
     },
     R(10, 20, 100, 50),
     R(10, 20, 100, 50)},
    {"full stretch",
     {1080, 1920},
     0.0f,
     [](RectTransform& r) {
         Stretch(r, {0, 0}, {1, 1}, {0, 0}, {0, 0});
     },
     R(0, 0, 1080, 1920),
     R(0, 0, 1080, 1920)},
    {"stretch with offsets",
     {1080, 1920},
     0.0f,
     [](RectTransform& r) {
         // 1080 - 10 - 30 = 1040 wide and 1920 - 20 - 40 = 1860 high.
         Stretch(r, {0, 0}, {1, 1}, {10, 20}, {-30, -40});
     },
     R(10, 20, 1040, 1860),
     R(10, 20, 1040, 1860)},
    {"horizontal stretch, vertical point",
     {1080, 1920},
     0.0f,
     [](RectTransform& r) {
         r.SetAnchors({0, 0.5f}, {1, 0.5f});
         // On the stretched axis the delta adds to the anchor span, 1080 - 100 = 980; on the other
         // axis it is the height itself.
         r.SetSizeDelta({-100, 80});
     },
     R(50, 920, 980, 80),
     R(50, 920, 980, 80)},
    {"stretch offsets with an off-centre pivot",
     {1080, 1920},
     0.0f,
     [](RectTransform& r) {
         // Set before the offsets, which must give the same corners for any pivot: the 540 x 960
         // anchor area less 10 on each side.
         r.SetPivot({0.2f, 0.9f});
         Stretch(r, {0, 0}, {0.5f, 0.5f}, {10, 10}, {-10, -10});
     },
     R(10, 10, 520, 940),
     R(10, 10, 520, 940)},
    {"half-size screen: canvas keeps its units",
     {540, 960},
     0.0f,
     [](RectTransform& r) {
         Point(r, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
     },
     R(440, 910, 200, 100),
     R(220, 455, 100, 50)},
    {"wide screen matched on width: factor 2",
     {2160, 1920},
     0.0f,
     [](RectTransform& r) {
         // The factor is 2160 / 1080 = 2, so the canvas is just 960 units high and the top edge
         // sits at 960, not 1920.
         Point(r, {0.5f, 1}, {0.5f, 1}, {0, 0}, {200, 100});
     },
     R(440, 860, 200, 100),
     R(880, 1720, 400, 200)},
    {"wide screen matched on height: factor 1",
     {2160, 1920},
     1.0f,
     [](RectTransform& r) {
         // The factor stays 1 and the canvas becomes 2160 units wide, which moves its centre to x
         // = 1080.
         Point(r, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
     },
     R(980, 910, 200, 100),
     R(980, 910, 200, 100)},
    {"half blend of a 2x wide, 0.5x tall screen: factor 1",
     {2160, 960},
     0.5f,
     [](RectTransform& r) {
         // The width asks for 2 and the height for 0.5. The even blend is their geometric mean, 1;
         // an arithmetic one would give 1.25.
         Stretch(r, {0, 0}, {1, 1}, {0, 0}, {0, 0});
     },
     R(0, 0, 2160, 960),
     R(0, 0, 2160, 960)},
};

class RectTransformLayout : public UITest::UITestBase, public ::testing::WithParamInterface<LayoutCase>
{
};

void ExpectRect(const Rect2D& actual, const Rect2D& expected, const char* what)
{
    EXPECT_NEAR(actual.Min.x, expected.Min.x, 1e-3f) << what;
    EXPECT_NEAR(actual.Min.y, expected.Min.y, 1e-3f) << what;
    EXPECT_NEAR(actual.Size.x, expected.Size.x, 1e-3f) << what;
    EXPECT_NEAR(actual.Size.y, expected.Size.y, 1e-3f) << what;
}

} // namespace

TEST_P(RectTransformLayout, PlacesTheElementInCanvasUnitsAndScreenPixels)
{
    const LayoutCase& c = GetParam();
    // Set before the canvas is made, so the row's screen size holds from the first layout.
    Screen::SetSize(c.Screen.x, c.Screen.y);
    Canvas& canvas = MakeCanvas("canvas", 0, c.Match);
    auto& rect = *Box(canvas.GetSceneObject(), "element", {0, 0}, {100, 100}).GetBehaviour<RectTransform>();
    c.Setup(rect);
    ExpectRect(rect.CanvasRect(), c.ExpectedCanvas, "canvas rect");
    ExpectRect(rect.ScreenRect(), c.ExpectedScreen, "screen rect");
    EXPECT_NEAR(rect.Rect().Size.x, c.ExpectedCanvas.Size.x, 1e-3f);
    // Rect is in the element's own units with the pivot as origin: 200 wide with a pivot of 0.5
    // starts at -100.
    EXPECT_NEAR(rect.Rect().Min.x, -c.ExpectedCanvas.Size.x * rect.Pivot().x, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, RectTransformLayout, ::testing::ValuesIn(LayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& c) {
                             return UITest::CaseName(c.param.Name);
                         });

using RectTransformTest = UITest::UITestBase;

TEST_F(RectTransformTest, OffsetsAndSizeDeltaDescribeTheSameRectangle)
{
    Canvas& canvas = MakeCanvas("canvas");
    auto& rect = *Box(canvas.GetSceneObject(), "e", {0, 0}, {100, 100}).GetBehaviour<RectTransform>();
    rect.SetPivot({0.25f, 0.75f});
    rect.SetOffsetMin({-40, -10});
    EXPECT_EQ(rect.OffsetMin(), glm::vec2(-40, -10));
    rect.SetOffsetMax({60, 30});
    EXPECT_EQ(rect.OffsetMin(), glm::vec2(-40, -10))
        << "moving the top-right corner keeps the bottom-left one";
    EXPECT_EQ(rect.OffsetMax(), glm::vec2(60, 30));
    // The distance between the two offsets: 60 + 40 = 100 and 30 + 10 = 40, whatever the pivot.
    EXPECT_EQ(rect.SizeDelta(), glm::vec2(100, 40));
    ExpectRect(rect.CanvasRect(), R(500, 950, 100, 40), "rect");
}

TEST_F(RectTransformTest, ChildrenFollowTheirParentAndItsScale)
{
    Canvas& canvas = MakeCanvas("canvas");
    SceneObject& panel = Element(canvas.GetSceneObject(), "panel", {0, 0}, {0, 0}, {0, 0}, {400, 200});
    // Puts the panel's bottom-left corner on the canvas's, and makes that corner the point it is
    // scaled about further down.
    panel.GetBehaviour<RectTransform>()->SetPivot({0, 0});
    SceneObject& plain = World().CreateObject("plain", &panel); // no RectTransform: passes its parent on
    // Anchored to the right half of the panel at full height: x 200 to 400 of its 400 units.
    auto& child = *Element(plain, "child", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0}).GetBehaviour<RectTransform>();
    ExpectRect(child.CanvasRect(), R(200, 0, 200, 200), "before");

    panel.GetBehaviour<RectTransform>()->SetSizeDelta({800, 200});
    ExpectRect(child.CanvasRect(), R(400, 0, 400, 200), "after the parent grew");

    // Position and size both halve towards the pivot at the canvas's corner: 400 becomes 200, and
    // 400 x 200 becomes 200 x 100.
    panel.GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    ExpectRect(child.CanvasRect(), R(200, 0, 200, 100), "after the parent shrank about its pivot");
    EXPECT_EQ(child.CanvasScale(), glm::vec2(0.5f));
    EXPECT_EQ(child.Rect().Size, glm::vec2(400, 200)) << "its own units are unscaled";
}

TEST_F(RectTransformTest, ScreenChangesRelayoutAndLocalPositionRoundTrips)
{
    Canvas& canvas = MakeCanvas("canvas");
    // Centred 50 units in from the top-right corner and 100 wide, so it starts at 1080 - 50 - 50 =
    // 980.
    auto& rect = *Element(canvas.GetSceneObject(), "e", {1, 1}, {1, 1}, {-50, -50}, {100, 100})
                      .GetBehaviour<RectTransform>();
    ExpectRect(rect.ScreenRect(), R(980, 1820, 100, 100), "1080 x 1920");
    Screen::SetSize(540, 960);
    ExpectRect(rect.ScreenRect(), R(490, 910, 50, 50), "540 x 960");
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 0.5f);

    // Local position is relative to the parent's pivot (the canvas centre).
    EXPECT_EQ(rect.LocalPosition(), glm::vec2(490, 910));
    // The anchor lies 540, 960 from the parent's pivot, so a local position of zero needs the
    // opposite as anchored position.
    rect.SetLocalPosition({0, 0});
    EXPECT_EQ(rect.AnchoredPosition(), glm::vec2(-540, -960));
    ExpectRect(rect.CanvasRect(), R(490, 910, 100, 100), "moved to the centre");
}

TEST_F(RectTransformTest, ElementsOutsideACanvasLayOutAgainstTheScreenInPixels)
{
    SceneObject& o = World().CreateObject("loose");
    auto& rect = o.AddBehaviour<RectTransform>();
    // With a zero size delta the element is exactly its anchor area: full width and the lower half
    // of the 1920 pixel height.
    rect.SetAnchors({0, 0}, {1, 0.5f});
    rect.SetSizeDelta({0, 0});
    ExpectRect(rect.ScreenRect(), R(0, 0, 1080, 960), "loose");
    EXPECT_FLOAT_EQ(rect.PixelsPerUnit(), 1.0f);
}

TEST_F(RectTransformTest, TheCanvasObjectsOwnRectangleFillsTheCanvas)
{
    // Twice the reference size, so the canvas rectangle and the pixel rectangle cannot be
    // confused.
    Screen::SetSize(2160, 3840);
    Canvas& canvas = MakeCanvas("canvas");
    auto& own = *canvas.GetSceneObject().GetBehaviour<RectTransform>();
    own.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f}); // ignored: the canvas drives it
    own.SetSizeDelta({10, 10});
    ExpectRect(own.CanvasRect(), R(0, 0, 1080, 1920), "canvas units");
    ExpectRect(own.ScreenRect(), R(0, 0, 2160, 3840), "pixels");
    EXPECT_EQ(canvas.Size(), glm::vec2(1080, 1920));
}

TEST(CanvasScaler, ScaleToFitKeepsTheWholeReferenceResolutionOnScreen)
{
    struct Case
    {
        glm::vec2 Screen;
        float Factor;
    };
    Engine::CanvasScaler scaler;
    scaler.ScaleMode = Engine::CanvasScaleMode::ScaleToFit;
    // The smaller of the two ratios wins: 1280 x 720 gives 1.6 and 0.375, and 360 x 1000 gives
    // 0.45 and about 0.52.
    scaler.ReferenceResolution = {800.0f, 1920.0f};
    for (const Case c :
         {Case{{1080, 1920}, 1.0f},  // a phone: the height binds
          Case{{1280, 720}, 0.375f}, // landscape: the height binds
          Case{{360, 1000}, 0.45f},  // very tall: the width binds, so nothing is cut at the sides
          Case{{800, 1920}, 1.0f}, Case{{0, 1920}, 1.0f}}) // a degenerate screen falls back to 1
        EXPECT_FLOAT_EQ(scaler.FactorFor(c.Screen), c.Factor) << c.Screen.x << " x " << c.Screen.y;
}
