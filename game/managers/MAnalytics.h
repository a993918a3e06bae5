// MAnalytics: reports rounds (and, once ads exist, ad views) to analytics through AppMetricaHelper::Track.
//
//   {"type": "Twirlo::AppManagers::MAnalytics", "fields": {"_logEnabled": true}}
//
// Each Events::RoundStarted counts MData::GamesPlayed up (stored at once), notes the game time and reports
// level_start with the current level's record (MWorld::CurrentLevelAnalyticsData). Each RoundFinished
// reports level_finish with "win" or "lose" and the round's whole seconds of game time, then
// level_completed or level_failed with MData::Level (the level just played: a win advances Level only
// after RoundFinished). TrackLeaveToMenu reports a finish with "leaveToMenu"; the pause panel's Main menu
// control is bound to it in the scene (LeaveToMenuTracking). The ad reports carry GetConnection().
//
// The player's MData::AnalyticsEnabled switches the application's analytics client on and off: off,
// nothing is queued or sent.
#pragma once

#include "engine/core/Handle.h"
#include "framework/core/managers/Manager.h"
#include "game/managers/RoundResults.h"

#include <string>

namespace Twirlo::AppManagers {

class MData;
class MWorld;

class MAnalytics final : public Vantor::Core::ManagersCore::Manager<MAnalytics>
{
public:
    /// Copy of _logEnabled, taken when initialisation starts: the reporting layer echoes events when true.
    static bool LogEnabled() { return Published().LogEnabled; }

    /// Reports the current round as left for the menu.
    void TrackLeaveToMenu();
    void TrackAdTryShow(const std::string& type, const std::string& placement, bool readyState);
    void TrackAdShow(const std::string& type, const std::string& placement);
    void TrackAdWatch(const std::string& type, const std::string& placement, bool finished);
    /// 1 when MNetwork is not registered or reports Connected, else 0.
    static int GetConnection();

    bool _logEnabled = false;

protected:
    Engine::AsyncTask<> ManagerInitialization() override;

private:
    struct Switches
    {
        bool LogEnabled = false;
    };
    static Switches& Published();

    void OnRoundStarted();
    void OnRoundFinished(bool won);
    /// Reports the round's level_finish with `result`; false when the managers it reads are gone.
    bool TrackLevelFinish(Analytics::RoundResults result);
    /// Whole seconds of game time since the round started, truncated toward zero.
    int ElapsedSeconds() const;

    Engine::Handle<MData> _data;
    Engine::Handle<MWorld> _world;
    float _roundStartTime = 0;
};

} // namespace Twirlo::AppManagers
