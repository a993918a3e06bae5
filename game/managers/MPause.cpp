/*
 * Turns round events, key presses, loss of focus and calls from the UI into one paused or unpaused
 * state, and freezes game time while paused. Round events reach _roundRunning through
 * SetRoundRunning, and RefreshCanPause combines that flag with _isPaused into the permission
 * Pause() checks. Pause() and EndPause() form a pair around _timeScaleBeforePause: the first keeps
 * the scale, the second puts it back, and Resume, RestartLevel and LeaveToMenu go through the
 * second.
 */
#include "game/managers/MPause.h"

#include "engine/app/Application.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/platform/AppFocus.h"
#include "engine/platform/Keyboard.h"
#include "engine/platform/Platform.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/core/operations/Operations.h"
#include "framework/modules/input/MInput.h"
#include "framework/ui/UIManager.h"
#include "game/app/Events.h"
#include "game/app/operations/LeaveToMenuOperation.h"
#include "game/app/operations/RestartLevelOperation.h"
#include "game/ui/UIPPause.h"

namespace Twirlo::AppManagers {

using Vantor::Core::Extensions::AsyncTaskExtension;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Core::OperationsCore::Operations;

Engine::AsyncTask<> MPause::ManagerInitialization()
{
    _roundRunning = false;
    _isPaused = false;
    RefreshCanPause();
    Events::RoundStarted.Subscribe([this] { SetRoundRunning(true); }).AddTo(LifetimeDisposables);
    Events::WinConditionReached.Subscribe([this] { SetRoundRunning(false); }).AddTo(LifetimeDisposables);
    Events::LoseConditionReached.Subscribe([this] { SetRoundRunning(false); }).AddTo(LifetimeDisposables);
    Engine::Keyboard::Pressed()
        .Subscribe([this](const Engine::KeyPress& press) {
            // A key held down sends repeats; acting on them would flip the pause on and off until
            // the key is let go.
            if (!press.Repeat && (press.Key == Engine::Key::Escape || press.Key == Engine::Key::P))
                TogglePause();
        })
        .AddTo(LifetimeDisposables);
    // The player turned away: the round waits for them, with the panel up when they come back.
    Engine::AppFocus::Changed()
        .Subscribe([this](bool focused) {
            if (!focused)
                Pause();
        })
        .AddTo(LifetimeDisposables);
    co_return;
}

void MPause::OnManagerDisable()
{
    // Only a paused round has a scale to give back: without this check a disable would overwrite
    // the scale in force with one kept by an earlier pause, or with the initial 1.
    if (_isPaused.Value())
        Engine::Time::SetTimeScale(_timeScaleBeforePause);
    _isPaused = false;
    _roundRunning = false;
    RefreshCanPause();
}

void MPause::Pause()
{
    // Focus can be lost in the menu or during a pause too. Returning here also keeps a second call
    // from storing the pause's own 0 as the scale to restore.
    if (!_canPause.Value())
        return;
    // A press held into the pause must not burst on after it. It ends before the scale is kept: a release
    // may change the scale (the tutorial freezes the game again), and the resume must bring that back.
    if (auto* input = Managers::Resolve<Vantor::Modules::Input::MInput>())
        input->ReleaseHeldPress();
    _timeScaleBeforePause = Engine::Time::TimeScale();
    Engine::Time::SetTimeScale(0.0f);
    _isPaused = true;
    RefreshCanPause();
    if (UI::UIPPause* panel = Panel())
        AsyncTaskExtension::RunParallel(panel->Display());
    else
        LogWarning("the pause panel is not registered: the round is paused without it (Esc or P resumes)");
}

void MPause::Resume()
{
    EndPause();
}

void MPause::TogglePause()
{
    if (_isPaused.Value())
        Resume();
    else
        Pause();
}

Engine::AsyncTask<> MPause::RestartLevel()
{
    if (!EndPause())
        co_return;
    // A round given up need not reach a win or lose condition, so the flag is dropped by hand,
    // before the wait; otherwise CanPause, which EndPause has just turned back on, would stay true
    // during the restart.
    SetRoundRunning(false);
    co_await Operations::Run<AppOperations::RestartLevelOperation>();
}

Engine::AsyncTask<> MPause::LeaveToMenu()
{
    if (!EndPause())
        co_return;
    SetRoundRunning(false);
    co_await Operations::Run<AppOperations::LeaveToMenuOperation>();
}

void MPause::QuitGame()
{
    if (!Engine::Platform::IsDesktop())
    {
        LogWarning("Quit is for desktops: elsewhere the system ends the game");
        return;
    }
    Engine::Application::Current().Quit(0);
}

bool MPause::EndPause()
{
    if (!_isPaused.Value())
        return false;
    // Cleared before the panel and the scale are touched, so a nested call finds no pause and
    // returns false.
    _isPaused = false;
    if (UI::UIPPause* panel = Panel())
        AsyncTaskExtension::RunParallel(panel->Hide(false));
    Engine::Time::SetTimeScale(_timeScaleBeforePause);
    RefreshCanPause();
    return true;
}

void MPause::SetRoundRunning(bool running)
{
    _roundRunning = running;
    RefreshCanPause();
}

void MPause::RefreshCanPause()
{
    // _roundRunning is a plain bool that notifies nobody, so a change to it or to _isPaused has to
    // be followed by a call here.
    _canPause = _roundRunning && !_isPaused.Value();
}

UI::UIPPause* MPause::Panel()
{
    auto* ui = Managers::Resolve<Vantor::Core::UI::Manager::UIManager>();
    return ui ? ui->ResolveUIEntity<UI::UIPPause>() : nullptr;
}

} // namespace Twirlo::AppManagers

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MPause, Engine::Behaviour)
