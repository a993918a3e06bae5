// CPoolParticleReturner: returns a pooled particle effect to "MainPool" when its particle system stops
// (the last particle of a played effect has died).
#pragma once

#include "engine/reactive/SubscriptionBag.h"
#include "framework/base/MBWithLog.h"

namespace Twirlo::Components {

class CPoolParticleReturner final : public Vantor::Utilities::MBWithLog
{
protected:
    void OnCreate() override { _stopped.Reserve(1); } // spawned again and again: the bag keeps its room
    void OnEnable() override;
    void OnDisable() override { _stopped.Clear(); }

private:
    Engine::SubscriptionBag _stopped;
};

} // namespace Twirlo::Components
