#include "engine/async/detail/Promise.h"

#include "engine/async/Cancellation.h"
#include "engine/core/Log.h"

#include <string>
#include <vector>

namespace Engine::detail {
namespace {

bool g_shuttingDown = false;

std::vector<PromiseBase*>& DeferredStops()
{
    static std::vector<PromiseBase*> list;
    return list;
}

void ReportUnhandled(const std::exception_ptr& error)
{
    try
    {
        std::rethrow_exception(error);
    } catch (const OperationCanceled&)
    {
        // Cancellation ends a flow quietly.
    } catch (const std::exception& e)
    {
        Log::Error(std::string("Unhandled exception in an asynchronous task: ") + e.what());
    } catch (...)
    {
        Log::Error("Unhandled exception of unknown type in an asynchronous task.");
    }
}

} // namespace

bool PromiseBase::OnSuspend() noexcept
{
    if (_stopRequested && !g_shuttingDown)
    {
        if (!_stopDeferred)
        {
            _stopDeferred = true;
            AddRef(); // held by the deferred list
            DeferredStops().push_back(this);
        }
        _state = State::Suspended;
        return false;
    }
    _state = State::Suspended;
    return true;
}

void PromiseBase::AbandonSoon() noexcept
{
    if (_state == State::Done || _stopDeferred)
        return;
    _stopRequested = true;
    _stopDeferred = true;
    AddRef(); // held by the deferred list
    DeferredStops().push_back(this);
}

void PromiseBase::RequestStop() noexcept
{
    if (_state == State::Done)
        return;
    _stopRequested = true;
    if (_state == State::Suspended)
        Abandon();
}

void PromiseBase::Resume(PromiseBase& p) noexcept
{
    if (p._state != State::Suspended)
        return;
    if (g_shuttingDown || p._stopRequested || !p.HasLiveOwner())
    {
        p.Abandon();
        return;
    }
    p._state = State::Running;
    p._handle.resume();
    FlushDeferredStops();
}

void PromiseBase::Abandon() noexcept
{
    if (_state == State::Done)
        return;
    _state = State::Done;
    _canceled = true;
    _error = nullptr;
    NotifyContinuation();
    Release(); // the running reference
}

void PromiseBase::NotifyContinuation() noexcept
{
    if (PromiseBase* next = std::exchange(_continuation, nullptr))
        Resume(*next);
}

std::coroutine_handle<> PromiseBase::FinishAndTransfer() noexcept
{
    _state = State::Done;
    PromiseBase* next = std::exchange(_continuation, nullptr);
    std::coroutine_handle<> target = std::noop_coroutine();
    if (next && next->_state == State::Suspended)
    {
        if (g_shuttingDown || next->_stopRequested || !next->HasLiveOwner())
            next->Abandon();
        else
        {
            next->_state = State::Running;
            target = next->_handle;
        }
    }
    // The awaiter of `next` holds a reference to this frame, so dropping ours cannot free a result it reads.
    Release();
    return target;
}

void PromiseBase::DestroySelf() noexcept
{
    if (_error && !_observed)
        ReportUnhandled(_error);
    _handle.destroy();
}

void PromiseBase::FlushDeferredStops() noexcept
{
    auto& list = DeferredStops();
    while (!list.empty())
    {
        PromiseBase* p = list.back();
        list.pop_back();
        p->_stopDeferred = false;
        p->Abandon();
        p->Release();
    }
}

void PromiseBase::SetShuttingDown(bool shuttingDown) noexcept
{
    g_shuttingDown = shuttingDown;
    if (shuttingDown)
        FlushDeferredStops();
}

bool PromiseBase::IsShuttingDown() noexcept
{
    return g_shuttingDown;
}

} // namespace Engine::detail
