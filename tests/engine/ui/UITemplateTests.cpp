// A screen authored as a JSON template: every UI component and its fields come from data, and the result
// lays out, draws and clicks.
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UITestSupport.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Engine;

namespace {

// The canvas's reference size equals the screen size set by the test base, so its scale factor is
// 1 and the numbers here read as pixels. The rectangles, vertex counts and click point in the
// tests are worked out from these values, so a change here must be carried through to them.
constexpr const char* ScreenTemplate = R"({
  "name": "Screen",
  "behaviours": [
    {"type": "Engine::RectTransform"},
    {"type": "Engine::CanvasScaler", "fields": {"ReferenceResolution": [1080, 1920], "MatchWidthOrHeight": 0}},
    {"type": "Engine::Canvas", "fields": {"SortingOrder": 3}}
  ],
  "children": [
    {"name": "Panel",
     "behaviours": [
       {"type": "Engine::RectTransform",
        "fields": {"AnchorMin": [0, 0], "AnchorMax": [1, 1], "OffsetMin": [40, 100], "OffsetMax": [-40, -100]}},
       {"type": "Engine::CanvasGroup", "fields": {"Alpha": 0.5, "Interactable": true, "BlocksRaycasts": true}}
     ],
     "children": [
       {"name": "Play", "id": "play",
        "behaviours": [
          {"type": "Engine::RectTransform",
           "fields": {"AnchorMin": [0.5, 0], "AnchorMax": [0.5, 0], "Pivot": [0.5, 0],
                      "AnchoredPosition": [0, 200], "SizeDelta": [600, 180]}},
          {"type": "Engine::RoundedImage", "fields": {"Color": "#A4E100", "CornerRadius": 75, "RaycastTarget": true}},
          {"type": "Engine::Button",
           "fields": {"Interactable": true, "Transition": "ColorTint",
                      "Colors": {"Pressed": [0.5, 0.5, 0.5, 1]}}}
        ],
        "children": [
          {"name": "Label",
           "behaviours": [
             {"type": "Engine::RectTransform", "fields": {"AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeDelta": [0, 0]}},
             {"type": "Engine::Text",
              "fields": {"Text": "PLAY", "FontSize": 64, "Bold": true, "Alignment": "MiddleCenter",
                         "Wrap": false, "LineSpacing": 1, "Color": "#FFFFFF", "RaycastTarget": false}}
           ]}
        ]}
     ]}
  ]
})";

class UITemplateTest : public UITest::UITestBase
{
protected:
    UITemplateTest()
    {
        // The test name and process id both go into the directory name, so tests running in
        // parallel processes do not delete or overwrite one another's files.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _root = std::filesystem::temp_directory_path() /
                ("twirlo-ui-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // A directory left behind by an earlier run with the same process id would otherwise bring
        // its files into this test.
        std::filesystem::remove_all(_root);
        std::filesystem::create_directories(_root / "templates");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before anything reads the file.
        std::ofstream(_root / "templates/Screen.json") << ScreenTemplate;
        _assets = std::make_unique<AssetDatabase>(_root);
    }
    ~UITemplateTest() override { std::filesystem::remove_all(_root); }

    SceneObject& Instantiate()
    {
        // The ObjectTemplate is gone when this returns; the reference stays usable because the
        // object was created in the test's world.
        return ObjectTemplate(*_assets, "templates/Screen.json").Instantiate(World());
    }

    std::filesystem::path _root;
    std::unique_ptr<AssetDatabase> _assets;
};

// The index must name an existing child, since the pointer is dereferenced directly.
SceneObject& Child(SceneObject& o, std::size_t i)
{
    return o.GetTransform().Child(i)->Owner();
}

} // namespace

TEST_F(UITemplateTest, EveryComponentAndFieldComesFromData)
{
    SceneObject& screen = Instantiate();
    SceneObject& panel = Child(screen, 0);
    SceneObject& play = Child(panel, 0);
    SceneObject& label = Child(play, 0);

    EXPECT_EQ(screen.GetBehaviour<Canvas>()->SortingOrder(), 3);
    EXPECT_FLOAT_EQ(panel.GetBehaviour<CanvasGroup>()->Alpha(), 0.5f);
    // The panel stretches over the 1080 × 1920 canvas, so its corners are (0 + 40, 0 + 100) and
    // (1080 - 40, 1920 - 100), which makes the size 1000 × 1720.
    const Rect2D panelRect = panel.GetBehaviour<RectTransform>()->CanvasRect();
    EXPECT_EQ(panelRect.Min, glm::vec2(40, 100));
    EXPECT_EQ(panelRect.Size, glm::vec2(1000, 1720));
    // The anchor is the panel's bottom centre, (40 + 500, 100). The position raises it to (540,
    // 300), and the pivot (0.5, 0) puts the left edge half a width away, at 540 - 300 = 240.
    const Rect2D playRect = play.GetBehaviour<RectTransform>()->CanvasRect();
    EXPECT_EQ(playRect.Min, glm::vec2(240, 300));
    EXPECT_EQ(playRect.Size, glm::vec2(600, 180));
    EXPECT_FLOAT_EQ(play.GetBehaviour<RoundedImage>()->CornerRadius, 75.0f);
    EXPECT_EQ(play.GetBehaviour<Button>()->Colors.Pressed, glm::vec4(0.5f, 0.5f, 0.5f, 1));
    const Text& text = *label.GetBehaviour<Text>();
    EXPECT_EQ(text.GetText(), "PLAY");
    EXPECT_TRUE(text.Bold());
    EXPECT_FALSE(text.RaycastTarget);

    DrawList2D list;
    Canvas::BuildDrawList(list);
    // One quad of four vertices for the face and one per letter of "PLAY" give 20; the panel has
    // no graphic and adds none.
    EXPECT_EQ(list.Vertices.size(), 4u * (1 + 4)) << "the button face and four letters";
    // The face's colour is opaque, so the 0.5 comes from the CanvasGroup two levels of data above,
    // on the parent object.
    EXPECT_FLOAT_EQ(list.Vertices[0].Color.w, 0.5f);
}

TEST_F(UITemplateTest, TheAuthoredButtonClicksThroughTheLabel)
{
    SceneObject& screen = Instantiate();
    Button& play = *Child(Child(screen, 0), 0).GetBehaviour<Button>();
    int clicks = 0;
    auto sub = play.OnClick.Subscribe([&clicks] { ++clicks; });
    // This is the centre of the button's rectangle, (240 + 300, 300 + 90). The stretched label
    // covers it too, but has RaycastTarget off, so the press reaches the button.
    EventSystem::PointerDown(1, {540, 390}, PointerKind::Touch);
    EXPECT_EQ(play.CurrentState(), SelectionState::Pressed);
    // The same pointer id is released at the same point, so the movement is zero, below the drag
    // threshold of 10, and it counts as a click.
    EventSystem::PointerUp(1, {540, 390}, PointerKind::Touch);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UITemplateTest, BadUIDataNamesTheField)
{
    std::ofstream(_root / "templates/Bad.json") << R"({"name": "Bad", "behaviours": [
        {"type": "Engine::Text", "fields": {"Alignment": "Sideways"}}]})";
    try
    {
        ObjectTemplate(*_assets, "templates/Bad.json").Instantiate(World());
        // Reached when nothing was thrown. FAIL records the failure and returns, so a template
        // that loads cannot pass unnoticed.
        FAIL() << "expected an AssetError";
    } catch (const AssetError& e)
    {
        EXPECT_NE(std::string(e.what()).find("Alignment"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Sideways"), std::string::npos) << e.what();
    }
}

TEST_F(UITemplateTest, AWorldSpaceCanvasComesFromDataAndABadModeNamesFileAndPath)
{
    std::ofstream(_root / "templates/Label.json") << R"({"name": "Label", "scale": 0.01, "behaviours": [
        {"type": "Engine::RectTransform", "fields": {"SizeDelta": [150, 40]}},
        {"type": "Engine::Canvas", "fields": {"RenderMode": "WorldSpace"}},
        {"type": "Engine::Text", "fields": {"Text": "x1"}}]})";
    SceneObject& label = ObjectTemplate(*_assets, "templates/Label.json").Instantiate(World());
    EXPECT_TRUE(label.GetBehaviour<Canvas>()->IsWorldSpace());
    DrawList2D overlay;
    // This list holds what is drawn over the screen, so a canvas that read its mode from the data
    // leaves it empty although it has text.
    Canvas::BuildDrawList(overlay);
    EXPECT_TRUE(overlay.Vertices.empty());

    std::ofstream(_root / "templates/Bad.json") << R"({"name": "Bad", "behaviours": [
        {"type": "Engine::RectTransform"},
        {"type": "Engine::Canvas", "fields": {"RenderMode": "World"}}]})";
    try
    {
        ObjectTemplate(*_assets, "templates/Bad.json").Instantiate(World());
        FAIL() << "expected an AssetError";
    } catch (const AssetError& e)
    {
        EXPECT_EQ(e.File(), "templates/Bad.json") << e.what();
        // Behaviours are indexed from zero, so 1 is the Canvas, the second entry.
        EXPECT_EQ(e.JsonPath(), "/behaviours/1/fields/RenderMode") << e.what();
        // The rejected value "World" does not contain "WorldSpace", so merely echoing it would not
        // satisfy this search.
        EXPECT_NE(e.Message().find("WorldSpace"), std::string::npos)
            << "names the modes there are: " << e.what();
    }
}
