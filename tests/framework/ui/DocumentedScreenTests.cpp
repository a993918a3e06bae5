// The screen template shown in docs/ui.md loads as written, lays out inside the safe area and plays.
#include "engine/core/AssetDatabase.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/ui/Text.h"
#include "framework/ui/PIButton.h"
#include "tests/engine/ui/UITestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace Engine;
using Vantor::Utilities::PIButton;

namespace {

/// The first ```json block of docs/ui.md.
std::string DocumentedTemplate()
{
    std::ifstream in(std::string(TWIRLO_DOCS_DIR) + "/ui.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    const std::string open = "```json\n";
    const auto begin = doc.find(open);
    // With no opening fence, begin is npos and the sum wraps round to 7, so this search can still
    // find a fence; the check of begin below rejects that case.
    const auto end = doc.find("```", begin + open.size());
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    // With begin at 100 and end at 150 the length is 150 - 100 - 8 = 42, the text between the two
    // fence lines.
    return doc.substr(begin + open.size(), end - begin - open.size());
}

class DocumentedScreenTest : public UITest::UITestBase
{
protected:
    DocumentedScreenTest()
    {
        _root = std::filesystem::temp_directory_path() / ("twirlo-ui-doc-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_root);
        // An ofstream creates no directories, so this must come before the write. The temporary
        // stream closes at the end of its statement, which leaves the file complete before the
        // database is made.
        std::filesystem::create_directories(_root / "templates");
        std::ofstream(_root / "templates/MainMenu.json") << DocumentedTemplate();
        _assets = std::make_unique<AssetDatabase>(_root);
    }
    ~DocumentedScreenTest() override { std::filesystem::remove_all(_root); }

    std::filesystem::path _root;
    std::unique_ptr<AssetDatabase> _assets;
};

} // namespace

TEST_F(DocumentedScreenTest, TheExampleLoadsLaysOutInTheSafeAreaAndPresses)
{
    ASSERT_FALSE(DocumentedTemplate().empty());
    Screen::SetSize(1080, 2340);
    // The height is 2160, which leaves 120 pixels free below the area and 60 above it.
    Screen::SetSafeArea({0, 120, 1080, 2340 - 120 - 60});
    SceneObject& screen = ObjectTemplate(*_assets, "templates/MainMenu.json").Instantiate(World());
    auto* button = screen.GetBehaviourInChildren<PIButton>();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->MainPartPI);
    EXPECT_EQ(button->MainPartPI->Color, button->ButtonColor());
    // 18 is the button's default shadow height, applied as the bottom offset of the face.
    EXPECT_EQ(button->MainPartPI->GetSceneObject().GetBehaviour<RectTransform>()->OffsetMin().y, 18.0f);

    // The canvas is 1080 units wide: the 2340-pixel-tall screen is 2340 units tall, the safe area starts at
    // 120.
    const Rect2D play = button->GetSceneObject().GetBehaviour<RectTransform>()->ScreenRect();
    // The button's lower edge lies 240 units above the bottom of the safe area; measured from the
    // screen edge it would be at 240.
    EXPECT_FLOAT_EQ(play.Min.y, 120.0f + 240.0f);
    EXPECT_FLOAT_EQ(play.Center().x, 540.0f);

    int clicks = 0;
    auto sub = button->OnClick.Subscribe([&clicks] { ++clicks; });
    EventSystem::PointerDown(1, play.Center(), PointerKind::Touch);
    Frames(3);
    EXPECT_LT(button->GetTransform().LocalScale().x, 1.0f);
    EventSystem::PointerUp(1, play.Center(), PointerKind::Touch);
    // The click is counted inside PointerUp, so no frame is needed between the two.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(screen.GetBehaviourInChildren<Text>()->GetText(), "PLAY");
}
