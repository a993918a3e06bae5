/*
 * Runs each check through two cooperating frame routines: one adds up real time and decides the
 * verdict, the other carries a web request and reports back through _lastAttemptState. The
 * periodic timer starts a check by firing UpdateConnectionStatus, so timed and requested checks
 * take the same path. The request object is a member rather than a local of the routine, which
 * lets it outlast the check that made it.
 */
#include "framework/modules/network/MNetwork.h"

#include "engine/async/Awaitables.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/platform/Platform.h"
#include "engine/reactive/Timers.h"

namespace Vantor::Modules::Network {

Engine::AsyncTask<> MNetwork::ManagerInitialization()
{
    UpdateConnectionStatus.Subscribe([this] { OnCheckInternetConnection(); }).AddTo(LifetimeDisposables);
    _state = InternetStatus::None;
    Engine::Timers::Interval(CheckPeriod, Engine::TimeKind::Real)
        .Subscribe([this](std::int64_t) { UpdateConnectionStatus.Fire(); })
        .AddTo(LifetimeDisposables);
    co_return;
}

void MNetwork::OnManagerDisable()
{
    _waiterForInternet.Stop();
    _connectionRequestRoutine.Stop();
    _www.Dispose();
}

// The setting is looked up again for each new request, and an empty value counts as not
// configured.
std::string MNetwork::ProbeAddress() const
{
    const std::string configured =
        Engine::Platform::ApplicationSetting(_wwwForChinese ? "networkProbeMainlandChina" : "networkProbe");
    if (!configured.empty())
        return configured;
    return _wwwForChinese ? DefaultProbeMainlandChina : DefaultProbe;
}

void MNetwork::OnCheckInternetConnection()
{
    if (_stateAlwaysConnected)
    {
        Engine::Log::Warning("[MNetwork]: Connection state always is CONNECTED!!!");
        _state = InternetStatus::Connected;
        return;
    }
    // The old routines, including a pending delayed retry, are stopped first because every check
    // writes the same _lastAttemptState and _www.
    _waiterForInternet.Stop();
    _connectionRequestRoutine.Stop();
    _autoCheckCoroutine.Stop();
    _waiterForInternet = CheckConnection(_timeout);
}

Engine::FrameRoutine MNetwork::CheckConnection(float timer)
{
    float t = 0;
    _lastAttemptState = ConnectionAttemptState::None;
    // With a timeout of 3 and steady frames of 0.5 s this makes at most six passes. A timeout of
    // zero or less makes none, so the verdict is NotReachable without a request.
    while (t < timer)
    {
        if (_lastAttemptState == ConnectionAttemptState::Success)
            break;
        // Wait is left out on purpose: a request under way must not be started again each frame.
        if (_lastAttemptState == ConnectionAttemptState::None ||
            _lastAttemptState == ConnectionAttemptState::Error)
            _connectionRequestRoutine = ConnectionRequest();
        t += Engine::Time::UnscaledDeltaTime();
        co_await Engine::NextFrame();
    }
    // Read after the loop, so a success that arrives during the last wait still counts although
    // the time is up.
    const bool reached = _lastAttemptState == ConnectionAttemptState::Success;
    _state = reached ? InternetStatus::Connected : InternetStatus::NotReachable;
    _connectionRequestRoutine.Stop(); // an unanswered request carries on: the next check waits for it
    if (!reached)
        _autoCheckCoroutine = AutoCheckCoroutine();
}

Engine::FrameRoutine MNetwork::ConnectionRequest()
{
    _lastAttemptState = ConnectionAttemptState::Wait;
    // A request of an earlier check that is still unanswered is waited for, not made again: a name
    // lookup that hangs would otherwise leave one more lookup thread behind at every check.
    if (!_www.IsStarted() || _www.IsDone())
        _www = Engine::WebRequest::Get(ProbeAddress());
    while (!_www.IsDone())
        co_await Engine::NextFrame();
    // The response has to be read before the request is disposed.
    _lastAttemptState =
        _www.Response().Succeeded() ? ConnectionAttemptState::Success : ConnectionAttemptState::Error;
    _www.Dispose();
}

Engine::FrameRoutine MNetwork::AutoCheckCoroutine()
{
    co_await Engine::Delay(_autoCheckDelay, Engine::TimeKind::Real);
    OnCheckInternetConnection();
}

} // namespace Vantor::Modules::Network

ENGINE_REGISTER_TYPE(Vantor::Modules::Network::MNetwork, Engine::Behaviour,
                     ENGINE_FIELD(_timeout) ENGINE_FIELD(_autoCheckDelay) ENGINE_FIELD(_stateAlwaysConnected)
                         ENGINE_FIELD(_wwwForChinese))
