/*
 * Polls the stamp of the shown level's file each frame and, on a difference, reloads the template,
 * then rebuilds the level in a parallel task. Two subscriptions keep _roundInPlay current, which
 * decides whether a round is given up and launched again. The template is read before anything in
 * play is touched, so a failed read leaves both level and round as they were.
 */
#include "game/app/LevelHotReload.h"

#include "engine/app/Application.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/TypeRegistration.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/app/Events.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"

namespace Twirlo::App {

using Vantor::Core::ManagersCore::Managers;

namespace {

// Handles are used because either manager may go during the rebuild; the game is looked up only
// after that wait. The launch comes last, so the round starts on the rebuilt level.
Engine::AsyncTask<> RebuildAndRelaunch(Engine::Handle<AppManagers::MWorld> world,
                                       Engine::Handle<AppManagers::MGame> game, bool relaunch)
{
    if (AppManagers::MWorld* w = world.Get())
        co_await w->RebuildLevel();
    if (AppManagers::MGame* g = game.Get(); g && relaunch)
        co_await g->LaunchRound();
}

} // namespace

void LevelHotReload::OnEnable()
{
    Events::RoundStarted.Subscribe([this] { _roundInPlay = true; }).AddTo(_roundEvents);
    Events::RoundFinished.Subscribe([this](bool) { _roundInPlay = false; }).AddTo(_roundEvents);
}

void LevelHotReload::OnDisable()
{
    // The subscriptions capture this, so they must end here; it also keeps a later OnEnable from
    // subscribing twice.
    _roundEvents.Clear();
}

LevelHotReload::FileStamp LevelHotReload::StampOf(const std::filesystem::path& file)
{
    // The error_code overloads report a missing file without throwing, so a save in progress
    // cannot break the tick.
    std::error_code ec;
    FileStamp stamp;
    stamp.Modified = std::filesystem::last_write_time(file, ec);
    if (ec)
        return {}; // gone for now (an editor saving by rename): the next stamp tells
    stamp.Size = std::filesystem::file_size(file, ec);
    return stamp;
}

void LevelHotReload::OnTick()
{
    const auto* world = Managers::Resolve<AppManagers::MWorld>();
    if (!world || !world->CurrentTemplate().IsValid())
        return;
    const Engine::ObjectTemplate& level = world->CurrentTemplate();
    // A new path only sets the baseline: going from level A to level B records B's stamp and
    // reloads nothing, though the stamps differ.
    if (level.Path() != _watchedPath)
    {
        // A level loaded by the game itself (a new round, the menu): watch it from its current state on.
        _watchedPath = level.Path();
        _watchedFile = level.Assets()->Root() / _watchedPath;
        _seen = StampOf(_watchedFile);
        return;
    }
    const FileStamp now = StampOf(_watchedFile);
    if (now == _seen)
        return;
    // Stored before the reload, so a file that fails to load is tried once per change and not on
    // every frame.
    _seen = now;
    Reload();
}

void LevelHotReload::Reload()
{
    auto* world = Managers::Resolve<AppManagers::MWorld>();
    try
    {
        world->CurrentTemplate().Assets()->ReloadTemplate(_watchedPath);
    } catch (const Engine::AssetError& e)
    {
        LogError(std::string("the level on show is kept: ") + e.what());
        return;
    }
    auto* game = Managers::Resolve<AppManagers::MGame>();
    // In the menu (the level was loaded again since the round) there is no round to restart.
    const bool relaunch = _roundInPlay && game && !world->LevelLoaded.Value();
    // The decision is taken before the round is abandoned and travels to the task as a value,
    // since the flag is cleared just below. RoundStarted sets it again.
    if (relaunch)
        game->AbandonRound();
    _roundInPlay = false;
    Log("reloaded " + _watchedPath);
    Vantor::Core::Extensions::AsyncTaskExtension::RunParallel(RebuildAndRelaunch(
        Engine::Handle<AppManagers::MWorld>(world), Engine::Handle<AppManagers::MGame>(game), relaunch));
}

} // namespace Twirlo::App

ENGINE_REGISTER_TYPE(Twirlo::App::LevelHotReload, Engine::Behaviour)
