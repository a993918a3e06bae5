// ESTutorial: the one-time burst tutorial, started by the first link of the coil entering a tutorial zone.
//
// At the start of the coil's next step the game freezes (time scale 0) and the gameplay window shows its
// hint. A press lets time run; the player must keep pressing for TargetExpandTime seconds of game time in
// total, and each release before that freezes the game again. The release that completes the time hides the
// hint, lets time run and stores MData::TutorialCompleted, so the zones are never armed again. Nothing is
// armed either while DevConfig::SkipTutorial is set.
//
// A tutorial in progress is given up (time runs, the hint goes, nothing is stored) when its zone leaves the
// game (the level is unloaded), when the round is abandoned (MGame::RoundAbandoned: a restart or leaving to
// the menu), when the round ends (the coil explodes or reaches the finish) or when the system is disabled; a
// round end after enough pressing completes it instead. So the game is never left frozen without a tutorial
// to lift it, and a new player meets the tutorial again next round. One tutorial runs at a time: a zone
// entered meanwhile does nothing.
//
// The gameplay window is looked up (up to 30 s) when the tutorial first starts; without it the tutorial
// runs without its hint.
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/async/Cancellation.h"
#include "engine/core/Handle.h"
#include "engine/reactive/SubscriptionBag.h"
#include "framework/ecs/OnEntitySystem.h"

#include <optional>

namespace Twirlo::AppManagers {
class MConfig;
class MData;
class MWorld;
} // namespace Twirlo::AppManagers
namespace Twirlo::UI {
class UIWGameplay;
}
namespace Vantor::Modules::Input {
class MInput;
}

namespace Twirlo::Systems {

class ESTutorial final : public Vantor::Core::ECS::OnEntitySystem
{
public:
    /// Seconds of game time the press must last in total.
    static constexpr double TargetExpandTime = 0.3;

    /// True from a zone's entry until the tutorial is completed or given up.
    bool IsRunning() const noexcept { return _runCancel.has_value(); }
    /// True while the tutorial holds the game frozen.
    bool IsFrozen() const noexcept { return _frozen; }

protected:
    Engine::AsyncTask<> OnSystemEnable() override;
    void OnSystemDisable() override;
    void OnEntityRegistered(Vantor::Core::ECS::Entity* entity) override;
    void OnEntityUnregistered(Vantor::Core::ECS::Entity* entity) override;

private:
    /// Starts the tutorial for `zone` unless one runs already; fire and forget.
    void StartTutorial(Vantor::Core::ECS::Entity* zone);
    Engine::AsyncTask<> RunTutorial(Engine::CancellationToken token);
    void OnPressChanged(bool pressed);
    void EndTutorial();
    /// Ends a tutorial in progress without completing it.
    void GiveUp();
    /// Completes the tutorial when enough has been pressed (counting a press still held), else gives up.
    void EndWithTheRound();
    /// Stops the run's waits and watches.
    void StopRun();
    void Freeze();
    void Unfreeze();

    Engine::Handle<AppManagers::MData> _data;
    Engine::Handle<AppManagers::MWorld> _world;
    Engine::Handle<Vantor::Modules::Input::MInput> _input;
    Engine::Handle<AppManagers::MConfig> _mConfig;
    int _twirloLayer = -1;
    Engine::Handle<UI::UIWGameplay> _uiwGameplay;
    Engine::SubscriptionBag _inputDisposable;
    Engine::SubscriptionBag _roundDisposable; ///< the round's end, while a tutorial runs

    std::optional<Engine::CancellationSource> _runCancel;
    Engine::Handle<Vantor::Core::ECS::Entity> _runZone;
    bool _frozen = false;
    bool _hintShown = false;
    bool _pressing = false;
    double _expandStart = 0;
    double _expandDuration = 0;
    double _targetExpandTime = TargetExpandTime;
};

} // namespace Twirlo::Systems
