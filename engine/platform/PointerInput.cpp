#include "engine/platform/PointerInput.h"

#include "engine/core/EngineContext.h"
#include "engine/platform/Platform.h"

#include <algorithm>

namespace Engine {
namespace {

/// The touch fingers whose press was reported and whose release was not yet. With multi-touch off a press
/// is reported only while none is down; a finger whose press was dropped has its moves and release dropped.
class ReportedFingers
{
public:
    bool Admit(const RawPointerEvent& event)
    {
        if (event.PointerId < PointerInput::FirstTouchPointerId)
            return true; // the mouse and the space bar are not touches
        const auto it = std::find(_down.begin(), _down.end(), event.PointerId);
        const bool down = it != _down.end();
        switch (event.Phase)
        {
        case PointerPhase::Press:
            if (down)
                return true;
            if (!Platform::MultiTouchEnabled() && !_down.empty())
                return false;
            _down.push_back(event.PointerId);
            return true;
        case PointerPhase::Move:
            return down || Platform::MultiTouchEnabled();
        case PointerPhase::Release:
            if (down)
                _down.erase(it);
            return down || Platform::MultiTouchEnabled();
        }
        return true;
    }

private:
    std::vector<int> _down = [] {
        std::vector<int> v;
        v.reserve(16);
        return v;
    }();
};

struct PointerInputState
{
    std::vector<RawPointerEvent> Queue = [] {
        std::vector<RawPointerEvent> q;
        q.reserve(64);
        return q;
    }();
    ReportedFingers Fingers;
};

std::vector<RawPointerEvent>& Queue()
{
    return ContextState<PointerInputState>().Queue;
}

ReportedFingers& Fingers()
{
    return ContextState<PointerInputState>().Fingers;
}

} // namespace

void PointerInput::Push(const RawPointerEvent& event)
{
    if (Fingers().Admit(event))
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

void PointerInput::RemoveTaken(const std::function<bool(const RawPointerEvent&)>& take)
{
    std::erase_if(Queue(), take);
}

} // namespace Engine
