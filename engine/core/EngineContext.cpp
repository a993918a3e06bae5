#include "engine/core/EngineContext.h"

namespace Engine {

constinit EngineContext* EngineContext::s_current = nullptr;

EngineContext& EngineContext::Standalone() noexcept
{
    // Leaked on purpose: what is disposed during static destruction may still reach it.
    static auto* standalone = new EngineContext();
    return *standalone;
}

EngineContext* EngineContext::MakeCurrent(EngineContext* context) noexcept
{
    EngineContext* previous = std::exchange(s_current, context);
    return previous ? previous : &Standalone();
}

std::size_t EngineContext::NextSlotId() noexcept
{
    // Ids are handed out once per type and process, possibly during static initialisation; main thread only.
    static std::size_t next = 0;
    return next++;
}

EngineContext::~EngineContext()
{
    // Newest first. A destructor may use a slot destroyed before it: that makes a fresh one, which is
    // pushed on the order and destroyed in turn.
    while (!_order.empty())
    {
        const std::size_t id = _order.back();
        _order.pop_back();
        const Slot slot = std::exchange(_slots[id], Slot{});
        slot.Destroy(slot.Object);
    }
}

} // namespace Engine
