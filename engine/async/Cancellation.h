// Cancellation: sources that cancel the waits of asynchronous tasks and routines, optionally by time-out.
//
// Cancel() runs the registered callbacks at once, in registration order; a task waiting with the token
// resumes inside that call with OperationCanceled thrown from its wait. A token from a default-constructed
// CancellationToken never cancels.
#pragma once

#include "engine/core/Time.h"
#include "engine/reactive/Subscription.h"
#include "engine/reactive/Unit.h"
#include "engine/reactive/detail/HandlerList.h"

#include <exception>
#include <functional>

namespace Engine {

/// Thrown from a wait that was cancelled (by a token, or because the task's owner was destroyed).
class OperationCanceled : public std::exception
{
public:
    const char* what() const noexcept override { return "The operation was canceled."; }
};

namespace detail {

struct CancelState final : RefCounted
{
    bool Canceled = false;
    RefPtr<HandlerList<Unit>> Callbacks = MakeRef<HandlerList<Unit>>("a cancellation callback");
    Subscription TimeoutTimer;
    void Cancel();
};

} // namespace detail

class CancellationToken
{
public:
    CancellationToken() = default; ///< never cancels
    explicit CancellationToken(detail::RefPtr<detail::CancelState> state) : _state(std::move(state)) {}

    bool IsCancellationRequested() const noexcept { return _state && _state->Canceled; }
    bool CanBeCanceled() const noexcept { return static_cast<bool>(_state); }

    /// Runs `callback` when cancellation is requested (at once if it already was, returning an empty
    /// subscription).
    Subscription Register(std::function<void()> callback) const;

    /// Throws OperationCanceled if cancellation was requested.
    void ThrowIfCancellationRequested() const
    {
        if (IsCancellationRequested())
            throw OperationCanceled();
    }

private:
    detail::RefPtr<detail::CancelState> _state;
};

class CancellationSource
{
public:
    CancellationSource();
    /// A source that cancels itself `seconds` after now on the given clock.
    static CancellationSource WithTimeout(double seconds, TimeKind kind = TimeKind::Real);

    void Cancel(); ///< request cancellation now
    void CancelAfter(double seconds,
                     TimeKind kind = TimeKind::Real); ///< request it later (replaces an earlier time-out)
    bool IsCancellationRequested() const noexcept { return _state->Canceled; }
    CancellationToken Token() const { return CancellationToken(_state); }
    /// Stops a pending time-out; the token keeps its current state.
    void Dispose() { _state->TimeoutTimer.Dispose(); }

private:
    detail::RefPtr<detail::CancelState> _state;
};

} // namespace Engine
