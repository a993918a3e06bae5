// Pointer events: what a press-and-drag pointer (a finger or a mouse button) tells the game.
//
// PointerSurface stands for a full-screen input surface. It turns the raw pointer feed — Press, Move,
// Release, in screen pixels with the origin at the bottom-left — into UI-style events:
//
//   Press(p)    OnPress
//   Move(p)     nothing until the pointer is more than DragThreshold pixels from the press point; then
//               OnBeginDrag followed by OnDrag for that same move, and OnDrag for every later move
//   Release(p)  OnEndDrag first if a drag is under way, then OnRelease
//
// Delta is the movement since the previous event the surface delivered (the press, or the last drag), so the
// first drag's delta covers everything moved since the press. A Move without a press (hovering) is ignored;
// a Release without a press is reported and ignored; a Press while already pressed first finishes the
// earlier gesture at its last position. Disabling the surface mid-gesture finishes the gesture at its last
// position, so listeners never keep a pointer held down that nobody will lift.
//
// The surface follows a single pointer (PointerId 0). For now the window backend and tests call the feeding
// API directly; the window/UI event system, when it arrives, will call the same three methods.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/reactive/EventChannel.h"

#include <glm/glm.hpp>

namespace Engine {

/// One pointer event, in screen pixels with the origin at the bottom-left.
struct PointerEventData
{
    glm::vec2 Position{0.0f};
    glm::vec2 Delta{0.0f}; ///< movement since the previous event of the same gesture
    int PointerId = 0;
};

class PointerSurface : public Behaviour
{
public:
    /// How far (pixels) the pointer must move from the press point before a drag begins.
    float DragThreshold = 10.0f;

    EventChannel<PointerEventData> OnPress;
    EventChannel<PointerEventData> OnRelease;
    EventChannel<PointerEventData> OnBeginDrag;
    EventChannel<PointerEventData> OnDrag;
    EventChannel<PointerEventData> OnEndDrag;

    // --- the feed (window backend, tests); ignored while the surface is not active and enabled ---
    void Press(glm::vec2 position);
    void Move(glm::vec2 position);
    void Release(glm::vec2 position);

    bool IsPressed() const noexcept { return _pressed; }
    bool IsDragging() const noexcept { return _dragging; }

protected:
    void OnDisable() override;

private:
    PointerEventData Next(glm::vec2 position);
    void Finish(glm::vec2 position);

    bool _pressed = false;
    bool _dragging = false;
    glm::vec2 _pressPosition{0.0f};
    glm::vec2 _lastPosition{0.0f};
};

} // namespace Engine
