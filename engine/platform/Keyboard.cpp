#include "engine/platform/Keyboard.h"

namespace Engine {
namespace {

struct KeyboardState
{
    // Leaked on purpose: bags may be cleared during static destruction.
    const EventChannel<KeyPress>* Pressed = new EventChannel<KeyPress>();
    bool SpaceBarPointer = true;
};

KeyboardState& State()
{
    static KeyboardState state;
    return state;
}

} // namespace

const EventChannel<KeyPress>& Keyboard::Pressed()
{
    return *State().Pressed;
}

void Keyboard::Press(KeyPress press)
{
    State().Pressed->Fire(press);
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
