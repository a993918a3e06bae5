// Ticks: the main loop's ticks as channels, so a tick subscription lives in a bag like any other.
//
// Within a physics step, behaviours' physics ticks run first, then EveryPhysicsStep() subscribers in
// subscription order, then the simulation, then routines waiting for the step, and last the
// PhysicsStepCompleted() subscribers: the one point where everything the step moves has moved (traces and
// observers read the state there). Within a frame, behaviours' per-frame ticks run first, then EveryFrame()
// subscribers; late ticks likewise.
#pragma once

#include "engine/reactive/EventChannel.h"

namespace Engine {

class Ticks
{
public:
    static const EventChannel<>& EveryFrame();       ///< once per frame, after behaviours' per-frame ticks
    static const EventChannel<>& EveryPhysicsStep(); ///< once per physics step, after behaviours' step ticks
    static const EventChannel<>& EveryLateTick();    ///< once per frame, after behaviours' late ticks
    /// Once per physics step, at its end: after the simulation and the routines waiting for the step.
    static const EventChannel<>& PhysicsStepCompleted();
};

} // namespace Engine
