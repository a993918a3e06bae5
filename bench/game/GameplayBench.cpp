// The coil's hot paths: laying its links out along the curve, and a whole frame of the game in a round:
// MainScene with every manager, system and screen, the game's autoplayer clicking through the menus.
#include "bench/support/AllocationCounter.h"
#include "engine/app/Application.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/Log.h"
#include "engine/platform/PointerInput.h"
#include "engine/platform/Screen.h"
#include "engine/reactive/SubscriptionBag.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/core/utilities/DontDestroyOnSceneLoad.h"
#include "game/app/AutoPlayer.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/gameplay/systems/ESTwirloLinksPosAndRot.h"
#include "game/managers/MWorld.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using Twirlo::Components::CTwirlo;
using Twirlo::Components::CTwirloLink;
using Vantor::Core::ManagersCore::Managers;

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

/// A coil like the shipped one with `active` links in play and `spares` hidden ones for pickups to add.
nlohmann::json CoilWithLinks(const std::filesystem::path& shipped, int active, int spares)
{
    nlohmann::json coil = nlohmann::json::parse(std::ifstream(shipped));
    nlohmann::json& links = coil["children"][3]["children"];
    const nlohmann::json model = links[0];
    links = nlohmann::json::array();
    for (int i = 0; i < active + spares; ++i)
    {
        nlohmann::json link = model;
        const std::string id = "link" + std::to_string(i);
        link["name"] = id;
        link["id"] = id;
        link["active"] = i < active;
        link["behaviours"][0]["fields"]["MaterialHolder"]["ref"] = id;
        links.push_back(std::move(link));
    }
    return coil;
}

/// The shipped assets in a temporary folder, the levels list naming only `level`.
class BenchAssets
{
public:
    BenchAssets()
    {
        Engine::Log::SetConsoleOutput(false);
        _root = std::filesystem::temp_directory_path() / ("twirlo-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_root);
        std::filesystem::copy(TWIRLO_ASSETS_DIR, _root, std::filesystem::copy_options::recursive);
    }
    ~BenchAssets() { std::filesystem::remove_all(_root); }
    BenchAssets(const BenchAssets&) = delete;
    BenchAssets& operator=(const BenchAssets&) = delete;

    void Write(const std::string& path, const std::string& text) const
    {
        std::ofstream(_root / path, std::ios::binary) << text;
    }
    void PlayOnly(const std::string& level) const
    {
        nlohmann::json levels = nlohmann::json::parse(std::ifstream(_root / "configs/Levels.json"));
        levels["fields"]["Levels"] = nlohmann::json::array({level});
        levels["fields"]["WhenAllLevelsCompletedChoose"] = "LoopAll";
        levels["fields"]["Interval"] = nlohmann::json::array({0, 0});
        Write("configs/Levels.json", levels.dump());
    }
    const std::filesystem::path& Root() const noexcept { return _root; }

private:
    std::filesystem::path _root;
};

/// The game booted on MainScene with the autoplayer, run until a round of the listed level is in play.
class GameRun
{
public:
    explicit GameRun(const std::filesystem::path& assets)
    {
        Engine::ApplicationDef def;
        def.AssetsRoot = assets;
        def.VirtualClock = true;
        app = std::make_unique<Engine::Application>(def);
        app->Hooks().PollEvents = Engine::RoutePointerInput;
        Engine::SceneObject& player = app->GetWorld().CreateObject("AutoPlayer");
        player.AddBehaviour<Vantor::Utilities::DontDestroyOnSceneLoad>();
        player.AddBehaviour<Twirlo::App::AutoPlayer>();
        Twirlo::Events::RoundStarted.Subscribe([this] { ++roundsStarted; }).AddTo(_subscriptions);
        Twirlo::Events::RoundFinished.Subscribe([this](bool) { ++roundsFinished; }).AddTo(_subscriptions);
        app->LoadSceneNow("MainScene");
        if (!app->RunUntil([this] { return roundsStarted > 0; }, 30.0))
            throw std::runtime_error("no round started within 30 s of game time");
    }
    ~GameRun()
    {
        _subscriptions.Clear();
        app.reset();
    }
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    bool RoundRunning() const { return roundsStarted > roundsFinished; }
    CTwirlo& Coil() const { return *Managers::Resolve<Twirlo::AppManagers::MWorld>()->Player.Value().Get(); }

    std::unique_ptr<Engine::Application> app;
    int roundsStarted = 0;
    int roundsFinished = 0;

private:
    Engine::SubscriptionBag _subscriptions;
};

/// Sets the counters of a whole-frame benchmark over the frames it was not paused for:
/// "frame_share_60Hz" is the fraction of a 60 Hz frame one frame takes, "allocs_per_frame" the heap
/// allocations it makes.
class FrameMeter
{
public:
    void Pause()
    {
        _spent += std::chrono::steady_clock::now() - _since;
        _allocations += Bench::AllocationCount() - _allocationsSince;
    }
    void Resume()
    {
        _since = std::chrono::steady_clock::now();
        _allocationsSince = Bench::AllocationCount();
    }
    void Report(benchmark::State& state)
    {
        Pause();
        const auto frames = static_cast<double>(state.iterations() ? state.iterations() : 1);
        state.counters["frame_share_60Hz"] = benchmark::Counter(_spent.count() / frames * 60.0);
        state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(_allocations) / frames);
    }

private:
    std::chrono::duration<double> _spent{0};
    std::uint64_t _allocations = 0;
    std::chrono::steady_clock::time_point _since = std::chrono::steady_clock::now();
    std::uint64_t _allocationsSince = Bench::AllocationCount();
};

/// A generated stairs level of `steps` treads, each 1.6 wide and 0.5 lower than the one before, an obstacle
/// above every fifth tread (out of the coil's path) and a finish run, played with a coil of `links` links as
/// tall as the shipped one. Round after round: every three seconds of a round the coil is given consumable
/// links and bursts.
class StairsRounds
{
public:
    static constexpr float StepX = 1.6f;
    static constexpr float StepY = -0.5f;
    static constexpr int CycleFrames = 180;

    StairsRounds(int steps, int links)
    {
        nlohmann::json coil = CoilWithLinks(_assets.Root() / "templates/level/Coil.json", links, 12);
        nlohmann::json& tuning = coil["behaviours"][0]["fields"];
        const float scale = 6.0f / static_cast<float>(links); // the shipped coil has 6 links
        tuning["PerLinkHeight"] = tuning["PerLinkHeight"].get<float>() * scale;
        tuning["MaxDistanceBetweenLinks"] = tuning["MaxDistanceBetweenLinks"].get<float>() * scale;
        _assets.Write("templates/level/BenchCoil.json", coil.dump());
        _assets.Write("templates/levels/BenchStairs.json", LevelText(steps));
        _assets.PlayOnly("templates/levels/BenchStairs.json");
        _run = std::make_unique<GameRun>(_assets.Root());
        while (_run->roundsFinished < 1) // every routine, pool and handler size of a round seen
        {
            SkipToRound();
            RoundFrame();
        }
    }

    /// Runs the menus up to the next round, unless one is running.
    void SkipToRound()
    {
        if (_run->RoundRunning())
            return;
        if (!_run->app->RunUntil([this] { return _run->RoundRunning(); }, 60.0))
            throw std::runtime_error("the next round did not start within 60 s of game time");
        _frame = 0;
    }

    /// One frame of the running round, with the script's input for it.
    void RoundFrame()
    {
        CTwirlo& coil = _run->Coil();
        const int phase = _frame++ % CycleFrames;
        if (phase == 0)
            while (coil.ConsumableLinks.size() < 4 && !coil.InactiveLinks.empty())
                coil.AddConsumableLinkToFront.Fire(Twirlo::LinkColor::Green);
        if (phase == 60 || phase == 90)
            Push(phase == 60 ? Engine::PointerPhase::Press : Engine::PointerPhase::Release);
        _run->app->RunFrames(1);
    }

    GameRun& Run() { return *_run; }

private:
    static std::string LevelText(int steps)
    {
        std::string children;
        const auto at = [](float x, float y) {
            return "[" + std::to_string(x) + ", " + std::to_string(y) + ", 0]";
        };
        for (int i = 0; i < steps; ++i)
        {
            children +=
                R"({"template": "templates/level/Step.json", "position": )" + at(i * StepX, i * StepY) + "},";
            if (i % 5 == 4)
                children += R"({"template": "templates/level/Obstacle.json", "position": )" +
                            at(i * StepX, i * StepY + 3) + "},";
        }
        for (int i = 0; i < 5; ++i)
            children += R"({"template": "templates/level/FinishStep.json", "position": )" +
                        at((steps + i) * StepX, steps * StepY) + "},";
        return R"({"name": "BenchStairs", "behaviours": [{"type": "LevelData", "fields": {"Player": {"ref": "coil"}}}],
                 "children": [)" +
               children +
               R"({"template": "templates/level/BenchCoil.json", "id": "coil", "position": [-0.4, 0.2, 0]}]})";
    }

    static void Push(Engine::PointerPhase phase)
    {
        const glm::vec2 centre(Engine::Screen::Width() / 2.0f, Engine::Screen::Height() / 2.0f);
        Engine::PointerInput::Push({phase, centre, Engine::PointerInput::KeyboardPointerId});
    }

    BenchAssets _assets;
    std::unique_ptr<GameRun> _run;
    int _frame = 0;
};

// One frame of a round of `steps` treads with a coil of `links` links (30 steps and 60 links first). The
// menus between rounds run outside the measured frames.
void BM_GameFrame(benchmark::State& state)
{
    StairsRounds rounds(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FrameMeter meter;
    for (auto _ : state)
    {
        if (!rounds.Run().RoundRunning())
        {
            state.PauseTiming();
            meter.Pause();
            rounds.SkipToRound();
            meter.Resume();
            state.ResumeTiming();
        }
        rounds.RoundFrame();
    }
    meter.Report(state);
    state.counters["rounds"] = benchmark::Counter(rounds.Run().roundsFinished);
}
// The first case is the one to watch; the others are the scaling table of docs/performance.md.
BENCHMARK(BM_GameFrame)
    ->Args({30, 60})
    ->Args({30, 10})
    ->Args({30, 200})
    ->Args({300, 60})
    ->Args({3000, 60})
    ->ArgNames({"steps", "links"});

/// The game on the first shipped level, played round after round, run past its first round.
class ShippedLevelRun
{
public:
    ShippedLevelRun()
    {
        _assets.PlayOnly("templates/levels/Level01_Stairs.json");
        _run = std::make_unique<GameRun>(_assets.Root());
        if (!_run->app->RunUntil([this] { return _run->roundsStarted > 1; }, 120.0))
            throw std::runtime_error("the second round did not start within 120 s of game time");
    }
    GameRun& Run() { return *_run; }

private:
    BenchAssets _assets;
    std::unique_ptr<GameRun> _run;
};

// One frame of the game playing the first shipped level round after round through its menus. Beside the
// whole, "between_rounds_time_share" is the share of the measured time spent in frames outside a running
// round (the round-end window, the menus, the next level's load) and "between_rounds_frame_share" their
// share of the frames.
void BM_GameFrameShippedLevel(benchmark::State& state)
{
    ShippedLevelRun shipped;
    GameRun& run = shipped.Run();
    FrameMeter meter;
    std::chrono::duration<double> between{0};
    std::chrono::duration<double> all{0};
    double betweenFrames = 0;
    for (auto _ : state)
    {
        const bool inRound = run.RoundRunning();
        const auto start = std::chrono::steady_clock::now();
        run.app->RunFrames(1);
        const auto spent = std::chrono::steady_clock::now() - start;
        all += spent;
        if (!inRound || !run.RoundRunning())
        {
            between += spent;
            ++betweenFrames;
        }
    }
    meter.Report(state);
    state.counters["rounds"] = benchmark::Counter(run.roundsFinished);
    state.counters["between_rounds_time_share"] = benchmark::Counter(all.count() > 0 ? between / all : 0);
    state.counters["between_rounds_frame_share"] =
        benchmark::Counter(betweenFrames / static_cast<double>(state.iterations() ? state.iterations() : 1));
}
BENCHMARK(BM_GameFrameShippedLevel);

// The same level, only the frames of its rounds measured (the menus and loads between rounds run paused),
// as BM_GameFrame measures its generated level.
void BM_GameFrameShippedLevelRound(benchmark::State& state)
{
    ShippedLevelRun shipped;
    GameRun& run = shipped.Run();
    FrameMeter meter;
    for (auto _ : state)
    {
        if (!run.RoundRunning())
        {
            state.PauseTiming();
            meter.Pause();
            if (!run.app->RunUntil([&run] { return run.RoundRunning(); }, 60.0))
                throw std::runtime_error("the next round did not start within 60 s of game time");
            meter.Resume();
            state.ResumeTiming();
        }
        run.app->RunFrames(1);
    }
    meter.Report(state);
    state.counters["rounds"] = benchmark::Counter(run.roundsFinished);
}
BENCHMARK(BM_GameFrameShippedLevelRound);

} // namespace
