// Events: the game's process-wide channels between gameplay and the round flow.
//
// Gameplay reports a won or lost round through WinConditionReached and LoseConditionReached; the round
// flow announces RoundStarted and RoundFinished (payload: true for a win). Neither side holds a reference
// to the other. Subscriptions belong to their subscribers' bags, never to Events.
#pragma once

#include "engine/reactive/EventChannel.h"

namespace Twirlo {

struct Events
{
    static inline const Engine::EventChannel<> RoundStarted{}; ///< a round was launched
    static inline const Engine::EventChannel<bool>
        RoundFinished{}; ///< after the finish operation; true = won
    static inline const Engine::EventChannel<>
        WinConditionReached{}; ///< the coil completed its step onto the finish
    static inline const Engine::EventChannel<> LoseConditionReached{}; ///< one second after the coil exploded
};

} // namespace Twirlo
