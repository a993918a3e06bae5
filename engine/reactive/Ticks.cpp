#include "engine/reactive/Ticks.h"

#include "engine/core/EngineContext.h"

namespace Engine {
namespace {

struct TickChannels
{
    EventChannel<> Channels[4];
};

// A subscription holds its channel's handler list, so a bag cleared after the context is gone is safe.
template <int N>
const EventChannel<>& Channel()
{
    return ContextState<TickChannels>().Channels[N];
}

} // namespace

const EventChannel<>& Ticks::EveryFrame()
{
    return Channel<0>();
}
const EventChannel<>& Ticks::EveryPhysicsStep()
{
    return Channel<1>();
}
const EventChannel<>& Ticks::EveryLateTick()
{
    return Channel<2>();
}
const EventChannel<>& Ticks::PhysicsStepCompleted()
{
    return Channel<3>();
}

} // namespace Engine
