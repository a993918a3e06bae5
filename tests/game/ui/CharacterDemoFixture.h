// The scene "CharacterDemo" of a copy of the game data, with the joystick variant each test chooses, and
// touches delivered through the UI event system.
#pragma once

#include "engine/app/Application.h"
#include "engine/platform/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/UIManager.h"
#include "game/gameplay/components/CControlledCharacterMovement3D.h"
#include "game/ui/UIElementJoystick.h"
#include "game/ui/UIPJoystick.h"
#include "tests/support/EngineTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

namespace DemoTest {

// Gives each test its own copy of the game data and a demo scene running on a virtual clock.
// ChooseVariant edits the copied scene file, so it has to come before Start, which loads that
// scene and finds the joystick. After that Down, MoveTo and Up play one finger's gesture, a frame
// per event, and the position helpers and Character read the result from the running world.
class CharacterDemoScene : public ::testing::Test
{
protected:
    static constexpr int Finger = 1;

    CharacterDemoScene()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterised tests have slashes in their names, which would split the path:
        // "Variants/Demo" becomes "Variants-Demo", a single folder.
        std::replace(name.begin(), name.end(), '/', '-');
        _root = std::filesystem::temp_directory_path() /
                ("twirlo-demo-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_root);
        std::filesystem::copy(TWIRLO_ASSETS_DIR, _root, std::filesystem::copy_options::recursive);
    }
    ~CharacterDemoScene() override
    {
        App.reset();
        std::filesystem::remove_all(_root);
    }

    /// Sets the demo's joystick variant ("Fixed", "FirstTouch" or "Dynamic") in the copied scene.
    void ChooseVariant(const std::string& variant)
    {
        const auto path = _root / "scenes/CharacterDemo.json";
        nlohmann::json scene;
        // The temporary stream closes at the end of this statement, so the file is no longer open
        // when it is rewritten below.
        std::ifstream(path) >> scene;
        for (auto& object : scene["objects"])
            for (auto& behaviour : object["behaviours"])
                if (behaviour["type"] == "Twirlo::AppCore::CharacterDemo")
                    behaviour["fields"]["Variant"] = variant;
        std::ofstream(path) << scene.dump(2);
    }

    /// Loads the demo on a `width` × `height` screen (`beforeLoad` may attach a window instead) and runs
    /// until the joystick panel is shown.
    void Start(int width, int height, const std::function<void(Engine::Application&)>& beforeLoad = {})
    {
        // The width and height passed in are used only without `beforeLoad`; with it, the callback
        // has to set up the screen. Either way this happens before the scene loads.
        Engine::ApplicationDef def;
        def.AssetsRoot = _root;
        def.VirtualClock = true;
        App = std::make_unique<Engine::Application>(def);
        if (beforeLoad)
            beforeLoad(*App);
        else
            Engine::Screen::SetSize(width, height);
        App->LoadSceneNow("CharacterDemo");
        // A failed assertion leaves only this function, so the caller continues with Joystick not
        // set by this call. Panel() is tested first because it can be null in early frames.
        ASSERT_TRUE(App->RunUntil([this] { return Panel() && IsShown(*Panel()); }, 5.0))
            << "the joystick panel was never shown";
        Joystick = Panel()->JoystickElement();
        ASSERT_NE(Joystick, nullptr);
    }

    Twirlo::UI::UIPJoystick* Panel() const
    {
        auto* ui = Vantor::Core::ManagersCore::Managers::Resolve<Vantor::Core::UI::Manager::UIManager>();
        return ui ? ui->ResolveUIEntity<Twirlo::UI::UIPJoystick>() : nullptr;
    }
    // Call it only with a panel obtained from Panel(): that proves the UI manager exists, which is
    // not checked again here. Panels are matched by address, not by type.
    static bool IsShown(const Twirlo::UI::UIPJoystick& panel)
    {
        auto* ui = Vantor::Core::ManagersCore::Managers::Resolve<Vantor::Core::UI::Manager::UIManager>();
        const auto& shown = ui->ShowedPanels();
        return std::any_of(shown.begin(), shown.end(), [&](const auto& p) { return p.Get() == &panel; });
    }

    void Down(glm::vec2 at)
    {
        // The three gesture methods share one pointer id, which ties press, moves and release
        // together as the same finger.
        Engine::EventSystem::PointerDown(Finger, at, Engine::PointerKind::Touch);
        App->RunFrames(1);
    }
    void MoveTo(glm::vec2 at)
    {
        Engine::EventSystem::PointerMove(Finger, at, Engine::PointerKind::Touch);
        App->RunFrames(1);
    }
    void Up(glm::vec2 at)
    {
        Engine::EventSystem::PointerUp(Finger, at, Engine::PointerKind::Touch);
        App->RunFrames(1);
    }

    /// Where the joystick's base and handle are drawn, in screen pixels.
    glm::vec2 BaseCentre() const { return Part("Base").ScreenRect().Center(); }
    glm::vec2 HandleCentre() const { return Part("Handle").ScreenRect().Center(); }
    // The name alone is not enough, since other UI objects may share it, so the part must also sit
    // under the joystick. If none matches, the test is marked failed and the joystick's own
    // rectangle is returned, as a reference has to refer to something.
    Engine::RectTransform& Part(const std::string& name) const
    {
        for (auto* rect : App->GetWorld().FindObjectsOfType<Engine::RectTransform>(true))
            if (rect->GetSceneObject().Name() == name &&
                rect->GetTransform().IsChildOf(Joystick->GetTransform()))
                return *rect;
        ADD_FAILURE() << "no " << name;
        return *Joystick->GetSceneObject().GetBehaviour<Engine::RectTransform>();
    }
    // Needs a loaded scene with at least one such component, because front() on an empty list is
    // undefined.
    Twirlo::Components::CControlledCharacterMovement3D& Character() const
    {
        return *App->GetWorld()
                    .FindObjectsOfType<Twirlo::Components::CControlledCharacterMovement3D>()
                    .front();
    }

    // Declared before App, so it is there before the application is created and outlives it.
    EngineTest::LogRecorder Logs;
    std::unique_ptr<Engine::Application> App;
    // Not owned: it points into the application's world and dangles once App is reset, until Start
    // finds it again.
    Twirlo::UI::UIElementJoystick* Joystick = nullptr;

private:
    std::filesystem::path _root;
};

} // namespace DemoTest
