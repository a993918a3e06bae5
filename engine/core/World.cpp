/*
 * Owns the scene objects and drives their behaviours from creation through ticking to destruction.
 * Activation runs OnCreate once and then OnEnable, and queues the behaviour for RunFirstFrames,
 * which admits it to the tick lists. Destroy marks and queues an object, and FlushDestroyed later
 * tears it down. Reactions can call back into nearly all of this, so state flags are set before a
 * reaction runs and tested again after it, and lists that may change meanwhile are walked by index
 * or through handles.
 */
#include "engine/core/World.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cassert>

namespace Engine {
namespace {
World* g_current = nullptr;
std::uint64_t g_nextSerial = 1;
} // namespace

World::World() : _serial(g_nextSerial++)
{
    // The new world becomes current and remembers the one it displaces, so worlds destroyed in
    // reverse order of creation hand the role back.
    _previous = g_current;
    g_current = this;
    _scenes.push_back(std::make_unique<Scene>("DontDestroyOnLoad", _nextSceneId++, true));
    _persistent = _scenes.back().get();
    _scenes.push_back(std::make_unique<Scene>("Untitled", _nextSceneId++, false));
    _active = _scenes.back().get();
}

World::~World()
{
    // Runs before g_current is restored, so shut-down reactions of the current world still reach
    // it through Current().
    if (!_quitting)
        Quit();
    if (g_current == this)
        g_current = _previous;
}

World& World::Current()
{
    assert(g_current && "no World exists");
    return *g_current;
}

bool World::HasCurrent() noexcept
{
    return g_current != nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Objects

SceneObject& World::CreateObject(std::string name, SceneObject* parent)
{
    // A child joins its parent's scene; an object without a parent goes to the active scene.
    Scene& scene = parent ? parent->GetScene() : *_active;
    auto owned = std::unique_ptr<SceneObject>(new SceneObject(*this, scene, std::move(name)));
    SceneObject& o = *owned;
    // The object's position in both _objects and _objectList, which stay parallel. FreeObjects
    // finds the slots to clear through it.
    o._worldIndex = _objects.size();
    _objects.push_back(std::move(owned));
    _objectList.push_back(&o);
    if (parent)
        o._transform.SetParent(&parent->_transform, false);
    // Read after the parent is set, since the parent's state decides it too.
    o._activeInHierarchyCache = o.ActiveInHierarchy();
    return o;
}

SceneObject* World::FindObject(std::string_view name) const
{
    // Returns the first match in creation order, passing over inactive objects and those waiting
    // to be destroyed.
    for (SceneObject* o : _objectList)
        if (o->Name() == name && o->ActiveInHierarchy() && !o->IsDestroyPending())
            return o;
    return nullptr;
}

void World::Destroy(Object& object)
{
    if (object._destroyPending)
        return;
    // Set at once, though freeing waits for FlushDestroyed. A repeated Destroy returns above, so
    // the object is queued once.
    object._destroyPending = true;
    _destroyQueue.emplace_back(&object);
}

void World::DestroyImmediate(Object& object)
{
    object._destroyPending = true;
    if (auto* o = dynamic_cast<SceneObject*>(&object))
        DestroyNow(*o);
    else
        DestroyNow(static_cast<Behaviour&>(object));
}

// Reactions run here may call Destroy again. Those objects go to _destroyQueue, not to the batch
// being walked, and the outer loop takes them in its next round: if A's OnDestroy destroys B, B
// goes within the same call.
void World::FlushDestroyed()
{
    // The batch and the queue swap buffers, so both keep their capacity.
    detail::ScratchVectors<Handle<Object>>::Lent batch(_destroyBatches);
    std::vector<Handle<Object>>& queue = batch.Items;
    while (!_destroyQueue.empty())
    {
        queue.swap(_destroyQueue);
        for (const auto& h : queue)
        {
            Object* target = h.Get();
            if (!target)
                continue; // went with an object destroyed earlier in this pass
            if (auto* o = dynamic_cast<SceneObject*>(target))
                DestroyNow(*o);
            else
                DestroyNow(static_cast<Behaviour&>(*target));
        }
        queue.clear();
    }
    if (queue.capacity() > _destroyQueue.capacity())
        queue.swap(_destroyQueue); // the queue keeps the larger buffer
}

// Parents are listed before their children, so in DestroyTogether a parent's reactions run ahead
// of its descendants'.
void World::CollectSubtree(SceneObject& o, std::vector<SceneObject*>& out)
{
    out.push_back(&o);
    for (std::size_t i = 0; i < o._transform._children.size(); ++i)
        CollectSubtree(o._transform._children[i]->Owner(), out);
}

void World::DestroyNow(SceneObject& root)
{
    detail::ScratchVectors<Handle<SceneObject>>::Lent roots(_destroyRoots);
    roots.Items.emplace_back(&root);
    DestroyTogether(roots.Items);
}

// The roots must be separate trees: a root lying inside another's tree would be collected twice.
void World::DestroyTogether(const std::vector<Handle<SceneObject>>& roots)
{
    // Three passes over every tree: disabling, then destruction reactions, then freeing. Nothing is freed
    // while any reaction of the group still runs, so reactions may still reach each other's objects.
    detail::ScratchVectors<SceneObject*>::Lent lentAll(_destroyObjects);
    std::vector<SceneObject*>& all = lentAll.Items;
    for (const auto& h : roots)
        if (SceneObject* root = h.Get(); root && !root->_freeing)
            CollectSubtree(*root, all);
    for (SceneObject* o : all)
    {
        o->_destroyPending = true;
        o->_freeing = true;
    }
    for (SceneObject* o : all)
    {
        // Indexed with the size read afresh each time, because OnDisable may attach behaviours and
        // reallocate the list.
        for (std::size_t i = 0; i < o->_behaviours.size(); ++i)
            Deactivate(*o->_behaviours[i]);
        o->_activeInHierarchyCache = false;
    }
    for (SceneObject* o : all)
    {
        for (std::size_t i = 0; i < o->_behaviours.size(); ++i)
        {
            Behaviour& b = *o->_behaviours[i];
            // OnDestroy goes to behaviours that had OnCreate; one that was never activated is just
            // marked. The flag is set before the reaction, so a nested DestroyNow on the same
            // behaviour returns at once.
            if (b._created && !b._removed)
            {
                b._removed = true;
                React(b, Reaction::Destroy);
            }
            b._removed = true;
        }
    }
    detail::ScratchVectors<SceneObject*>::Lent lentDoomed(_destroyObjects);
    std::vector<SceneObject*>& doomed = lentDoomed.Items;
    for (const auto& h : roots)
    {
        SceneObject* root = h.Get();
        if (!root)
            continue;
        if (Transform* parent = root->_transform._parent)
        {
            // The surviving parent must drop its pointer to the child before the child is freed.
            std::erase(parent->_children, &root->_transform);
            root->_transform._parent = nullptr;
        }
        // Destruction reactions may have attached children to a dying tree: they go with it, silently.
        CollectSubtree(*root, doomed);
    }
    FreeObjects(doomed);
}

void World::DestroyNow(Behaviour& b)
{
    // Set once destruction has begun, so a behaviour that destroys itself in OnDestroy doesn't get
    // the reaction twice.
    if (b._removed)
        return;
    b._destroyPending = true;
    Deactivate(b);
    b._removed = true;
    if (b._created)
        React(b, Reaction::Destroy);
    auto& list = b._owner->_behaviours;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &b; });
    if (it != list.end())
        list.erase(it);
}

void World::FreeObjects(std::vector<SceneObject*>& objects)
{
    for (SceneObject* o : objects)
    {
        // The tick lists hold plain pointers, so every behaviour has to leave them before its
        // object is freed.
        for (int k = 0; k < 3; ++k)
            for (auto& b : o->_behaviours)
                RemoveFromTick(*b, k);
        _objectList[o->_worldIndex] = nullptr;
        _objects[o->_worldIndex].reset();
    }
    std::size_t keep = 0;
    // Closes the gaps in both arrays while keeping creation order: from [A, empty, C], C moves to
    // slot 1 and its _worldIndex changes from 2 to 1.
    for (std::size_t i = 0; i < _objects.size(); ++i)
    {
        if (!_objects[i])
            continue;
        _objects[keep] = std::move(_objects[i]);
        _objectList[keep] = _objectList[i];
        _objects[keep]->_worldIndex = keep;
        ++keep;
    }
    _objects.resize(keep);
    _objectList.resize(keep);
}

void World::SetSceneRecursive(SceneObject& o, Scene& s)
{
    o._scene = &s;
    for (Transform* c : o._transform._children)
        SetSceneRecursive(c->Owner(), s);
}

void World::OnReparented(SceneObject& o, bool wasActive)
{
    // A subtree follows its new parent's scene; an object moved to the top level keeps the scene
    // it had.
    if (SceneObject* parent = o.Parent())
        SetSceneRecursive(o, parent->GetScene());
    const bool now = o.ActiveInHierarchy();
    // wasActive is the state before the move. Behaviours react when it differs from the new one,
    // except during a build, where EndBuild activates them, or on an object about to be destroyed.
    if (now != wasActive && _building == 0 && !o.IsDestroyPending())
        PropagateActive(o, now);
    else
        o._activeInHierarchyCache = now;
}

// ---------------------------------------------------------------------------------------------------------
// Lifecycle

void World::React(Behaviour& b, Reaction reaction) noexcept
{
    // Indexed by the Reaction's numeric value, so the order must match the enum's.
    static constexpr const char* Names[] = {"OnCreate",      "OnEnable",  "OnFirstFrame",
                                            "OnPhysicsTick", "OnTick",    "OnLateTick",
                                            "OnDisable",     "OnDestroy", "OnApplicationQuit"};
    const Handle<Object> self(&b); // a reaction may free its own object (an immediate scene load)
    // The function is noexcept, so an exception leaving it would end the program. It is logged
    // here instead, and the remaining behaviours still get their turn.
    try
    {
        switch (reaction)
        {
        case Reaction::Create:
            return b.OnCreate();
        case Reaction::Enable:
            return b.OnEnable();
        case Reaction::FirstFrame:
            return b.OnFirstFrame();
        case Reaction::PhysicsTick:
            return b.OnPhysicsTick();
        case Reaction::Tick:
            return b.OnTick();
        case Reaction::LateTick:
            return b.OnLateTick();
        case Reaction::Disable:
            return b.OnDisable();
        case Reaction::Destroy:
            return b.OnDestroy();
        case Reaction::ApplicationQuit:
            return b.OnApplicationQuit();
        }
    } catch (...)
    {
        // Asks the handle, not b, which may be gone by now.
        Log::Exception(std::current_exception(), Names[static_cast<int>(reaction)], self.Get());
    }
}

void World::OnAttached(Behaviour& b)
{
    // A behaviour skipped here because of a build or an inactive object gets its turn from
    // EndBuild or PropagateActive.
    if (_building == 0 && !_quitting && b._owner->ActiveInHierarchy())
        Activate(b);
}

// Can be called repeatedly: _created, _live and _startQueued each keep their step from running
// twice.
void World::Activate(Behaviour& b)
{
    SceneObject& o = *b._owner;
    if (_building > 0 || b._removed || !o.ActiveInHierarchy())
        return;
    if (!b._created)
    {
        b._created = true;
        React(b, Reaction::Create);
        if (b._removed)
            return;
    }
    // Tested again because OnCreate may have disabled the behaviour or deactivated its object.
    if (b._enabled && !b._live && o.ActiveInHierarchy())
    {
        b._live = true;
        React(b, Reaction::Enable);
        if (!b._live || b._removed)
            return;
        // A behaviour enabled again after its first frame returns straight to the ticks; a new one
        // must have OnFirstFrame first. If it is disabled and enabled while still queued, it keeps
        // its one place.
        if (b._started)
            AddToTicks(b);
        else if (!b._startQueued)
        {
            b._startQueued = true;
            _startQueue.emplace_back(&b);
        }
    }
}

void World::Deactivate(Behaviour& b)
{
    if (!b._live)
        return;
    // Cleared, and the ticks left, before OnDisable runs, so a nested Deactivate does nothing.
    b._live = false;
    RemoveFromTicks(b);
    React(b, Reaction::Disable);
}

void World::PropagateActive(SceneObject& o, bool active)
{
    o._activeInHierarchyCache = active;
    for (std::size_t i = 0; i < o._behaviours.size(); ++i)
    {
        Behaviour& b = *o._behaviours[i];
        if (active)
            Activate(b);
        else
            Deactivate(b);
        if (o.ActiveInHierarchy() != active)
            return; // a reaction flipped the object again; that call propagated the new state
    }
    for (std::size_t i = 0; i < o._transform._children.size(); ++i)
    {
        SceneObject& child = o._transform._children[i]->Owner();
        // A child switched off itself is inactive whatever its parent does, so its whole subtree
        // is left alone.
        if (child._activeSelf && !child.IsDestroyPending())
            PropagateActive(child, active);
    }
}

void World::BeginBuild()
{
    // Counts nested builds. Activate does nothing while this is above zero, so OnCreate can't run
    // on a half-built tree.
    ++_building;
}

void World::EndBuild(const std::vector<SceneObject*>& roots)
{
    assert(_building > 0);
    // Only the outermost EndBuild activates, and it covers just the roots passed to it.
    if (--_building > 0)
        return;
    // Handles, because activating one root may destroy another still to come.
    std::vector<Handle<SceneObject>> handles(roots.begin(), roots.end());
    for (const auto& h : handles)
    {
        SceneObject* root = h.Get();
        if (root && root->ActiveInHierarchy())
            PropagateActive(*root, true);
    }
}

void World::RunFirstFrames()
{
    // The size is read each round, so a behaviour enabled by another's OnFirstFrame gets its own
    // in this same call.
    for (std::size_t i = 0; i < _startQueue.size(); ++i)
    {
        Behaviour* b = _startQueue[i].Get(); // copy out: the queue may grow while this runs
        if (!b)
            continue;
        b->_startQueued = false;
        if (!b->_live || b->_started || b->_removed)
            continue; // disabled since: it is queued again when enabled
        b->_started = true;
        React(*b, Reaction::FirstFrame);
        // OnFirstFrame may have disabled the behaviour. As _started is already set, the next
        // Activate then adds it to the ticks directly.
        if (b->_live && !b->_removed)
            AddToTicks(*b);
    }
    _startQueue.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Ticks

void World::AddToTicks(Behaviour& b)
{
    for (int k = 0; k < 3; ++k)
    {
        // Bit k of _ticksOptedOut bars list k, so a value of 2 skips list 1. A non-negative index
        // means it is already listed, which makes repeated calls harmless.
        if ((b._ticksOptedOut & (1u << k)) || b._tickIndex[k] >= 0)
            continue;
        b._tickIndex[k] = static_cast<std::int32_t>(_ticks[k].Items.size());
        _ticks[k].Items.push_back(&b);
    }
}

void World::RemoveFromTicks(Behaviour& b)
{
    for (int k = 0; k < 3; ++k)
        RemoveFromTick(b, k);
}

void World::RemoveFromTick(Behaviour& b, int kind)
{
    const std::int32_t i = b._tickIndex[kind];
    if (i < 0)
        return;
    // Leaves a hole instead of erasing: the other behaviours' stored indexes stay right, and a
    // pass in progress doesn't lose its place.
    _ticks[kind].Items[static_cast<std::size_t>(i)] = nullptr;
    _ticks[kind].HasHoles = true;
    b._tickIndex[kind] = -1;
}

void World::OptOut(Behaviour& b, int kind)
{
    // The bit outlasts disabling, so AddToTicks keeps skipping this list when the behaviour is
    // enabled again.
    b._ticksOptedOut |= static_cast<std::uint8_t>(1u << kind);
    RemoveFromTick(b, kind);
}

void World::Compact(TickList& list, int kind)
{
    std::size_t keep = 0;
    for (Behaviour* b : list.Items)
    {
        if (!b)
            continue;
        // Compacts in place, as the write position never overtakes the read position. From [A,
        // hole, C], C moves to 1 and its index is updated, or RemoveFromTick would later clear the
        // wrong slot.
        b->_tickIndex[kind] = static_cast<std::int32_t>(keep);
        list.Items[keep++] = b;
    }
    list.Items.resize(keep);
    list.HasHoles = false;
}

void World::RunTick(int kind)
{
    TickList& list = _ticks[kind];
    // Not during a running pass of the same list: moving entries would make the outer loop skip
    // some.
    if (list.HasHoles && list.Iterating == 0)
        Compact(list, kind);
    // Counted by a scope: a tick list stays compactable however its pass ends.
    struct IterationScope
    {
        int& Count;
        explicit IterationScope(int& count) : Count(count) { ++Count; }
        ~IterationScope() { --Count; }
    } iterating(list.Iterating);
    const Reaction reaction = kind == Behaviour::TickFrame     ? Reaction::Tick
                              : kind == Behaviour::TickPhysics ? Reaction::PhysicsTick
                                                               : Reaction::LateTick;
    // Fixed at the start, so behaviours added during the pass wait for the next one. The list
    // can't shrink meanwhile, since removal only leaves holes, which the null test skips.
    const std::size_t n = list.Items.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Behaviour* b = list.Items[i])
            React(*b, reaction);
}

void World::TickPhysics()
{
    RunTick(Behaviour::TickPhysics);
}
void World::TickFrame()
{
    RunTick(Behaviour::TickFrame);
}
void World::TickLate()
{
    RunTick(Behaviour::TickLate);
}

std::size_t World::TickingCount(int kind) const
{
    const auto& items = _ticks[kind].Items;
    // Holes awaiting compaction aren't counted, so the result can be smaller than the list.
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [](Behaviour* b) { return b; }));
}

// ---------------------------------------------------------------------------------------------------------
// Scenes and shut-down

Scene& World::ReplaceActiveScene(std::string name)
{
    Scene* old = _active;
    // Collected before anything is destroyed, as destruction changes _objectList. Objects in the
    // persistent scene don't match and survive.
    std::vector<Handle<SceneObject>> roots;
    for (SceneObject* o : _objectList)
        if (&o->GetScene() == old && !o->Parent())
            roots.emplace_back(o);
    DestroyTogether(roots);
    // The scene goes after its objects, whose reactions may still ask for it.
    std::erase_if(_scenes, [old](const auto& s) { return s.get() == old; });
    _scenes.push_back(std::make_unique<Scene>(std::move(name), _nextSceneId++, false));
    _active = _scenes.back().get();
    return *_active;
}

void World::Quit()
{
    if (_quitting)
        return;
    // Set first, so a Quit called from a reaction returns at once and newly attached behaviours
    // aren't activated.
    _quitting = true;
    std::vector<Handle<Behaviour>> live;
    for (SceneObject* o : _objectList)
        for (auto& b : o->_behaviours)
            if (b->_created && !b->_removed)
                live.emplace_back(b.get());
    for (const auto& h : live)
        if (Behaviour* b = h.Get())
            React(*b, Reaction::ApplicationQuit);
    // Destructions already pending finish first; then the roots of all scenes, the persistent one
    // included, go as one group.
    FlushDestroyed();
    std::vector<Handle<SceneObject>> roots;
    for (SceneObject* o : _objectList)
        if (!o->Parent())
            roots.emplace_back(o);
    DestroyTogether(roots);
    // Handles Destroy calls made by the reactions of that last group.
    FlushDestroyed();
}

} // namespace Engine
