/*
 * Turns trees of UI elements into draw geometry, for the screen overlay and for panels in the
 * world. Enabled canvases sit in a registry; the first to be enabled adds one producer to Overlays
 * and one to WorldOverlays, and the last to leave removes both. The producers call BuildDrawList
 * and BuildWorldDrawList, which pick the root canvases and walk each tree with a DrawVisitor.
 * Space() gives the layout space and takes a new version only when its inputs change.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/EngineContext.h"
#include "engine/core/TypeRegistration.h"
#include "engine/platform/Screen.h"
#include "engine/render/Overlays.h"
#include "engine/render/WorldOverlays.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/detail/CanvasWalk.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace Engine {
namespace detail {

// Finds the first RectTransform and the first enabled CanvasGroup of an object in one pass. It
// fills only pointers that are null, so the caller must null both beforehand; one that stays null
// means the object has no such part.
void FindLayoutParts(const SceneObject& object, RectTransform*& rect, CanvasGroup*& group)
{
    for (std::size_t i = 0; i < object.BehaviourCount(); ++i)
    {
        Behaviour& b = object.BehaviourAt(i);
        if (!rect)
            if (auto* r = dynamic_cast<RectTransform*>(&b))
            {
                rect = r;
                continue;
            }
        if (!group)
            if (auto* g = dynamic_cast<CanvasGroup*>(&b); g && g->IsActiveAndEnabled())
                group = g;
    }
}

} // namespace detail

namespace {

struct CanvasRegistry
{
    std::vector<Canvas*> Enabled; // in the order they were enabled
    std::vector<Canvas*> Ordered; // scratch: screen-space roots in drawing order
    // Zero in either id means that no producer is registered, so the code counts on Add returning
    // nonzero ids.
    int OverlayId = 0;
    int WorldOverlayId = 0;
};

CanvasRegistry& Registry()
{
    return ContextState<CanvasRegistry>();
}

/// Draws every enabled graphic of each element it visits.
struct DrawVisitor
{
    DrawList2D* List;

    void operator()(SceneObject& object, RectTransform& rect, const detail::GroupState& state) const
    {
        // Reads the cached layout without computing it, so the rectangle must be laid out before
        // the visitor is called.
        const detail::RectLayout& layout = rect.CachedLayout();
        GraphicDrawContext context;
        context.Local = layout.Local;
        context.Screen = layout.Screen;
        // Scales multiply: a CanvasScale of 2 at 1.5 pixels per unit gives a PixelScale of 3.
        context.PixelScale = layout.CanvasScale * layout.PixelsPerUnit;
        context.PixelsPerUnit = layout.PixelsPerUnit;
        context.Alpha = state.Alpha;
        for (std::size_t i = 0; i < object.BehaviourCount(); ++i)
            if (auto* g = dynamic_cast<Graphic*>(&object.BehaviourAt(i)); g && g->IsActiveAndEnabled())
                g->Draw(*List, context);
    }
};

} // namespace

float Canvas::ScaleFactor() const
{
    return Space().PixelsPerUnit;
}

glm::vec2 Canvas::Size() const
{
    return Space().Parent.Size;
}

bool Canvas::IsRootCanvas() const
{
    // The search starts at the parent, so the canvas does not find itself. Disabled canvases above
    // are passed over, which makes a nested canvas a root while the outer one is disabled.
    for (const SceneObject* o = GetSceneObject().Parent(); o; o = o->Parent())
        for (std::size_t i = 0; i < o->BehaviourCount(); ++i)
            if (auto* c = dynamic_cast<Canvas*>(&o->BehaviourAt(i)); c && c->IsActiveAndEnabled())
                return false;
    return true;
}

const detail::LayoutSpace& Canvas::Space() const
{
    if (IsWorldSpace())
        return WorldSpaceLayout();
    const glm::vec2 screen(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
    const CanvasScaler* scaler = GetSceneObject().GetBehaviour<CanvasScaler>();
    const float factor = scaler && scaler->IsActiveAndEnabled() ? scaler->FactorFor(screen) : 1.0f;
    // The mode is compared too because both modes share _space and the _seen fields. Taking a new
    // version on every call would make an unchanged layout look changed.
    if (_seenMode != RenderMode || screen != _seenScreen || factor != _seenFactor)
    {
        _seenMode = RenderMode;
        _seenScreen = screen;
        _seenFactor = factor;
        // The size is in canvas units: a 1920 by 1080 screen with factor 1.5 gives 1280 by 720.
        _space.Parent = Rect2D{glm::vec2(0.0f), screen / factor};
        _space.Origin = glm::vec2(0.0f);
        _space.Scale = glm::vec2(1.0f);
        _space.PixelsPerUnit = factor;
        _space.Version = detail::NextLayoutVersion();
    }
    return _space;
}

// Works like the screen-space branch of Space(), but _seenScreen holds the rectangle's size here.
// A size of 200 by 100 with pivot (0.5, 0.5) gives a parent rectangle starting at (-100, -50).
// Without a RectTransform the size is zero.
const detail::LayoutSpace& Canvas::WorldSpaceLayout() const
{
    const RectTransform* rect = GetSceneObject().GetBehaviour<RectTransform>();
    const glm::vec2 size = rect ? rect->SizeDelta() : glm::vec2(0.0f);
    const glm::vec2 pivot = rect ? rect->Pivot() : glm::vec2(0.5f);
    if (_seenMode != RenderMode || size != _seenScreen || pivot != _seenPivot || _worldFactor != _seenFactor)
    {
        _seenMode = RenderMode;
        _seenScreen = size;
        _seenPivot = pivot;
        _seenFactor = _worldFactor;
        // The pivot sits at the object's origin: canvas units are the object's local x and y.
        _space.Parent = Rect2D{-size * pivot, size};
        _space.Origin = glm::vec2(0.0f);
        _space.Scale = glm::vec2(1.0f);
        _space.PixelsPerUnit = _worldFactor;
        _space.Version = detail::NextLayoutVersion();
    }
    return _space;
}

// Rounds up in log2 space, four steps per doubling: 1.3 pixels is 1.51 steps, which becomes 2, so
// the factor is 2^(2/4), about 1.41. Coarse steps keep the factor, and with it the layout,
// unchanged through small camera moves. The clamp bounds the result to 1/1024 to 1024.
float Canvas::WorldScaleFactorFor(float pixels) noexcept
{
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // also ends up at 1.
    if (!(pixels > 0.0f) || !std::isfinite(pixels))
        return 1.0f;
    // The small bias keeps an exact step (1, 2^(1/4), ...) from rounding up to the next one.
    const float steps = std::ceil(std::log2(std::clamp(pixels, 1.0f / 1024.0f, 1024.0f)) * 4.0f - 1e-4f);
    return std::exp2(steps / 4.0f);
}

void Canvas::AppendWorldBatch(WorldDrawList& list, const WorldView& view)
{
    const glm::mat4 toWorld = GetTransform().LocalToWorldMatrix();
    const glm::vec3 origin(toWorld[3]);
    // The longer of the two axes decides, so a panel stretched unevenly has enough pixels along
    // its larger side.
    const float worldPerUnit =
        std::max(glm::length(glm::vec3(toWorld[0])), glm::length(glm::vec3(toWorld[1])));
    // Must be set before the walk, because Space() reads it. With 250 pixels per world unit at the
    // origin and an object scale of 0.01, a canvas unit spans 2.5 pixels and the factor becomes
    // about 2.83.
    _worldFactor = WorldScaleFactorFor(view.PixelsPerWorldUnitAt(origin) * worldPerUnit);
    // The geometry comes out enlarged by the factor, so the matrix shrinks it by the same amount;
    // a change of step alters the pixel density but not the panel's size in the world.
    const float planeToLocal = 1.0f / _worldFactor;
    list.BeginBatch(toWorld * glm::scale(glm::mat4(1.0f), glm::vec3(planeToLocal, planeToLocal, 1.0f)),
                    view.DepthOf(origin));
    DrawVisitor visit{&list.Geometry};
    detail::WalkCanvas(*this, visit);
    // Closes the index range opened by BeginBatch; all geometry added in between belongs to this
    // panel, so no other batch may start before this call.
    list.EndBatch();
}

void Canvas::OnEnable()
{
    CanvasRegistry& r = Registry();
    r.Enabled.push_back(this);
    if (r.OverlayId == 0)
        r.OverlayId = Overlays::Add([](DrawList2D& list) { Canvas::BuildDrawList(list); });
    if (r.WorldOverlayId == 0)
        r.WorldOverlayId = WorldOverlays::Add(
            [](WorldDrawList& list, const WorldView& view) { Canvas::BuildWorldDrawList(list, view); });
}

void Canvas::OnDisable()
{
    CanvasRegistry& r = Registry();
    std::erase(r.Enabled, this);
    // The scratch list outlives the call that filled it, so the pointer is taken out there as well
    // and cannot dangle once the canvas is destroyed.
    std::erase(r.Ordered, this);
    if (r.Enabled.empty() && r.OverlayId != 0)
    {
        Overlays::Remove(r.OverlayId);
        r.OverlayId = 0;
    }
    if (r.Enabled.empty() && r.WorldOverlayId != 0)
    {
        WorldOverlays::Remove(r.WorldOverlayId);
        r.WorldOverlayId = 0;
    }
}

const std::vector<Canvas*>& Canvas::RootsInDrawOrder()
{
    CanvasRegistry& r = Registry();
    // Rebuilt on each call, so changes to sorting order, mode or parent need no notification.
    r.Ordered.clear();
    for (Canvas* c : r.Enabled)
    {
        if (c->IsWorldSpace() || !c->IsRootCanvas())
            continue;
        // Insertion keeps canvases of equal order in the order they were enabled.
        auto at =
            std::upper_bound(r.Ordered.begin(), r.Ordered.end(), c, [](const Canvas* a, const Canvas* b) {
                return a->SortingOrder() < b->SortingOrder();
            });
        // upper_bound finds the place after all equal orders: with orders 0 and 5 already in the
        // list, another 0 goes between them.
        r.Ordered.insert(at, c);
    }
    return r.Ordered;
}

void Canvas::BuildDrawList(DrawList2D& list)
{
    DrawVisitor visit{&list};
    for (const Canvas* canvas : RootsInDrawOrder())
        detail::WalkCanvas(*canvas, visit);
}

void Canvas::BuildWorldDrawList(WorldDrawList& list, const WorldView& view)
{
    // Goes by enabling order and ignores SortingOrder; WorldOverlays::BuildAll then sorts by
    // depth, and this order decides only between equal depths.
    for (Canvas* canvas : Registry().Enabled)
        if (canvas->IsWorldSpace() && canvas->IsRootCanvas())
            canvas->AppendWorldBatch(list, view);
}

} // namespace Engine

ENGINE_REGISTER_ENUM(Engine::CanvasRenderMode,
                     {{"ScreenSpaceOverlay", Engine::CanvasRenderMode::ScreenSpaceOverlay},
                      {"WorldSpace", Engine::CanvasRenderMode::WorldSpace}})
ENGINE_REGISTER_TYPE(Engine::Canvas, Engine::Behaviour,
                     ENGINE_FIELD(RenderMode) ENGINE_PUBLIC_FIELD(_sortingOrder))
