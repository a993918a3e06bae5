/*
 * Delivers key presses to the subscribers of one channel and holds the space-bar pointer switch.
 * Both live in one context state, so Press fires the same channel that Pressed hands out.
 */
#include "engine/platform/Keyboard.h"

#include "engine/core/EngineContext.h"

namespace Engine {
namespace {

struct KeyboardState
{
    EventChannel<KeyPress> Pressed;
    bool SpaceBarPointer = true;
};

KeyboardState& State()
{
    return ContextState<KeyboardState>();
}

} // namespace

const EventChannel<KeyPress>& Keyboard::Pressed()
{
    return State().Pressed;
}

void Keyboard::Press(KeyPress press)
{
    State().Pressed.Fire(press);
}

bool Keyboard::SpaceBarPointer() noexcept
{
    return State().SpaceBarPointer;
}

void Keyboard::SetSpaceBarPointer(bool enabled) noexcept
{
    State().SpaceBarPointer = enabled;
}

} // namespace Engine
