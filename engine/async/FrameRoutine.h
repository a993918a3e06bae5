// FrameRoutine: a coroutine that advances step by step on frames, physics steps or delays.
//
// Timing rule: the first advance runs at once, inside the call that starts the routine. Each later advance
// runs where its wait says: `co_await NextPhysicsStep()` once per physics step after that step's tick
// handlers, `co_await NextFrame()` once per frame, `co_await Delay(s)` after a delay. `co_await other`
// starts nothing; it waits for `other` to end, and resumes at once when it does, so a chain of routines
// (`co_await A(); co_await B();`) starts B inside the advance in which A ended.
//
// The FrameRoutine object owns the running routine: destroying it, disposing the Subscription made from it,
// or clearing the bag it was added to stops the routine. A waiting routine stops at once; one that stops
// itself while running (it cleared its own bag) stops at its next wait. Nothing of a stopped routine runs
// again. A routine that is stopped while it waits for another with `co_await` stops that one too, so a
// chain stops as a whole. Detach() lets a routine run to its end on its own.
//
// An error thrown in a routine ends it and reaches the routine that awaits it; with nobody awaiting, it is
// logged with the routine's object as context at the end of the pass or frame it happened in, and the frame
// goes on.
#pragma once

#include "engine/async/Cancellation.h"
#include "engine/async/detail/Promise.h"
#include "engine/reactive/SubscriptionBag.h"

#include <utility>

namespace Engine {

class FrameRoutine;

namespace detail {

class RoutinePromise final : public PromiseBase
{
public:
    RoutinePromise() = default;
    template <class... Args>
    explicit RoutinePromise(Args&... args) : PromiseBase(args...)
    {
    }

    FrameRoutine get_return_object() noexcept;
    std::suspend_never initial_suspend() noexcept
    {
        OnStart();
        return {};
    }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { OnRoutineException(std::current_exception()); }
};

struct RoutineAwaiter : EndAwaiter<RoutinePromise>
{
    template <class Q>
    bool await_suspend(std::coroutine_handle<Q> h) noexcept
    {
        const bool suspended = EndAwaiter::await_suspend(h);
        if (Waiting && Target->Continuation() == Waiting)
            Waiting->SetAwaitedRoutine(Target.Get());
        return suspended;
    }
    RoutineAwaiter() = default;
    RoutineAwaiter(RoutineAwaiter&&) = default;
    explicit RoutineAwaiter(EndAwaiter<RoutinePromise> e) : EndAwaiter(std::move(e)) {}
    ~RoutineAwaiter()
    {
        if (Waiting)
            Waiting->SetAwaitedRoutine(nullptr);
    }
    void await_resume()
    {
        if (Waiting)
            Waiting->SetAwaitedRoutine(nullptr);
        Waiting = nullptr;
        if (!Target)
            return;
        Target->MarkObserved();
        if (auto e = Target->Error())
            std::rethrow_exception(e);
        // A stopped routine simply ended: the awaiting routine carries on.
    }
};

} // namespace detail

class [[nodiscard]] FrameRoutine
{
public:
    using promise_type = detail::RoutinePromise;

    FrameRoutine() = default;
    explicit FrameRoutine(detail::RefPtr<promise_type> p) : _promise(std::move(p)) {}
    FrameRoutine(FrameRoutine&&) noexcept = default;
    FrameRoutine& operator=(FrameRoutine&& other) noexcept
    {
        if (this != &other)
        {
            Stop();
            _promise = std::move(other._promise);
        }
        return *this;
    }
    ~FrameRoutine() { Stop(); }

    bool IsRunning() const noexcept { return _promise && !_promise->IsDone(); }

    /// Stops the routine (see the header comment for when).
    void Stop() noexcept
    {
        if (auto p = std::move(_promise))
            p->RequestStop();
    }

    /// Lets the routine run on by itself until its body ends (or its owner is destroyed).
    void Detach() noexcept { _promise.Reset(); }

    /// The routine as a subscription: disposing it stops the routine.
    Subscription ToSubscription() &&
    {
        auto p = std::move(_promise);
        if (!p || p->IsDone())
            return {};
        return Subscription(detail::RefPtr<detail::SubscriptionSource>(p.Get()), 0);
    }
    /// Moves the routine into a bag; clearing the bag stops it.
    void AddTo(SubscriptionBag& bag) && { bag.Add(std::move(*this).ToSubscription()); }

    /// Waits for the routine to end. The object keeps owning it: `co_await Child()` stops the child along
    /// with the awaiting routine, since the temporary lives in the awaiting frame.
    detail::RoutineAwaiter operator co_await() const noexcept
    {
        return detail::RoutineAwaiter(detail::EndAwaiter<promise_type>{_promise});
    }

private:
    detail::RefPtr<promise_type> _promise;
};

namespace detail {

inline FrameRoutine RoutinePromise::get_return_object() noexcept
{
    SetHandle(std::coroutine_handle<RoutinePromise>::from_promise(*this));
    return FrameRoutine(RefPtr<RoutinePromise>(this));
}

} // namespace detail
} // namespace Engine
