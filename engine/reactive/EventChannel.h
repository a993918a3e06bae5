// EventChannel<T>: a command stream anyone may fire; EventChannel<> carries no payload.
//
// Subscribers run synchronously inside Fire, in subscription order. Firing with no subscribers does
// nothing. See detail/HandlerList.h for what handlers may do while a firing runs.
#pragma once

#include "engine/reactive/Stream.h"
#include "engine/reactive/Unit.h"
#include "engine/reactive/detail/HandlerList.h"

#include <type_traits>

namespace Engine {

template <class T = Unit>
class EventChannel
{
public:
    EventChannel() : _handlers(detail::MakeRef<detail::HandlerList<T>>()) {}
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;
    ~EventChannel() { _handlers->Clear(); }

    /// Delivers `value` to every subscriber.
    void Fire(const T& value) const { _handlers->Fire(value); }
    /// Delivers the unit payload (payload-less channels).
    void Fire() const requires std::is_same_v<T, Unit> { _handlers->Fire(Unit{}); }

    /// Subscribes `handler` (taking `const T&`, or nothing) until the subscription is disposed.
    template <class F>
    Subscription Subscribe(F&& handler) const
    {
        auto fn = detail::AdaptHandler<T>(std::forward<F>(handler));
        const auto id = _handlers->Add(std::move(fn));
        return Subscription(_handlers, id);
    }

    /// The channel as a stream, for operators (First, Where, Merge, ...).
    Stream<T> AsStream() const
    {
        auto handlers = _handlers;
        return Stream<T>([handlers](typename Stream<T>::Handler h) {
            const auto id = handlers->Add(std::move(h));
            return Subscription(handlers, id);
        });
    }
    operator Stream<T>() const { return AsStream(); }

    std::size_t SubscriberCount() const noexcept { return _handlers->Count(); }

private:
    detail::RefPtr<detail::HandlerList<T>> _handlers;
};

} // namespace Engine
