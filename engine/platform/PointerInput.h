// PointerInput: the raw pointer feed from the platform, before any UI sees it.
//
// The window backend pushes one RawPointerEvent per platform event while it polls: mouse button 1 (presses
// and releases; moves also while no button is held, since a mouse hovers), every touch finger, and the space
// bar, which presses and releases at the centre of the screen (unless the game made it a key only,
// Keyboard.h). When the window loses focus it releases what is held, since the releases would never come.
// Positions are screen pixels with the origin at the bottom-left (Engine::Screen's drawable pixels). Right
// after polling, the frame's PollEvents hook calls RoutePointerInput(), which hands the queued events on and
// empties the queue.
//
// Pointer ids: the mouse is MousePointerId, the space bar KeyboardPointerId, and touch fingers count up
// from FirstTouchPointerId (a finger keeps its id until it lifts; a freed id is reused by the next finger).
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

namespace Engine {

enum class PointerPhase : std::uint8_t
{
    Press,
    Move,
    Release
};

struct RawPointerEvent
{
    PointerPhase Phase = PointerPhase::Press;
    glm::vec2 Position{0.0f}; ///< screen pixels, origin bottom-left
    int PointerId = 0;

    bool operator==(const RawPointerEvent&) const = default;
};

class PointerInput
{
public:
    static constexpr int MousePointerId = 0;
    static constexpr int KeyboardPointerId = -1;
    static constexpr int FirstTouchPointerId = 1;

    /// Queues an event for this frame's routing. With multi-touch off (engine/platform/Platform.h) the
    /// events of a second touch finger are dropped here.
    static void Push(const RawPointerEvent& event);
    /// The events queued since the last routing, in the order they happened.
    static const std::vector<RawPointerEvent>& Pending() noexcept;
    /// Empties the queue, keeping its capacity.
    static void Clear() noexcept;
    /// Drops the queued events `take` returns true for, in order, keeping the others in theirs (an overlay
    /// over the game takes its own events first).
    static void RemoveTaken(const std::function<bool(const RawPointerEvent&)>& take);
};

/// Hands the queued pointer events to their consumer, the UI's event system (engine/ui/EventSystem.h), and
/// empties the queue (engine/platform/PointerRouting.cpp).
void RoutePointerInput();

} // namespace Engine
