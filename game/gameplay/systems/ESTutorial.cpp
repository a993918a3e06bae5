/*
 * Arms tutorial zones and runs one tutorial at a time, partly as a coroutine and partly as press
 * callbacks. StartTutorial opens the run by filling _runCancel and collects the watches on the
 * round's end; RunTutorial waits for the coil's step and the first press, then hands over to
 * OnPressChanged, which adds up the held time. EndTutorial and GiveUp both close the run through
 * StopRun, then Unfreeze, then hide the hint, and EndTutorial alone stores the completion.
 */
#include "game/gameplay/systems/ESTutorial.h"

#include "engine/async/Awaitables.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/ecs/SystemDeclarations.h"
#include "framework/modules/input/MInput.h"
#include "framework/ui/UIM.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CTutorActivationZone.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/managers/MConfig.h"
#include "game/managers/MData.h"
#include "game/managers/MGame.h"
#include "game/managers/MWorld.h"
#include "game/ui/UIWGameplay.h"

namespace Twirlo::Systems {

using Components::CTutorActivationZone;
using Vantor::Core::ECS::Entity;
using Vantor::Core::ManagersCore::Managers;

namespace {

constexpr float GameplayWindowTimeout = 30.0f;

} // namespace

// The handles are tested for null where they are used, so a missing manager costs a feature:
// without MData no zone is armed, without MInput a run gives up.
Engine::AsyncTask<> ESTutorial::OnSystemEnable()
{
    _twirloLayer = Engine::LayerMask::NameToLayer("TwirloLinks");
    _data = co_await Managers::ResolveAsync<AppManagers::MData>();
    _world = co_await Managers::ResolveAsync<AppManagers::MWorld>();
    _mConfig = co_await Managers::ResolveAsync<AppManagers::MConfig>();
    _input = co_await Managers::ResolveAsync<Vantor::Modules::Input::MInput>();
}

void ESTutorial::OnSystemDisable()
{
    // The time scale is global and would stay at 0 after the system is gone.
    GiveUp();
}

void ESTutorial::OnEntityRegistered(Entity* entity)
{
    const AppManagers::MData* data = _data.Get();
    const AppManagers::MConfig* config = _mConfig.Get();
    if (!data || data->TutorialCompleted.Value() || (config && config->Dev() && config->Dev()->SkipTutorial))
        return;
    const CTutorActivationZone* zone = entity->EComponent<CTutorActivationZone>();
    Engine::Collider* trigger = zone ? zone->ActivationZoneCollider.Get() : nullptr;
    if (!trigger)
    {
        ELogError("the tutorial zone has no collider: the coil can never enter it", *entity);
        return;
    }
    const int layer = _twirloLayer;
    // First() spends the zone on its first contact: if StartTutorial turns it down because another
    // run is on, the zone stays silent until it is registered again.
    AddToEntityDisposable(entity,
                          trigger->OnTriggerEnter()
                              .AsStream()
                              .Where([layer](Engine::Collider* other) {
                                  return other && other->GetSceneObject().Layer() == layer;
                              })
                              .First()
                              .Subscribe([this, entity](Engine::Collider*) { StartTutorial(entity); }));
}

void ESTutorial::OnEntityUnregistered(Entity* entity)
{
    // During a run an empty _runZone means the zone's entity is already gone, which ends the run
    // just as its own unregistration does; other zones leaving do not.
    if (IsRunning() && (!_runZone || _runZone.Get() == entity))
        GiveUp();
}

void ESTutorial::StartTutorial(Entity* zone)
{
    const AppManagers::MData* data = _data.Get();
    // Completion is tested again here because several zones can be armed before one of them
    // completes the tutorial.
    if (IsRunning() || !data || data->TutorialCompleted.Value())
        return;
    _runCancel.emplace();
    _runZone = zone;
    Events::WinConditionReached.Subscribe([this] { EndWithTheRound(); }).AddTo(_roundDisposable);
    Events::LoseConditionReached.Subscribe([this] { EndWithTheRound(); }).AddTo(_roundDisposable);
    if (AppManagers::MGame* game = Managers::Resolve<AppManagers::MGame>())
        game->RoundAbandoned.Subscribe([this] { GiveUp(); }).AddTo(_roundDisposable);
    // ESTwirloExplosion raises the lose condition from a game-time timer after Explode, so a
    // frozen game has to be released at the explosion itself.
    if (Components::CTwirlo* coil = _world ? _world->Player.Value().Get() : nullptr)
        coil->Explode.Subscribe([this] { EndWithTheRound(); }).AddTo(_roundDisposable);
    // Started last: should the coroutine give up at once, StopRun finds all the watches in the
    // bag, and none is added after the run has ended.
    RunTutorial(_runCancel->Token()).Forget();
}

Engine::AsyncTask<> ESTutorial::RunTutorial(Engine::CancellationToken token)
{
    try
    {
        if (!_uiwGameplay)
        {
            // This lookup takes no token, so a cancelled run still resumes here; the result stays
            // in a local until the token has been checked, before any member is touched.
            UI::UIWGameplay* window =
                co_await Vantor::Core::UI::UIM::ResolveUIEntityAsync<UI::UIWGameplay>(GameplayWindowTimeout);
            if (token.IsCancellationRequested())
                co_return; // given up meanwhile; the system may be gone
            _uiwGameplay = window;
        }
        Components::CTwirlo* coil = _world ? _world->Player.Value().Get() : nullptr;
        Vantor::Modules::Input::MInput* input = _input.Get();
        if (!coil || !input)
        {
            // Without this call IsRunning would stay true with nothing left to wait for, and no
            // later zone could start.
            GiveUp();
            co_return;
        }
        co_await Engine::FirstValue(coil->StepStarted, token);
        Freeze();
        if (UI::UIWGameplay* window = _uiwGameplay.Get())
        {
            window->StartTutor();
            // Stays false when there is no window, so EndTutor is called only to match a
            // StartTutor.
            _hintShown = true;
        }
        co_await Engine::FirstValue(input->IsPressed.AsStream().Where([](bool pressed) { return pressed; }),
                                    token);
        _targetExpandTime = TargetExpandTime;
        _expandStart = Engine::Time::Now();
        _expandDuration = 0;
        Unfreeze();
        // Counting starts with this subscription, since only OnPressChanged sets _pressing. A
        // filled _inputDisposable also tells EndWithTheRound that the totals belong to this run.
        input->IsPressed.Subscribe([this](bool pressed) { OnPressChanged(pressed); }).AddTo(_inputDisposable);
    } catch (const Engine::OperationCanceled&)
    {
    }
}

void ESTutorial::OnPressChanged(bool pressed)
{
    const double now = Engine::Time::Now();
    if (pressed)
    {
        _pressing = true;
        _expandStart = now;
        Unfreeze();
        return;
    }
    if (!_pressing)
        return;
    _pressing = false;
    // Holds add up across releases: 0.1 s is below 0.3 and freezes again, a further 0.25 s makes
    // 0.35 and completes.
    _expandDuration += now - _expandStart;
    if (_expandDuration >= _targetExpandTime)
        EndTutorial();
    else
        Freeze();
}

void ESTutorial::EndTutorial()
{
    StopRun();
    Unfreeze();
    if (UI::UIWGameplay* window = _uiwGameplay.Get(); window && _hintShown)
        window->EndTutor();
    _hintShown = false;
    if (AppManagers::MData* data = _data.Get())
        data->TutorialCompleted = true; // stored at once
}

void ESTutorial::GiveUp()
{
    // Makes repeated calls harmless, for example when the zone unloads after the round has already
    // ended the run.
    if (!IsRunning())
        return;
    StopRun();
    Unfreeze();
    if (UI::UIWGameplay* window = _uiwGameplay.Get(); window && _hintShown)
        window->EndTutor();
    _hintShown = false;
}

void ESTutorial::EndWithTheRound()
{
    // A press still held has not been added to _expandDuration yet: 0.2 s gathered plus 0.15 s
    // held completes, 0.2 plus 0.05 gives up.
    const double held = _pressing ? Engine::Time::Now() - _expandStart : 0.0;
    if (!_inputDisposable.IsEmpty() && _expandDuration + held >= _targetExpandTime)
        EndTutorial();
    else
        GiveUp();
}

void ESTutorial::StopRun()
{
    _inputDisposable.Clear();
    _roundDisposable.Clear();
    _pressing = false;
    _runZone = nullptr;
    if (_runCancel)
    {
        // Moved out and reset before Cancel, so whatever the cancellation sets off already sees
        // IsRunning as false and cannot stop the same run twice.
        Engine::CancellationSource run = std::move(*_runCancel);
        _runCancel.reset();
        run.Cancel();
    }
}

void ESTutorial::Freeze()
{
    _frozen = true;
    Engine::Time::SetTimeScale(0.0f);
}

void ESTutorial::Unfreeze()
{
    // Only the tutorial's own freeze is lifted; a time scale set elsewhere is left alone when
    // _frozen is false.
    if (!_frozen)
        return;
    _frozen = false;
    Engine::Time::SetTimeScale(1.0f);
}

} // namespace Twirlo::Systems

VANTOR_REGISTER_SYSTEM(
    Twirlo::Systems::ESTutorial, Vantor::Core::ECS::OnEntitySystem,
    .RegisterAutomatically(8).OnEntitiesWithComponents<Twirlo::Components::CTutorActivationZone>())
