/*
 * Computes on demand where a rectangle lies, from its anchors, pivot, offsets and Transform scale.
 * EnsureLayout asks SpaceFor for the space above, which first brings the nearest ancestor
 * RectTransform up to date and so recurses towards a root canvas or the screen. UpdateLayout then
 * reruns Compute only if an input has changed. Compute leaves a child space with a fresh version
 * number, and that number is how descendants notice the change.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/EngineContext.h"
#include "engine/core/TypeRegistration.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"

#include <cmath>
#include <utility>

namespace Engine {
namespace detail {

// One counter serves all rectangles and the screen space, so a rectangle moved under another
// parent sees a different number even if both parents were computed equally often. The first
// number is 1.
std::uint64_t NextLayoutVersion() noexcept
{
    struct Slot // the last version handed out in this context
    {
        std::uint64_t Value = 0;
    };
    return ++ContextState<Slot>().Value;
}

namespace {

/// The screen in pixels, for elements outside any canvas; its version follows the screen size.
LayoutSpace ScreenSpace()
{
    struct Slot
    {
        LayoutSpace Space;
        // No real screen has this size, so the first call fills the space.
        glm::ivec2 Seen{-1};
    };
    auto& [space, seen] = ContextState<Slot>();
    const glm::ivec2 size{Screen::Width(), Screen::Height()};
    if (size != seen)
    {
        seen = size;
        space.Parent = Rect2D{glm::vec2(0.0f), glm::vec2(size)};
        space.Version = NextLayoutVersion();
    }
    return space;
}

// The first active and enabled canvas on the object decides: if it is not a root canvas the answer
// is nullptr, and later behaviours are not looked at.
Canvas* EnabledRootCanvasOn(const SceneObject& object)
{
    for (std::size_t i = 0; i < object.BehaviourCount(); ++i)
        if (auto* c = dynamic_cast<Canvas*>(&object.BehaviourAt(i)); c && c->IsActiveAndEnabled())
            return c->IsRootCanvas() ? c : nullptr;
    return nullptr;
}

} // namespace
} // namespace detail

void RectTransform::SetAnchorMin(glm::vec2 v)
{
    _anchorMin = v;
    Changed();
}

void RectTransform::SetAnchorMax(glm::vec2 v)
{
    _anchorMax = v;
    Changed();
}

void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max)
{
    _anchorMin = min;
    _anchorMax = max;
    Changed();
}

void RectTransform::SetPivot(glm::vec2 v)
{
    _pivot = v;
    Changed();
}

void RectTransform::SetAnchoredPosition(glm::vec2 v)
{
    _anchoredPosition = v;
    Changed();
}

void RectTransform::SetSizeDelta(glm::vec2 v)
{
    _sizeDelta = v;
    Changed();
}

glm::vec2 RectTransform::OffsetMin() const noexcept
{
    // NaN in x means that no authored offset is pending. A pending one is folded into position and
    // size here, before they are read.
    if (!std::isnan(_authoredOffsetMin.x) || !std::isnan(_authoredOffsetMax.x)) [[unlikely]]
        const_cast<RectTransform*>(this)->ApplyAuthoredOffsets();
    return _anchoredPosition - _sizeDelta * _pivot;
}

glm::vec2 RectTransform::OffsetMax() const noexcept
{
    if (!std::isnan(_authoredOffsetMin.x) || !std::isnan(_authoredOffsetMax.x)) [[unlikely]]
        const_cast<RectTransform*>(this)->ApplyAuthoredOffsets();
    return _anchoredPosition + _sizeDelta * (glm::vec2(1.0f) - _pivot);
}

// Moves the lower corner and leaves the upper one in place. On one axis with size delta 100,
// position 0 and pivot 0.5, the offsets are -50 and 50; setting -30 gives size 80 and position 10,
// so the upper offset is still 50.
void RectTransform::SetOffsetMin(glm::vec2 v)
{
    const glm::vec2 moved = v - OffsetMin();
    _sizeDelta -= moved;
    _anchoredPosition += moved * (glm::vec2(1.0f) - _pivot);
    Changed();
}

void RectTransform::SetOffsetMax(glm::vec2 v)
{
    const glm::vec2 moved = v - OffsetMax();
    _sizeDelta += moved;
    _anchoredPosition += moved * _pivot;
    Changed();
}

// The point that _anchoredPosition is measured from: the pivot's fraction of the way between the
// anchors. A parent from 0 to 200 with anchors 0.25 and 0.75 and pivot 0.5 gives 50 + 100 * 0.5 =
// 100.
glm::vec2 RectTransform::AnchorReference(const Rect2D& parent) const noexcept
{
    const glm::vec2 anchorMin = parent.Min + _anchorMin * parent.Size;
    const glm::vec2 anchorMax = parent.Min + _anchorMax * parent.Size;
    return anchorMin + (anchorMax - anchorMin) * _pivot;
}

glm::vec2 RectTransform::LocalPosition() const
{
    EnsureLayout();
    return AnchorReference(_parentRect) + _anchoredPosition;
}

void RectTransform::SetLocalPosition(glm::vec2 p)
{
    // _parentRect is only as fresh as the last layout, so it must be updated before the
    // conversion.
    EnsureLayout();
    SetAnchoredPosition(p - AnchorReference(_parentRect));
}

detail::LayoutSpace RectTransform::SpaceFor(const SceneObject& object, bool& drivenByCanvas)
{
    drivenByCanvas = false;
    if (Canvas* canvas = detail::EnabledRootCanvasOn(object))
    {
        drivenByCanvas = true;
        return canvas->Space();
    }
    for (const SceneObject* o = object.Parent(); o; o = o->Parent())
    {
        // Tested before the canvas: if this ancestor carries both, the recursive call finds the
        // canvas and the rectangle is laid out as driven by it. Ancestors with neither are passed
        // over.
        if (auto* parent = o->GetBehaviour<RectTransform>())
        {
            bool parentDriven = false;
            const detail::LayoutSpace above = SpaceFor(*o, parentDriven);
            return parent->UpdateLayout(above, parentDriven);
        }
        if (Canvas* canvas = detail::EnabledRootCanvasOn(*o))
            return canvas->Space();
    }
    return detail::ScreenSpace();
}

const detail::RectLayout& RectTransform::EnsureLayout() const
{
    bool driven = false;
    const detail::LayoutSpace space = SpaceFor(GetSceneObject(), driven);
    const_cast<RectTransform*>(this)->UpdateLayout(space, driven);
    return _layout;
}

void RectTransform::ApplyAuthoredOffsets()
{
    // Both fields are reset before either setter runs, because the setters read OffsetMin and
    // OffsetMax, which would otherwise come back here.
    const glm::vec2 min =
        std::exchange(_authoredOffsetMin, glm::vec2(std::numeric_limits<float>::quiet_NaN()));
    const glm::vec2 max =
        std::exchange(_authoredOffsetMax, glm::vec2(std::numeric_limits<float>::quiet_NaN()));
    if (!std::isnan(min.x))
        SetOffsetMin(min);
    if (!std::isnan(max.x))
        SetOffsetMax(max);
}

const detail::LayoutSpace& RectTransform::UpdateLayout(const detail::LayoutSpace& space, bool drivenByCanvas)
{
    if (!std::isnan(_authoredOffsetMin.x) || !std::isnan(_authoredOffsetMax.x)) [[unlikely]]
        ApplyAuthoredOffsets();
    const glm::vec3& s = GetTransform().LocalScale();
    const glm::vec2 scale = drivenByCanvas ? glm::vec2(1.0f) : glm::vec2(s.x, s.y);
    // The scale lives in the Transform, so it is compared with the last one seen as well as
    // testing _dirty.
    if (_dirty || space.Version != _seenSpaceVersion || scale != _seenScale || drivenByCanvas != _seenDriven)
    {
        _seenSpaceVersion = space.Version;
        _seenScale = scale;
        _seenDriven = drivenByCanvas;
        _dirty = false;
        Compute(space, drivenByCanvas);
    }
    return _childSpace;
}

// On one axis, take a parent from -100 to 100 with origin 400 and scale 1, anchors 0 and 1, pivot
// 0.5, size delta -20 and own scale 0.5. The size is 180 and the pivot point 0, so the canvas
// rectangle runs from 355 to 445; at 2 pixels per unit, the screen one starts at 710 and is 180
// wide.
void RectTransform::Compute(const detail::LayoutSpace& space, bool drivenByCanvas)
{
    const Rect2D& parent = space.Parent;
    _parentRect = parent;

    glm::vec2 size = parent.Size;
    glm::vec2 pivotPoint = parent.Min + parent.Size * _pivot; // in the parent's units
    // A driven rectangle fills its space; anchors, size delta and anchored position are ignored,
    // but the pivot still counts.
    if (!drivenByCanvas)
    {
        const glm::vec2 anchorMin = parent.Min + _anchorMin * parent.Size;
        const glm::vec2 anchorMax = parent.Min + _anchorMax * parent.Size;
        size = anchorMax - anchorMin + _sizeDelta;
        pivotPoint = anchorMin + (anchorMax - anchorMin) * _pivot + _anchoredPosition;
    }

    const glm::vec2 scale = space.Scale * _seenScale;
    // Uses the parent's scale without this element's own, so scaling an element leaves its pivot
    // in place.
    const glm::vec2 origin = space.Origin + pivotPoint * space.Scale; // the pivot in canvas units

    _layout.Local = Rect2D{-size * _pivot, size};
    _layout.CanvasScale = scale;
    _layout.PixelsPerUnit = space.PixelsPerUnit;
    // A negative scale mirrors; the rectangle still runs from its lower to its upper corner.
    const glm::vec2 a = origin + _layout.Local.Min * scale;
    const glm::vec2 b = origin + _layout.Local.Max() * scale;
    _layout.Canvas = Rect2D{glm::min(a, b), glm::abs(b - a)};
    _layout.Screen =
        Rect2D{_layout.Canvas.Min * space.PixelsPerUnit, _layout.Canvas.Size * space.PixelsPerUnit};

    // Children are laid out in unscaled local units, where this pivot is 0; Origin and Scale carry
    // them to canvas units.
    _childSpace.Parent = _layout.Local;
    _childSpace.Origin = origin;
    _childSpace.Scale = scale;
    _childSpace.PixelsPerUnit = space.PixelsPerUnit;
    _childSpace.Version = detail::NextLayoutVersion();
}

} // namespace Engine

// The two offsets bind to the pending fields, not to the setters, so a value written there takes
// effect at the next layout or offset read.
ENGINE_REGISTER_TYPE(Engine::RectTransform, Engine::Behaviour,
                     ENGINE_PUBLIC_FIELD(_anchorMin) ENGINE_PUBLIC_FIELD(_anchorMax)
                         ENGINE_PUBLIC_FIELD(_pivot) ENGINE_PUBLIC_FIELD(_anchoredPosition)
                             ENGINE_PUBLIC_FIELD(_sizeDelta)
                                 .Field("OffsetMin", &Self::_authoredOffsetMin)
                                 .Field("OffsetMax", &Self::_authoredOffsetMax))
