// MNetwork: an observable verdict on whether the internet is reachable, from fetching a public web page.
//
// A check starts every 10 s (a fixed timer) and whenever UpdateConnectionStatus fires. It requests the
// probe page over and over (a failed request is retried on the next frame) until one succeeds or _timeout
// seconds pass, then sets Status to Connected or NotReachable; a failed check schedules another after
// _autoCheckDelay seconds. Starting a check stops the one under way; its request, if still unanswered,
// carries on and is the new check's first attempt (an answer that came between checks is not used). With
// _stateAlwaysConnected every check says Connected at once, with a warning and no request.
//
// The two probe addresses are build settings in project.json (defaults: a public search page, and one
// reachable from mainland China, both HTTPS):
//   "application": {"networkProbe": "https://www.google.com/", "networkProbeMainlandChina":
//   "https://www.baidu.com/"}
//
// NOTE: every wait here runs on real time. A check is about the network, not the game: paused game time
// (time scale 0, as the tutorial sets it) would otherwise keep a check from ever ending.
#pragma once

#include "engine/async/FrameRoutine.h"
#include "engine/platform/WebRequest.h"
#include "engine/reactive/EventChannel.h"
#include "engine/reactive/ObservableValue.h"
#include "framework/core/managers/Manager.h"

#include <string>

namespace Vantor::Modules::Network {

class MNetwork final : public Core::ManagersCore::Manager<MNetwork>
{
public:
    enum class InternetStatus;

private:
    Engine::ObservableValue<InternetStatus> _state; // before Status, which views it

public:
    enum class InternetStatus
    {
        None = 0, ///< not yet known
        Connected = 1,
        NotReachable = 2,
    };

    enum class ConnectionAttemptState
    {
        None = 0, ///< no request made in this check
        Wait = 1, ///< a request under way
        Success = 2,
        Error = 3,
    };

    static constexpr const char* DefaultProbe = "https://www.google.com/";
    static constexpr const char* DefaultProbeMainlandChina = "https://www.baidu.com/";
    static constexpr double CheckPeriod = 10.0; ///< the fixed timer's period, seconds

    /// Firing it starts a check.
    Engine::EventChannel<> UpdateConnectionStatus;
    /// The verdict (a view of _state).
    Engine::ReadOnlyObservableValue<InternetStatus> Status{_state.AsReadOnly()};

    /// Starts a check now, stopping the one under way.
    void OnCheckInternetConnection();
    /// The address the requests fetch (from project.json, or the default).
    std::string ProbeAddress() const;

    float _timeout = 3.0f;
    float _autoCheckDelay = 10.0f;
    bool _stateAlwaysConnected = false;
    bool _wwwForChinese = false;

protected:
    Engine::AsyncTask<> ManagerInitialization() override;
    void OnManagerDisable() override;

private:
    Engine::FrameRoutine CheckConnection(float timer);
    Engine::FrameRoutine ConnectionRequest();
    Engine::FrameRoutine AutoCheckCoroutine();

    ConnectionAttemptState _lastAttemptState = ConnectionAttemptState::None;
    Engine::FrameRoutine _waiterForInternet;
    Engine::FrameRoutine _connectionRequestRoutine;
    Engine::FrameRoutine _autoCheckCoroutine;
    Engine::WebRequest _www;
};

} // namespace Vantor::Modules::Network
