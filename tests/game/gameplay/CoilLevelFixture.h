// A small fixture level for the coil systems: a temp project with the game's layers, configs and
// templates, a scene with the managers the coil systems resolve, boxes placed by the test and a coil whose
// tuning each test chooses; events and per-frame samples of the coil are recorded.
#pragma once

#include "engine/core/AssetDatabase.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/reactive/Ticks.h"
#include "engine/ui/PointerEvents.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/managers/MWorld.h"
#include "tests/support/EngineTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace CoilTest {

using Twirlo::LinkColor;
using Twirlo::Components::CTwirlo;

struct Event
{
    double Time;
    std::string Name;
    std::size_t Sample; ///< index of the frame's sample taken last before the event
};

struct Sample
{
    glm::vec3 Lead, Following, LeadDir;
    bool Reversed, Landed;
};

/// A temp project with the game's layers and configs, a scene with the input manager, the pool and the
/// configuration manager, and a coil whose tuning each test chooses. Ground and obstacles are boxes placed
/// by the test. Tuning unless a test says otherwise: 5 links of 0.2 (coil height 1), XVelocity 2,
/// YVelocity 9, no link lost on collision.
class CoilLevel : public ::testing::Test
{
protected:
    CoilLevel()
    {
        _root = std::filesystem::temp_directory_path() / ("twirlo-move-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_root);
        const auto recursive = std::filesystem::copy_options::recursive;
        std::filesystem::create_directories(_root / "scenes");
        for (const char* dir : {"configs", "materials", "templates"})
            std::filesystem::copy(std::filesystem::path(TWIRLO_ASSETS_DIR) / dir, _root / dir, recursive);
        std::filesystem::copy(std::filesystem::path(TWIRLO_ASSETS_DIR) / "project.json",
                              _root / "project.json");
        std::ofstream(_root / "scenes/Test.json") << R"({"objects": [
            {"name": "Surface", "id": "surface", "behaviours": [{"type": "Engine::PointerSurface"}]},
            {"name": "Pool", "behaviours": [{"type": "Engine::ObjectPool"}]},
            {"name": "Managers", "behaviours": [
                {"type": "Twirlo::AppManagers::MConfig", "fields": {
                    "_devConfig": {"asset": "configs/Dev.json"}, "_coreConfig": {"asset": "configs/Core.json"},
                    "_levelsConfig": {"asset": "configs/Levels.json"}, "_curvesConfig": {"asset": "configs/Curves.json"}}},
                {"type": "Twirlo::AppManagers::MData"}, {"type": "Twirlo::AppManagers::MWorld"},
                {"type": "Twirlo::AppManagers::MGame"},
                {"type": "Vantor::Modules::Input::MInput", "fields": {"_inputImage": {"ref": "surface"}}}]}]})";
        Engine::ApplicationDef def;
        def.AssetsRoot = _root;
        def.VirtualClock = true;
        App = std::make_unique<Engine::Application>(def);
        App->LoadSceneNow("Test");
    }
    ~CoilLevel() override
    {
        App.reset();
        std::filesystem::remove_all(_root);
    }

    /// A box of ground (or of another layer) from `min` to `max`, 2 deep.
    void Box(glm::vec2 min, glm::vec2 max, const char* layer = "Ground")
    {
        Engine::SceneObject& o = App->GetWorld().CreateObject(layer);
        o.SetLayer(Engine::LayerMask::NameToLayer(layer));
        o.GetTransform().SetPosition(glm::vec3((min + max) / 2.0f, 0));
        o.AddBehaviour<Engine::BoxCollider>().SetSize(glm::vec3(max - min, 2));
    }

    /// The coil standing at `start`, with `active` links, `spare` hidden ones and extra tuning fields.
    CTwirlo& PlaceCoil(glm::vec3 start, const std::string& tuning = "", int active = 5, int spare = 10)
    {
        std::string links;
        for (int i = 0; i < active + spare; ++i)
            links += std::string(i ? "," : "") + R"({"name": "link)" + std::to_string(i) +
                     R"(", "active": )" + (i < active ? "true" : "false") +
                     R"(, "layer": "TwirloLinks", "behaviours": [{"type": "CTwirloLink"},
                         {"type": "Engine::BoxCollider", "fields": {"Size": [0.6, 0.1, 0.6], "IsTrigger": true}}]})";
        std::ofstream(_root / "templates/TestCoil.json")
            << R"({"name": "Coil", "layer": "TwirloLinks", "behaviours": [{"type": "CTwirlo", "fields": {
                "XVelocity": 2, "YVelocity": 9, "PerLinkHeight": 0.2, "MaxDistanceBetweenLinks": 0.3,
                "LinksLostOnCollision": 0, "BurstVelocity": 6, "MinBurstAngle": 30, "MaxBurstAngle": 160,
                "AfterBurstAngleVelocity": 360, "LinksPerBurstSecond": 5)"
            << (tuning.empty() ? "" : ", " + tuning) << R"(,
                "End1": {"ref": "end1"}, "End2": {"ref": "end2"}, "CameraFocus": {"ref": "focus"},
                "LinksParent": {"ref": "links"}}}],
            "children": [{"name": "End1", "id": "end1"}, {"name": "End2", "id": "end2"},
                         {"name": "Focus", "id": "focus"}, {"name": "Links", "id": "links", "children": [)"
            << links << "]}]}";
        Engine::SceneObject& o = App->Assets()
                                     .Template("templates/TestCoil.json")
                                     .Instantiate(App->GetWorld(), start, glm::quat(1, 0, 0, 0));
        Coil = o.GetBehaviour<CTwirlo>();
        // The world manager publishes the coil of the level it loads; this one is placed by hand.
        if (auto* world = Vantor::Core::ManagersCore::Managers::Resolve<Twirlo::AppManagers::MWorld>())
            world->Player = Engine::Handle<CTwirlo>(Coil);
        App->RunFrames(2); // the entity publishes itself and the coil systems take it on
        Record();
        return *Coil;
    }

    /// An instance of a template of the project (for example "templates/level/Coin.json") at `position`.
    Engine::SceneObject& Place(const std::string& templatePath, glm::vec3 position)
    {
        return App->Assets()
            .Template(templatePath)
            .Instantiate(App->GetWorld(), position, glm::quat(1, 0, 0, 0));
    }
    /// Writes a template file into the project.
    void WriteTemplate(const std::string& path, const std::string& json)
    {
        std::ofstream(_root / path) << json;
    }

    void Record()
    {
        auto on = [this](const Engine::EventChannel<>& c, const char* name) {
            c.Subscribe([this, name] {
                 Events.push_back({Engine::Time::Now(), name, Samples.size() - 1});
             }).AddTo(Bag);
        };
        on(Coil->StepStarted, "step");
        on(Coil->BurstStarted, "burst");
        on(Coil->BurstEnded, "burst-end");
        on(Coil->RecoveryStarted, "recovery");
        on(Coil->Explode, "explode");
        on(Coil->RemoveConsumableLink, "remove");
        on(Twirlo::Events::LoseConditionReached, "lose");
        on(Twirlo::Events::WinConditionReached, "win");
        Engine::Ticks::EveryFrame()
            .Subscribe([this] {
                Samples.push_back({Coil->LeadEndPos(), Coil->FollowingEndPos(), Coil->LeadEndCPDir,
                                   Coil->Reversed, Coil->LeadFinishedStep});
            })
            .AddTo(Bag);
    }

    void StartRound() { Twirlo::Events::RoundStarted.Fire(); }
    void Seconds(double s) { App->RunFrames(static_cast<int>(s * 60 + 0.5)); }
    void Press() { Surface()->Press({540, 960}); }
    void Release() { Surface()->Release({540, 960}); }
    Engine::PointerSurface* Surface()
    {
        return App->GetWorld().FindObjectsOfType<Engine::PointerSurface>().front();
    }
    void GiveLinks(int n)
    {
        for (int i = 0; i < n; ++i)
            Coil->AddConsumableLinkToFront.Fire(LinkColor::Green);
    }

    int Count(const std::string& name) const
    {
        int n = 0;
        for (const Event& e : Events)
            n += e.Name == name;
        return n;
    }
    std::vector<double> TimesOf(const std::string& name) const
    {
        std::vector<double> times;
        for (const Event& e : Events)
            if (e.Name == name)
                times.push_back(e.Time);
        return times;
    }

    EngineTest::LogRecorder Logs;
    std::unique_ptr<Engine::Application> App;
    CTwirlo* Coil = nullptr;
    std::vector<Event> Events;
    std::vector<Sample> Samples;
    Engine::SubscriptionBag Bag;

private:
    std::filesystem::path _root;
};

} // namespace CoilTest
