#include "game/managers/DebugOptions.h"

#include "engine/app/Application.h"
#include "engine/async/Awaitables.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Handle.h"
#include "engine/core/Log.h"
#include "engine/debug/OptionRegistry.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/app/Events.h"
#include "game/managers/MConfig.h"
#include "game/managers/MData.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"
#include "game/managers/configs/DevConfig.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Twirlo::AppManagers {

using Vantor::Core::Extensions::AsyncTaskExtension;
using Vantor::Core::ManagersCore::Managers;

namespace {

constexpr double LaunchDelay = 0.1; // seconds between the level load and the round start

/// Whether a level launch of this application is under way (its level loads must not overlap).
struct LaunchInProgress
{
    bool Running = false;
};

/// Marks a launch as under way for as long as it lives.
class LaunchScope
{
public:
    LaunchScope() { Engine::ContextState<LaunchInProgress>().Running = true; }
    ~LaunchScope() { Engine::ContextState<LaunchInProgress>().Running = false; }
    LaunchScope(const LaunchScope&) = delete;
    LaunchScope& operator=(const LaunchScope&) = delete;
};

template <class T>
T& Resolved(const Engine::Handle<T>& manager, const char* name)
{
    if (!manager)
        throw std::runtime_error(std::string(name) + " is not resolved: the debug option cannot run");
    return *manager;
}

} // namespace

DebugOptions& DebugOptions::Instance()
{
    static DebugOptions instance; // stateless: shared by every application of the process
    return instance;
}

void DebugOptions::Register(Engine::OptionRegistry& registry)
{
    registry.AddAction(Category, "ResetData", [this] { ResetData(); });
    registry.AddInt(
        Category, "CurrentMoney", [this] { return CurrentMoney(); }, [this](int v) { SetCurrentMoney(v); });
    registry.AddInt(
        Category, "CurrentLevel", [this] { return CurrentLevel(); }, [this](int v) { SetCurrentLevel(v); });
    registry.AddAction(Category, "WinRound", [this] { WinRound(); });
    registry.AddAction(Category, "LaunchNextLevel", [this] { LaunchNextLevel(); });
    registry.AddAction(Category, "LaunchPreviousLevel", [this] { LaunchPreviousLevel(); });
    registry.AddBool(
        Category, "FreeBoost", [this] { return FreeBoost(); }, [this](bool v) { SetFreeBoost(v); });
}

void DebugOptions::ResetData()
{
    AsyncTaskExtension::RunParallel(ResetDataAsync());
}

Engine::AsyncTask<> DebugOptions::ResetDataAsync()
{
    const Engine::Handle<MData> data = co_await Managers::ResolveAsync<MData>();
    Resolved(data, "MData").ResetData();
    Engine::Application::Current().Quit();
}

int DebugOptions::CurrentMoney() const
{
    const MData* data = Managers::Resolve<MData>();
    return data ? data->Money.Value() : 0;
}

void DebugOptions::SetCurrentMoney(int value)
{
    if (MData* data = Managers::Resolve<MData>())
        data->Money = std::max(value, 0);
}

int DebugOptions::CurrentLevel() const
{
    const MData* data = Managers::Resolve<MData>();
    return data ? data->Level.Value() : 0;
}

void DebugOptions::SetCurrentLevel(int value)
{
    MData* data = Managers::Resolve<MData>();
    if (!data)
        return;
    if (value < 0 || value > MData::MaxLevel)
    {
        Engine::Log::Warning("[DebugOptions]: CurrentLevel " + std::to_string(value) +
                             " is refused: a level index is "
                             "within [0, " +
                             std::to_string(MData::MaxLevel) + "]");
        return;
    }
    data->Level = value;
    data->LevelIndicator = value;
}

void DebugOptions::WinRound()
{
    Events::WinConditionReached.Fire();
}

void DebugOptions::LaunchNextLevel()
{
    StartLaunch(+1);
}

void DebugOptions::LaunchPreviousLevel()
{
    StartLaunch(-1);
}

void DebugOptions::StartLaunch(int step)
{
    // Two launches at once would load two levels over each other: a press during one is ignored.
    if (Engine::ContextState<LaunchInProgress>().Running)
    {
        Engine::Log::Warning("[DebugOptions]: a level launch is under way; the press is ignored");
        return;
    }
    AsyncTaskExtension::RunParallel(LaunchLevelAsync(step));
}

Engine::AsyncTask<> DebugOptions::LaunchLevelAsync(int step)
{
    const LaunchScope launching;
    const Engine::Handle<MData> data = co_await Managers::ResolveAsync<MData>();
    const Engine::Handle<MGame> game = co_await Managers::ResolveAsync<MGame>();
    const Engine::Handle<MWorld> world = co_await Managers::ResolveAsync<MWorld>();
    // A round in progress ends here without a result: its win and lose bindings go before the level does.
    Resolved(game, "MGame").AbandonRound();
    MData& d = Resolved(data, "MData");
    d.Level = std::clamp(d.Level.Value() + step, 0, MData::MaxLevel);
    d.LevelIndicator = d.Level.Value();
    co_await Resolved(world, "MWorld").UnloadLevel();
    co_await Resolved(world, "MWorld").LoadLevel();
    co_await Engine::Delay(LaunchDelay);
    // Awaited only to keep the launch marked until the round's own level load is done; nobody awaits this.
    co_await Resolved(game, "MGame").LaunchRound();
}

bool DebugOptions::FreeBoost() const
{
    const MConfig* config = Managers::Resolve<MConfig>();
    return config && config->Dev() && config->Dev()->FreeBurst;
}

void DebugOptions::SetFreeBoost(bool value)
{
    const MConfig* config = Managers::Resolve<MConfig>();
    if (config && config->Dev())
        config->Dev()->FreeBurst = value;
}

} // namespace Twirlo::AppManagers
