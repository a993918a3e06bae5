// Intrusive, single-threaded reference counting for engine internals (channel cores, coroutine frames,
// operator state). Everything that uses it lives on the main thread, so the count is a plain integer.
#pragma once

#include <cstdint>
#include <utility>

namespace Engine::detail {

/// Base of objects shared by a few owners on the main thread; destroyed when the last reference goes.
class RefCounted
{
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    void AddRef() noexcept { ++_refs; }
    void Release() noexcept
    {
        if (--_refs == 0)
            DestroySelf();
    }
    std::uint32_t RefCount() const noexcept { return _refs; }

protected:
    virtual ~RefCounted() = default;
    /// Called when the count drops to zero; coroutine frames override it to destroy the frame.
    virtual void DestroySelf() noexcept { delete this; }

private:
    std::uint32_t _refs = 0;
};

/// Owning pointer to a RefCounted object.
template <class T>
class RefPtr
{
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    explicit RefPtr(T* p) : _p(p)
    {
        if (_p)
            _p->AddRef();
    }
    RefPtr(const RefPtr& o) : RefPtr(o._p) {}
    RefPtr(RefPtr&& o) noexcept : _p(std::exchange(o._p, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.Get())
    {
    }
    ~RefPtr() { Reset(); }

    RefPtr& operator=(RefPtr o) noexcept
    {
        std::swap(_p, o._p);
        return *this;
    }

    void Reset() noexcept
    {
        if (T* p = std::exchange(_p, nullptr))
            p->Release();
    }
    T* Get() const noexcept { return _p; }
    T* operator->() const noexcept { return _p; }
    T& operator*() const noexcept { return *_p; }
    explicit operator bool() const noexcept { return _p != nullptr; }

private:
    T* _p = nullptr;
};

template <class T, class... Args>
RefPtr<T> MakeRef(Args&&... args)
{
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace Engine::detail
