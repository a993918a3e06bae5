// EventSystem: turns raw pointer input (mouse, touches) into UI events on the elements under the pointer.
//
// The platform feeds it raw events in screen pixels, origin bottom-left, each with a pointer id; every
// pointer is tracked on its own, so several fingers can press several buttons at once.
//
// Hit testing: the target under a point is the top-most raycast target that contains it: canvases by
// SortingOrder (highest on top), then hierarchy order within a canvas (children over their parent, later
// siblings over earlier ones). Raycast targets are enabled Graphics with RaycastTarget set and enabled
// PointerSurfaces on an element; canvas groups with BlocksRaycasts false hide their subtree from the
// pointer. A PointerSurface outside every canvas covers the whole screen below all canvases.
//
// Receivers (PointerHandlers.h) are found by walking up from the hit object. For one pointer:
//   Down     pointer-enter on the newly hovered objects; press to the press receiver (the first object up
//            the chain with a press handler, else with a click handler); the drag receiver is chosen too
//   Move     enter/exit as the hovered object changes; once the pointer is more than DragThresholdPixels()
//            from where it went down: begin-drag and drag to the drag receiver (if the press receiver is
//            another object it gets its release now and loses the click), then drag on every move
//   Up       end-drag (if dragging), release to the press receiver wherever the pointer is, then click
//            when the click receiver under the pointer is the press receiver itself
//   Cancel   as Up without the click (the window lost the pointer)
//   Leave    exit from everything hovered (the mouse left the window)
// The platform's raw feed (PointerInput.h: press, move, release per pointer id) arrives through Feed or,
// once per frame, ProcessPendingInput, which the frame's pointer routing calls.
// A touch stops hovering when it lifts; a mouse keeps hovering. Delta is the movement since the previous
// event delivered for the gesture (the press or the last drag). Receivers that are destroyed or disabled
// meanwhile are skipped. Handlers must not feed events themselves (such feeds are reported and dropped).
#pragma once

#include "engine/platform/PointerInput.h"
#include "engine/ui/PointerEvents.h"

#include <glm/glm.hpp>

namespace Engine {

class SceneObject;

enum class PointerKind
{
    Mouse, ///< keeps hovering between presses
    Touch  ///< exists only while it touches (fingers, and the space bar's press)
};

class EventSystem
{
public:
    /// The drag threshold in pixels of a screen whose shorter side is 1080 pixels (default 10).
    static float DragThreshold() noexcept;
    static void SetDragThreshold(float pixelsAtReference);
    /// The threshold on the current screen: DragThreshold scaled by the shorter side over 1080, so a drag
    /// needs the same physical share of the screen on a small window and on a large phone.
    static float DragThresholdPixels() noexcept;

    /// Handles one raw event of the platform feed (PointerInput.h): the mouse is a hovering pointer,
    /// fingers and the space bar are touches.
    static void Feed(const RawPointerEvent& event);
    /// Feeds every queued raw event in order and empties the queue (the frame's pointer routing). Pointers
    /// held in an earlier world (a previous application run) are forgotten first.
    static void ProcessPendingInput();
    static void PointerDown(int pointerId, glm::vec2 position, PointerKind kind = PointerKind::Mouse);
    static void PointerMove(int pointerId, glm::vec2 position, PointerKind kind = PointerKind::Mouse);
    static void PointerUp(int pointerId, glm::vec2 position, PointerKind kind = PointerKind::Mouse);
    static void PointerCancel(int pointerId);
    static void PointerLeave(int pointerId);

    /// The top-most raycast target at `screenPoint`, or nullptr.
    static SceneObject* Raycast(glm::vec2 screenPoint);
    /// True while `pointerId` is down.
    static bool IsPointerDown(int pointerId) noexcept;
    /// Pointers currently known (down, or a hovering mouse).
    static int PointerCount() noexcept;
    /// Forgets every pointer without sending anything (a new application starts from no input).
    static void Reset();
};

} // namespace Engine
