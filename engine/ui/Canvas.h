// Canvas: the root of a tree of UI elements, drawn over the world in screen space or as a flat panel in it.
//
// Canvases are drawn in ascending SortingOrder (equal orders in the order they were enabled); within a
// canvas, elements are drawn depth first in hierarchy order: a parent before its children, earlier siblings
// before later ones, so later siblings are on top. The event system hits elements in the reverse order.
// A canvas below another canvas is part of that canvas's tree: only root canvases sort and draw.
//
// A screen-space canvas covers the whole screen; its size in canvas units is the screen size divided by the
// scale factor of the CanvasScaler on the same object (1 without one). The canvas's own RectTransform, if it
// has one, is driven to that size.
//
// Drawing: while any canvas is enabled, one Overlays producer lays out every screen-space root canvas and
// emits its images, rounded images and texts into the frame's DrawList2D, with canvas-group alpha applied.
// Headless runs (and tests) build the same list with BuildDrawList or Overlays::BuildAll.
//
// WorldSpace canvases are panels in the world instead: the canvas's RectTransform gives the panel's size
// (SizeDelta, in canvas units) and where its object's origin sits on it (Pivot); the panel lies in the
// object's local XY plane, readable from its +Z side (x right, y up), and the object's transform (scale
// included: 0.01 makes a canvas unit a hundredth of a world unit) places it. The renderer draws it after
// the opaque meshes, depth-tested against them and blended, farthest panel first; the event system ignores
// it. Its scale factor is the screen pixels a canvas unit spans where the panel is, rounded up to a step
// of a quarter octave (so text is rasterised about as large as it shows, and a moving camera relays it
// out only now and then); BuildWorldDrawList sets it, for the camera drawn from, only when a renderer
// draws, so a headless run never lays world canvases out. The panel is drawn where its object is when the
// frame is drawn (not between physics steps): put it on objects that are placed, not moved by physics.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/WorldDrawList.h"
#include "engine/ui/RectTransform.h"

#include <cstdint>
#include <vector>

namespace Engine {

enum class CanvasRenderMode
{
    ScreenSpaceOverlay, ///< drawn over everything, in screen pixels
    WorldSpace          ///< a flat panel in the world, depth-tested against the level
};

class Canvas : public Behaviour
{
public:
    CanvasRenderMode RenderMode = CanvasRenderMode::ScreenSpaceOverlay;

    int SortingOrder() const noexcept { return _sortingOrder; }
    void SetSortingOrder(int order) noexcept { _sortingOrder = order; }

    /// Screen pixels per canvas unit now (a world-space canvas: as last drawn, 1 before it ever was).
    float ScaleFactor() const;
    /// The canvas's size in canvas units now.
    glm::vec2 Size() const;
    bool IsWorldSpace() const noexcept { return RenderMode == CanvasRenderMode::WorldSpace; }
    /// False for a canvas placed below another canvas (it is part of that one's tree).
    bool IsRootCanvas() const;

    /// The space the canvas's children lay out in (recomputed when the screen or the scaler changed; in world
    /// space, when its rectangle or its scale factor changed).
    const detail::LayoutSpace& Space() const;

    /// Screen-space root canvases that are enabled, in drawing order (lowest SortingOrder first). The list
    /// is reused between calls: do not keep it across a change of canvases.
    static const std::vector<Canvas*>& RootsInDrawOrder();
    /// Lays out every enabled screen-space root canvas and appends what it draws to `list`, in drawing order.
    static void BuildDrawList(DrawList2D& list);
    /// Sets the scale factor of every enabled world-space root canvas for `view`, lays it out and appends it
    /// to `list` as one batch (none when it draws nothing), in the order the canvases were enabled.
    static void BuildWorldDrawList(WorldDrawList& list, const WorldView& view);
    /// The scale factor a world-space canvas whose units span `pixels` screen pixels is drawn at: `pixels`
    /// rounded up to a quarter-octave step (2^(k/4)).
    static float WorldScaleFactorFor(float pixels) noexcept;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    /// Appends this world-space canvas to `list` as one batch, laid out for `view`.
    void AppendWorldBatch(WorldDrawList& list, const WorldView& view);
    /// Space() of a world-space canvas: its own RectTransform's rectangle about the pivot.
    const detail::LayoutSpace& WorldSpaceLayout() const;

    int _sortingOrder = 0;
    float _worldFactor = 1.0f; // world space: the scale factor chosen when last drawn
    mutable detail::LayoutSpace _space;
    // what _space was computed from: screen space uses the screen and the factor, world space its
    // rectangle's size and pivot and the factor
    mutable CanvasRenderMode _seenMode = CanvasRenderMode::ScreenSpaceOverlay;
    mutable glm::vec2 _seenScreen{-1.0f};
    mutable glm::vec2 _seenPivot{-1.0f};
    mutable float _seenFactor = -1.0f;
};

} // namespace Engine
