// Stream<T>: anything that can be subscribed to, with the few operators the game uses.
//
// A Stream is a recipe: each Subscribe runs the recipe anew (an observable value's stream starts with the
// current value for every subscriber). Operators return new streams and allocate only when subscribed,
// never per delivered value.
//
//   channel.AsStream().Where(isNew).First().Subscribe(f).AddTo(bag);
//   Stream<int>::Merge({a, b}).Skip(1).Subscribe(g);
#pragma once

#include "engine/core/Time.h"
#include "engine/reactive/Subscription.h"
#include "engine/reactive/Unit.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace Engine {

namespace detail {

/// Turns a handler taking `const T&`, `T` or nothing into a `void(const T&)` function.
template <class T, class F>
std::function<void(const T&)> AdaptHandler(F&& f)
{
    if constexpr (std::is_invocable_v<F&, const T&>)
        return std::function<void(const T&)>(std::forward<F>(f));
    else
    {
        static_assert(std::is_invocable_v<F&>, "a handler takes the payload or nothing");
        return [g = std::forward<F>(f)](const T&) mutable { g(); };
    }
}

} // namespace detail

template <class T>
class Stream
{
public:
    using Handler = std::function<void(const T&)>;
    using SubscribeFn = std::function<Subscription(Handler)>;

    Stream() = default;
    explicit Stream(SubscribeFn subscribe) : _subscribe(std::move(subscribe)) {}

    /// Starts delivering to `handler` until the subscription is disposed.
    template <class F>
    Subscription Subscribe(F&& handler) const
    {
        if (!_subscribe)
            return {};
        return _subscribe(detail::AdaptHandler<T>(std::forward<F>(handler)));
    }

    /// Only the first value; the subscription then ends itself.
    Stream First() const { return Take(1); }

    /// Only the first `count` values; the subscription then ends itself.
    Stream Take(int count) const
    {
        auto source = *this;
        return Stream([source, count](Handler h) {
            struct State
            {
                Handler Out;
                Subscription Inner;
                int Left;
                bool Done = false;
            };
            auto state = std::make_shared<State>(State{std::move(h), {}, count});
            if (count <= 0)
                return Subscription();
            std::weak_ptr<State> weak = state;
            state->Inner = source.Subscribe([weak](const T& v) {
                auto s = weak.lock();
                if (!s || s->Done)
                    return;
                if (--s->Left == 0)
                {
                    s->Done = true;
                    s->Inner.Dispose();
                }
                s->Out(v);
            });
            if (state->Done) // delivered while subscribing (an observable value's current value)
                state->Inner.Dispose();
            return Subscription::FromCallback([state] {
                state->Done = true;
                state->Inner.Dispose();
            });
        });
    }

    /// Drops the first `count` values (Skip(1) on an observable value skips its current value).
    Stream Skip(int count) const
    {
        auto source = *this;
        return Stream([source, count](Handler h) {
            return source.Subscribe([h = std::move(h), left = count](const T& v) mutable {
                if (left > 0)
                {
                    --left;
                    return;
                }
                h(v);
            });
        });
    }

    /// Only the values for which `predicate` holds.
    template <class P>
    Stream Where(P predicate) const
    {
        auto source = *this;
        return Stream([source, predicate](Handler h) {
            return source.Subscribe([h = std::move(h), predicate](const T& v) {
                if (predicate(v))
                    h(v);
            });
        });
    }

    /// Each value mapped through `f`.
    template <class F, class U = std::decay_t<std::invoke_result_t<F&, const T&>>>
    Stream<U> Select(F f) const
    {
        auto source = *this;
        return Stream<U>([source, f](typename Stream<U>::Handler h) {
            return source.Subscribe([h = std::move(h), f](const T& v) { h(f(v)); });
        });
    }

    /// Each value dropped to a unit, for streams that only signal.
    Stream<Unit> AsUnit() const
    {
        return Select([](const T&) { return Unit{}; });
    }

    /// Each value delivered `seconds` later on the given clock (in the frame's timer pass).
    Stream Delay(double seconds, TimeKind kind = TimeKind::Scaled) const;

    /// The values of all `streams`, in the order they arrive.
    static Stream Merge(std::vector<Stream> streams)
    {
        return Stream([streams = std::move(streams)](Handler h) {
            auto shared = std::make_shared<Handler>(std::move(h));
            auto subs = std::make_shared<std::vector<Subscription>>();
            for (const auto& s : streams)
                subs->push_back(s.Subscribe([shared](const T& v) { (*shared)(v); }));
            return Subscription::FromCallback([subs] {
                for (auto& s : *subs)
                    s.Dispose();
            });
        });
    }

    explicit operator bool() const noexcept { return static_cast<bool>(_subscribe); }

private:
    SubscribeFn _subscribe;
};

} // namespace Engine

#include "engine/reactive/Timers.h" // Stream::Delay
