// Subscription: the disposable result of subscribing to a channel, value, stream, timer or routine.
//
// A Subscription is move-only and disposes what it holds when it is destroyed, so a subscription that is
// neither kept nor added to a SubscriptionBag ends at once. Dispose() is idempotent and may be called from
// inside the handler it ends.
#pragma once

#include "engine/core/RefCounted.h"

#include <cstdint>
#include <functional>

namespace Engine {

class SubscriptionBag;

namespace detail {

/// Something that subscriptions can be removed from (a channel core, an operator's state, a routine).
class SubscriptionSource : public RefCounted
{
public:
    virtual void Unsubscribe(std::uint64_t token) noexcept = 0;
};

} // namespace detail

class [[nodiscard]] Subscription
{
public:
    Subscription() = default;
    Subscription(detail::RefPtr<detail::SubscriptionSource> source, std::uint64_t token)
        : _source(std::move(source)), _token(token)
    {
    }
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other)
        {
            Dispose();
            _source = std::move(other._source);
            _token = other._token;
        }
        return *this;
    }
    ~Subscription() { Dispose(); }

    /// Ends the subscription; nothing more is delivered through it.
    void Dispose() noexcept
    {
        if (auto source = std::move(_source))
            source->Unsubscribe(_token);
    }
    /// False once disposed (or for an empty subscription).
    bool IsActive() const noexcept { return static_cast<bool>(_source); }

    /// Moves the subscription into a bag; it ends when the bag is cleared.
    void AddTo(SubscriptionBag& bag) &&;

    /// A second handle on the same subscription, for keeping it in two bags: whichever is disposed first
    /// ends it, and disposing the other does nothing (every engine source ends a subscription only once).
    Subscription Share() const { return Subscription(_source, _token); }

    /// A subscription that runs `onDispose` once when disposed.
    static Subscription FromCallback(std::function<void()> onDispose);

private:
    friend class SubscriptionRef;

    detail::RefPtr<detail::SubscriptionSource> _source;
    std::uint64_t _token = 0;
};

/// A view of a subscription that does not own it: dropping the view ends nothing. It hands out owning
/// handles (Share) for more bags, so a subscription bagged by one call can go into another bag in the same
/// expression. Disposing through it or any handle ends the subscription for all of them.
class SubscriptionRef
{
public:
    SubscriptionRef() = default;
    explicit SubscriptionRef(const Subscription& subscription)
        : _source(subscription._source), _token(subscription._token)
    {
    }

    /// An owning handle on the subscription (an empty one for an empty view).
    Subscription Share() const { return _source ? Subscription(_source, _token) : Subscription(); }
    /// Puts an owning handle into `bag`; returns this view for the next bag.
    const SubscriptionRef& AddTo(SubscriptionBag& bag) const;
    /// Ends the subscription.
    void Dispose() const { Share().Dispose(); }

private:
    detail::RefPtr<detail::SubscriptionSource> _source;
    std::uint64_t _token = 0;
};

} // namespace Engine
