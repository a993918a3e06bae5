// Handle<T>: a small id of a scene object or behaviour that reads as empty once its target is destroyed.
//
// Every Object owns a slot in one process-wide table; a handle stores the slot index and the slot's
// generation at the time it was taken. Destroying the object bumps the generation, so every handle to it
// compares equal to nullptr from then on, and a reused slot is never mistaken for the old object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Engine {

class Object;

namespace detail {

struct ObjectSlot
{
    Object* Target = nullptr;
    std::uint32_t Generation = 1;
};

/// The process-wide slot table; never shrinks, never freed, so a handle can always be read.
class ObjectSlots
{
public:
    static std::uint32_t Acquire(Object* target);
    static void Release(std::uint32_t index);
    static Object* Resolve(std::uint32_t index, std::uint32_t generation) noexcept
    {
        if (index >= _count)
            return nullptr;
        const ObjectSlot& s = _slots[index];
        return s.Generation == generation ? s.Target : nullptr;
    }
    static std::uint32_t GenerationOf(std::uint32_t index) noexcept { return _slots[index].Generation; }

private:
    static inline ObjectSlot* _slots = nullptr;
    static inline std::uint32_t _count = 0;
    friend class ObjectSlotsImpl;
};

} // namespace detail

/// A checked reference to an Object of type T (a SceneObject or a behaviour).
template <class T>
class Handle
{
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const T* target);

    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Handle(const Handle<U>& other) : _index(other._index), _generation(other._generation)
    {
    }

    /// The target, or nullptr once it has been destroyed.
    T* Get() const noexcept
    {
        return static_cast<T*>(static_cast<Object*>(detail::ObjectSlots::Resolve(_index, _generation)));
    }
    T* operator->() const noexcept { return Get(); }
    T& operator*() const noexcept { return *Get(); }
    explicit operator bool() const noexcept { return Get() != nullptr; }
    bool IsAlive() const noexcept { return Get() != nullptr; }

    friend bool operator==(const Handle& h, std::nullptr_t) noexcept { return h.Get() == nullptr; }
    template <class U>
    friend bool operator==(const Handle& a, const Handle<U>& b) noexcept
    {
        // Two dead handles are equal (both read as empty), like a destroyed object and null.
        const void* pa = a.Get();
        const void* pb = b.Get();
        return pa == pb;
    }

private:
    template <class U>
    friend class Handle;
    std::uint32_t _index = 0;
    std::uint32_t _generation = 0; // 0 never matches a live slot
};

} // namespace Engine
