/*
 * Sources and their tokens share one reference-counted state: tokens add callbacks to its handler
 * list, and a direct Cancel() or an expired timer fires that list once, then empties it.
 */
#include "engine/async/Cancellation.h"

#include "engine/core/Log.h"
#include "engine/reactive/Timers.h"

namespace Engine {
namespace detail {

void CancelState::Cancel()
{
    if (Canceled)
        return;
    // Set before the callbacks fire, so one that cancels again returns early and one that
    // registers runs its new callback at once.
    Canceled = true;
    TimeoutTimer.Dispose();
    // A callback may drop the last outside reference; this one keeps the state alive through
    // Clear().
    RefPtr<CancelState> keepAlive(this);
    Callbacks->Fire(Unit{});
    Callbacks->Clear();
}

} // namespace detail

Subscription CancellationToken::Register(std::function<void()> callback) const
{
    if (!_state)
        return {};
    if (_state->Canceled)
    {
        try
        {
            callback();
        } catch (...)
        {
            // Logged here, so Register's caller never sees the callback's error.
            Log::Exception(std::current_exception(), "a cancellation callback");
        }
        return {};
    }
    const auto id = _state->Callbacks->Add([cb = std::move(callback)](const Unit&) { cb(); });
    return Subscription(_state->Callbacks, id);
}

CancellationSource::CancellationSource() : _state(detail::MakeRef<detail::CancelState>()) {}

CancellationSource CancellationSource::WithTimeout(double seconds, TimeKind kind)
{
    CancellationSource source;
    source.CancelAfter(seconds, kind);
    return source;
}

void CancellationSource::Cancel()
{
    _state->Cancel();
}

void CancellationSource::CancelAfter(double seconds, TimeKind kind)
{
    if (_state->Canceled)
        return;
    // The timer holds the state weakly through a raw pointer: disposing the timer is the state's job.
    detail::CancelState* state = _state.Get();
    _state->TimeoutTimer = Timers::Timer(seconds, kind).Subscribe([state] { state->Cancel(); });
}

} // namespace Engine
