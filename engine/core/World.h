// World: owns every scene object and runs the behaviour lifecycle.
//
// The main loop calls the passes in frame order (see Application.h): TickPhysics per step, RunFirstFrames,
// TickFrame, TickLate, then FlushDestroyed. Destruction requested during a frame happens in
// FlushDestroyed: disabling, then OnDestroy, then the objects are freed and their handles read empty.
//
// A reaction or tick that throws is logged with its behaviour as context (Log::Exception) and everything
// goes on as if it had returned: the other behaviours still tick, the lifecycle moves on (a behaviour whose
// creation or enabling threw is still enabled, starts and ticks), destruction still frees the object.
//
// WARNING: raw pointers to scene objects and behaviours dangle after FlushDestroyed; keep Handles.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/detail/ScratchVectors.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

class World
{
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world the main loop runs (the most recently constructed one that is still alive).
    static World& Current();
    static bool HasCurrent() noexcept;
    /// A number no other world of this process has; state kept per world run (singletons) keys on it.
    std::uint64_t Serial() const noexcept { return _serial; }

    // --- objects ---
    /// Creates an active, empty scene object in the active scene (or under `parent`, in its scene).
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    /// Destroys a scene object (with its children) or a behaviour at the end of the frame.
    void Destroy(Object& object);
    /// Destroys at once; for tools and tests, never from inside the destroyed object's own reactions.
    void DestroyImmediate(Object& object);

    /// Every live scene object in creation order.
    const std::vector<SceneObject*>& Objects() const noexcept { return _objectList; }
    /// Every behaviour of type T (or derived) on active objects (or all, if asked), in creation order.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const
    {
        std::vector<T*> out;
        for (SceneObject* o : _objectList)
            if (!o->IsDestroyPending() && (includeInactive || o->ActiveInHierarchy()))
                o->GetBehaviours(out);
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const
    {
        for (SceneObject* o : _objectList)
            if (!o->IsDestroyPending() && (includeInactive || o->ActiveInHierarchy()))
                if (T* t = o->GetBehaviour<T>())
                    return t;
        return nullptr;
    }
    SceneObject* FindObject(std::string_view name) const; ///< first active object with that name

    // --- scenes ---
    Scene& ActiveScene() noexcept { return *_active; }
    Scene& PersistentScene() noexcept { return *_persistent; }
    /// Destroys every object of the active scene at once and makes a new, empty active scene.
    Scene& ReplaceActiveScene(std::string name);

    // --- building (templates and scenes) ---
    /// While building, new objects and behaviours get no reactions; EndBuild runs them for `root`'s tree.
    void BeginBuild();
    void EndBuild(const std::vector<SceneObject*>& roots);

    // --- the main loop's passes ---
    void TickPhysics();
    void RunFirstFrames();
    void TickFrame();
    void TickLate();
    void FlushDestroyed();
    /// OnApplicationQuit for every live behaviour, then destruction of everything.
    void Quit();

    std::size_t TickingCount(int kind) const; ///< behaviours on a tick list (0 frame, 1 physics, 2 late)

private:
    friend class SceneObject;
    friend class Behaviour;

    struct TickList
    {
        std::vector<Behaviour*> Items;
        bool HasHoles = false;
        int Iterating = 0;
    };

    enum class Reaction : std::uint8_t
    {
        Create,
        Enable,
        FirstFrame,
        PhysicsTick,
        Tick,
        LateTick,
        Disable,
        Destroy,
        ApplicationQuit
    };

    /// Runs one reaction of `b`; what it throws is logged with `b` as context.
    static void React(Behaviour& b, Reaction reaction) noexcept;

    void Activate(Behaviour& b);
    void Deactivate(Behaviour& b);
    void PropagateActive(SceneObject& o, bool active);
    void AddToTicks(Behaviour& b);
    void RemoveFromTicks(Behaviour& b);
    void RemoveFromTick(Behaviour& b, int kind);
    void RunTick(int kind);
    void Compact(TickList& list, int kind);
    void OptOut(Behaviour& b, int kind);
    void OnAttached(Behaviour& b);
    void OnReparented(SceneObject& o, bool wasActive);
    void DestroyNow(SceneObject& o);
    void DestroyTogether(const std::vector<Handle<SceneObject>>& roots);
    void DestroyNow(Behaviour& b);
    void CollectSubtree(SceneObject& o, std::vector<SceneObject*>& out);
    void FreeObjects(std::vector<SceneObject*>& objects);
    void SetSceneRecursive(SceneObject& o, Scene& s);

    std::vector<std::unique_ptr<Scene>> _scenes;
    Scene* _persistent = nullptr;
    Scene* _active = nullptr;
    std::uint32_t _nextSceneId = 1;

    std::vector<std::unique_ptr<SceneObject>> _objects; // owning, with holes until compaction
    std::vector<SceneObject*> _objectList;              // live objects in creation order
    bool _objectsHaveHoles = false;

    TickList _ticks[3];
    std::vector<Handle<Behaviour>> _startQueue;
    std::vector<Handle<Object>> _destroyQueue;
    // Lists of the destruction passes, kept between frames so destroying allocates nothing once warm.
    detail::ScratchVectors<Handle<Object>> _destroyBatches;
    detail::ScratchVectors<Handle<SceneObject>> _destroyRoots;
    detail::ScratchVectors<SceneObject*> _destroyObjects;
    int _building = 0;
    bool _quitting = false;
    World* _previous = nullptr;
    std::uint64_t _serial;
};

} // namespace Engine
