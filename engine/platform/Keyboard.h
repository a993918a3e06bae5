// Keyboard: the keys the game reads, as a stream of presses.
//
// The window backend reports every press of a key below while it polls the platform's events (a key held
// down repeats, flagged Repeat); other keys are not reported. Tests and tools call Press directly.
// Subscribers of Pressed() run inside the call, in subscription order.
//
// The space bar is also the keyboard's pointer (PointerInput.h): held down, it presses at the centre of the
// screen, which is how a desktop player bursts. SetSpaceBarPointer(false) makes it a key only, for screens
// where the centre of the screen may be a button (a pause panel takes Space as "activate"); a space-bar
// pointer already down when it is switched off still lifts with the key. It is on at start.
#pragma once

#include "engine/reactive/EventChannel.h"

#include <cstdint>

namespace Engine {

enum class Key : std::uint8_t
{
    Escape,
    P,
    Enter, ///< either Return or the keypad's Enter
    Space,
    Tab,
    Up,
    Down,
    Left,
    Right
};

struct KeyPress
{
    Engine::Key Key = Engine::Key::Escape;
    bool Shift = false;  ///< a shift key was held
    bool Repeat = false; ///< the key's own auto-repeat, not a new press

    bool operator==(const KeyPress&) const = default;
};

/// True for a new press (not a repeat) of Enter or Space: the keys that press a screen's main button.
constexpr bool IsConfirmPress(const KeyPress& press) noexcept
{
    return !press.Repeat && (press.Key == Key::Enter || press.Key == Key::Space);
}

class Keyboard
{
public:
    /// Every reported key press.
    static const EventChannel<KeyPress>& Pressed();
    /// Delivers `press` to the subscribers of Pressed() now (the window backend, tests).
    static void Press(KeyPress press);
    /// A press of `key` without shift that is not a repeat.
    static void Press(Engine::Key key) { Press(KeyPress{key}); }

    /// True while the space bar also presses the keyboard's pointer (the default).
    static bool SpaceBarPointer() noexcept;
    static void SetSpaceBarPointer(bool enabled) noexcept;
};

} // namespace Engine
