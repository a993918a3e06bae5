// Behaviour: code attached to a scene object, driven by the engine's lifecycle.
//
// Lifecycle, in order (the main loop's frame order is in Application.h):
//   OnCreate        once, when the behaviour first exists on an active object (at attachment, at
//                   instantiation, or when its object first becomes active); runs even if disabled.
//   OnEnable        each time it becomes enabled on an active object. For each behaviour, in attachment
//                   order, creation is immediately followed by enabling; objects of a template or scene are
//                   visited parent first.
//   OnFirstFrame    once, before its first tick: at the first-frame pass of the frame after enabling
//                   (or of the same frame, when enabled before that pass).
//   OnPhysicsTick   every physics step;  OnTick  every frame;  OnLateTick  every frame after all ticks.
//   OnDisable       each time it stops being enabled on an active object (also before destruction).
//   OnDestroy       once, at the end of the frame in which it or its object was destroyed (if created).
//   OnApplicationQuit  once for every live behaviour when the application quits, before destruction.
//
// Ticks are only delivered to behaviours that override them: a default tick reaction takes its behaviour
// off that tick's list the first time it runs. Framework bases override these reactions as `final` and
// offer their own extension points instead.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

#include <cstdint>
#include <string>
#include <typeinfo>

namespace Engine {

class Behaviour : public Object
{
public:
    ~Behaviour() override = default;

    /// The scene object this behaviour is attached to.
    SceneObject& GetSceneObject() const noexcept { return *_owner; }
    Transform& GetTransform() const noexcept { return _owner->GetTransform(); }
    const std::string& Name() const override { return _owner->Name(); }

    bool Enabled() const noexcept { return _enabled; }
    /// Enables or disables; OnEnable / OnDisable run at once when the object is active.
    void SetEnabled(bool enabled);
    /// Enabled on an active object (its OnEnable ran and its OnDisable did not since).
    bool IsActiveAndEnabled() const noexcept { return _live; }

    /// The registered qualified name of the run-time class (or its demangled C++ name).
    std::string TypeName() const;

    template <class T>
    Handle<T> HandleOf() const
    {
        return Handle<T>(dynamic_cast<const T*>(this));
    }

protected:
    Behaviour() = default;

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnFirstFrame() {}
    virtual void OnTick();
    virtual void OnPhysicsTick();
    virtual void OnLateTick();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}

private:
    friend class World;
    friend class SceneObject;

    enum TickKind : std::uint8_t
    {
        TickFrame = 0,
        TickPhysics = 1,
        TickLate = 2,
        TickKinds = 3
    };

    SceneObject* _owner = nullptr;
    std::int32_t _tickIndex[TickKinds] = {-1, -1, -1};
    std::uint8_t _ticksOptedOut = 0;
    bool _enabled = true;
    bool _created = false;
    bool _live = false;
    bool _started = false;
    bool _startQueued = false;
    bool _removed = false;
};

} // namespace Engine
