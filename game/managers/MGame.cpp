#include "game/managers/MGame.h"

#include "engine/async/Awaitables.h"
#include "engine/core/TypeRegistration.h"
#include "engine/platform/KeyValueStore.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/core/operations/Operations.h"
#include "framework/ecs/Entity.h"
#include "framework/ui/UIM.h"
#include "game/app/AppParameters.h"
#include "game/app/Events.h"
#include "game/app/operations/OnGameplayFinishOperation.h"
#include "game/app/operations/OnGameplayStartOperation.h"
#include "game/gameplay/components/CTwirlo.h"
#include "game/managers/MConfig.h"
#include "game/managers/MData.h"
#include "game/managers/MVibrations.h"
#include "game/managers/MWorld.h"
#include "game/ui/UIWGameplay.h"
#include "game/ui/UIWRoundEnd.h"

#include <functional>
#include <stdexcept>

namespace Twirlo::AppManagers {

using Vantor::Core::Extensions::AsyncTaskExtension;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Core::OperationsCore::Operations;
using Vantor::Core::UI::UIM;

Engine::AsyncTask<> MGame::ManagerInitialization()
{
    _mWorld = co_await Managers::ResolveAsync<MWorld>();
    _data = co_await Managers::ResolveAsync<MData>();
    _config = co_await Managers::ResolveAsync<MConfig>();
}

Engine::AsyncTask<> MGame::LaunchRound()
{
    _roundDisposables.Clear();
    if (!AppCore::AppParameters::LoadLevelInMenu())
    {
        co_await UIM::Fade(LaunchFadeDuration);
        MWorld* world = _mWorld.Get();
        if (!world)
            throw std::logic_error("MGame::LaunchRound: there is no world manager to load the level");
        co_await world->LoadLevel();
        // A level built in this frame reaches the coil systems in the late tick of its first frame: the round
        // may only start once they listen for it, or the coil would stand still through the whole round.
        const Engine::Handle<MWorld> loaded(world);
        const std::function<bool()> coilTakenOn = [loaded] {
            const Components::CTwirlo* coil = loaded ? loaded->Player.Value().Get() : nullptr;
            const Vantor::Core::ECS::Entity* entity = coil ? coil->Entity() : nullptr;
            return !coil || (entity && entity->EnabledComponents().contains(typeid(Components::CTwirlo)));
        };
        co_await Engine::WaitUntil(coilTakenOn);
        AsyncTaskExtension::RunParallel(UIM::FadeOut(LaunchFadeOutDuration));
    }
    AsyncTaskExtension::RunParallel(UIM::OpenWindow<UI::UIWGameplay>());
    co_await Operations::Run<AppOperations::OnGameplayStartOperation>();
    BindWin();
    BindLose();
    AdditionalRoundReward = 0;
    FinishMultiplier = 0;
    Events::RoundStarted.Fire();
    if (MWorld* world = _mWorld.Get())
        world->LevelLoaded = false;
}

void MGame::AbandonRound()
{
    _roundDisposables.Clear();
    if (MWorld* world = _mWorld.Get())
        if (Components::CTwirlo* coil = world->Player.Value().Get())
            coil->StepDisposable.Clear();
    RoundAbandoned.Fire();
}

void MGame::BindWin()
{
    _roundDisposables.Add(Events::WinConditionReached.AsStream().First().Subscribe(
        [this] { AsyncTaskExtension::RunParallel(EndRound(true)); }));
}

void MGame::BindLose()
{
    _roundDisposables.Add(
        Events::LoseConditionReached.AsStream().First().Subscribe([this] { EndRound(false).Forget(); }));
}

int MGame::StoreRoundEnd(bool victory)
{
    // What the round's end changes (the counters its listeners keep, the unpaid reward, the level) is stored
    // as one write: all of it survives a crash or none does, and the file gets one sync instead of several.
    const Engine::KeyValueStore::WriteGroup together(Engine::KeyValueStore::Current());
    Events::RoundFinished.Fire(victory);

    MData* data = _data.Get();
    MConfig* config = _config.Get();
    if (!data || !config)
        throw std::logic_error("MGame::EndRound: the player data or the configuration is gone");
    // Saturating: a reward or a level near its bound must not wrap into a negative one that is then stored.
    const int roundReward = MData::AddWithin(config->Levels()->GetRoundReward(data->Level.Value()),
                                             AdditionalRoundReward.Value(), MData::MaxMoney);
    if (victory)
    {
        data->KeepUnpaidReward(roundReward); // quitting from here on loses no part of the win
        data->Level = MData::AddWithin(data->Level.Value(), 1, MData::MaxLevel);
    }
    return roundReward;
}

Engine::AsyncTask<> MGame::EndRound(bool victory)
{
    // Before the first wait: the other condition can no longer end this round.
    _roundDisposables.Clear();
    Vibrations::PlayVibration(victory ? VibrationsTypes::RoundWin : VibrationsTypes::RoundLose);
    co_await Operations::Run<AppOperations::OnGameplayFinishOperation>();
    const int roundReward = StoreRoundEnd(victory);

    UI::UIWRoundEnd* window = co_await UIM::ResolveUIEntityAsync<UI::UIWRoundEnd>(RoundEndWindowTimeout);
    if (!window)
        throw std::runtime_error("the round-end window did not register: the round's reward of " +
                                 std::to_string(roundReward) + " is not shown");
    AsyncTaskExtension::RunParallel(window->Open(victory, roundReward));
}

} // namespace Twirlo::AppManagers

ENGINE_REGISTER_TYPE(Twirlo::AppManagers::MGame, Engine::Behaviour)
