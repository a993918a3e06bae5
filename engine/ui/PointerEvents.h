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
// The direct feed follows a single pointer (PointerId 0); tests and tools call it.
//
// The surface is also a raycast target of the UI event system (EventSystem.h), which is how real input
// reaches it: on an element of a canvas it is hit where its rectangle is, in hierarchy order like any
// other element; outside every canvas it covers the whole screen below all canvases. Through the event
// system the system's own drag threshold decides when a drag begins (DragThreshold is the direct feed's),
// events carry the real pointer id, and the surface follows the first pointer that presses it: other
// pointers are ignored until that one lifts. A button or any other raycast target above the surface takes
// the pointer instead.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/reactive/EventChannel.h"
#include "engine/ui/PointerHandlers.h"

#include <glm/glm.hpp>
#include <vector>

namespace Engine {

class PointerSurface : public Behaviour,
                       public IPointerPressHandler,
                       public IPointerReleaseHandler,
                       public IBeginDragHandler,
                       public IDragHandler,
                       public IEndDragHandler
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

    // --- the event system's feed ---
    void OnPointerPress(const PointerEventData& e) override;
    void OnPointerRelease(const PointerEventData& e) override;
    void OnPointerBeginDrag(const PointerEventData& e) override;
    void OnPointerDrag(const PointerEventData& e) override;
    void OnPointerEndDrag(const PointerEventData& e) override;

    /// Surfaces enabled on active objects, in the order they were enabled.
    static const std::vector<PointerSurface*>& Enabled() noexcept;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    PointerEventData Next(glm::vec2 position);
    void Finish(glm::vec2 position);

    bool _pressed = false;
    bool _dragging = false;
    glm::vec2 _pressPosition{0.0f};
    glm::vec2 _lastPosition{0.0f};
    int _pointerId = 0;
};

} // namespace Engine
