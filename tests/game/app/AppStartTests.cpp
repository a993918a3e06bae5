// The start of the application from its first scene: the loading screen and its caption, the main scene's
// start-up in order (preload, managers, systems, the level behind the menu, AppInitialized, the main menu,
// the fade), the loading screen leaving once the application is initialised, and the platform switches of
// a release build.
#include "engine/async/Awaitables.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/TypeRegistration.h"
#include "engine/ui/Text.h"
#include "framework/core/operations/Operations.h"
#include "framework/ecs/BaseSystem.h"
#include "framework/ecs/SystemsContainer.h"
#include "game/app/AppLoader.h"
#include "game/app/operations/OnGameplayFinishOperation.h"
#include "game/app/operations/OnGameplayStartOperation.h"
#include "game/app/operations/OnLevelLoadedOperation.h"
#include "game/app/operations/OpenMainMenuOperation.h"
#include "game/app/operations/PreloadOperation.h"
#include "game/app/operations/ShowRateUsOperation.h"
#include "tests/game/app/GameFlowFixture.h"

#include <functional>
#include <optional>

namespace AppStartTest {

/// A manager whose start-up takes two seconds of game time.
class SlowManager final : public Vantor::Core::ManagersCore::Manager<SlowManager>
{
public:
    // The tests use this both as the earliest time the application may report itself initialised
    // and as the length of the window in which the caption can be watched.
    static constexpr double StartUpSeconds = 2.0;

protected:
    Engine::AsyncTask<> ManagerInitialization() override { co_await Engine::Delay(StartUpSeconds); }
};

} // namespace AppStartTest

// The scene text in MainScene names this type as a string, so the two spellings must agree.
ENGINE_REGISTER_TYPE(AppStartTest::SlowManager, Engine::Behaviour)

using namespace GameFlowTest;
using AppStartTest::SlowManager;
using Twirlo::AppCore::AppCore;
using Twirlo::AppCore::AppLoader;
using Twirlo::UI::UIWMain;

namespace {

/// Everything a main scene needs for the coil systems to start too, and a slow manager.
std::string MainScene(bool loadLevelInMenu)
{
    // GameObjects returns a comma-separated run of objects with no trailing comma, so the text
    // after it has to begin with one.
    return R"({"name": "MainScene", "objects": [)" + GameObjects(loadLevelInMenu) + R"(,
        {"name": "Input", "id": "input", "layer": "UI", "behaviours": [{"type": "Engine::PointerSurface"},
            {"type": "Vantor::Modules::Input::MInput", "fields": {"_inputImage": {"ref": "input"}}}]},
        {"name": "Slow", "behaviours": [{"type": "AppStartTest::SlowManager"}]},
        {"name": "AppCore", "behaviours": [{"type": "Twirlo::AppCore::AppCore"}]}]})";
}

// Boots a real first scene and lets it carry on to the main scene. Tests that need their own main
// scene write it into Assets before calling Boot, and watchers are hooked up through Boot's
// callback.
class AppStart : public ::testing::Test
{
protected:
    // The body runs before any member is destroyed, so the application shuts down while the log
    // recorder, the assets folder and the subscription bag still exist.
    ~AppStart() override { App.reset(); }

    /// Boots the first scene of the project in `root`; `beforeLoad` runs in the new application first.
    void Boot(const std::filesystem::path& root, const std::function<void()>& beforeLoad = {})
    {
        Engine::ApplicationDef def;
        def.AssetsRoot = root;
        App = std::make_unique<Engine::Application>(def);
        // The application exists here but no scene does, so a subscription or flag set now is in
        // place before the first scene's objects are created.
        if (beforeLoad)
            beforeLoad();
        App->LoadSceneNow(*App->Assets().Settings().FirstScene());
    }

    Engine::SceneObject* LoadingScreen() { return App->GetWorld().FindObject("LoadingScreen"); }
    std::string Caption()
    {
        Engine::SceneObject* text = App->GetWorld().FindObject("LoadingText");
        // Gives an empty string once the caption object is gone, so the caption can be read in any
        // frame.
        return text ? text->GetBehaviour<Engine::Text>()->GetText() : std::string();
    }
    UIManager* UI() { return Managers::Resolve<UIManager>(); }
    // Null until the UI manager has registered, which lets a RunUntil condition poll it from the
    // first frame.
    UIWindow* CurrentWindow() { return UI() ? UI()->CurrentWindow().Value().Get() : nullptr; }

    /// What held when AppInitialized turned true.
    struct AtInitialized
    {
        double Time = 0;
        bool SlowManagerRegistered = false;
        bool SystemsInitialized = false;
        std::size_t Levels = 0;
        bool MenuOpen = false;
        bool LoadingScreenThere = false;
    };
    void WatchInitialization()
    {
        // The filter drops false, so a flag that starts or is reset to false takes no snapshot.
        _bag.Add(AppCore::AppInitialized.AsStream().Where([](bool on) { return on; }).Subscribe([this] {
            AtInitialized a;
            a.Time = Engine::Time::Now();
            a.SlowManagerRegistered = Managers::Resolve<SlowManager>() != nullptr;
            auto systems = Vantor::Core::ECS::Systems::AllSystemsInitialization();
            // The catalog must also hold something, so that a completed task does not count as
            // success when there are no systems to start.
            a.SystemsInitialized =
                systems.IsCompleted() && !Vantor::Core::ECS::SystemsContainer::Instance()->Catalog().empty();
            a.Levels = App->GetWorld().FindObjectsOfType<Twirlo::DataContainers::LevelData>(true).size();
            // The main window must resolve first. Otherwise a missing window and no current window
            // would both be null, compare equal and count as an open menu.
            a.MenuOpen = UI() && UI()->ResolveUIEntity<UIWMain>() &&
                         CurrentWindow() == UI()->ResolveUIEntity<UIWMain>();
            a.LoadingScreenThere = LoadingScreen() != nullptr;
            // Stored last and whole, because the test waits for this optional to gain a value.
            Initialized = a;
        }));
    }

    EngineTest::LogRecorder Logs;
    GameAssets Assets;
    std::unique_ptr<Engine::Application> App;
    std::optional<AtInitialized> Initialized;

private:
    Engine::SubscriptionBag _bag;
};

} // namespace

TEST_F(AppStart, TheMainSceneStartsUpInOrderAndTheLoadingScreenLeavesOnceTheMenuIsUp)
{
    for (const bool loadLevelInMenu : {true, false})
    {
        // Without this the second pass would find the first pass's snapshot and stop waiting at
        // once.
        Initialized.reset();
        Assets.Write("scenes/MainScene.json", MainScene(loadLevelInMenu));
        Boot(Assets.Root(), [this] { WatchInitialization(); });
        ASSERT_NE(LoadingScreen(), nullptr);
        EXPECT_EQ(Engine::SceneManager::ActiveSceneName(), "Boot");

        ASSERT_TRUE(App->RunUntil([this] { return Initialized.has_value(); }, 10.0)) << loadLevelInMenu;
        EXPECT_EQ(Engine::SceneManager::ActiveSceneName(), "MainScene");
        EXPECT_GE(Initialized->Time, SlowManager::StartUpSeconds) << "every manager is awaited";
        EXPECT_TRUE(Initialized->SlowManagerRegistered);
        EXPECT_TRUE(Initialized->SystemsInitialized) << "then every system";
        // The count tells the two passes apart: the level must already be there when the flag
        // turns, or not be loaded at all.
        EXPECT_EQ(Initialized->Levels, loadLevelInMenu ? 1u : 0u) << "then the level behind the menu";
        EXPECT_FALSE(Initialized->MenuOpen) << "the menu opens after the announcement";
        EXPECT_TRUE(Initialized->LoadingScreenThere);
        EXPECT_EQ(Engine::Time::TargetFrameRate(), AppCore::TargetFrameRate);

        Engine::SceneObject* loader = LoadingScreen();
        ASSERT_NE(loader, nullptr);
        // The handle turns false when the object is destroyed. The raw pointer cannot show that,
        // so it is not used after the halfway check.
        const auto loaderHandle = loader->GetHandle();
        // 15 frames at 60 a second, the middle of a 30-frame fade.
        App->RunFrames(FramesOf(0.25));
        const float halfway = loader->GetBehaviour<Engine::CanvasGroup>()->Alpha();
        EXPECT_GT(halfway, 0.0f);
        EXPECT_LT(halfway, 1.0f) << "the loading screen fades out";
        EXPECT_NE(CurrentWindow(), nullptr);
        EXPECT_EQ(CurrentWindow(), UI()->ResolveUIEntity<UIWMain>()) << "the main menu is open";
        // 15 + 12 = 27 frames, or 0.45 seconds, is just short of the end of the fade; the 6 frames
        // that follow make 33, or 0.55 seconds, just past it.
        App->RunFrames(FramesOf(0.2));
        EXPECT_TRUE(loaderHandle) << "the fade lasts half a second";
        App->RunFrames(FramesOf(0.1));
        EXPECT_FALSE(loaderHandle) << "then the loading screen is gone";

        // 33 + 36 = 69 frames, or 1.15 seconds since initialisation, which leaves a margin over
        // the one-second clearing of the cover.
        App->RunFrames(FramesOf(0.6));
        EXPECT_FLOAT_EQ(UI()->FadeCanvasGroup()->Alpha(), 0.0f) << "the cover clears over a second";
        EXPECT_EQ(UI()->FadeImage()->Color, glm::vec4(0, 0, 0, 1)) << "later fades are black";
        EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u);
        // Boot builds the new application before its assignment releases the old one, so without
        // this reset the two would exist side by side in the second pass.
        App.reset();
    }
}

TEST_F(AppStart, TheLoadingCaptionCyclesThroughThreeDotCountsEveryThreeTenthsOfASecond)
{
    Assets.Write("scenes/MainScene.json", MainScene(false));
    Boot(Assets.Root());
    EXPECT_EQ(Caption(), "Loading") << "the caption of the scene data until the first change";
    std::vector<std::string> seen{Caption()};
    int firstChange = -1;
    // 120 - 5 = 115 frames, ending shortly before the slow manager is done, so the loading screen
    // is still waiting throughout. At 18 frames a change that gives six changes, just enough for
    // the seven captions expected below.
    for (int frame = 1; frame <= FramesOf(SlowManager::StartUpSeconds) - 5; ++frame)
    {
        App->RunFrames(1);
        if (Caption() != seen.back())
        {
            seen.push_back(Caption());
            if (firstChange < 0)
                firstChange = frame;
        }
    }
    EXPECT_NEAR(firstChange, FramesOf(AppLoader::CaptionInterval), 1);
    // The bare caption appears once: after three dots the cycle returns to one dot, not to none.
    const std::vector<std::string> cycle = {"Loading",  "Loading.",  "Loading..", "Loading...",
                                            "Loading.", "Loading..", "Loading..."};
    // Checked before the resize, which would pad a short list with empty strings; a longer list is
    // cut to the part being compared.
    ASSERT_GE(seen.size(), cycle.size());
    seen.resize(cycle.size());
    EXPECT_EQ(seen, cycle);
}

TEST_F(AppStart, ALoaderThatFindsTheApplicationInitializedFadesOutRightAway)
{
    Assets.Write("scenes/MainScene.json", R"({"name": "MainScene", "objects": [{"name": "Empty"}]})");
    // Nothing in this main scene raises the flag, so it is set by hand before the loader exists.
    Boot(Assets.Root(), [] { AppCore::AppInitialized = true; });
    const auto loader = LoadingScreen()->GetHandle();
    App->RunFrames(3);
    EXPECT_EQ(Engine::SceneManager::ActiveSceneName(), "MainScene");
    EXPECT_TRUE(loader) << "the loading screen survives the switch of scenes";
    // Counts a full fade from this frame on, with two frames to spare, wherever in the previous
    // three frames the fade began.
    App->RunFrames(FramesOf(AppLoader::FadeOutDuration) + 2);
    EXPECT_FALSE(loader);
}

TEST_F(AppStart, AMissingMainSceneKeepsTheLoadingScreenAndReportsTheFailure)
{
    // Must come before Boot, which starts loading the main scene.
    std::filesystem::remove(Assets.Root() / "scenes/MainScene.json");
    Boot(Assets.Root());
    // Twice the half-second fade, so a loader that faded out despite the failure would be gone by
    // now.
    App->RunFrames(FramesOf(1.0));
    EXPECT_EQ(Engine::SceneManager::ActiveSceneName(), "Boot");
    EXPECT_NE(LoadingScreen(), nullptr);
    EXPECT_TRUE(Logs.Contains("Couldn't load scene 'MainScene'"));
}

TEST(AppParametersOfABuild, AReleaseBuildSwitchesMultiTouchAndTheLogOff)
{
    for (const auto kind : {Engine::BuildKind::Development, Engine::BuildKind::Release})
    {
        const Engine::Application app; // what the start-up switches goes with it
        // The build kind has to be set before SetAppParameters, whose switches depend on it.
        Engine::Platform::SetBuild(kind);
        AppCore::SetAppParameters();
        const bool development = kind == Engine::BuildKind::Development;
        EXPECT_EQ(Engine::Time::TargetFrameRate(), 60);
        EXPECT_EQ(Engine::Platform::MultiTouchEnabled(), development);
        EXPECT_EQ(Engine::Log::IsEnabled(), development);
    }
}

TEST_F(AppStart, TheShippedScenesBootToTheMainMenuWithEveryOperationInPlace)
{
    Boot(TWIRLO_ASSETS_DIR);
    // Waits for both conditions because the menu opens only after the flag turns.
    ASSERT_TRUE(App->RunUntil([this] { return AppCore::AppInitialized.Value() && CurrentWindow(); }, 40.0))
        << "the shipped main scene reaches its main menu";
    EXPECT_EQ(CurrentWindow(), UI()->ResolveUIEntity<UIWMain>());
    // 72 frames, longer than both the loading screen's fade and the one-second clearing of the
    // cover.
    App->RunFrames(FramesOf(1.2));
    EXPECT_EQ(LoadingScreen(), nullptr);
    EXPECT_FLOAT_EQ(UI()->FadeCanvasGroup()->Alpha(), 0.0f);
    using Vantor::Core::OperationsCore::Operations;
    namespace Ops = Twirlo::AppOperations;
    // Looked up by type, so an operation left out of the shipped scene fails here under its own
    // name.
    for (const std::type_index op : {std::type_index(typeid(Ops::PreloadOperation)),
                                     std::type_index(typeid(Ops::OnLevelLoadedOperation)),
                                     std::type_index(typeid(Ops::OnGameplayStartOperation)),
                                     std::type_index(typeid(Ops::OnGameplayFinishOperation)),
                                     std::type_index(typeid(Ops::OpenMainMenuOperation)),
                                     std::type_index(typeid(Ops::ShowRateUsOperation))})
        EXPECT_NE(Operations::Find(op), nullptr) << Engine::TypeRegistry::QualifiedNameOf(op);
    EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), 0u);
}
