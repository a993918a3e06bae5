#include "engine/platform/PointerInput.h"

namespace Engine {
namespace {

std::vector<RawPointerEvent>& Queue()
{
    static std::vector<RawPointerEvent> queue = [] {
        std::vector<RawPointerEvent> q;
        q.reserve(64);
        return q;
    }();
    return queue;
}

} // namespace

void PointerInput::Push(const RawPointerEvent& event)
{
    Queue().push_back(event);
}

const std::vector<RawPointerEvent>& PointerInput::Pending() noexcept
{
    return Queue();
}

void PointerInput::Clear() noexcept
{
    Queue().clear();
}

} // namespace Engine
