// ESTwirloExplosion: bursts the coil into flying rings on its first Explode and, one second of game time
// later, raises the round's lose condition.
//
// Every link of ActiveLinks and then of ConsumableLinks (so a consumable link twice) is hidden and leaves a
// ring at its pose, thrown up and sideways with a random strength and spin. The link lists stay as they
// are. The coil explodes at most once per registration: later Explode firings do nothing.
#pragma once

#include "framework/ecs/OnEntitySystem.h"

namespace Twirlo::AppManagers {
class MConfig;
}

namespace Twirlo::Components {
class CTwirloLink;
}

namespace Twirlo::Systems {

class ESTwirloExplosion final : public Vantor::Core::ECS::OnEntitySystem
{
public:
    static constexpr float MinRingForce = 150.0f; ///< r is drawn from [MinRingForce, MaxRingForce]
    static constexpr float MaxRingForce = 300.0f;
    static constexpr float ExtraUpForce = 100.0f; ///< the upward force is r + ExtraUpForce
    static constexpr double LoseDelay = 1.0;      ///< seconds of game time from the burst to the lose

    void ExplodeTwirlo(Vantor::Core::ECS::Entity* entity);

protected:
    Engine::AsyncTask<> OnSystemEnable() override;
    void OnEntityRegistered(Vantor::Core::ECS::Entity* entity) override;

private:
    void BurstLink(Vantor::Core::ECS::Entity* entity, Components::CTwirloLink& link);

    AppManagers::MConfig* _mConfig = nullptr;
};

} // namespace Twirlo::Systems
