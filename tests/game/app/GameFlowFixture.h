// A fixture for the application flow: an assets folder holding the shipped configs, templates, screens,
// sounds and project settings, with two small levels in place of the shipped level list, and the main
// scene's services built from a template: the managers (MConfig, MData in memory, MWorld, MGame, MPause,
// MCamera, MSound with its two sources, MVibrations), the operations, the UI manager with the shipped screens
// and AppParameters. No scene is loaded, so no automatic system runs: a level's coil lies still, and only the
// test raises the win and lose conditions.
#pragma once

#include "engine/core/AssetDatabase.h"
#include "engine/core/Time.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Platform.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ui/UIM.h"
#include "game/app/AppCore.h"
#include "game/app/AppParameters.h"
#include "game/managers/LevelData.h"
#include "game/managers/MData.h"
#include "game/managers/MGame.h"
#include "game/managers/MVibrations.h"
#include "game/managers/MWorld.h"
#include "game/ui/UIWGameplay.h"
#include "game/ui/UIWMain.h"
#include "game/ui/UIWRoundEnd.h"
#include "tests/support/EngineTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace GameFlowTest {

using Twirlo::AppManagers::MData;
using Twirlo::AppManagers::MGame;
using Twirlo::AppManagers::MWorld;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Core::UI::UIWindow;
using Vantor::Core::UI::Manager::UIManager;

/// A level: LevelData on the root naming a coil with a camera focus.
inline std::string LevelFile(const std::string& name)
{
    return R"({"name": ")" + name +
           R"(", "behaviours": [{"type": "LevelData", "fields": {"Player": {"ref": "coil"}}}],
        "children": [{"name": "Coil", "id": "coil", "position": [0, 0.5, 0],
            "behaviours": [{"type": "CTwirlo", "fields": {"CameraFocus": {"ref": "focus"}}}],
            "children": [{"name": "CameraFocus", "id": "focus"}]}]})";
}

/// The main scene's services, as scene objects (the items of a scene's "objects" or a template's "children").
inline std::string GameObjects(bool loadLevelInMenu)
{
    return R"(
        {"name": "Managers", "behaviours": [
            {"type": "Twirlo::AppManagers::MConfig", "fields": {"_devConfig": {"asset": "configs/Dev.json"},
                "_coreConfig": {"asset": "configs/Core.json"}, "_levelsConfig": {"asset": "configs/Levels.json"},
                "_curvesConfig": {"asset": "configs/Curves.json"}}},
            {"type": "Twirlo::AppManagers::MData"}, {"type": "Twirlo::AppManagers::MWorld"},
            {"type": "Twirlo::AppManagers::MGame"}, {"type": "Twirlo::AppManagers::MPause"},
            {"type": "Twirlo::AppManagers::MCamera", "fields": {"_mainCamera": {"ref": "mainCamera"}}}]},
        {"name": "MSound", "behaviours": [{"type": "Twirlo::AppManagers::MSound", "fields": {
            "_soundsConfig": {"asset": "configs/Sounds.json"}, "_musicSource": {"ref": "musicSource"},
            "_soundSource": {"ref": "soundSource"}}}],
         "children": [{"name": "MusicSource", "id": "musicSource", "behaviours": [{"type": "Engine::AudioSource"}]},
                      {"name": "SoundSource", "id": "soundSource", "behaviours": [{"type": "Engine::AudioSource"}]}]},
        {"name": "MVibrations", "behaviours": [{"type": "Twirlo::AppManagers::MVibrations",
            "fields": {"_vibrationsConfig": {"asset": "configs/Vibrations.json"}}}]},
        {"name": "Operations", "behaviours": [{"type": "Vantor::Core::OperationsCore::Operations"},
            {"type": "Twirlo::AppOperations::OnLevelLoadedOperation"},
            {"type": "Twirlo::AppOperations::PreloadOperation"},
            {"type": "Twirlo::AppOperations::OnGameplayStartOperation"},
            {"type": "Twirlo::AppOperations::OnGameplayFinishOperation"},
            {"type": "Twirlo::AppOperations::OpenMainMenuOperation"},
            {"type": "Twirlo::AppOperations::ShowRateUsOperation"},
            {"type": "Twirlo::AppOperations::RestartLevelOperation"},
            {"type": "Twirlo::AppOperations::LeaveToMenuOperation"}]},
        {"name": "UI", "layer": "UI", "behaviours": [
            {"type": "Engine::CanvasScaler", "fields": {"ReferenceResolution": [1080, 1920], "MatchWidthOrHeight": 0}},
            {"type": "Engine::Canvas"},
            {"type": "Vantor::Core::UI::Manager::UIManager", "fields": {"_uiConfig": {"asset": "configs/UI.json"}}}]},
        {"name": "Main Camera", "id": "mainCamera", "position": [0, 3, 10],
         "behaviours": [{"type": "Engine::Camera", "fields": {"IsMain": true}}]},
        {"name": "AppParameters", "behaviours": [{"type": "Twirlo::AppCore::AppParameters",
            "fields": {"_loadLevelInMenu": )" +
           std::string(loadLevelInMenu ? "true" : "false") + "}}]}";
}

/// The temporary assets folder.
class GameAssets
{
public:
    GameAssets()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _root = std::filesystem::temp_directory_path() /
                ("twirlo-flow-" + std::string(info->test_suite_name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_root);
        std::filesystem::create_directories(_root);
        const std::filesystem::path shipped(TWIRLO_ASSETS_DIR);
        for (const char* dir : {"configs", "templates", "materials", "audio", "sounds", "scenes"})
            std::filesystem::copy(shipped / dir, _root / dir, std::filesystem::copy_options::recursive);
        std::filesystem::copy(shipped / "project.json", _root / "project.json");
        Write("templates/levels/Small_0.json", LevelFile("Small_0"));
        Write("templates/levels/Small_1.json", LevelFile("Small_1"));
        Write("configs/Levels.json", R"({"type": "Twirlo::Configs::LevelsConfig", "fields": {
            "WhenAllLevelsCompletedChoose": "LoopAll", "Interval": [0, 1],
            "Levels": ["templates/levels/Small_0.json", "templates/levels/Small_1.json"],
            "DefaultRoundReward": 50, "RoundRewardIncreasePerInterval": 10, "RoundRewardIncreaseInterval": 5,
            "MaxRoundReward": 500}})");
    }
    ~GameAssets() { std::filesystem::remove_all(_root); }
    GameAssets(const GameAssets&) = delete;
    GameAssets& operator=(const GameAssets&) = delete;

    void Write(const std::string& path, const std::string& text) const
    {
        std::filesystem::create_directories((_root / path).parent_path());
        std::ofstream(_root / path, std::ios::binary) << text;
    }
    const std::filesystem::path& Root() const noexcept { return _root; }

private:
    std::filesystem::path _root;
};

/// Frames covering `seconds` of game time at 60 frames a second.
inline int FramesOf(double seconds)
{
    return static_cast<int>(std::lround(seconds * 60.0));
}

/// The flow on the services above. Start() builds them and runs until the managers and the three windows
/// have registered, then clears the start-up fade cover at once.
class GameFlow : public ::testing::Test
{
protected:
    ~GameFlow() override { App.reset(); }

    void Start(bool loadLevelInMenu)
    {
        Assets.Write("templates/Game.json", R"({"name": "Game", "children": [)" +
                                                GameObjects(loadLevelInMenu) + ExtraObjects + "]}");
        Engine::ApplicationDef def;
        def.AssetsRoot = Assets.Root();
        def.VirtualClock = true;
        def.DataDir = DataDir;
        App = std::make_unique<Engine::Application>(def);
        App->Assets().Template("templates/Game.json").Instantiate(App->GetWorld());
        ASSERT_TRUE(App->RunUntil(
            [] {
                UIManager* ui = Managers::Resolve<UIManager>();
                return Managers::Resolve<MGame>() && Managers::Resolve<Twirlo::AppManagers::MVibrations>() &&
                       ui && ui->ResolveUIEntity<Twirlo::UI::UIWMain>() &&
                       ui->ResolveUIEntity<Twirlo::UI::UIWGameplay>() &&
                       ui->ResolveUIEntity<Twirlo::UI::UIWRoundEnd>();
            },
            5.0));
        Vantor::Core::UI::UIM::FadeOut(0.0f).Forget();
    }

    MGame& Game() { return *Managers::Resolve<MGame>(); }
    MWorld& World() { return *Managers::Resolve<MWorld>(); }
    MData& Data() { return *Managers::Resolve<MData>(); }
    UIManager& UI() { return *Managers::Resolve<UIManager>(); }
    template <class T>
    T& Screen()
    {
        return *UI().ResolveUIEntity<T>();
    }
    UIWindow* CurrentWindow() { return UI().CurrentWindow().Value().Get(); }
    float CoverAlpha() { return UI().FadeCanvasGroup()->Alpha(); }
    std::size_t LevelsInScene()
    {
        return App->GetWorld().FindObjectsOfType<Twirlo::DataContainers::LevelData>(true).size();
    }
    void Frames(int n) { App->RunFrames(n); }

    EngineTest::LogRecorder Logs; // first in, last out: sees the application's shut-down too
    GameAssets Assets;
    std::string ExtraObjects; ///< more scene objects for Start: ", {...}, {...}"
    std::filesystem::path DataDir; ///< where Start keeps the player's data; empty: in memory
    std::unique_ptr<Engine::Application> App;
};

} // namespace GameFlowTest
