// Events: the game's channels between gameplay and the round flow, one set per application.
//
// Gameplay reports a won or lost round through WinConditionReached and LoseConditionReached; the round
// flow announces RoundStarted and RoundFinished (payload: true for a win). Neither side holds a reference
// to the other. Subscriptions belong to their subscribers' bags, never to Events. Each application (engine
// context) has channels of its own: a subscriber of one run never hears the next.
#pragma once

#include "engine/reactive/ContextChannels.h"

namespace Twirlo {

struct Events
{
    static inline const Engine::ContextEventChannel<> RoundStarted{}; ///< a round was launched
    static inline const Engine::ContextEventChannel<bool>
        RoundFinished{}; ///< after the finish operation; true = won
    static inline const Engine::ContextEventChannel<>
        WinConditionReached{}; ///< the coil completed its step onto the finish
    static inline const Engine::ContextEventChannel<>
        LoseConditionReached{}; ///< one second after the coil exploded
};

} // namespace Twirlo
