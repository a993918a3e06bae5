// EngineContext: the one owner of the engine's mutable state.
//
// Every module keeps its state in a slot of the current context instead of a static: clocks, scheduler
// queues, pointer, keyboard and event-system state, audio, haptics, platform facts, the screen, canvases,
// renderer lists, overlays, layer masks, pools, framework singletons and the game's own globals. Each
// `Application` makes a fresh context on construction and makes it current, and destroys it (restoring
// the one before) on destruction, so two applications made one after the other start from the same state.
// Code that uses engine pieces with no Application alive (tools, unit tests of a single module) works in
// the standalone context, which lives as long as the process and is never reset.
//
// A slot is typed: `Get<T>()` constructs a T on first use, and the context destroys its slots in reverse
// order of construction. Slot ids are assigned once per process, per type; the slots are per context, so a
// lookup is an index into a small vector.
//
// Threading: main thread only. The context, and everything reached through it, is read and written by the
// thread that runs the loop; workers (web requests, the analytics upload) talk to it only through their own
// queues, polled from the main thread.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace Engine {

class EngineContext
{
public:
    EngineContext() = default;
    ~EngineContext();
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    /// The context of the running Application, or the standalone context when none exists.
    static EngineContext& Current() noexcept { return s_current ? *s_current : Standalone(); }
    /// The context used while no Application exists; never destroyed.
    static EngineContext& Standalone() noexcept;
    /// Makes `context` current; returns the one it replaces. Applications call it; nothing else should.
    static EngineContext* MakeCurrent(EngineContext* context) noexcept;

    /// This context's T, constructed (value-initialised) on first use.
    /// WARNING: the reference is valid until the context is destroyed; do not keep it across applications.
    template <class T>
    T& Get()
    {
        const std::size_t id = SlotId<T>();
        if (id < _slots.size() && _slots[id].Object)
            return *static_cast<T*>(_slots[id].Object);
        return Construct<T>(id);
    }

    /// Whether this context holds a T already (without constructing one).
    template <class T>
    bool Has() const noexcept
    {
        const std::size_t id = SlotId<T>();
        return id < _slots.size() && _slots[id].Object;
    }

private:
    struct Slot
    {
        void* Object = nullptr;
        void (*Destroy)(void*) = nullptr;
    };

    static std::size_t NextSlotId() noexcept;

    template <class T>
    static std::size_t SlotId() noexcept
    {
        static const std::size_t id = NextSlotId();
        return id;
    }

    template <class T>
    T& Construct(std::size_t id)
    {
        // Constructing T may use other slots (and grow the vector): nothing refers into it meanwhile.
        T* object = new T();
        if (id >= _slots.size())
            _slots.resize(id + 1);
        _slots[id] = Slot{object, [](void* p) { delete static_cast<T*>(p); }};
        _order.push_back(id);
        return *object;
    }

    std::vector<Slot> _slots;
    std::vector<std::size_t> _order; // slot ids in order of construction

    static EngineContext* s_current; // nullptr: the standalone context (safe during static initialisation)
};

/// Shorthand for `EngineContext::Current().Get<T>()`.
template <class T>
T& ContextState()
{
    return EngineContext::Current().Get<T>();
}

} // namespace Engine
