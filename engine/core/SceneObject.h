// SceneObject: a node of the scene graph.
//
// A scene object has a name, an active flag, a physics layer, a Transform and behaviours in attachment
// order. It belongs to one scene (the persistent scene once marked to survive scene loads); the World owns
// it. Create objects with World::CreateObject or by instantiating a template; destroy them with
// World::Destroy (deferred to the end of the frame). Hold a Handle<SceneObject> to keep a reference.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/Transform.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Engine {

class Behaviour;
class Scene;
class SceneObject;
class World;

namespace detail {
/// Records that `root` is the root of an instance of `t` (instantiation and nested template instances).
void MarkTemplateRoot(SceneObject& root, const ObjectTemplate& t);
} // namespace detail

class SceneObject final : public Object
{
public:
    ~SceneObject() override;

    const std::string& Name() const override { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    bool ActiveSelf() const noexcept { return _activeSelf; }
    bool ActiveInHierarchy() const noexcept;
    /// Activates or deactivates the object; behaviours below get their enabling or disabling at once.
    void SetActive(bool active);

    int Layer() const noexcept { return _layer; }
    void SetLayer(int layer)
    {
        _layer = layer;
        _transform.LayerChanged(layer);
    }

    Transform& GetTransform() noexcept { return _transform; }
    const Transform& GetTransform() const noexcept { return _transform; }
    SceneObject* Parent() const noexcept;
    void SetParent(SceneObject* parent, bool worldPositionStays = true);

    Scene& GetScene() const noexcept { return *_scene; }
    World& GetWorld() const noexcept { return *_world; }

    /// Attaches a new behaviour. On an active object its creation and enabling run before this returns.
    template <class T, class... Args>
    T& AddBehaviour(Args&&... args)
    {
        static_assert(std::is_base_of_v<Behaviour, T>, "AddBehaviour takes a Behaviour type");
        auto b = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *b;
        Attach(std::move(b));
        return ref;
    }
    /// Attaches an already constructed behaviour (the factories of the type registry use this).
    Behaviour& AddBehaviour(std::unique_ptr<Behaviour> behaviour);

    /// The first behaviour of type T (or derived from it), in attachment order; nullptr if none.
    template <class T>
    T* GetBehaviour() const
    {
        for (const auto& b : _behaviours)
            if (auto* t = dynamic_cast<T*>(b.get()); t && !IsBeingRemoved(*b))
                return t;
        return nullptr;
    }
    /// Appends every behaviour of type T (or derived) to `out`, in attachment order.
    template <class T>
    void GetBehaviours(std::vector<T*>& out) const
    {
        for (const auto& b : _behaviours)
            if (auto* t = dynamic_cast<T*>(b.get()); t && !IsBeingRemoved(*b))
                out.push_back(t);
    }
    /// The first T on this object or below it (depth first); inactive objects count only if asked.
    template <class T>
    T* GetBehaviourInChildren(bool includeInactive = false) const
    {
        if (!includeInactive && !ActiveInHierarchy())
            return nullptr;
        if (T* t = GetBehaviour<T>())
            return t;
        for (const Transform* c : _transform.Children())
            if (T* t = c->Owner().GetBehaviourInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }

    /// Appends every T on this object and below it to `out`, in scene-hierarchy order (depth first, each
    /// object before its children); objects below an inactive one count only if asked.
    template <class T>
    void GetBehavioursInChildren(std::vector<T*>& out, bool includeInactive = false) const
    {
        if (!includeInactive && !ActiveInHierarchy())
            return;
        GetBehaviours(out);
        for (const Transform* c : _transform.Children())
            c->Owner().GetBehavioursInChildren(out, includeInactive);
    }

    std::size_t BehaviourCount() const noexcept { return _behaviours.size(); }
    Behaviour& BehaviourAt(std::size_t i) const { return *_behaviours.at(i); }

    /// Moves the object's root into the persistent scene, so it survives scene loads.
    void MarkPersistent();

    Handle<SceneObject> GetHandle() const { return Handle<SceneObject>(this); }

    /// The template this object is the root of an instance of (instantiated, or nested in a template or
    /// scene); empty for an object made otherwise (by code, or as a plain node of a scene or template).
    const ObjectTemplate& SourceTemplate() const noexcept { return _sourceTemplate; }

private:
    friend void detail::MarkTemplateRoot(SceneObject& root, const ObjectTemplate& t);
    friend class World;
    friend class Transform;
    SceneObject(World& world, Scene& scene, std::string name);
    Behaviour& Attach(std::unique_ptr<Behaviour> behaviour);
    static bool IsBeingRemoved(const Behaviour& b);
    void OnParentChanged();

    World* _world;
    Scene* _scene;
    std::string _name;
    Transform _transform{*this};
    std::vector<std::unique_ptr<Behaviour>> _behaviours;
    ObjectTemplate _sourceTemplate;
    int _layer = 0;
    std::size_t _worldIndex = 0;
    bool _activeSelf = true;
    bool _freeing = false;               // in a destruction pass already
    bool _activeInHierarchyCache = true; // what behaviours were last told
};

} // namespace Engine
