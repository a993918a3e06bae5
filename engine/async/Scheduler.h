// Scheduler: where waiting coroutines are parked until their point of the frame.
//
// The main loop calls RunPhysicsStepWaiters() after each physics step (after its ticks, simulation and
// trigger events) and RunFrameWaiters() after the per-frame ticks. Waiters resume in the order they were
// registered. A wait for the next physics step or frame never resumes in the step or frame it was
// registered in, so a routine advances at most once per step; a delay resumes on a later frame once its
// clock has reached the due time; a wait-until resumes on the first frame pass where its condition holds.
//
// Registration and resumption allocate nothing once the lists have grown to their working size.
#pragma once

#include "engine/core/Time.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Engine {
namespace detail {
class PromiseBase;
}

class Scheduler
{
public:
    enum class WaitKind : std::uint8_t
    {
        PhysicsStep,
        Frame,
        Delay,
        Until
    };

    struct Wait
    {
        WaitKind Kind;
        TimeKind Clock = TimeKind::Scaled;
        double Due = 0;                                   ///< Delay: the clock's time to reach
        std::uint64_t After = 0;                          ///< the step or frame count at registration
        const std::function<bool()>* Condition = nullptr; ///< Until: owned by the awaiter
    };

    /// Parks `promise` until its wait is over. `ticket` (owned by the awaiter) receives the wait's id and is
    /// zeroed when the wait is consumed or cancelled, so an awaiter knows whether it still has to Cancel.
    static std::uint64_t Register(detail::PromiseBase& promise, const Wait& wait, std::uint64_t* ticket);
    /// Removes a parked wait (the awaiter is being destroyed or was cancelled). Unknown ids are ignored.
    static void Cancel(std::uint64_t id) noexcept;

    static void RunPhysicsStepWaiters(); ///< resume waits for this physics step
    static void RunFrameWaiters();       ///< resume waits for this frame, expired delays and met conditions

    static std::size_t PendingCount(); ///< parked waits (for tests and the debug panel)

    /// Abandons every parked wait without resuming anything (the engine is shutting down).
    static void AbandonAll() noexcept;
};

} // namespace Engine
