// Awaitables for AsyncTask and FrameRoutine bodies.
//
//   co_await NextFrame();                  // a later frame, after its per-frame ticks
//   co_await NextPhysicsStep();            // the next physics step, after its tick handlers
//   co_await Delay(0.5);                   // 0.5 s of scaled game time (Delay(0.5, TimeKind::Real): real)
//   co_await WaitUntil([&] { ... });       // the first frame pass on which the condition holds
//   T v = co_await FirstValue(stream);     // the next value of a stream (an observable value's current one)
//
// Each takes an optional CancellationToken; a cancelled wait throws OperationCanceled into the coroutine.
// An awaiter that goes away with its frame (a stopped routine) removes its registration.
#pragma once

#include "engine/async/Cancellation.h"
#include "engine/async/Scheduler.h"
#include "engine/async/detail/Promise.h"
#include "engine/reactive/Stream.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace Engine {
namespace detail {

/// Common part: cancellation by token and the resumption of the waiting coroutine.
class CancelableAwaiter
{
public:
    explicit CancelableAwaiter(CancellationToken token) : _token(std::move(token)) {}
    CancelableAwaiter(const CancelableAwaiter&) = delete;
    CancelableAwaiter& operator=(const CancelableAwaiter&) = delete;
    CancelableAwaiter(CancelableAwaiter&& o) noexcept : _token(std::move(o._token)) {}

protected:
    bool CanceledAlready() const noexcept { return _token.IsCancellationRequested(); }
    /// Arms the token; `onCancel` must remove the wait's own registration.
    template <class F>
    void ArmToken(PromiseBase& waiting, F onCancel)
    {
        _waiting = &waiting;
        if (_token.CanBeCanceled())
        {
            _cancelRegistration = _token.Register([this, onCancel] {
                onCancel();
                _canceled = true;
                PromiseBase::Resume(*_waiting);
            });
        }
    }
    void Resumed() noexcept { _cancelRegistration.Dispose(); }
    void ThrowIfCanceled() const
    {
        if (_canceled || CanceledAlready())
            throw OperationCanceled();
    }
    PromiseBase* Waiting() const noexcept { return _waiting; }

private:
    CancellationToken _token;
    Subscription _cancelRegistration;
    PromiseBase* _waiting = nullptr;
    bool _canceled = false;
};

/// Parks the coroutine in the scheduler.
class ScheduledAwaiter : public CancelableAwaiter
{
public:
    ScheduledAwaiter(Scheduler::Wait wait, CancellationToken token)
        : CancelableAwaiter(std::move(token)), _wait(wait)
    {
    }
    ScheduledAwaiter(ScheduledAwaiter&& o) noexcept : CancelableAwaiter(std::move(o)), _wait(o._wait) {}
    ~ScheduledAwaiter() { Scheduler::Cancel(_ticket); }

protected:
    void SetCondition(const std::function<bool()>* condition) noexcept { _wait.Condition = condition; }

public:
    bool await_ready() const noexcept { return CanceledAlready(); }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h)
    {
        PromiseBase& p = h.promise();
        if (!p.OnSuspend())
            return true; // asked to stop: stays suspended, abandoned right after this resumption
        Scheduler::Register(p, _wait, &_ticket);
        ArmToken(p, [this] { Scheduler::Cancel(_ticket); });
        return true;
    }
    void await_resume()
    {
        Resumed();
        ThrowIfCanceled();
    }

private:
    Scheduler::Wait _wait;
    std::uint64_t _ticket = 0;
};

/// Waits for the next value of a stream. If the stream's source goes away first (its channel or value is
/// destroyed), the waiting coroutine is abandoned instead of waiting forever: its awaiter sees
/// OperationCanceled.
template <class T>
class FirstValueAwaiter : public CancelableAwaiter
{
    /// Lives as long as the handler in the source; its destruction while armed means the source is gone.
    struct SourceGuard
    {
        FirstValueAwaiter* Owner;
        ~SourceGuard()
        {
            if (Owner)
                Owner->OnSourceGone();
        }
    };

public:
    FirstValueAwaiter(Stream<T> stream, CancellationToken token)
        : CancelableAwaiter(std::move(token)), _stream(std::move(stream))
    {
    }
    FirstValueAwaiter(FirstValueAwaiter&& o) noexcept
        : CancelableAwaiter(std::move(o)), _stream(std::move(o._stream))
    {
    }
    ~FirstValueAwaiter() { Disarm(); }

    bool await_ready() const noexcept { return CanceledAlready(); }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h)
    {
        PromiseBase& p = h.promise();
        if (!p.OnSuspend())
            return true; // asked to stop: stays suspended, abandoned right after this resumption
        _waiting = &p;
        _suspending = true;
        auto guard = std::make_shared<SourceGuard>(SourceGuard{this});
        _guard = guard.get();
        _subscription = _stream.Subscribe([this, guard](const T& v) {
            if (_value)
                return;
            _value.emplace(v);
            Disarm();
            _subscription.Dispose();
            if (!_suspending)
                PromiseBase::Resume(*_waiting);
        });
        guard.reset();
        _suspending = false;
        if (_value)
        {
            // Delivered during Subscribe (an observable value's current value): do not wait at all.
            _subscription.Dispose();
            p.OnResumedInline();
            return false;
        }
        if (!_guard)
        {
            // The stream holds nothing (it ended at once): waiting would never end.
            p.OnResumedInline();
            _sourceGone = true;
            return false;
        }
        ArmToken(p, [this] {
            Disarm();
            _subscription.Dispose();
        });
        return true;
    }
    T await_resume()
    {
        Resumed();
        if (!_value)
        {
            ThrowIfCanceled();
            throw OperationCanceled(); // the source went away
        }
        return std::move(*_value);
    }

private:
    void Disarm() noexcept
    {
        if (_guard)
            _guard->Owner = nullptr;
        _guard = nullptr;
    }
    void OnSourceGone() noexcept
    {
        _guard = nullptr;
        _sourceGone = true;
        if (!_value && !_suspending && _waiting)
            _waiting->AbandonSoon();
    }

    Stream<T> _stream;
    Subscription _subscription;
    std::optional<T> _value;
    SourceGuard* _guard = nullptr;
    PromiseBase* _waiting = nullptr;
    bool _suspending = false;
    bool _sourceGone = false;
};

/// Waits until a condition holds, checked once per frame pass. A condition that throws ends the wait: the
/// error is thrown from the `co_await`, as if the coroutine had checked the condition itself.
class UntilAwaiter : public ScheduledAwaiter
{
    struct Check
    {
        std::function<bool()> Condition;
        std::exception_ptr Error;
        std::function<bool()> Guarded; // what the scheduler calls: never throws
    };

public:
    UntilAwaiter(std::function<bool()> condition, CancellationToken token)
        : ScheduledAwaiter(Scheduler::Wait{Scheduler::WaitKind::Until}, std::move(token)),
          _check(std::make_unique<Check>(Check{std::move(condition), nullptr, nullptr}))
    {
        _check->Guarded = [check = _check.get()]() noexcept {
            try
            {
                return check->Condition();
            } catch (...)
            {
                check->Error = std::current_exception();
                return true;
            }
        };
        SetCondition(&_check->Guarded);
    }
    bool await_ready() const { return ScheduledAwaiter::await_ready() || _check->Condition(); }
    void await_resume()
    {
        ScheduledAwaiter::await_resume();
        if (_check->Error)
            std::rethrow_exception(_check->Error);
    }

private:
    std::unique_ptr<Check> _check; // stable address for the scheduler
};

} // namespace detail

/// Resumes on a later frame, after its per-frame ticks.
inline detail::ScheduledAwaiter NextFrame(CancellationToken token = {})
{
    return detail::ScheduledAwaiter(Scheduler::Wait{Scheduler::WaitKind::Frame}, std::move(token));
}

/// Resumes in the next physics step, after its tick handlers.
inline detail::ScheduledAwaiter NextPhysicsStep(CancellationToken token = {})
{
    return detail::ScheduledAwaiter(Scheduler::Wait{Scheduler::WaitKind::PhysicsStep}, std::move(token));
}

/// Resumes on the first later frame at which `seconds` have passed on the clock `kind`.
inline detail::ScheduledAwaiter Delay(double seconds, TimeKind kind = TimeKind::Scaled,
                                      CancellationToken token = {})
{
    Scheduler::Wait w{Scheduler::WaitKind::Delay};
    w.Clock = kind;
    w.Due = Time::Of(kind) + seconds;
    return detail::ScheduledAwaiter(w, std::move(token));
}
inline detail::ScheduledAwaiter Delay(double seconds, CancellationToken token)
{
    return Delay(seconds, TimeKind::Scaled, std::move(token));
}

/// Resumes on the first frame pass where `condition` holds (at once if it holds already).
inline detail::UntilAwaiter WaitUntil(std::function<bool()> condition, CancellationToken token = {})
{
    return detail::UntilAwaiter(std::move(condition), std::move(token));
}

/// The next value of `stream`; for an observable value, its current value.
template <class T>
detail::FirstValueAwaiter<T> FirstValue(Stream<T> stream, CancellationToken token = {})
{
    return detail::FirstValueAwaiter<T>(std::move(stream), std::move(token));
}
/// The next value of a channel, or the current value of an observable value.
template <class Source>
auto FirstValue(const Source& source, CancellationToken token = {})
    -> decltype(FirstValue(source.AsStream(), token))
{
    return FirstValue(source.AsStream(), std::move(token));
}

} // namespace Engine
