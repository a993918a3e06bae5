#include "engine/core/Object.h"

#include <cstdlib>
#include <vector>

namespace Engine {
namespace detail {

// The slot storage is a leaked vector so that handles stay readable during static destruction.
class ObjectSlotsImpl
{
public:
    static std::vector<ObjectSlot>& Slots()
    {
        static auto* slots = new std::vector<ObjectSlot>();
        return *slots;
    }
    static std::vector<std::uint32_t>& FreeList()
    {
        static auto* free = new std::vector<std::uint32_t>();
        return *free;
    }
    static void Publish()
    {
        ObjectSlots::_slots = Slots().data();
        ObjectSlots::_count = static_cast<std::uint32_t>(Slots().size());
    }
};

std::uint32_t ObjectSlots::Acquire(Object* target)
{
    auto& slots = ObjectSlotsImpl::Slots();
    auto& free = ObjectSlotsImpl::FreeList();
    std::uint32_t index;
    if (!free.empty())
    {
        index = free.back();
        free.pop_back();
    }
    else
    {
        // Slot 0 is never handed out, so a default handle (index 0, generation 0) stays empty.
        if (slots.empty())
            slots.push_back(ObjectSlot{nullptr, 1});
        index = static_cast<std::uint32_t>(slots.size());
        slots.push_back(ObjectSlot{});
    }
    slots[index].Target = target;
    ObjectSlotsImpl::Publish();
    return index;
}

void ObjectSlots::Release(std::uint32_t index)
{
    auto& slots = ObjectSlotsImpl::Slots();
    slots[index].Target = nullptr;
    if (++slots[index].Generation == 0)
        slots[index].Generation = 1;
    ObjectSlotsImpl::FreeList().push_back(index);
}

} // namespace detail

Object::Object() : _slot(detail::ObjectSlots::Acquire(this)) {}

Object::~Object()
{
    detail::ObjectSlots::Release(_slot);
}

} // namespace Engine
