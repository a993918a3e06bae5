// MPause: pausing a round, and the ways out of a paused round.
//
//   {"type": "Twirlo::AppManagers::MPause"}   (no fields)
//
// A round can be paused from Events::RoundStarted until Events::WinConditionReached or
// LoseConditionReached (CanPause): never in the menu, during a launch or while a round ends.
//
// Pause() (the gameplay window's pause control, Esc or P on a keyboard, or the window losing the focus)
// stops game time with time scale 0, keeping the scale in force (the tutorial may hold it at 0 already),
// ends the press held down (MInput::ReleaseHeldPress: a burst stops, and none starts again until a new
// press) and shows the pause panel UIPPause. Resume() (the panel's Resume, or Esc or P again) hides the
// panel and puts the kept scale back. RestartLevel() and LeaveToMenu() end the pause the same way and give
// the round up without a result, through RestartLevelOperation and LeaveToMenuOperation. QuitGame() ends
// the application; the panel offers it on a desktop only.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/reactive/ObservableValue.h"
#include "framework/core/managers/Manager.h"

namespace Twirlo::UI {
class UIPPause;
}

namespace Twirlo::AppManagers {

class MPause final : public Vantor::Core::ManagersCore::Manager<MPause>
{
public:
    /// True while a round is paused.
    Engine::ReadOnlyObservableValue<bool> IsPaused() const { return _isPaused.AsReadOnly(); }
    /// True while a round runs unpaused: the pause control shows only then.
    Engine::ReadOnlyObservableValue<bool> CanPause() const { return _canPause.AsReadOnly(); }

    /// Pauses the running round (see above); does nothing when it cannot be paused.
    void Pause();
    /// Ends the pause and lets the round go on; does nothing when not paused.
    void Resume();
    /// Pause() or Resume(), whichever applies.
    void TogglePause();
    /// Ends the pause and plays the level again from its start (RestartLevelOperation); nothing unpaused.
    Engine::AsyncTask<> RestartLevel();
    /// Ends the pause and returns to the main menu (LeaveToMenuOperation); nothing unpaused.
    Engine::AsyncTask<> LeaveToMenu();
    /// Ends the application (on a desktop; elsewhere it is reported and ignored).
    void QuitGame();

protected:
    Engine::AsyncTask<> ManagerInitialization() override;
    void OnManagerDisable() override;

private:
    /// Hides the panel and restores the time scale kept by Pause(); false when not paused.
    bool EndPause();
    void SetRoundRunning(bool running);
    void RefreshCanPause();
    /// The registered pause panel, or nullptr.
    static UI::UIPPause* Panel();

    Engine::ObservableValue<bool> _isPaused{false};
    Engine::ObservableValue<bool> _canPause{false};
    bool _roundRunning = false;
    float _timeScaleBeforePause = 1.0f;
};

} // namespace Twirlo::AppManagers
