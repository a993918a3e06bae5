#include "engine/reactive/Ticks.h"

namespace Engine {
namespace {

// Leaked on purpose: bags may be cleared during static destruction.
template <int N>
const EventChannel<>& Channel()
{
    static const auto* channel = new EventChannel<>();
    return *channel;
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
