/*
 * Builds timers as streams driven by one shared handler list. Each Subscribe creates its own
 * state, fires at once if already due, then joins the timer pass. The returned subscription owns
 * that state, and disposing it leaves the pass.
 */
#include "engine/reactive/Timers.h"

#include "engine/core/EngineContext.h"
#include "engine/reactive/Stream.h"

namespace Engine {
namespace detail {

HandlerList<Unit>& TimerPass()
{
    // A timer's subscription holds the list, so disposing one after its context is gone is safe.
    struct Pass
    {
        RefPtr<HandlerList<Unit>> List = MakeRef<HandlerList<Unit>>();
        // Subscriptions may keep the list alive longer, so the handlers are dropped here.
        ~Pass() { List->Clear(); }
    };
    return *ContextState<Pass>().List;
}

} // namespace detail

namespace Timers {
namespace {

Stream<std::int64_t> MakeTimer(double due, double period, bool repeats, TimeKind kind)
{
    return Stream<std::int64_t>([=](Stream<std::int64_t>::Handler h) {
        struct State
        {
            Stream<std::int64_t>::Handler Out;
            double NextDue = 0;
            std::int64_t Index = 0;
            bool Ended = false;
            Subscription Pass;
        };
        auto state = std::make_shared<State>();
        state->Out = std::move(h);
        // The clock is read on subscribing, so one stream subscribed twice gives two independent
        // schedules.
        state->NextDue = Time::Of(kind) + due;

        // Fires everything owed up to now; returns false once a one-shot timer has fired.
        auto fireDue = [period, repeats, kind](State& s) {
            const double now = Time::Of(kind);
            while (!s.Ended && s.NextDue <= now)
            {
                const std::int64_t index = s.Index++;
                if (!repeats)
                    s.Ended = true;
                // Steps from the previous due time, not from now, so late frames cause no drift.
                // With due 1 and period 0.5, a pass at 2.2 delivers 0, 1 and 2 (for 1.0, 1.5 and
                // 2.0) and leaves 2.5 as the next due time.
                s.NextDue += period > 0 ? period : 1e-9;
                detail::DeliverTimed(s.Out, index);
            }
        };

        if (due <= 0)
            fireDue(*state);
        // A one-shot that fired above never joins the pass; its caller gets an empty subscription.
        if (state->Ended)
            return Subscription();

        // The pass holds the state weakly, so only the returned subscription keeps the timer
        // alive.
        std::weak_ptr<State> weak = state;
        auto& pass = detail::TimerPass();
        state->Pass = Subscription(detail::RefPtr<detail::SubscriptionSource>(&pass),
                                   pass.Add([weak, fireDue](const Unit&) {
                                       // The lock keeps the state alive while its handler runs,
                                       // even if that handler drops the subscription.
                                       if (auto s = weak.lock())
                                       {
                                           fireDue(*s);
                                           if (s->Ended)
                                               s->Pass.Dispose();
                                       }
                                   }));
        return Subscription::FromCallback([state] {
            // Stops the catch-up loop too: a handler that disposes its own timer gets none of the
            // firings still owed.
            state->Ended = true;
            state->Pass.Dispose();
        });
    });
}

} // namespace

Stream<std::int64_t> Timer(double due, TimeKind kind)
{
    return MakeTimer(due, 0, false, kind);
}
Stream<std::int64_t> Timer(double due, double period, TimeKind kind)
{
    return MakeTimer(due, period, true, kind);
}
Stream<std::int64_t> Interval(double period, TimeKind kind)
{
    return MakeTimer(period, period, true, kind);
}

} // namespace Timers
} // namespace Engine
