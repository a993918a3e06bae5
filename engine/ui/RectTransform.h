// RectTransform: the rectangle a UI element occupies, laid out against its parent's rectangle.
//
// The layout rule, per axis, with the parent's rectangle P (in the parent's own units):
//   anchor rectangle A = P.min + AnchorMin × P.size  ..  P.min + AnchorMax × P.size
//   size              = A.size + SizeDelta
//   pivot point       = A.min + A.size × Pivot + AnchoredPosition
//   rectangle         = pivot point − size × Pivot  ..  + size
// so equal anchors pin the element to a point of the parent (SizeDelta is its size), and split anchors
// stretch it with the parent (OffsetMin / OffsetMax are the gaps to the anchor rectangle's corners).
//
// The object's Transform local scale (x, y) scales the element and everything below it about the pivot;
// the Transform's position and rotation play no part in UI layout (move elements with AnchoredPosition).
//
// Units are canvas units: the canvas is the screen divided by its scale factor (CanvasScaler.h), origin at
// the bottom-left. The parent rectangle is that of the nearest ancestor with a RectTransform; an element
// on the canvas's own object is driven to fill the canvas; an element outside any canvas lays out against
// the screen in pixels.
//
// Layout is computed on demand and cached: reading a rectangle recomputes it only when this element's
// fields, its scale or anything it depends on (its parent's rectangle, the screen size, the canvas scale
// factor) changed since it was last computed. A laid-out element allocates nothing to stay laid out.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <limits>

namespace Engine {

/// An axis-aligned rectangle: Min is the bottom-left corner.
struct Rect2D
{
    glm::vec2 Min{0.0f};
    glm::vec2 Size{0.0f};

    glm::vec2 Max() const noexcept { return Min + Size; }
    glm::vec2 Center() const noexcept { return Min + Size * 0.5f; }
    float Width() const noexcept { return Size.x; }
    float Height() const noexcept { return Size.y; }
    /// Inside or on the edge.
    bool Contains(glm::vec2 p) const noexcept
    {
        return p.x >= Min.x && p.y >= Min.y && p.x <= Min.x + Size.x && p.y <= Min.y + Size.y;
    }
    bool operator==(const Rect2D&) const = default;
};

namespace detail {

/// The space a rectangle is laid out in: its parent's rectangle and how the parent's units map to canvas
/// units (canvas = Origin + local × Scale), plus the canvas's pixels per unit. Version changes whenever any
/// of these may have changed.
struct LayoutSpace
{
    Rect2D Parent;
    glm::vec2 Origin{0.0f};
    glm::vec2 Scale{1.0f};
    float PixelsPerUnit = 1.0f;
    std::uint64_t Version = 0;
};

/// A laid-out rectangle in the three unit systems.
struct RectLayout
{
    Rect2D Local;  ///< own units, relative to the pivot
    Rect2D Canvas; ///< canvas units
    Rect2D Screen; ///< screen pixels
    glm::vec2 CanvasScale{1.0f};
    float PixelsPerUnit = 1.0f;
};

/// A fresh, never reused layout version.
std::uint64_t NextLayoutVersion() noexcept;

} // namespace detail

class RectTransform : public Behaviour
{
public:
    // --- layout fields (each setter schedules a relayout of this element and what is below it) ---
    glm::vec2 AnchorMin() const noexcept { return _anchorMin; }
    glm::vec2 AnchorMax() const noexcept { return _anchorMax; }
    glm::vec2 Pivot() const noexcept { return _pivot; }
    glm::vec2 AnchoredPosition() const noexcept { return _anchoredPosition; }
    glm::vec2 SizeDelta() const noexcept { return _sizeDelta; }
    void SetAnchorMin(glm::vec2 v);
    void SetAnchorMax(glm::vec2 v);
    void SetPivot(glm::vec2 v);
    void SetAnchoredPosition(glm::vec2 v);
    void SetSizeDelta(glm::vec2 v);
    /// Sets both anchors.
    void SetAnchors(glm::vec2 min, glm::vec2 max);

    /// Gap from the anchor rectangle's bottom-left corner to the rectangle's.
    glm::vec2 OffsetMin() const noexcept;
    /// Gap from the anchor rectangle's top-right corner to the rectangle's.
    glm::vec2 OffsetMax() const noexcept;
    /// Moves the bottom-left corner only (the top-right one stays).
    void SetOffsetMin(glm::vec2 v);
    /// Moves the top-right corner only (the bottom-left one stays).
    void SetOffsetMax(glm::vec2 v);

    /// The pivot's position relative to the parent's pivot, in the parent's units (ignoring this element's
    /// scale): what a hierarchy of plain transforms would call the local position.
    glm::vec2 LocalPosition() const;
    /// Moves the element so that LocalPosition() becomes `p` (changes AnchoredPosition).
    void SetLocalPosition(glm::vec2 p);

    // --- results (computed on demand, see the header comment) ---
    /// The rectangle in its own units, relative to its pivot (so Min = −Size × Pivot).
    Rect2D Rect() const { return EnsureLayout().Local; }
    /// The rectangle in canvas units, with every scale above and on it applied.
    Rect2D CanvasRect() const { return EnsureLayout().Canvas; }
    /// The rectangle in screen pixels, origin bottom-left.
    Rect2D ScreenRect() const { return EnsureLayout().Screen; }
    /// Canvas units per unit of this element (the product of the local scales down to it).
    glm::vec2 CanvasScale() const { return EnsureLayout().CanvasScale; }
    /// Screen pixels per canvas unit of the canvas it is on (1 outside a canvas).
    float PixelsPerUnit() const { return EnsureLayout().PixelsPerUnit; }

    /// Marks the layout stale (also done by every setter).
    void SetDirty() noexcept { _dirty = true; }

    /// Brings the layout up to date within `space`, the space its parent gives (the UI walk passes what it
    /// knows, so nothing is looked up); returns the space this element's children lay out in. With
    /// `drivenByCanvas` the element fills `space` whatever its fields say (the canvas's own object).
    const detail::LayoutSpace& UpdateLayout(const detail::LayoutSpace& space, bool drivenByCanvas = false);
    /// The layout as last computed (valid right after UpdateLayout).
    const detail::RectLayout& CachedLayout() const noexcept { return _layout; }

    /// The space an element on `object` lays out in, found by walking up from it; `drivenByCanvas` tells
    /// whether `object` is a root canvas's own object.
    static detail::LayoutSpace SpaceFor(const SceneObject& object, bool& drivenByCanvas);

private:
    template <class>
    friend struct ::Engine::Reflect;

    const detail::RectLayout& EnsureLayout() const;
    void Compute(const detail::LayoutSpace& space, bool drivenByCanvas);
    glm::vec2 AnchorReference(const Rect2D& parent) const noexcept;
    void Changed() noexcept { _dirty = true; }
    void ApplyAuthoredOffsets();

    glm::vec2 _anchorMin{0.5f};
    glm::vec2 _anchorMax{0.5f};
    glm::vec2 _pivot{0.5f};
    glm::vec2 _anchoredPosition{0.0f};
    glm::vec2 _sizeDelta{100.0f};
    // OffsetMin / OffsetMax as data gave them (NaN when not given): applied once, after every field was read
    glm::vec2 _authoredOffsetMin{std::numeric_limits<float>::quiet_NaN()};
    glm::vec2 _authoredOffsetMax{std::numeric_limits<float>::quiet_NaN()};

    // the cache, and what it was computed from
    bool _dirty = true;
    bool _seenDriven = false;
    std::uint64_t _seenSpaceVersion = 0;
    glm::vec2 _seenScale{1.0f};
    Rect2D _parentRect; // the parent rectangle of the last layout (for LocalPosition and offsets)
    detail::RectLayout _layout;
    detail::LayoutSpace _childSpace;
};

} // namespace Engine
