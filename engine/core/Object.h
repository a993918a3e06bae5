// Object: the base of everything that lives in the scene graph (scene objects and behaviours).
//
// An Object owns a slot in the handle table for as long as it exists. Handles taken from it read as empty
// once it is destroyed; raw pointers do not, so code that keeps a reference across frames holds a Handle.
#pragma once

#include "engine/core/Handle.h"

#include <string>
#include <typeinfo>

namespace Engine {

class Object
{
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    /// The object's name; a behaviour answers with its scene object's name.
    virtual const std::string& Name() const = 0;

    /// True from the call to Destroy until the object is gone at the end of the frame.
    bool IsDestroyPending() const noexcept { return _destroyPending; }

    std::uint32_t SlotIndex() const noexcept { return _slot; }

protected:
    Object();

private:
    friend class World;
    std::uint32_t _slot;
    bool _destroyPending = false;
};

template <class T>
Handle<T>::Handle(const T* target)
{
    if (target)
    {
        const Object* o = target;
        _index = o->SlotIndex();
        _generation = detail::ObjectSlots::GenerationOf(_index);
    }
}

} // namespace Engine
