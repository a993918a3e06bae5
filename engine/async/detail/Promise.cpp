#include "engine/async/detail/Promise.h"

#include "engine/async/Cancellation.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Engine::detail {
namespace {

// Frame blocks by size class of 64 bytes, up to 2 KiB; bigger frames go to the global heap. The lists are
// per thread, so no lock is needed; a block freed on another thread simply moves to that thread's list.
// Unused where PromiseBase::RecyclesFrames is off (sanitizer builds): there every frame is a heap block.
constexpr std::size_t FrameGranule = 64;
constexpr std::size_t FrameClasses = 32;

struct FreeBlock
{
    FreeBlock* Next;
};

thread_local std::uint64_t t_unrecycledFrames = 0;
thread_local bool t_frameBlocksGone = false; // frames freed after the thread's lists went go to the heap

struct FrameBlocks
{
    std::array<FreeBlock*, FrameClasses> Free{};
    std::array<std::size_t, FrameClasses> Made{};
    ~FrameBlocks()
    {
        t_frameBlocksGone = true;
        for (FreeBlock* head : Free)
            while (head)
                ::operator delete(std::exchange(head, head->Next));
    }
};

thread_local FrameBlocks t_frameBlocks;

std::size_t FrameClassOf(std::size_t size)
{
    return (size + FrameGranule - 1) / FrameGranule - 1;
}

bool g_shuttingDown = false;

struct RoutineLists
{
    std::vector<PromiseBase*> DeferredStops;
    std::vector<PromiseBase*> FailedRoutines;
};

std::vector<PromiseBase*>& DeferredStops()
{
    return ContextState<RoutineLists>().DeferredStops;
}

std::vector<PromiseBase*>& FailedRoutines()
{
    return ContextState<RoutineLists>().FailedRoutines;
}

void ReportUnhandled(const std::exception_ptr& error, const char* where, const Object* owner) noexcept
{
    try
    {
        std::rethrow_exception(error);
    } catch (const OperationCanceled&)
    {
        // Cancellation ends a flow quietly.
    } catch (...)
    {
        Log::Exception(std::current_exception(), where, owner);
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
    if (PromiseBase* awaited = std::exchange(_awaitedRoutine, nullptr))
        awaited->RequestStop();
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

void PromiseBase::OnRoutineException(std::exception_ptr e) noexcept
{
    _error = std::move(e);
    _isRoutine = true;
    if (_continuation)
        return; // the awaiting routine receives it
    try
    {
        FailedRoutines().push_back(this);
        AddRef(); // held by the list until reported
    } catch (...)
    {
        // No room in the list: the error is still reported when the frame goes.
    }
}

void PromiseBase::ReportIfUnobserved() noexcept
{
    if (!_error || _observed)
        return;
    _observed = true;
    ReportUnhandled(_error, _isRoutine ? "a frame routine" : "an asynchronous task",
                    _hasOwner ? _owner.Get() : nullptr);
}

void PromiseBase::ReportFailedRoutines() noexcept
{
    // In the order they failed; reporting or releasing one may add more.
    auto& list = FailedRoutines();
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        PromiseBase* p = list[i];
        p->ReportIfUnobserved();
        p->Release();
    }
    list.clear();
}

void PromiseBase::DestroySelf() noexcept
{
    ReportIfUnobserved();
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
    {
        FlushDeferredStops();
        ReportFailedRoutines();
    }
}

bool PromiseBase::IsShuttingDown() noexcept
{
    return g_shuttingDown;
}

std::uint64_t PromiseBase::UnrecycledFrames() noexcept
{
    return t_unrecycledFrames;
}

void* PromiseBase::operator new(std::size_t size)
{
    if constexpr (!RecyclesFrames)
        ++t_unrecycledFrames;
    const std::size_t c = FrameClassOf(size);
    if (!RecyclesFrames || c >= FrameClasses || t_frameBlocksGone)
        return ::operator new(size);
    if (FreeBlock* block = t_frameBlocks.Free[c])
    {
        t_frameBlocks.Free[c] = block->Next;
        return block;
    }
    // A class that runs out doubles its stock: a later peak a little above the last finds blocks waiting.
    const std::size_t spares = t_frameBlocks.Made[c];
    for (std::size_t i = 0; i < spares; ++i)
    {
        auto* spare = static_cast<FreeBlock*>(::operator new((c + 1) * FrameGranule));
        spare->Next = t_frameBlocks.Free[c];
        t_frameBlocks.Free[c] = spare;
    }
    t_frameBlocks.Made[c] += spares + 1;
    return ::operator new((c + 1) * FrameGranule);
}

void PromiseBase::operator delete(void* frame, std::size_t size) noexcept
{
    const std::size_t c = FrameClassOf(size);
    if (!RecyclesFrames || c >= FrameClasses || t_frameBlocksGone)
    {
        ::operator delete(frame);
        return;
    }
    auto* block = static_cast<FreeBlock*>(frame);
    block->Next = t_frameBlocks.Free[c];
    t_frameBlocks.Free[c] = block;
}

} // namespace Engine::detail
