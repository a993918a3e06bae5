#include "engine/ui/PointerEvents.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistration.h"

namespace Engine {

PointerEventData PointerSurface::Next(glm::vec2 position)
{
    PointerEventData e{position, position - _lastPosition, 0};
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
    if (_pressed)
        Finish(_lastPosition);
}

} // namespace Engine

ENGINE_REGISTER_TYPE(Engine::PointerSurface, Engine::Behaviour,
                     .Field("DragThreshold", &Engine::PointerSurface::DragThreshold))
