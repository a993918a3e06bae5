// What canvases draw: text layout with the real font, and the draw list built from images, rounded images
// and texts in drawing order with canvas-group alpha.
#include "engine/render/Overlays.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UITestSupport.h"

using namespace Engine;

namespace {

// Adds a shortcut for tests that need only text. Tests that build their own canvases do not call
// Label, so no extra canvas gets into their draw lists.
class CanvasDrawingTest : public UITest::UITestBase
{
protected:
    // The first call makes the canvas and later calls reuse it. Labels are centred, so the
    // rectangle of a label runs half its size to each side of the canvas centre. The default size
    // is wide enough to keep short texts on one line.
    Text& Label(const std::string& text, glm::vec2 size = {1000, 200}, float fontSize = 40.0f)
    {
        if (!_canvas)
            _canvas = &MakeCanvas("canvas");
        SceneObject& o = Box(_canvas->GetSceneObject(), "label", {0, 0}, size);
        auto& t = o.AddBehaviour<Text>();
        t.SetText(text);
        t.SetFontSize(fontSize);
        return t;
    }

    Canvas* _canvas = nullptr;
};

} // namespace

TEST_F(CanvasDrawingTest, TextMakesOneQuadPerInkedCharacterAndGrowsWithIt)
{
    Text& t = Label("Hello");
    EXPECT_EQ(t.GlyphCount(), 5u);
    const float hello = t.PreferredWidth();
    EXPECT_GT(hello, 40.0f);

    t.SetText("Hello world");
    EXPECT_EQ(t.GlyphCount(), 10u) << "the space leaves no ink";
    EXPECT_GT(t.PreferredWidth(), hello * 1.8f);

    // Five letters, the dash and two more letters make 8. Counted by bytes it would be 11, since é
    // takes two bytes and the dash three.
    t.SetText("Héllo – ok");
    EXPECT_EQ(t.GlyphCount(), 8u) << "UTF-8 is decoded: é and the dash are one glyph each";

    t.SetBold(true);
    // The width follows the current face, so it has to be saved before bold is switched off for
    // the comparison.
    const float bold = t.PreferredWidth();
    t.SetBold(false);
    EXPECT_GT(bold, t.PreferredWidth()) << "bold is drawn with the wider bold face";
}

TEST_F(CanvasDrawingTest, LinesBreakAtNewlinesAndWrapBetweenWords)
{
    Text& t = Label("one two three four five six", {300, 400});
    EXPECT_GT(t.LineCount(), 1u);
    EXPECT_LE(t.LayoutWidth(), 300.0f);
    // The words have 3 + 3 + 5 + 4 + 4 + 3 = 22 letters; the spaces add nothing, whether or not a
    // line breaks at them.
    EXPECT_EQ(t.GlyphCount(), 22u) << "wrapping keeps every inked glyph";

    t.SetWrap(false);
    EXPECT_EQ(t.LineCount(), 1u);
    EXPECT_GT(t.LayoutWidth(), 300.0f) << "unwrapped text overflows its rectangle";

    // Wrapping is still off here, so the three lines come from the newlines alone.
    t.SetText("a\nb\nc");
    EXPECT_EQ(t.LineCount(), 3u);

    t.SetWrap(true);
    t.SetText("Supercalifragilistic");
    EXPECT_GT(t.LineCount(), 1u) << "a word longer than the line breaks inside";
    // The word has 20 letters, so breaking inside it neither drops a letter nor adds a hyphen.
    EXPECT_EQ(t.GlyphCount(), 20u);
}

TEST_F(CanvasDrawingTest, AlignmentPlacesTheBlockInTheRectangle)
{
    Text& t = Label("Hi", {800, 400});
    // Finds the leftmost vertex of a freshly built list for one alignment. With nothing drawn it
    // would return the starting 1e9, which fails the first check below.
    const auto inkedX = [&](TextAlignment a) {
        t.SetAlignment(a);
        DrawList2D list;
        Canvas::BuildDrawList(list);
        float minX = 1e9f;
        for (const Vertex2D& v : list.Vertices)
            minX = std::min(minX, v.Position.x);
        return minX;
    };
    const float left = inkedX(TextAlignment::MiddleLeft);
    const float centre = inkedX(TextAlignment::MiddleCenter);
    const float right = inkedX(TextAlignment::MiddleRight);
    EXPECT_NEAR(left, 140.0f, 8.0f); // the rectangle starts at 540 - 400, plus the H's bearing
    // Each step moves the text by half the free width, (800 - w) / 2, so a bound of 300 holds as
    // long as "Hi" is narrower than 200.
    EXPECT_GT(centre, left + 300.0f);
    EXPECT_GT(right, centre + 300.0f);
}

TEST_F(CanvasDrawingTest, AMissingFontIsReportedOnceAndItsTextIsNotDrawn)
{
    Text& t = Label("Hello");
    t.SetFontPath("/no/such/font.ttf");
    // The count and the two builds below all ask for the missing font, yet only one error may be
    // logged.
    EXPECT_EQ(t.GlyphCount(), 0u);
    DrawList2D list;
    Canvas::BuildDrawList(list);
    Canvas::BuildDrawList(list);
    EXPECT_TRUE(list.Vertices.empty());
    EXPECT_EQ(Logs.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(Logs.Contains("/no/such/font.ttf"));
}

TEST_F(CanvasDrawingTest, TheDrawListFollowsHierarchyAndSortingOrderWithGroupAlpha)
{
    Canvas& back = MakeCanvas("back", 0);
    Canvas& front = MakeCanvas("front", 1);
    // Built front first: sorting order, not creation order, decides.
    SceneObject& group = Fill(front.GetSceneObject(), "group");
    group.AddBehaviour<CanvasGroup>().SetAlpha(0.5f);
    SceneObject& nested = Fill(group, "nested");
    nested.AddBehaviour<CanvasGroup>().SetAlpha(0.5f);
    auto& rounded = Box(nested, "rounded", {0, 0}, {200, 100}).AddBehaviour<RoundedImage>();
    rounded.CornerRadius = 30.0f;
    rounded.Color = {1, 0, 0, 1};
    auto& label = Box(nested, "label", {0, -200}, {400, 100}).AddBehaviour<Text>();
    label.SetText("OK");
    auto& plain = Box(back.GetSceneObject(), "plain", {0, 0}, {1080, 1920}).AddBehaviour<Image>();
    plain.Color = {0, 0, 1, 1};

    // Set after the boxes are laid out, so the canvases have to rescale to the new size when the
    // list is built.
    Screen::SetSize(540, 960); // everything at half size in pixels
    DrawList2D list;
    Overlays::BuildAll(list);
    ASSERT_EQ(list.Commands.size(), 2u) << "untextured rectangles share one command, the glyphs another";
    // Four vertices per quad: one for the plain image, one for the rounded one and two for the
    // letters of "OK", 16 in all. Vertices 0 to 3 are the plain image, 4 to 7 the rounded one and
    // 8 onwards the glyphs, which the indices below rely on.
    ASSERT_EQ(list.Vertices.size(), 4u * (1 + 1 + 2));
    EXPECT_EQ(list.Vertices[0].Color, glm::vec4(0, 0, 1, 1)) << "the back canvas first";
    EXPECT_EQ(list.Vertices[4].Color, glm::vec4(1, 0, 0, 0.25f)) << "nested groups multiply";
    EXPECT_FLOAT_EQ(list.Vertices[4].Radius, 15.0f) << "corner radius in pixels";
    // The 200 x 100 box centred on (540, 960) has its corner at (440, 910), which halves to (220,
    // 455); its half size of (100, 50) halves to (50, 25).
    EXPECT_EQ(list.Vertices[4].Position, glm::vec2(220, 455));
    EXPECT_EQ(list.Vertices[4].HalfSize, glm::vec2(50, 25));
    ASSERT_NE(list.Commands[1].Texture, nullptr);
    EXPECT_EQ(list.Commands[1].Texture->Format(), TextureFormat::Alpha8);
    EXPECT_FLOAT_EQ(list.Vertices[8].Color.w, 0.25f);

    group.SetActive(false);
    // The same list is passed again without being cleared, so BuildAll has to replace its
    // contents. Only the quad of the back canvas is left.
    Overlays::BuildAll(list);
    EXPECT_EQ(list.Vertices.size(), 4u);
    back.SetEnabled(false);
    front.SetEnabled(false);
    Overlays::BuildAll(list);
    EXPECT_TRUE(list.Vertices.empty()) << "no enabled canvas, nothing drawn";
}

TEST_F(CanvasDrawingTest, ATexturedImageDrawsItsSpriteArea)
{
    Texture2D texture(4, 4, TextureFormat::Rgba8);
    auto& image = Box(MakeCanvas("c").GetSceneObject(), "sprite", {0, 0}, {100, 100}).AddBehaviour<Image>();
    // The area covers the right half of the texture in u and the first half in v, which is 2 x 2
    // of its 4 x 4 texels.
    image.SetTexture(&texture, {0.5f, 0.0f}, {1.0f, 0.5f});
    DrawList2D list;
    Canvas::BuildDrawList(list);
    ASSERT_EQ(list.Commands.size(), 1u);
    // The command holds the very pointer given to the image, so the texture has to outlive the use
    // of the list.
    EXPECT_EQ(list.Commands[0].Texture, &texture);
    EXPECT_EQ(list.Vertices[0].Uv, glm::vec2(0.5f, 0.0f));
    // Vertices 0 and 2 are opposite corners of the quad, so together they show both ends of the
    // area.
    EXPECT_EQ(list.Vertices[2].Uv, glm::vec2(1.0f, 0.5f));
}
