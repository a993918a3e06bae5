// Singleton<T>: a behaviour that exists once per type, reached through Singleton<T>::Instance().
//
// Instance() returns the instance found in the loaded scenes, or creates one on a new scene object named
// after T that survives scene loads. Once the application quits or any T is destroyed, Instance() warns and
// returns nullptr for the rest of the run; callers test for it. The state lives in the engine context and is
// kept per run of the world, so a test or tool that starts a new application starts afresh. Main thread only.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace Vantor::Utilities {

template <class T>
class Singleton : public Engine::Behaviour
{
public:
    /// The one T, found or created; nullptr once shutting down.
    static T* Instance()
    {
        if (!Engine::World::HasCurrent())
            return nullptr;
        State& s = CurrentState();
        if (s.ShuttingDown)
        {
            Engine::Log::Warning("[Singleton] Instance '" + Engine::TypeRegistry::QualifiedNameOf(typeid(T)) +
                                 "' already destroyed. Returning null.");
            return nullptr;
        }
        Engine::World& world = Engine::World::Current();
        if (!s.Current)
            s.Current = world.FindObjectOfType<T>();
        if (!s.Current)
        {
            Engine::SceneObject& go = world.CreateObject(Engine::TypeRegistry::SimpleNameOf(typeid(T)));
            T& created = go.template AddBehaviour<T>();
            s.Current = &created;
            go.MarkPersistent();
        }
        return s.Current.Get();
    }

    /// The instance if it exists and the run is not shutting down; never searches, creates or warns.
    /// For code that only tidies up (unregistering while being disabled or destroyed).
    static T* Existing()
    {
        if (!Engine::World::HasCurrent())
            return nullptr;
        State& s = CurrentState();
        return s.ShuttingDown ? nullptr : s.Current.Get();
    }

protected:
    void OnDestroy() final { CurrentState().ShuttingDown = true; }
    void OnApplicationQuit() final { CurrentState().ShuttingDown = true; }

private:
    struct State
    {
        bool ShuttingDown = false;
        Engine::Handle<T> Current;
        std::uint64_t WorldSerial = 0;
    };

    static State& CurrentState()
    {
        State& s = Engine::ContextState<State>();
        const std::uint64_t serial = Engine::World::Current().Serial();
        if (s.WorldSerial != serial)
        {
            s.ShuttingDown = false;
            s.Current = nullptr;
            s.WorldSerial = serial;
        }
        return s;
    }
};

} // namespace Vantor::Utilities
