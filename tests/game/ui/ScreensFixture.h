// The game's screens as the player meets them: a copy of the shipped assets, the real MainScene started on
// the virtual clock (the start-up opens the main menu and clears the fade), and taps at the screen position
// of a control, computed from its RectTransform and delivered through the pointer event system.
//
// Tests may patch a shipped template before the scene starts (PatchTemplate), for variants of the editor
// data such as a settings panel without a sound button.
#pragma once

#include "engine/core/Time.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ui/UIManager.h"
#include "game/managers/MData.h"
#include "game/ui/UIPLevelIndicator.h"
#include "game/ui/UIPMoneyIndicator.h"
#include "game/ui/UIPSettings.h"
#include "game/ui/UIWGameplay.h"
#include "game/ui/UIWMain.h"
#include "game/ui/UIWRoundEnd.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/support/EngineTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

namespace ScreensTest {

using Twirlo::AppManagers::MData;
using Twirlo::UI::UIWGameplay;
using Twirlo::UI::UIWMain;
using Twirlo::UI::UIWRoundEnd;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Core::UI::Manager::UIManager;

class ScreensBase : public ::testing::Test
{
protected:
    ScreensBase()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _root =
            std::filesystem::temp_directory_path() /
            ("twirlo-screens-" + UITest::CaseName(std::string(info->test_suite_name()) + "-" + info->name()) +
             "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_root);
        std::filesystem::copy(TWIRLO_ASSETS_DIR, _root, std::filesystem::copy_options::recursive);
    }
    ~ScreensBase() override
    {
        App.reset();
        std::filesystem::remove_all(_root);
    }

    /// Edits a template of the copied assets (before Start) with `edit`.
    void PatchTemplate(const std::string& path, const std::function<void(nlohmann::json&)>& edit)
    {
        nlohmann::json tree;
        std::ifstream(_root / path) >> tree;
        edit(tree);
        std::ofstream(_root / path) << tree.dump(2);
    }

    /// Writes a file of the copied assets (before Start), a level of the test's own for example.
    void WriteAsset(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories((_root / path).parent_path());
        std::ofstream(_root / path) << text;
    }

    /// An application over the copied assets that has loaded MainScene; `beforeLoad` runs in between (a
    /// window attached there sets the screen size). Player data stays in memory unless DataDir names a
    /// folder.
    void CreateApp(const std::function<void(Engine::Application&)>& beforeLoad = {})
    {
        Engine::ApplicationDef def;
        def.AssetsRoot = _root;
        def.VirtualClock = true;
        def.DataDir = DataDir;
        def.Analytics = Analytics;
        App = std::make_unique<Engine::Application>(def);
        if (beforeLoad)
            beforeLoad(*App);
        App->LoadSceneNow("MainScene");
    }

    /// An application on a `width` × `height` screen (set before the scene loads, as a window's) that has
    /// loaded MainScene.
    void CreateAppOnScreen(int width, int height,
                           const std::function<void(Engine::Application&)>& beforeLoad = {})
    {
        CreateApp([&](Engine::Application& app) {
            Engine::Screen::SetSize(width, height);
            if (beforeLoad)
                beforeLoad(app);
        });
    }

    /// Starts MainScene on a `width` × `height` screen and runs until the main menu is up and the fade cover
    /// has cleared; `beforeLoad` runs before the scene loads.
    void Start(int width = 1080, int height = 1920,
               const std::function<void(Engine::Application&)>& beforeLoad = {})
    {
        CreateAppOnScreen(width, height, beforeLoad);
        ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>() && !FadeBlocks(); }, 10.0))
            << "the main menu never opened over a cleared screen";
    }

    bool RunUntil(const std::function<bool()>& condition, double timeout)
    {
        return App->RunUntil(condition, timeout);
    }
    void Frames(int n) { App->RunFrames(n); }

    UIManager& UI() const
    {
        auto* manager = Managers::Resolve<UIManager>();
        EXPECT_NE(manager, nullptr);
        return *manager;
    }
    MData& Data() const { return *Managers::Resolve<MData>(); }

    template <class T>
    T& Entity() const
    {
        T* entity = UI().ResolveUIEntity<T>();
        EXPECT_NE(entity, nullptr);
        return *entity;
    }
    template <class T>
    bool IsCurrent() const
    {
        auto* manager = Managers::Resolve<UIManager>();
        if (!manager)
            return false;
        auto* entity = manager->ResolveUIEntity<T>();
        return entity && manager->CurrentWindow().Value().Get() == entity;
    }
    /// True while the fade cover takes the pointer.
    bool FadeBlocks() const
    {
        const Engine::Image* cover = UI().FadeImage();
        return cover && cover->RaycastTarget;
    }

    /// The scene object named `name` below `entity` (depth first), or nullptr.
    static Engine::SceneObject* Find(const Engine::Behaviour& entity, const std::string& name)
    {
        return FindIn(entity.GetSceneObject(), name);
    }
    /// The scene object named `name` below `o` (depth first), or nullptr.
    static Engine::SceneObject* FindIn(const Engine::SceneObject& o, const std::string& name)
    {
        for (const Engine::Transform* child : o.GetTransform().Children())
        {
            if (child->Owner().Name() == name)
                return &child->Owner();
            if (Engine::SceneObject* found = FindIn(child->Owner(), name))
                return found;
        }
        return nullptr;
    }
    template <class T>
    static T& Part(const Engine::Behaviour& entity, const std::string& name)
    {
        Engine::SceneObject* o = Find(entity, name);
        EXPECT_NE(o, nullptr) << name;
        T* part = o ? o->GetBehaviour<T>() : nullptr;
        EXPECT_NE(part, nullptr) << name;
        return *part;
    }

    /// The centre of `object`'s rectangle in screen pixels.
    static glm::vec2 CentreOf(const Engine::SceneObject& object)
    {
        return object.GetBehaviour<Engine::RectTransform>()->ScreenRect().Center();
    }
    /// A finger touching down and lifting at the centre of `object`, then a frame.
    void Tap(const Engine::SceneObject& object, int finger = 1)
    {
        const glm::vec2 at = CentreOf(object);
        Engine::EventSystem::PointerDown(finger, at, Engine::PointerKind::Touch);
        Frames(1);
        Engine::EventSystem::PointerUp(finger, at, Engine::PointerKind::Touch);
        Frames(1);
    }
    void Tap(const Engine::Behaviour& entity, const std::string& name, int finger = 1)
    {
        Engine::SceneObject* o = Find(entity, name);
        ASSERT_NE(o, nullptr) << name;
        Tap(*o, finger);
    }

    /// Taps play and runs until the gameplay window is up and the screen is clear again.
    void LaunchRound()
    {
        Tap(Entity<UIWMain>(), "Play");
        ASSERT_TRUE(RunUntil([this] { return IsCurrent<UIWGameplay>() && !FadeBlocks(); }, 10.0));
    }

    std::unique_ptr<Engine::Application> App;
    EngineTest::LogRecorder Logs;
    std::filesystem::path DataDir;       ///< where the player's data is saved; empty: in memory
    Engine::AnalyticsSettings Analytics; ///< where the game's analytics events go; empty: nowhere

private:
    std::filesystem::path _root;
};

/// The screens drawn by the OpenGL renderer on an off-screen surface (EGL, no display needed). Open fails,
/// with the reason in Why, where no OpenGL 3.3 context can be made.
class OffscreenScreens : public ScreensBase
{
protected:
    void TearDown() override { _window.reset(); }

    /// MainScene on an off-screen surface of `width` × `height`, up to the main menu over a cleared screen.
    bool Open(int width, int height)
    {
        Engine::WindowSettings settings;
        settings.Offscreen = true;
        settings.Width = width;
        settings.Height = height;
        try
        {
            CreateApp([&](Engine::Application& app) {
                _window = Engine::Window::Open(settings);
                _window->Attach(app);
            });
        } catch (const Engine::DisplayUnavailable& e)
        {
            Why = e.what();
            return false;
        }
        EXPECT_TRUE(RunUntil([this] { return IsCurrent<UIWMain>() && !FadeBlocks(); }, 10.0));
        return true;
    }

    /// The next frame, saved as `name`.png when TWIRLO_SAVE_SCREENS_DIR names a folder.
    Engine::FramePixels Frame(const std::string& name)
    {
        Frames(1);
        if (const char* dir = std::getenv("TWIRLO_SAVE_SCREENS_DIR"); dir && *dir)
            _window->SaveScreenshot(std::string(dir) + "/" + name + ".png");
        Engine::FramePixels pixels;
        _window->ReadPixels(pixels);
        return pixels;
    }

    std::string Why;

private:
    std::unique_ptr<Engine::Window> _window;
};

/// A pixel as "rgb(r, g, b)".
inline std::string Describe(glm::u8vec4 p)
{
    return "rgb(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

} // namespace ScreensTest
