/*
 * Runs a press-to-release gesture through two feeds that share the same state. Press, Move and
 * Release decide themselves when a drag begins and derive deltas through Next, while the OnPointer
 * methods take both from their caller and filter by pointer id. Both update the state before
 * firing a channel, so a listener that queries or disables the surface meets the new state.
 */
#include "engine/ui/PointerEvents.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistration.h"

#include <algorithm>

namespace Engine {
namespace {

std::vector<PointerSurface*>& EnabledSurfaces()
{
    struct Slot // this function's own slot of the engine context
    {
        std::vector<PointerSurface*> Value;
    };
    return ContextState<Slot>().Value;
}

} // namespace

// This is the live list: enabling or disabling a surface while iterating over it invalidates the
// iterators.
const std::vector<PointerSurface*>& PointerSurface::Enabled() noexcept
{
    return EnabledSurfaces();
}

void PointerSurface::OnEnable()
{
    EnabledSurfaces().push_back(this);
}

PointerEventData PointerSurface::Next(glm::vec2 position)
{
    PointerEventData e{position, position - _lastPosition, _pointerId};
    _lastPosition = position;
    return e;
}

void PointerSurface::Press(glm::vec2 position)
{
    if (!IsActiveAndEnabled())
        return;
    if (_pressed)
        Finish(_lastPosition);
    _pressed = true;
    _dragging = false;
    _pointerId = 0;
    _pressPosition = position;
    _lastPosition = position;
    OnPress.Fire(PointerEventData{position, glm::vec2(0.0f), 0});
}

void PointerSurface::Move(glm::vec2 position)
{
    if (!IsActiveAndEnabled() || !_pressed)
        return;
    if (!_dragging)
    {
        // Exactly the threshold is not enough. With 10, a press at (100, 100) and a move to (106,
        // 108) is still no drag; a move to (109, 112) is 15 away and begins one with delta (9,
        // 12), because _lastPosition stayed at the press.
        if (!(glm::length(position - _pressPosition) > DragThreshold))
            return;
        _dragging = true;
        const PointerEventData e = Next(position);
        OnBeginDrag.Fire(e);
        if (_dragging) // a begin-drag listener may have disabled the surface
            OnDrag.Fire(e);
        return;
    }
    OnDrag.Fire(Next(position));
}

void PointerSurface::Release(glm::vec2 position)
{
    if (!IsActiveAndEnabled())
        return;
    if (!_pressed)
    {
        Log::Warning("[PointerSurface]: Release without a press ignored", this);
        return;
    }
    Finish(position);
}

// Does not check whether the surface is enabled, since OnDisable relies on it to close an open
// gesture.
void PointerSurface::Finish(glm::vec2 position)
{
    const PointerEventData e = Next(position);
    const bool wasDragging = _dragging;
    _pressed = false;
    _dragging = false;
    if (wasDragging)
        OnEndDrag.Fire(e);
    OnRelease.Fire(e);
}

void PointerSurface::OnDisable()
{
    std::erase(EnabledSurfaces(), this);
    if (_pressed)
        Finish(_lastPosition);
}

void PointerSurface::OnPointerPress(const PointerEventData& e)
{
    // A second press by the pointer already followed passes this test and closes its earlier
    // gesture below.
    if (!IsActiveAndEnabled() || (_pressed && e.PointerId != _pointerId))
        return;
    if (_pressed)
        Finish(_lastPosition);
    _pressed = true;
    _dragging = false;
    _pointerId = e.PointerId;
    _pressPosition = e.Position;
    _lastPosition = e.Position;
    OnPress.Fire(PointerEventData{e.Position, glm::vec2(0.0f), e.PointerId});
}

void PointerSurface::OnPointerBeginDrag(const PointerEventData& e)
{
    if (!_pressed || _dragging || e.PointerId != _pointerId)
        return;
    _dragging = true;
    _lastPosition = e.Position;
    OnBeginDrag.Fire(e);
}

void PointerSurface::OnPointerDrag(const PointerEventData& e)
{
    if (!_dragging || e.PointerId != _pointerId)
        return;
    _lastPosition = e.Position;
    OnDrag.Fire(e);
}

void PointerSurface::OnPointerEndDrag(const PointerEventData& e)
{
    if (!_dragging || e.PointerId != _pointerId)
        return;
    _dragging = false;
    _lastPosition = e.Position;
    OnEndDrag.Fire(e);
}

void PointerSurface::OnPointerRelease(const PointerEventData& e)
{
    if (!_pressed || e.PointerId != _pointerId)
        return;
    _lastPosition = e.Position;
    const bool wasDragging = _dragging;
    _pressed = false;
    _dragging = false;
    // Still set only when no end-drag event came first, so OnEndDrag fires once per drag and
    // before OnRelease.
    if (wasDragging)
        OnEndDrag.Fire(e);
    OnRelease.Fire(e);
}

} // namespace Engine

ENGINE_REGISTER_TYPE(Engine::PointerSurface, Engine::Behaviour, ENGINE_FIELD(DragThreshold))
