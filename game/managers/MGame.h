// MGame: the round flow. Starts a round on the current level and ends it when the gameplay reports a win or
// a loss; holds the round's coin tally, which the pickups raise and the finish multiplies.
#pragma once

#include "engine/core/Handle.h"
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
    /// Coins earned in the current round on top of the level's reward; 0 when a round starts.
    Engine::ObservableValue<int> AdditionalRoundReward{0};

protected:
    Engine::AsyncTask<> ManagerInitialization() override;

private:
    Engine::SubscriptionBag _roundDisposables; ///< the win and lose bindings of the round in progress
    Engine::Handle<MWorld> _mWorld;
    Engine::Handle<MData> _data;
    Engine::Handle<MConfig> _config;
};

} // namespace Twirlo::AppManagers
