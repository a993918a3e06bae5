/*
 * Tracks each pointer's press, drag and hover state and turns its raw events into handler calls on
 * scene objects. Queued input goes from ProcessPendingInput through Feed to PointerDown,
 * PointerMove or PointerUp; each runs inside Dispatch, raycasts for the object under the point and
 * delivers through Send. A press chooses the receivers, and the later moves and the release of
 * that gesture use them. The state is shared per engine context and refers to objects by handle,
 * because a handler may destroy them between two events.
 */
#include "engine/ui/EventSystem.h"

#include "engine/app/Application.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/detail/CanvasWalk.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

namespace Engine {
namespace {

// One pointer's gesture and hover. The receivers are chosen at the press and cleared by Finish,
// while Hovered lives on between presses.
struct PointerState
{
    int Id = 0;
    PointerKind Kind = PointerKind::Mouse;
    bool Down = false;
    bool Dragging = false;
    bool EligibleForClick = false;
    glm::vec2 PressPosition{0.0f};
    glm::vec2 LastPosition{0.0f}; // of the last event delivered for the gesture
    // May be an object with only a click handler; it is then kept for the comparison that decides
    // the click.
    Handle<SceneObject> PressReceiver;
    Handle<SceneObject> DragReceiver;
    std::vector<Handle<SceneObject>> Hovered; // the hit object, then its ancestors
};

struct SystemState
{
    float DragThreshold = 10.0f;
    std::vector<PointerState> Pointers;
    std::vector<Handle<SceneObject>> Chain; // scratch for hover changes
    // True while a handler may be running; Dispatch drops events fed during that time.
    bool Dispatching = false;
    std::uint64_t World = 0; // serial of the world the pointers belong to
};

SystemState& State()
{
    return ContextState<SystemState>();
}

// The result points into the Pointers vector, so adding or forgetting a pointer invalidates it.
PointerState* Find(int id)
{
    for (PointerState& p : State().Pointers)
        if (p.Id == id)
            return &p;
    return nullptr;
}

PointerState& FindOrAdd(int id, PointerKind kind)
{
    if (PointerState* p = Find(id))
        return *p;
    PointerState& p = State().Pointers.emplace_back();
    p.Id = id;
    p.Kind = kind;
    p.Hovered.reserve(16);
    return p;
}

void Forget(int id)
{
    std::erase_if(State().Pointers, [id](const PointerState& p) { return p.Id == id; });
}

// Disabled behaviours do not count, so an object whose only handler is disabled is passed over and
// the search goes on to its parent.
template <class I>
bool HasReceiver(const SceneObject& object)
{
    for (std::size_t i = 0; i < object.BehaviourCount(); ++i)
    {
        Behaviour& b = object.BehaviourAt(i);
        if (b.IsActiveAndEnabled() && dynamic_cast<I*>(&b))
            return true;
    }
    return false;
}

/// The first object from `hit` up its ancestors with an enabled behaviour implementing I.
template <class I>
SceneObject* FindReceiver(SceneObject* hit)
{
    for (SceneObject* o = hit; o; o = o->Parent())
        if (HasReceiver<I>(*o))
            return o;
    return nullptr;
}

/// The reaction of handler interface I, for the log.
template <class I>
constexpr const char* ReactionOf()
{
    if constexpr (std::is_same_v<I, IPointerPressHandler>)
        return "OnPointerPress";
    else if constexpr (std::is_same_v<I, IPointerReleaseHandler>)
        return "OnPointerRelease";
    else if constexpr (std::is_same_v<I, IPointerClickHandler>)
        return "OnPointerClick";
    else if constexpr (std::is_same_v<I, IPointerEnterHandler>)
        return "OnPointerEnter";
    else if constexpr (std::is_same_v<I, IPointerExitHandler>)
        return "OnPointerExit";
    else if constexpr (std::is_same_v<I, IBeginDragHandler>)
        return "OnPointerBeginDrag";
    else if constexpr (std::is_same_v<I, IDragHandler>)
        return "OnPointerDrag";
    else
        return "OnPointerEndDrag";
}

/// Calls `call(handler)` on every enabled behaviour of `target` implementing I, in attachment order. A
/// handler may destroy or disable anything: the object is looked up again after each call. A handler that
/// throws is logged with its behaviour, and the event goes on to the next one.
template <class I, class F>
void Send(const Handle<SceneObject>& target, F&& call)
{
    for (std::size_t i = 0;; ++i)
    {
        SceneObject* o = target.Get();
        // Checked before every behaviour: once a handler destroys or deactivates the target, its
        // remaining behaviours get nothing. An empty handle ends here as well, so callers may pass
        // a receiver that was never found.
        if (!o || !o->ActiveInHierarchy() || i >= o->BehaviourCount())
            return;
        Behaviour& b = o->BehaviourAt(i);
        if (!b.IsActiveAndEnabled())
            continue;
        auto* handler = dynamic_cast<I*>(&b);
        if (!handler)
            continue;
        const Handle<Object> receiver(&b); // a handler may free its own object (an immediate scene load)
        try
        {
            call(*handler);
        } catch (...)
        {
            Log::Exception(std::current_exception(), ReactionOf<I>(), receiver.Get());
        }
    }
}

bool IsRaycastTarget(const SceneObject& object)
{
    for (std::size_t i = 0; i < object.BehaviourCount(); ++i)
    {
        Behaviour& b = object.BehaviourAt(i);
        if (!b.IsActiveAndEnabled())
            continue;
        if (auto* g = dynamic_cast<Graphic*>(&b); g && g->RaycastTarget)
            return true;
        if (dynamic_cast<PointerSurface*>(&b))
            return true;
    }
    return false;
}

// Only an enabled canvas counts. Raycast uses this to tell full-screen surfaces from those that
// are hit through the canvas walk.
bool IsInsideCanvas(const SceneObject& object)
{
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (std::size_t i = 0; i < o->BehaviourCount(); ++i)
            if (auto* c = dynamic_cast<Canvas*>(&o->BehaviourAt(i)); c && c->IsActiveAndEnabled())
                return true;
    return false;
}

/// Remembers the last (so top-most) raycast target containing the point.
struct RaycastVisitor
{
    glm::vec2 Point;
    SceneObject* Hit = nullptr;

    void operator()(SceneObject& object, RectTransform& rect, const detail::GroupState& state)
    {
        // Hit is overwritten rather than the walk stopped, so the last match wins. Raycast passes
        // one visitor through all root canvases, which lets a later canvas override an earlier
        // one.
        if (state.BlocksRaycasts && rect.CachedLayout().Screen.Contains(Point) && IsRaycastTarget(object))
            Hit = &object;
    }
};

// A null hit gives an empty chain, which UpdateHover treats as the pointer being over nothing.
void BuildChain(SceneObject* hit, std::vector<Handle<SceneObject>>& chain)
{
    chain.clear();
    for (SceneObject* o = hit; o; o = o->Parent())
        chain.emplace_back(o);
}

bool ChainHas(const std::vector<Handle<SceneObject>>& chain, const Handle<SceneObject>& h)
{
    return std::find(chain.begin(), chain.end(), h) != chain.end();
}

/// Sends exit to what the pointer left and enter to what it reached, from the outside in.
void UpdateHover(PointerState& pointer, SceneObject* hit, glm::vec2 position)
{
    SystemState& s = State();
    BuildChain(hit, s.Chain);
    // The usual case while a pointer moves within one element: same object, same ancestors,
    // nothing to send.
    if (s.Chain == pointer.Hovered)
        return;
    const PointerEventData e{position, glm::vec2(0.0f), pointer.Id};
    // Going from button A to button B in the same panel P compares the chains A, P and B, P: A
    // gets an exit, B an enter, and P neither, because it is in both.
    for (const Handle<SceneObject>& old : pointer.Hovered)
        if (old && !ChainHas(s.Chain, old))
            Send<IPointerExitHandler>(old, [&e](IPointerExitHandler& h) { h.OnPointerExit(e); });
    // The chain is stored from the hit object upwards, so walking it backwards lets a parent hear
    // of the pointer before its child.
    for (auto it = s.Chain.rbegin(); it != s.Chain.rend(); ++it)
        if (*it && !ChainHas(pointer.Hovered, *it))
            Send<IPointerEnterHandler>(*it, [&e](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
    // Swapping stores the new chain and leaves the old one's memory as scratch for the next
    // change. It has to come after both loops, which compare against the old chain.
    pointer.Hovered.swap(s.Chain);
}

// Also advances LastPosition, so it must be called once per step of the gesture, with the one
// result shared by the events of that step. Moves that deliver no drag do not call it, and their
// distance goes into the next delta.
PointerEventData Next(PointerState& pointer, glm::vec2 position)
{
    const PointerEventData e{position, position - pointer.LastPosition, pointer.Id};
    pointer.LastPosition = position;
    return e;
}

/// Ends the pointer's gesture: end-drag, release, and with `click` the click over `hit`.
void Finish(PointerState& pointer, glm::vec2 position, SceneObject* hit, bool click)
{
    const PointerEventData e = Next(pointer, position);
    const bool wasDragging = pointer.Dragging;
    const Handle<SceneObject> press = pointer.PressReceiver;
    const Handle<SceneObject> drag = pointer.DragReceiver;
    const bool eligible = pointer.EligibleForClick;
    // The gesture is copied out and cleared before anything is sent, so a handler that asks
    // IsPointerDown already sees the pointer as up.
    pointer.Down = false;
    pointer.Dragging = false;
    pointer.EligibleForClick = false;
    pointer.PressReceiver = nullptr;
    pointer.DragReceiver = nullptr;
    if (wasDragging)
        Send<IEndDragHandler>(drag, [&e](IEndDragHandler& h) { h.OnPointerEndDrag(e); });
    Send<IPointerReleaseHandler>(press, [&e](IPointerReleaseHandler& h) { h.OnPointerRelease(e); });
    // The click receiver is looked up afresh from the object under the release. If a child took
    // the press and only its parent handles clicks, the two differ and no click is sent; the same
    // holds when the pointer was released elsewhere.
    if (click && eligible && press)
        if (SceneObject* receiver = FindReceiver<IPointerClickHandler>(hit);
            receiver && receiver == press.Get())
            Send<IPointerClickHandler>(press, [&e](IPointerClickHandler& h) { h.OnPointerClick(e); });
}

/// Runs `f` unless an event is already being dispatched (a handler feeding events is a mistake).
template <class F>
void Dispatch(const char* what, F&& f)
{
    SystemState& s = State();
    if (s.Dispatching)
    {
        Log::Error(std::string("[EventSystem]: a pointer ") + what +
                   " was fed from inside a pointer event handler; it is dropped");
        return;
    }
    s.Dispatching = true;
    // Clears the flag on every way out of `f`, including its early returns and an exception; if it
    // stayed set, all later events would be dropped.
    struct Reset
    {
        bool* Flag;
        ~Reset() { *Flag = false; }
    } reset{&s.Dispatching};
    f();
}

} // namespace

float EventSystem::DragThreshold() noexcept
{
    return State().DragThreshold;
}

void EventSystem::SetDragThreshold(float pixelsAtReference)
{
    // Negative values become 0, with which any movement at all starts a drag.
    State().DragThreshold = std::max(0.0f, pixelsAtReference);
}

float EventSystem::DragThresholdPixels() noexcept
{
    // With the default of 10, a 1920 × 1080 screen gives 10 pixels and a 960 × 540 one gives 5.
    const float shorter = static_cast<float>(std::min(Screen::Width(), Screen::Height()));
    return State().DragThreshold * shorter / 1080.0f;
}

void EventSystem::Feed(const RawPointerEvent& event)
{
    // The id alone decides the kind: anything but the mouse's id is a touch and is forgotten when
    // it lifts.
    const PointerKind kind =
        event.PointerId == PointerInput::MousePointerId ? PointerKind::Mouse : PointerKind::Touch;
    switch (event.Phase)
    {
    case PointerPhase::Press:
        PointerDown(event.PointerId, event.Position, kind);
        break;
    case PointerPhase::Move:
        PointerMove(event.PointerId, event.Position, kind);
        break;
    case PointerPhase::Release:
        PointerUp(event.PointerId, event.Position, kind);
        break;
    }
}

void EventSystem::ProcessPendingInput()
{
    if (PointerInput::Pending().empty())
        return;
    // Without an application there is no world to hit, so the queue is emptied rather than kept
    // for a later one.
    if (!Application::HasCurrent())
    {
        PointerInput::Clear();
        return;
    }
    SystemState& s = State();
    const std::uint64_t world = Application::Current().GetWorld().Serial();
    // Handles from another world must not receive this one's events, so this check comes before
    // the first event is fed.
    if (s.World != world)
    {
        Reset(); // whatever was held belonged to another world
        s.World = world;
    }
    // By index: a handler may push events, and they are delivered in this same routing.
    for (std::size_t i = 0; i < PointerInput::Pending().size(); ++i)
    {
        const RawPointerEvent event = PointerInput::Pending()[i];
        Feed(event);
    }
    // Cleared only after the loop, so events pushed by handlers are delivered before they are
    // removed.
    PointerInput::Clear();
}

SceneObject* EventSystem::Raycast(glm::vec2 screenPoint)
{
    RaycastVisitor visit{screenPoint};
    for (const Canvas* canvas : Canvas::RootsInDrawOrder())
        detail::WalkCanvas(*canvas, visit);
    if (visit.Hit)
        return visit.Hit;
    // Reached only when no canvas element was hit. These surfaces cover the whole screen, so the
    // point is not tested, and the last one in the list that is outside every canvas wins.
    const auto& surfaces = PointerSurface::Enabled();
    for (auto it = surfaces.rbegin(); it != surfaces.rend(); ++it)
        if (!IsInsideCanvas((*it)->GetSceneObject()))
            return &(*it)->GetSceneObject();
    return nullptr;
}

void EventSystem::PointerDown(int pointerId, glm::vec2 position, PointerKind kind)
{
    Dispatch("press", [&] {
        PointerState& pointer = FindOrAdd(pointerId, kind);
        // A second press without a release closes the old gesture first: its receivers get
        // end-drag and release at the last known position, with no click, before new ones are
        // chosen.
        if (pointer.Down)
            Finish(pointer, pointer.LastPosition, nullptr, false); // the lift was never reported
        // Taken after the old gesture is finished, because its handlers may have changed the
        // scene.
        SceneObject* hit = Raycast(position);
        UpdateHover(pointer, hit, position);
        pointer.Down = true;
        pointer.Dragging = false;
        pointer.EligibleForClick = true;
        pointer.PressPosition = position;
        pointer.LastPosition = position;
        SceneObject* press = FindReceiver<IPointerPressHandler>(hit);
        // An object that handles only clicks becomes the press receiver when no press handler is
        // found up the chain. The press sent below then reaches no handler, but the object can
        // still be matched at the release.
        pointer.PressReceiver = press ? press : FindReceiver<IPointerClickHandler>(hit);
        // Chosen by the drag handler alone; an object with only a begin-drag or end-drag handler
        // is not found.
        pointer.DragReceiver = FindReceiver<IDragHandler>(hit);
        const PointerEventData e{position, glm::vec2(0.0f), pointerId};
        Send<IPointerPressHandler>(pointer.PressReceiver,
                                   [&e](IPointerPressHandler& h) { h.OnPointerPress(e); });
    });
}

void EventSystem::PointerMove(int pointerId, glm::vec2 position, PointerKind kind)
{
    Dispatch("move", [&] {
        PointerState* found = Find(pointerId);
        // A mouse is added here because it hovers before its first press. A touch must have been
        // registered by a press.
        if (!found && kind == PointerKind::Touch)
            return; // a touch that never went down
        PointerState& pointer = found ? *found : FindOrAdd(pointerId, kind);
        // Hover keeps following the pointer during a drag, although the drag events go to the
        // receiver chosen at the press.
        UpdateHover(pointer, Raycast(position), position);
        if (!pointer.Down || !pointer.DragReceiver)
            return;
        if (!pointer.Dragging)
        {
            // Measured from the press, not from the previous move, so slow movement adds up. A
            // distance exactly equal to the threshold is not yet a drag.
            if (!(glm::length(position - pointer.PressPosition) > DragThresholdPixels()))
                return;
            pointer.Dragging = true;
            // The first step carries the whole distance since the press: pressed at x = 100 with a
            // threshold of 10, a move to 106 sends nothing, and one to 114 sends begin-drag and
            // drag, both with a delta of 14.
            const PointerEventData e = Next(pointer, position);
            const Handle<SceneObject> drag = pointer.DragReceiver;
            Send<IBeginDragHandler>(drag, [&e](IBeginDragHandler& h) { h.OnPointerBeginDrag(e); });
            // When the press and drag receiver are the same object, it keeps its press and can
            // still be clicked if the pointer is released over it.
            if (pointer.PressReceiver && !(pointer.PressReceiver == drag))
            {
                // Something else takes the gesture over: the pressed element is let go without a click.
                const Handle<SceneObject> press = pointer.PressReceiver;
                pointer.PressReceiver = nullptr;
                pointer.EligibleForClick = false;
                Send<IPointerReleaseHandler>(press,
                                             [&e](IPointerReleaseHandler& h) { h.OnPointerRelease(e); });
            }
            if (pointer.Dragging)
                Send<IDragHandler>(drag, [&e](IDragHandler& h) { h.OnPointerDrag(e); });
            return;
        }
        const PointerEventData e = Next(pointer, position);
        Send<IDragHandler>(pointer.DragReceiver, [&e](IDragHandler& h) { h.OnPointerDrag(e); });
    });
}

void EventSystem::PointerUp(int pointerId, glm::vec2 position, PointerKind kind)
{
    Dispatch("release", [&] {
        PointerState* pointer = Find(pointerId);
        // Nothing is known of this pointer, for example after a cancel or a reset, so there is no
        // gesture to end.
        if (!pointer)
            return;
        SceneObject* hit = Raycast(position);
        if (pointer->Down)
            Finish(*pointer, position, hit, true);
        // A touch gets its exits after the release and click, and is then removed; the mouse only
        // updates what it hovers.
        if (kind == PointerKind::Touch || pointer->Kind == PointerKind::Touch)
        {
            UpdateHover(*pointer, nullptr, position);
            Forget(pointerId);
        }
        else
            UpdateHover(*pointer, hit, position);
    });
}

void EventSystem::PointerCancel(int pointerId)
{
    Dispatch("cancel", [&] {
        PointerState* pointer = Find(pointerId);
        if (!pointer)
            return;
        // A cancel brings no position of its own, so the last one delivered is used and the delta
        // is zero.
        const glm::vec2 position = pointer->LastPosition;
        if (pointer->Down)
            Finish(*pointer, position, nullptr, false);
        // A mouse is forgotten here too; its next move or press registers it again.
        UpdateHover(*pointer, nullptr, position);
        Forget(pointerId);
    });
}

void EventSystem::PointerLeave(int pointerId)
{
    Dispatch("leave", [&] {
        if (PointerState* pointer = Find(pointerId))
        {
            UpdateHover(*pointer, nullptr, pointer->LastPosition);
            // A pointer that is still down is kept, so a drag can go on outside the window and the
            // release still reaches its receiver.
            if (!pointer->Down)
                Forget(pointerId);
        }
    });
}

bool EventSystem::IsPointerDown(int pointerId) noexcept
{
    const PointerState* p = Find(pointerId);
    return p && p->Down;
}

int EventSystem::PointerCount() noexcept
{
    return static_cast<int>(State().Pointers.size());
}

// Handlers get no release or exit. The drag threshold is a setting, not input, and keeps its
// value.
void EventSystem::Reset()
{
    State().Pointers.clear();
}

} // namespace Engine
