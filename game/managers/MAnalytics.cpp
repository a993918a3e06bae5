/*
 * Turns round and ad happenings into analytics events, combining the player's counters from MData
 * with the level record from MWorld. Initialisation waits for both managers and then subscribes to
 * the round events, so rounds started earlier are not counted. Starting a round raises the play
 * count and notes the time, which the later finish report reads back. Handlers fetch the managers
 * again through their handles and report nothing about a level when either is gone.
 */
#include "game/managers/MAnalytics.h"

#include "engine/app/Application.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/platform/AnalyticsClient.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/modules/network/MNetwork.h"
#include "game/app/Events.h"
#include "game/managers/AppMetricaHelper.h"
#include "game/managers/MData.h"
#include "game/managers/MWorld.h"

namespace Twirlo::AppManagers {

using Analytics::AppMetricaHelper;
using Analytics::RoundResults;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Modules::Network::MNetwork;

MAnalytics::Switches& MAnalytics::Published()
{
    // Kept in the engine context rather than in the manager, so the static LogEnabled can be read
    // without an instance.
    return Engine::ContextState<Switches>();
}

Engine::AsyncTask<> MAnalytics::ManagerInitialization()
{
    // Published before the first wait, so events reported while the managers are still resolving
    // already follow the switch.
    Published().LogEnabled = _logEnabled;
    _data = co_await Managers::ResolveAsync<MData>();
    _world = co_await Managers::ResolveAsync<MWorld>();
    Events::RoundStarted.Subscribe([this] { OnRoundStarted(); }).AddTo(LifetimeDisposables);
    Events::RoundFinished.Subscribe([this](bool won) { OnRoundFinished(won); }).AddTo(LifetimeDisposables);
    // Checked again because MData may have gone while MWorld was being awaited.
    if (MData* data = _data.Get())
        data->AnalyticsEnabled
            .Subscribe([](bool enabled) { Engine::Application::Current().Analytics().SetEnabled(enabled); })
            .AddTo(LifetimeDisposables);
}

void MAnalytics::OnRoundStarted()
{
    MData* data = _data.Get();
    MWorld* world = _world.Get();
    if (!data || !world)
        return;
    // Raised before reporting, so a stored count of 4 is sent as 5 in level_start and again as 5
    // in the matching level_finish.
    data->GamesPlayed = data->GamesPlayed.Value() + 1; // stored at once
    _roundStartTime = static_cast<float>(Engine::Time::Now());
    const LevelAnalyticsData& r = world->CurrentLevelAnalyticsData();
    AppMetricaHelper::Track::LevelStart(r.LevelNumber, r.LevelName, data->GamesPlayed.Value(),
                                        r.LevelDifficulty, r.LevelLoop, r.IsRandom);
}

void MAnalytics::OnRoundFinished(bool won)
{
    if (!TrackLevelFinish(won ? RoundResults::Win : RoundResults::Lose))
        return;
    // A true result from TrackLevelFinish means _data was found, which is why it is dereferenced
    // here without another check.
    if (won)
        AppMetricaHelper::Track::LevelCompleted(_data.Get()->Level.Value());
    else
        AppMetricaHelper::Track::LevelFailed(_data.Get()->Level.Value());
}

bool MAnalytics::TrackLevelFinish(RoundResults result)
{
    MData* data = _data.Get();
    MWorld* world = _world.Get();
    if (!data || !world)
        return false;
    const LevelAnalyticsData& r = world->CurrentLevelAnalyticsData();
    AppMetricaHelper::Track::LevelFinish(r.LevelNumber, r.LevelName, data->GamesPlayed.Value(),
                                         r.LevelDifficulty, r.LevelLoop, r.IsRandom, result,
                                         ElapsedSeconds());
    return true;
}

int MAnalytics::ElapsedSeconds() const
{
    // A round started at 10.0 and finished at 52.9 gives 42.
    return static_cast<int>(Engine::Time::Now() - static_cast<double>(_roundStartTime));
}

void MAnalytics::TrackLeaveToMenu()
{
    // Calls the shared finish report directly, so neither level_completed nor level_failed
    // follows.
    TrackLevelFinish(RoundResults::Leave);
}

void MAnalytics::TrackAdTryShow(const std::string& type, const std::string& placement, bool readyState)
{
    // Needs no level record, so unlike TrackAdWatch it reports even without MData or MWorld.
    AppMetricaHelper::Track::AdAvailable(type, placement, readyState ? "success" : "not_available",
                                         GetConnection());
}

void MAnalytics::TrackAdShow(const std::string& type, const std::string& placement)
{
    AppMetricaHelper::Track::AdStarted(type, placement, "start", GetConnection());
}

void MAnalytics::TrackAdWatch(const std::string& type, const std::string& placement, bool finished)
{
    MData* data = _data.Get();
    MWorld* world = _world.Get();
    if (!data || !world)
        return;
    const LevelAnalyticsData& r = world->CurrentLevelAnalyticsData();
    AppMetricaHelper::Track::AdWatch(type, placement, finished ? "watched" : "canceled", GetConnection(),
                                     r.LevelNumber, r.LevelName, data->GamesPlayed.Value(), r.LevelDifficulty,
                                     r.LevelLoop, r.IsRandom);
}

int MAnalytics::GetConnection()
{
    const MNetwork* network = Managers::Resolve<MNetwork>();
    // The || binds tighter than the ?:, so a missing network manager counts as connected and
    // yields 1.
    return !network || network->Status.Value() == MNetwork::InternetStatus::Connected ? 1 : 0;
}

} // namespace Twirlo::AppManagers

// _logEnabled is copied once at initialisation; changing the field afterwards does not affect the
// echo.
ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MAnalytics, Engine::Behaviour, ENGINE_FIELD(_logEnabled))
