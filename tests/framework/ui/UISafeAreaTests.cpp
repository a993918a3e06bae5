// UISafeArea: anchors from the screen's safe area, and the error without a rectangle.
#include "framework/ui/UISafeArea.h"
#include "tests/engine/ui/UITestSupport.h"

using namespace Engine;
using Vantor::Core::UI::UISafeArea;

namespace {

// Screen and Safe are in pixels, the expected anchors are fractions of the screen size.
struct SafeAreaCase
{
    const char* Name;
    glm::ivec2 Screen;
    ScreenRect Safe; // zero width: the whole screen
    glm::vec2 AnchorMin;
    glm::vec2 AnchorMax;
};

// The lower anchor is position / size and the upper one is (position + extent) / size. For the
// notch case the safe height is 2340 - 60 - 120 = 2160, so the anchors are 60 / 2340 and (60 +
// 2160) / 2340 = 2220 / 2340.
const SafeAreaCase SafeAreaCases[] = {
    {"whole screen", {1080, 1920}, {}, {0, 0}, {1, 1}},
    {"notch and home bar",
     {1080, 2340},
     {0, 60, 1080, 2340 - 60 - 120},
     {0, 60.0f / 2340},
     {1, 2220.0f / 2340}},
    {"landscape side cut-outs", {2400, 1080}, {100, 0, 2200, 1080}, {100.0f / 2400, 0}, {2300.0f / 2400, 1}},
};

class UISafeAreaLayout : public UITest::UITestBase, public ::testing::WithParamInterface<SafeAreaCase>
{
};

} // namespace

TEST_P(UISafeAreaLayout, AnchorsTheRectangleToTheSafeArea)
{
    const SafeAreaCase& c = GetParam();
    // The screen and its safe area are set before the behaviour is added, since it reads them at
    // that point and not again.
    Screen::SetSize(c.Screen.x, c.Screen.y);
    if (c.Safe.Width > 0)
        Screen::SetSafeArea(c.Safe);
    SceneObject& o = Fill(MakeCanvas("c").GetSceneObject(), "safe");
    o.AddBehaviour<UISafeArea>();
    const auto& rect = *o.GetBehaviour<RectTransform>();
    EXPECT_NEAR(rect.AnchorMin().x, c.AnchorMin.x, 1e-6f);
    EXPECT_NEAR(rect.AnchorMin().y, c.AnchorMin.y, 1e-6f);
    EXPECT_NEAR(rect.AnchorMax().x, c.AnchorMax.x, 1e-6f);
    EXPECT_NEAR(rect.AnchorMax().y, c.AnchorMax.y, 1e-6f);
    // With zero offsets the rectangle covers exactly the safe area.
    const ScreenRect safe = Screen::SafeArea();
    // Pixels get a wider tolerance than anchors: an anchor error of 1e-6 on a side of 2400 is
    // already 0.0024 pixels.
    EXPECT_NEAR(rect.ScreenRect().Min.y, safe.Y, 1e-2f);
    EXPECT_NEAR(rect.ScreenRect().Size.y, safe.Height, 1e-2f);
    EXPECT_NEAR(rect.ScreenRect().Min.x, safe.X, 1e-2f);
    EXPECT_NEAR(rect.ScreenRect().Size.x, safe.Width, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Cases, UISafeAreaLayout, ::testing::ValuesIn(SafeAreaCases),
                         [](const ::testing::TestParamInfo<SafeAreaCase>& c) {
                             // GoogleTest does not accept spaces in parameter names, so the labels
                             // are converted first.
                             return UITest::CaseName(c.param.Name);
                         });

using UISafeAreaTest = UITest::UITestBase;

TEST_F(UISafeAreaTest, WithoutARectangleItReportsAndDestroysItsObject)
{
    SceneObject& o = World().CreateObject("noRect");
    o.AddBehaviour<UISafeArea>();
    EXPECT_TRUE(Logs.Contains("<b>[UISafeArea]:</b> Cannot apply the safe area"));
    // The handle is taken while the object still exists, because destruction waits for the frame
    // to end and the reference o must not be used after it.
    const Handle<SceneObject> handle = o.GetHandle();
    Frames(1);
    EXPECT_FALSE(handle);
}

TEST_F(UISafeAreaTest, LaterChangesOfTheSafeAreaAreNotFollowed)
{
    SceneObject& o = Fill(MakeCanvas("c").GetSceneObject(), "safe");
    const auto& area = o.AddBehaviour<UISafeArea>();
    Screen::SetSafeArea({0, 100, 1080, 1720});
    EXPECT_EQ(o.GetBehaviour<RectTransform>()->AnchorMin(), glm::vec2(0, 0));
    // The stored rectangle also keeps the value from when the behaviour was added, here the full
    // 1080 x 1920 screen.
    EXPECT_EQ(area.SafeAreaRect(), (ScreenRect{0, 0, 1080, 1920}));
}
