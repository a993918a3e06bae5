#include "engine/async/Scheduler.h"

#include "engine/async/detail/Promise.h"
#include "engine/core/EngineContext.h"

#include <algorithm>

namespace Engine {
namespace {

struct Entry
{
    std::uint64_t Id;
    detail::PromiseBase* Promise; // nullptr once cancelled
    std::uint64_t* Ticket;        // the awaiter's copy of Id, zeroed when the entry is consumed
    Scheduler::Wait Wait;
};

struct Queues
{
    std::vector<Entry> Step;
    std::vector<Entry> Frame;
    std::vector<Entry> Ready; // entries taken out for the pass that runs now
    std::uint64_t NextId = 1;
    int Depth = 0; // passes may nest only through a resumed coroutine running the loop (tests)
};

Queues& Q()
{
    return ContextState<Queues>();
}

bool IsDue(const Scheduler::Wait& w)
{
    switch (w.Kind)
    {
    case Scheduler::WaitKind::PhysicsStep:
        return Time::PhysicsStepCount() > w.After;
    case Scheduler::WaitKind::Frame:
        return Time::FrameCount() > w.After;
    case Scheduler::WaitKind::Delay:
        return Time::FrameCount() > w.After && Time::Of(w.Clock) >= w.Due;
    case Scheduler::WaitKind::Until:
        return (*w.Condition)();
    }
    return false;
}

void RunPass(std::vector<Entry>& list)
{
    auto& q = Q();
    // Take the due entries out first, in registration order: resuming one may register or cancel others.
    const std::size_t readyStart = q.Ready.size();
    std::size_t keep = 0;
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const Entry e = list[i]; // a condition check may grow the list
        if (e.Promise && IsDue(e.Wait))
            q.Ready.push_back(e);
        else if (e.Promise)
            list[keep++] = e;
    }
    // Entries registered by condition checks (none do) would sit past n; keep them too.
    for (std::size_t i = n; i < list.size(); ++i)
        list[keep++] = list[i];
    list.resize(keep);

    ++q.Depth;
    for (std::size_t i = readyStart; i < q.Ready.size(); ++i)
    {
        detail::PromiseBase* p = q.Ready[i].Promise;
        if (!p)
            continue; // cancelled by an earlier resumption in this pass
        *q.Ready[i].Ticket = 0;
        q.Ready[i].Promise = nullptr;
        q.Ready[i].Id = 0;
        detail::PromiseBase::Resume(*p);
    }
    --q.Depth;
    q.Ready.resize(readyStart);
    detail::PromiseBase::FlushDeferredStops();
    detail::PromiseBase::ReportFailedRoutines();
}

} // namespace

std::uint64_t Scheduler::Register(detail::PromiseBase& promise, const Wait& wait, std::uint64_t* ticket)
{
    auto& q = Q();
    Wait w = wait;
    if (w.Kind == WaitKind::PhysicsStep)
        w.After = Time::PhysicsStepCount();
    else
        w.After = Time::FrameCount();
    const std::uint64_t id = q.NextId++;
    auto& list = w.Kind == WaitKind::PhysicsStep ? q.Step : q.Frame;
    list.push_back(Entry{id, &promise, ticket, w});
    *ticket = id;
    return id;
}

void Scheduler::Cancel(std::uint64_t id) noexcept
{
    if (id == 0)
        return;
    auto& q = Q();
    auto drop = [](Entry& e) {
        *e.Ticket = 0;
        e.Promise = nullptr;
        e.Id = 0;
    };
    // The parked lists keep registration order, so they are sorted by id (cancelled entries aside).
    for (auto* list : {&q.Step, &q.Frame})
    {
        auto it = std::lower_bound(list->begin(), list->end(), id,
                                   [](const Entry& e, std::uint64_t v) { return e.Id != 0 && e.Id < v; });
        if (it != list->end() && it->Id == id)
            return drop(*it);
        for (auto& e : *list)
            if (e.Id == id)
                return drop(e);
    }
    for (auto& e : q.Ready)
        if (e.Id == id)
            return drop(e);
}

void Scheduler::RunPhysicsStepWaiters()
{
    RunPass(Q().Step);
}

void Scheduler::RunFrameWaiters()
{
    RunPass(Q().Frame);
}

std::size_t Scheduler::PendingCount()
{
    auto& q = Q();
    auto live = [](const std::vector<Entry>& v) {
        return static_cast<std::size_t>(
            std::count_if(v.begin(), v.end(), [](const Entry& e) { return e.Promise; }));
    };
    return live(q.Step) + live(q.Frame);
}

void Scheduler::AbandonAll() noexcept
{
    auto& q = Q();
    for (auto* list : {&q.Step, &q.Frame})
    {
        std::vector<Entry> entries = std::move(*list);
        list->clear();
        for (auto& e : entries)
        {
            if (e.Promise)
            {
                *e.Ticket = 0;
                e.Promise->Abandon();
            }
        }
    }
}

} // namespace Engine
