// Canvas: the root of a tree of UI elements drawn over the world in screen space.
//
// Canvases are drawn in ascending SortingOrder (equal orders in the order they were enabled); within a
// canvas, elements are drawn depth first in hierarchy order: a parent before its children, earlier siblings
// before later ones, so later siblings are on top. The event system hits elements in the reverse order.
// A canvas below another canvas is part of that canvas's tree: only root canvases sort and draw.
//
// The canvas covers the whole screen; its size in canvas units is the screen size divided by the scale
// factor of the CanvasScaler on the same object (1 without one). The canvas's own RectTransform, if it has
// one, is driven to that size.
//
// Drawing: while any canvas is enabled, one Overlays producer lays out every root canvas and emits its
// images, rounded images and texts into the frame's DrawList2D, with canvas-group alpha applied. Headless
// runs (and tests) build the same list with BuildDrawList or Overlays::BuildAll.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/RectTransform.h"

#include <cstdint>
#include <vector>

namespace Engine {

enum class CanvasRenderMode
{
    ScreenSpaceOverlay ///< drawn over everything, in screen pixels
};

class Canvas : public Behaviour
{
public:
    CanvasRenderMode RenderMode = CanvasRenderMode::ScreenSpaceOverlay;

    int SortingOrder() const noexcept { return _sortingOrder; }
    void SetSortingOrder(int order) noexcept { _sortingOrder = order; }

    /// Screen pixels per canvas unit now.
    float ScaleFactor() const;
    /// The canvas's size in canvas units now.
    glm::vec2 Size() const;
    /// False for a canvas placed below another canvas (it is part of that one's tree).
    bool IsRootCanvas() const;

    /// The space the canvas's children lay out in (recomputed when the screen or the scaler changed).
    const detail::LayoutSpace& Space() const;

    /// Root canvases that are enabled, in drawing order (lowest SortingOrder first). The list is reused
    /// between calls: do not keep it across a change of canvases.
    static const std::vector<Canvas*>& RootsInDrawOrder();
    /// Lays out every enabled root canvas and appends what it draws to `list`, in drawing order.
    static void BuildDrawList(DrawList2D& list);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    int _sortingOrder = 0;
    mutable detail::LayoutSpace _space;
    mutable glm::vec2 _seenScreen{-1.0f};
    mutable float _seenFactor = -1.0f;
};

} // namespace Engine
