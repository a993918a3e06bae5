// The developer panel in the real main scene, drawn by the OpenGL renderer on an off-screen surface (no
// display needed) and driven as a developer would: clicks through the pointer queue, typing through the
// panel's key and text input. The panel wins a running round, stores a money value typed in, shows the
// colliders, opens from its corner button and with F1, and takes only the input that falls on it; with the
// panel off nothing of it exists and the game gets every event.
// Set TWIRLO_SAVE_SCREENS_DIR to a folder to keep the frames as PNG files for a person to look at.
// Every test fails where no OpenGL 3.3 context can be made: the machines that run them have Mesa's.
#include "engine/backends/imgui/ImguiBackend.h"
#include "engine/debug/DebugLines.h"
#include "engine/debug/DebugPanel.h"
#include "engine/debug/OptionRegistry.h"
#include "engine/platform/BackendRegistry.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/PointerInput.h"
#include "game/app/Events.h"
#include "tests/game/ui/ScreensFixture.h"

#include <filesystem>

using namespace ScreensTest;
using Engine::DebugPanel;
using Engine::PanelKey;
using Engine::PanelRect;
using Engine::PointerInput;
using Engine::PointerPhase;

namespace {

// This program adds the panel's backend to the window set it links.
const bool installed = [] {
    Engine::Imgui::Install();
    return true;
}();

constexpr const char* DevPanel = "Dev Panel";

class DevPanelScreens : public OffscreenScreens
{
protected:
    ~DevPanelScreens() override
    {
        if (!DataDir.empty())
            std::filesystem::remove_all(DataDir);
    }

    /// MainScene on a 540 × 960 surface with DevConfig.EnableDevPanel as given, the player's data in a SQLite
    /// file, up to the main menu.
    void OpenGame(bool enablePanel)
    {
        DataDir = std::filesystem::temp_directory_path() /
                  ("twirlo-dev-panel-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(DataDir);
        PatchTemplate("configs/Dev.json",
                      [enablePanel](nlohmann::json& dev) { dev["fields"]["EnableDevPanel"] = enablePanel; });
        ASSERT_TRUE(Open(540, 960)) << "no OpenGL 3.3 context: " << Why;
        _bag.Add(Twirlo::Events::RoundFinished.Subscribe([this](bool won) { Finishes.push_back(won); }));
    }

    /// The panel, open on the page of `category`, drawn once.
    DebugPanel& ShowPage(const char* category)
    {
        DebugPanel* panel = DebugPanel::Current();
        EXPECT_NE(panel, nullptr);
        panel->SetOpen(true);
        panel->ShowCategory(category);
        Frames(2);
        return *panel;
    }

    PanelRect ItemOf(const char* category, const char* name)
    {
        const std::optional<PanelRect> rect = DebugPanel::Current()->ItemRect(category, name);
        EXPECT_TRUE(rect) << name << " was not drawn";
        return rect.value_or(PanelRect{});
    }

    /// A press and a release at `at` through the pointer queue, a frame each, then a frame for the panel to
    /// carry the click out.
    void Click(glm::vec2 at, int pointer = PointerInput::MousePointerId)
    {
        PointerInput::Push({PointerPhase::Press, at, pointer});
        Frames(1);
        PointerInput::Push({PointerPhase::Release, at, pointer});
        Frames(2);
    }

    void Key(PanelKey key)
    {
        EXPECT_TRUE(DebugPanel::OfferKey({key, true}));
        Frames(1);
        EXPECT_TRUE(DebugPanel::OfferKey({key, false}));
        Frames(2);
    }

    /// Pixels within 40 of `rgb` in every channel.
    static int CountNear(const Engine::FramePixels& frame, glm::u8vec4 rgb)
    {
        int n = 0;
        for (int y = 0; y < frame.Height; ++y)
            for (int x = 0; x < frame.Width; ++x)
            {
                const glm::ivec4 d = glm::abs(glm::ivec4(frame.At(x, y)) - glm::ivec4(rgb));
                n += d.x < 40 && d.y < 40 && d.z < 40;
            }
        return n;
    }

    std::vector<bool> Finishes;

private:
    Engine::SubscriptionBag _bag;
};

TEST_F(DevPanelScreens, AClickOnWinRoundWinsTheRoundAndMinusFiftyTypedIntoCurrentMoneyStoresZero)
{
    OpenGame(true);
    LaunchRound();
    ShowPage(DevPanel);
    const Engine::FramePixels shown = Frame("dev-panel-over-round");
    const glm::u8vec4 button = shown.At(static_cast<int>(ItemOf(DevPanel, "WinRound").Center().x),
                                        static_cast<int>(ItemOf(DevPanel, "WinRound").Center().y));
    EXPECT_GT(button.z, button.x + 60) << "no button colour where WinRound is: " << Describe(button);

    Click(ItemOf(DevPanel, "WinRound").Center());
    ASSERT_TRUE(RunUntil([this] { return !Finishes.empty(); }, 5.0)) << "the round did not end";
    EXPECT_EQ(Finishes, std::vector<bool>{true});

    Data().Money = 120;
    Frames(1);
    Click(ItemOf(DevPanel, "CurrentMoney").Center());
    EXPECT_TRUE(DebugPanel::OfferText("-50"));
    EXPECT_TRUE(DebugPanel::OfferKey({PanelKey::Other})) << "a key typed into a field reached the game";
    Frames(1);
    EXPECT_EQ(Data().Money.Value(), 120) << "applied before Enter";
    Key(PanelKey::Enter);
    EXPECT_EQ(Data().Money.Value(), 0);
    EXPECT_FALSE(DebugPanel::OfferKey({PanelKey::Other})) << "Enter ends the edit: keys are the game's again";

    TearDown(); // the window, then the application: the store is closed
    App.reset();
    const auto store = Engine::BackendRegistry::Installed().OpenPlayerStore(DataDir);
    ASSERT_TRUE(store->HasKey("Money"));
    EXPECT_EQ(store->GetInt("Money"), 0);
}

TEST_F(DevPanelScreens, ShowCollidersDrawsTheLevelsCollidersOverTheRound)
{
    OpenGame(true);
    LaunchRound();
    const int before = CountNear(Frame("dev-panel-no-colliders"), Engine::DebugLines::SolidColor);

    DebugPanel& panel = ShowPage("Engine");
    Click(ItemOf("Engine", "Show colliders").Center());
    EXPECT_TRUE(Engine::DebugLines::Shown());
    Frame("dev-panel-engine-page");
    panel.SetOpen(false);
    const int after = CountNear(Frame("dev-panel-colliders"), Engine::DebugLines::SolidColor);
    EXPECT_GT(after, before + 500) << "collider outlines: " << before << " pixels before, " << after
                                   << " after";

    // The coil's live state beside them.
    ShowPage("Coil");
    Frame("dev-panel-coil-page");
    const Engine::OptionRegistry& options = Engine::OptionRegistry::Current();
    EXPECT_GT(std::get<int>(options.Read("Coil", "Active links")), 0);
    EXPECT_NE(std::get<std::string>(options.Read("Coil", "Lead end")), "-");
    EXPECT_TRUE(ItemOf("Coil", "Following direction").Max.x > 0);
}

TEST_F(DevPanelScreens, TheCornerButtonAndF1ToggleThePanelWhichTakesOnlyTheEventsOnIt)
{
    OpenGame(true);
    DebugPanel* panel = DebugPanel::Current();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->IsOpen());
    Frames(1);
    const std::optional<PanelRect> corner = panel->ToggleButtonRect();
    ASSERT_TRUE(corner);
    Click(corner->Center(), PointerInput::FirstTouchPointerId); // a finger
    EXPECT_TRUE(panel->IsOpen());
    Key(PanelKey::Toggle);
    EXPECT_FALSE(panel->IsOpen());
    Key(PanelKey::Toggle);
    ASSERT_TRUE(panel->IsOpen());
    Frames(1);

    // A press on the panel and everything of that pointer until it lifts is the panel's, even off it; the
    // rest reaches the game in order. Keys are the game's while no field has keyboard focus.
    const glm::vec2 on = ItemOf(DevPanel, "ResetData").Center() - glm::vec2(0, 200); // within the window
    const glm::vec2 off{530, 10};
    const std::vector<Engine::RawPointerEvent> events{
        {PointerPhase::Press, off, 2},   {PointerPhase::Press, on, 3},    {PointerPhase::Move, off, 3},
        {PointerPhase::Release, off, 2}, {PointerPhase::Release, off, 3}, {PointerPhase::Move, off, 0},
        {PointerPhase::Press, off, -1}, // the space bar
    };
    for (const Engine::RawPointerEvent& e : events)
        PointerInput::Push(e);
    DebugPanel::FilterPointerInput();
    EXPECT_EQ(PointerInput::Pending(),
              (std::vector<Engine::RawPointerEvent>{events[0], events[3], events[5], events[6]}));
    PointerInput::Clear();
    EXPECT_FALSE(DebugPanel::OfferKey({PanelKey::Escape}));
    EXPECT_FALSE(DebugPanel::OfferText("x"));
}

TEST_F(DevPanelScreens, WithThePanelOffNoPanelExistsAndTheGameGetsEveryEvent)
{
    OpenGame(false);
    EXPECT_EQ(DebugPanel::Current(), nullptr);
    EXPECT_FALSE(DebugPanel::OfferKey({PanelKey::Toggle}));
    EXPECT_FALSE(DebugPanel::OfferText("`"));

    // Play, pressed through the pointer queue as a window would: the round starts.
    Engine::SceneObject* play = Find(Entity<UIWMain>(), "Play");
    ASSERT_NE(play, nullptr);
    Click(CentreOf(*play), PointerInput::FirstTouchPointerId);
    EXPECT_TRUE(RunUntil([this] { return IsCurrent<UIWGameplay>(); }, 5.0));
    EXPECT_EQ(DebugPanel::Current(), nullptr);
}

} // namespace
