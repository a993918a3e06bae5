// The part shared by the promises of AsyncTask and FrameRoutine: reference counting of the frame,
// continuation, owner binding, stop requests and the single resumption path.
//
// A coroutine frame is reference counted: one reference while it runs or waits (the "running" reference),
// plus one for every task object, awaiter or subscription that holds it. The frame is destroyed when the
// count drops to zero, never while its code runs.
//
// A coroutine whose first parameter is an Object (a member coroutine of a behaviour, or a free function
// taking a scene object or behaviour first) is bound to it: once that object is destroyed, the coroutine is
// never resumed again. It is abandoned instead, and whoever awaits it receives OperationCanceled.
//
// An error a coroutine ends with goes to whoever awaits it. Unobserved, it is logged (Log::Exception) with
// the bound object as context: a task's when its last handle goes (its result may still be read until
// then), a routine's at the end of the scheduler pass or frame in which it failed, since a routine held by
// a bag can never be awaited and its bag may live for the whole game.
#pragma once

#include "engine/core/Object.h"
#include "engine/reactive/Subscription.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

// Address-sanitized builds take coroutine frames from the heap (see PromiseBase::operator new).
#if defined(TWIRLO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
#define ENGINE_RECYCLE_COROUTINE_FRAMES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_RECYCLE_COROUTINE_FRAMES 0
#endif
#endif
#ifndef ENGINE_RECYCLE_COROUTINE_FRAMES
#define ENGINE_RECYCLE_COROUTINE_FRAMES 1
#endif

namespace Engine::detail {

class PromiseBase : public SubscriptionSource
{
public:
    enum class State : std::uint8_t
    {
        Running,
        Suspended,
        Done
    };

    PromiseBase() = default;
    template <class First, class... Rest>
    explicit PromiseBase(First& first, Rest&...)
    {
        BindOwner(first);
    }

    // --- state ---
    bool IsDone() const noexcept { return _state == State::Done; }
    bool IsCanceled() const noexcept { return _canceled; }
    bool IsFaulted() const noexcept { return _error != nullptr; }
    bool HasLiveOwner() const noexcept { return !_hasOwner || _owner.IsAlive(); }
    std::exception_ptr Error() const noexcept { return _error; }
    void MarkObserved() noexcept { _observed = true; }

    /// Called by every awaiter's await_suspend. Returns false when the coroutine must not register its wait
    /// because it was asked to stop while running: it stays suspended and is abandoned right after the
    /// current resumption (or at the next scheduler pass, if it was started outside one).
    bool OnSuspend() noexcept;
    /// An awaiter decided not to suspend after all (its value arrived during await_suspend).
    void OnResumedInline() noexcept { _state = State::Running; }

    /// The coroutine to resume when this one ends (at most one awaiter).
    void SetContinuation(PromiseBase* awaiting) noexcept { _continuation = awaiting; }
    PromiseBase* Continuation() const noexcept { return _continuation; }
    /// The routine this coroutine waits for with `co_await`; stopping this coroutine stops that one too, so
    /// a chain stops as a whole however many handles keep its frame alive.
    void SetAwaitedRoutine(PromiseBase* routine) noexcept { _awaitedRoutine = routine; }

    /// Stops the coroutine: at once if it waits, at its next wait if it runs. Nothing of it runs again.
    void RequestStop() noexcept;

    /// Resumes the coroutine unless it is done, stopped or its owner is gone (then it is abandoned).
    static void Resume(PromiseBase& p) noexcept;

    /// Ends the coroutine without running it further: canceled, its awaiter notified, running ref dropped.
    void Abandon() noexcept;

    /// Abandons the coroutine at the next flush (its wait can no longer end: the source it waits on is gone).
    void AbandonSoon() noexcept;

    /// Abandons coroutines that asked to stop while running (see OnSuspend). Run after each resumption.
    static void FlushDeferredStops() noexcept;

    /// Logs the errors of routines that failed with nobody awaiting them (see the header comment). Run at
    /// the end of each scheduler pass and frame.
    static void ReportFailedRoutines() noexcept;

    /// No coroutine is resumed any more; waits end by abandonment (the engine is shutting down).
    static void SetShuttingDown(bool shuttingDown) noexcept;
    static bool IsShuttingDown() noexcept;

    /// Called at the final suspend point; returns the coroutine to transfer to.
    std::coroutine_handle<> FinishAndTransfer() noexcept;

    // SubscriptionSource: a subscription to a running routine stops it.
    void Unsubscribe(std::uint64_t) noexcept override { RequestStop(); }

    // Coroutine frames come from recycled blocks: gameplay starts short routines many times a second, and
    // once every frame size has been seen, starting one allocates nothing. Sanitizer builds (TWIRLO_SANITIZE,
    // or any address-sanitized build) take every frame from the heap and free it at once instead: a recycled
    // block stays allocated as far as the address sanitizer knows, so a write through a stale frame would
    // go unreported.
    static constexpr bool RecyclesFrames = ENGINE_RECYCLE_COROUTINE_FRAMES != 0;
    /// Frames the calling thread took from the heap because recycling is off (0 where it is on), so an
    /// allocation count of a sanitizer build can leave out what a normal build takes from its lists.
    static std::uint64_t UnrecycledFrames() noexcept;
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

protected:
    void SetHandle(std::coroutine_handle<> h) noexcept { _handle = h; }
    void OnStart() noexcept { AddRef(); } // the running reference
    void OnException(std::exception_ptr e) noexcept { _error = std::move(e); }
    /// A routine's error: reported soon unless an awaiter takes it.
    void OnRoutineException(std::exception_ptr e) noexcept;
    void DestroySelf() noexcept override;

private:
    template <class X>
    void BindOwner(X& first)
    {
        using D = std::remove_cvref_t<X>;
        if constexpr (std::is_base_of_v<Object, D>)
        {
            _owner = Handle<Object>(static_cast<const Object*>(&first));
            _hasOwner = true;
        }
        else if constexpr (std::is_pointer_v<D> &&
                           std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<D>>>)
        {
            if (first)
            {
                _owner = Handle<Object>(static_cast<const Object*>(first));
                _hasOwner = true;
            }
        }
    }
    void NotifyContinuation() noexcept;
    void ReportIfUnobserved() noexcept;

    std::coroutine_handle<> _handle;
    PromiseBase* _continuation = nullptr;
    PromiseBase* _awaitedRoutine = nullptr;
    std::exception_ptr _error;
    Handle<Object> _owner;
    State _state = State::Running;
    bool _hasOwner = false;
    bool _canceled = false;
    bool _observed = false;
    bool _stopRequested = false;
    bool _stopDeferred = false;
    bool _isRoutine = false; // set with a routine's error, for its report
};

/// Waits for the end of another coroutine (`co_await task`, `co_await routine`); the derived awaiter reads
/// the outcome in await_resume.
template <class P>
struct EndAwaiter
{
    RefPtr<P> Target;
    PromiseBase* Waiting = nullptr;

    bool await_ready() const noexcept { return !Target || Target->IsDone(); }
    template <class Q>
    bool await_suspend(std::coroutine_handle<Q> h) noexcept
    {
        Waiting = &h.promise();
        if (!Waiting->OnSuspend())
            return true; // asked to stop: stays suspended, abandoned right after this resumption
        Target->SetContinuation(Waiting);
        return true;
    }
    ~EndAwaiter()
    {
        if (Waiting && Target && Target->Continuation() == Waiting)
            Target->SetContinuation(nullptr);
    }
};

/// Awaiter used at the final suspend point of both coroutine kinds.
struct FinalAwaiter
{
    bool await_ready() const noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept
    {
        return static_cast<PromiseBase&>(h.promise()).FinishAndTransfer();
    }
    void await_resume() const noexcept {}
};

} // namespace Engine::detail
