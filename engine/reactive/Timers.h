// Timers, intervals and delayed delivery, on the scaled or the real clock.
//
// All of them run in the frame's timer pass (after per-frame ticks and the resumption of delays), so a
// timer never fires twice for one time point and a run on the virtual clock is exact. A timer due at 0
// fires at once, inside Subscribe. When a frame covers several periods, the owed firings all happen in it.
// A handler that throws is logged and the timer keeps its schedule.
#pragma once

#include "engine/core/Time.h"
#include "engine/reactive/Stream.h"
#include "engine/reactive/Unit.h"
#include "engine/reactive/detail/HandlerList.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

namespace detail {

/// Fired by the main loop once per frame, in the timer pass.
HandlerList<Unit>& TimerPass();

/// Calls a timer's handler; what it throws is logged, so the firings owed after it still happen.
template <class T>
void DeliverTimed(const std::function<void(const T&)>& handler, const T& value) noexcept
{
    try
    {
        handler(value);
    } catch (...)
    {
        Log::Exception(std::current_exception(), "a timer handler");
    }
}

} // namespace detail

namespace Timers {

/// Fires 0 after `due` seconds, then ends.
Stream<std::int64_t> Timer(double due, TimeKind kind = TimeKind::Scaled);
/// Fires 0 after `due` seconds and then 1, 2, ... every `period` seconds.
Stream<std::int64_t> Timer(double due, double period, TimeKind kind = TimeKind::Scaled);
/// Fires 0, 1, 2, ... every `period` seconds, the first one `period` seconds after subscribing.
Stream<std::int64_t> Interval(double period, TimeKind kind = TimeKind::Scaled);

/// Runs `handler` in every frame's timer pass, for a schedule its owner keeps itself: subscribing allocates
/// nothing once the pass has room, when the handler fits in a std::function (two pointers).
template <class F>
Subscription EveryTimerPass(F&& handler)
{
    auto& pass = detail::TimerPass();
    const std::uint64_t id = pass.Add(detail::AdaptHandler<Unit>(std::forward<F>(handler)));
    return Subscription(detail::RefPtr<detail::SubscriptionSource>(&pass), id);
}

} // namespace Timers

template <class T>
Stream<T> Stream<T>::Delay(double seconds, TimeKind kind) const
{
    auto source = *this;
    return Stream([source, seconds, kind](Handler h) {
        struct Pending
        {
            double Due;
            T Value;
        };
        struct State
        {
            Handler Out;
            std::vector<Pending> Queue; // a ring kept in a vector: steady flow allocates nothing
            std::size_t Head = 0;
            Subscription Input;
            Subscription Pass;
            bool Ended = false;
        };
        auto state = std::make_shared<State>();
        state->Out = std::move(h);
        std::weak_ptr<State> weak = state;
        state->Input = source.Subscribe([weak, seconds, kind](const T& v) {
            if (auto s = weak.lock())
                s->Queue.push_back(Pending{Time::Of(kind) + seconds, v});
        });
        auto& pass = detail::TimerPass();
        state->Pass = Subscription(
            detail::RefPtr<detail::SubscriptionSource>(&pass), pass.Add([weak, kind](const Unit&) {
                auto s = weak.lock();
                if (!s)
                    return;
                const double now = Time::Of(kind);
                while (!s->Ended && s->Head < s->Queue.size() && s->Queue[s->Head].Due <= now)
                {
                    const T value = s->Queue[s->Head++].Value;
                    detail::DeliverTimed(s->Out, value);
                }
                if (s->Head == s->Queue.size())
                {
                    s->Queue.clear();
                    s->Head = 0;
                }
                else if (s->Head > 32 && s->Head * 2 > s->Queue.size())
                {
                    s->Queue.erase(s->Queue.begin(), s->Queue.begin() + static_cast<std::ptrdiff_t>(s->Head));
                    s->Head = 0;
                }
            }));
        return Subscription::FromCallback([state] {
            state->Ended = true;
            state->Input.Dispose();
            state->Pass.Dispose();
        });
    });
}

} // namespace Engine
