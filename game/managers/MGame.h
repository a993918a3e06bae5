// MGame: the round flow. Starts a round on the current level and ends it when the gameplay reports a win or
// a loss; holds the round's coin tally, which the pickups raise and the finish multiplies.
//
//   {"type": "Twirlo::AppManagers::MGame"}   (no fields; start-up resolves MWorld, MData and MConfig)
//
// LaunchRound: unless AppParameters::LoadLevelInMenu (the menu shows the level already), cover the screen
// over 0.5 s, load the level for the player's progress and start uncovering over 1 s; start opening the
// gameplay window; run OnGameplayStartOperation; arm the win and lose conditions; reset the coin tally; fire
// Events::RoundStarted; and mark the level as played (MWorld::LevelLoaded false).
//
// The first of Events::WinConditionReached and Events::LoseConditionReached after a launch ends the round,
// once: both conditions are dropped at once, then the round-end vibration, OnGameplayFinishOperation
// (0.5 s), Events::RoundFinished(victory), the reward (LevelsConfig::GetRoundReward of the level just
// played plus the coin tally, computed on a loss too), on a win the reward kept as unpaid in the player's
// data (MData::KeepUnpaidReward) and the progress advanced, and the round-end window opened with
// Open(victory, reward). The window pays the reward; money is not changed here. If the window does not
// register within 30 s the end stops with an error after the progress has advanced (the kept reward is then
// paid at the next start).
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/reactive/EventChannel.h"
#include "engine/reactive/ObservableValue.h"
#include "engine/reactive/SubscriptionBag.h"
#include "framework/core/managers/Manager.h"

namespace Twirlo::AppManagers {

class MWorld;
class MData;
class MConfig;

class MGame final : public Vantor::Core::ManagersCore::Manager<MGame>
{
public:
    /// Seconds over which a launch covers the screen before loading the level, and uncovers it after.
    static constexpr float LaunchFadeDuration = 0.5f;
    static constexpr float LaunchFadeOutDuration = 1.0f;
    /// Seconds the end of a round waits for the round-end window to register.
    static constexpr float RoundEndWindowTimeout = 30.0f;

    /// Coins earned in the current round on top of the level's reward; 0 when a round starts.
    Engine::ObservableValue<int> AdditionalRoundReward{0};
    /// The multiplier of the finish step the coil reached in the current round; 0 until it reaches one.
    Engine::ObservableValue<int> FinishMultiplier{0};
    /// Fired by AbandonRound once the round in progress has been given up (a restart, or leaving to the
    /// menu), for the round's helpers that hold state of their own (the tutorial's freeze).
    Engine::EventChannel<> RoundAbandoned;

    /// Starts a round (see the header comment). Fails, with nothing armed, when the level cannot be loaded
    /// or the manager has not started.
    Engine::AsyncTask<> LaunchRound();
    /// Ends the round in progress without a result (a restart, or leaving to the menu): the win and lose
    /// conditions are dropped and the coil stops where it is. No vibration, no Events::RoundFinished, no
    /// reward and no progress. An end already under way (a condition was reached) goes on.
    void AbandonRound();

protected:
    Engine::AsyncTask<> ManagerInitialization() override;

private:
    /// Arms the first Events::WinConditionReached of the round to end it as a win.
    void BindWin();
    /// Arms the first Events::LoseConditionReached of the round to end it as a loss.
    void BindLose();
    Engine::AsyncTask<> EndRound(bool victory);
    /// Announces the round's end (Events::RoundFinished) and stores what it changes; returns its reward.
    int StoreRoundEnd(bool victory);

    Engine::SubscriptionBag _roundDisposables; ///< the win and lose bindings of the round in progress
    Engine::Handle<MWorld> _mWorld;
    Engine::Handle<MData> _data;
    Engine::Handle<MConfig> _config;
};

} // namespace Twirlo::AppManagers
