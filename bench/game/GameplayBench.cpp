// The coil's hot paths: laying its links out along the curve, and a whole frame of a round in play.
#include "bench/support/AllocationCounter.h"
#include "engine/app/Application.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/Log.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/gameplay/systems/ESTwirloLinksPosAndRot.h"
#include "game/managers/LevelData.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Twirlo::Components::CTwirlo;
using Twirlo::Components::CTwirloLink;

// Link layout for 10, 60 and 200 links of a coil in mid-step.
void BM_LinkLayout(benchmark::State& state)
{
    Engine::Log::SetConsoleOutput(false);
    Engine::ApplicationDef def;
    def.AssetsRoot = "no-assets";
    Engine::Application app(def);
    auto& world = app.GetWorld();
    auto& root = world.CreateObject("Coil");
    world.BeginBuild();
    auto& end1 = world.CreateObject("End1", &root);
    auto& end2 = world.CreateObject("End2", &root);
    auto& focus = world.CreateObject("Focus", &root);
    auto& links = world.CreateObject("Links", &root);
    for (int i = 0; i < state.range(0); ++i)
        world.CreateObject("link", &links).AddBehaviour<CTwirloLink>();
    auto& coil = root.AddBehaviour<CTwirlo>();
    coil.End1 = end1.GetHandle();
    coil.End2 = end2.GetHandle();
    coil.CameraFocus = focus.GetHandle();
    coil.LinksParent = links.GetHandle();
    world.EndBuild({&root});
    coil.SetFollowingEndPos({0, 0, 0});
    coil.SetLeadEndPos({1.5f, 0.4f, 0});
    coil.LeadEndCPDir = {-0.7f, -0.7f, 0};

    Bench::AllocationScope allocations;
    for (auto _ : state)
        Twirlo::Systems::ESTwirloLinksPosAndRot::UpdateLinksPosAndDir(coil);
    allocations.Report(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LinkLayout)->Arg(10)->Arg(60)->Arg(200);

// A stairs level of 30 treads, each 1.6 wide and 0.5 lower than the one before, an obstacle above every
// fifth tread (out of the coil's path) and a finish run; the game's input manager, pool and configs.
struct StairsRound
{
    static constexpr float StepX = 1.6f;
    static constexpr float StepY = -0.5f;

    StairsRound()
    {
        Engine::Log::SetConsoleOutput(false);
        root = std::filesystem::temp_directory_path() / ("twirlo-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::copy(TWIRLO_ASSETS_DIR, root, std::filesystem::copy_options::recursive);
        std::ofstream(root / "scenes/Bench.json") << R"({"objects": [
            {"name": "Surface", "id": "surface", "behaviours": [{"type": "Engine::PointerSurface"}]},
            {"name": "Managers", "behaviours": [
                {"type": "Twirlo::AppManagers::MConfig", "fields": {
                    "_devConfig": {"asset": "configs/Dev.json"}, "_coreConfig": {"asset": "configs/Core.json"},
                    "_levelsConfig": {"asset": "configs/Levels.json"}, "_curvesConfig": {"asset": "configs/Curves.json"}}},
                {"type": "Vantor::Modules::Input::MInput", "fields": {"_inputImage": {"ref": "surface"}}}]}]})";
        std::string children;
        for (int i = 0; i < 30; ++i)
        {
            const std::string at =
                "[" + std::to_string(i * StepX) + ", " + std::to_string(i * StepY) + ", 0]";
            children += R"({"template": "templates/level/Step.json", "position": )" + at + "},";
            if (i % 5 == 4)
                children += R"({"template": "templates/level/Obstacle.json", "position": [)" +
                            std::to_string(i * StepX) + ", " + std::to_string(i * StepY + 3) + ", 0]},";
        }
        for (int i = 0; i < 5; ++i)
            children += R"({"template": "templates/level/FinishStep.json", "position": [)" +
                        std::to_string((30 + i) * StepX) + ", " + std::to_string(30 * StepY) + ", 0]},";
        std::ofstream(root / "templates/levels/Bench30.json")
            << R"({"name": "Bench30", "behaviours": [{"type": "LevelData", "fields": {"Player": {"ref": "coil"}}}],
                 "children": [)"
            << children
            << R"({"template": "templates/level/Coil.json", "id": "coil", "position": [-0.4, 0.2, 0]}]})";
        Engine::ApplicationDef def;
        def.AssetsRoot = root;
        def.VirtualClock = true;
        app = std::make_unique<Engine::Application>(def);
        app->LoadSceneNow("Bench");
        Engine::SceneObject& level =
            app->Assets().Template("templates/levels/Bench30.json").Instantiate(app->GetWorld());
        coil = level.GetBehaviour<Twirlo::DataContainers::LevelData>()->Player.Get();
        app->RunFrames(3);
        Twirlo::Events::RoundStarted.Fire();
        for (int i = 0; i < 60 * 20; ++i) // every routine and handler size seen, the coil walking
            Frame();
    }
    ~StairsRound()
    {
        app.reset();
        std::filesystem::remove_all(root);
    }

    // One frame with one physics step. Past the 25th tread the coil is carried 20 treads back up: the
    // stairs repeat, so it walks on exactly as before.
    void Frame()
    {
        app->RunFrames(1);
        if (coil->FollowingEndPos().x < 25 * StepX)
            return;
        const glm::vec3 back(-20 * StepX, -20 * StepY, 0);
        coil->SetLeadEndPos(coil->LeadEndPos() + back);
        coil->SetFollowingEndPos(coil->FollowingEndPos() + back);
    }

    std::filesystem::path root;
    std::unique_ptr<Engine::Application> app;
    CTwirlo* coil = nullptr;
};

// A whole frame of a round on the 30-tread stairs: the coil's movement with its ground and obstacle
// queries, the link layout, the physics step and everything else the loop runs. "frame_share_60Hz" is the
// fraction of a 60 Hz frame it takes.
void BM_CoilPhysicsStep(benchmark::State& state)
{
    StairsRound round;
    Bench::AllocationScope allocations;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        round.Frame();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    allocations.Report(state);
    state.counters["frame_share_60Hz"] =
        benchmark::Counter(spent.count() / static_cast<double>(state.iterations()) * 60.0);
}
BENCHMARK(BM_CoilPhysicsStep);

} // namespace
