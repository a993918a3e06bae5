// SubscriptionBag: subscriptions, routines and timers disposed together.
//
// Clear() disposes every member in the order they were added and leaves the bag usable. It is re-entrant:
// a member's disposal (or a handler it ends) may add to the bag, clear it again, or clear other bags.
// Members added while a Clear() runs stay in the bag for the next Clear().
//
// A subscription may deliver inside Subscribe (an observable value's current value, a timer due at 0, a
// routine's first advance) and that delivery may clear the very bag the subscription is meant for. Added
// afterwards, it would outlive what it belongs to. Subscribe through Keep() instead: it adds the result only
// when the bag was not cleared while subscribing, and otherwise disposes it at once.
//
//   bag.Keep([&] { return Timers::Timer(0, 0.1).Subscribe(spend); });
#pragma once

#include "engine/reactive/Subscription.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Engine {

class SubscriptionBag
{
public:
    SubscriptionBag() = default;
    SubscriptionBag(const SubscriptionBag&) = delete;
    SubscriptionBag& operator=(const SubscriptionBag&) = delete;
    ~SubscriptionBag() { Clear(); }

    void Add(Subscription subscription); ///< keep until the next Clear()
    SubscriptionBag& operator+=(Subscription s)
    {
        Add(std::move(s));
        return *this;
    }
    void Clear() noexcept; ///< dispose every member; the bag stays usable
    /// Makes room for `count` members, so a bag that is filled and cleared over and over never allocates.
    void Reserve(std::size_t count)
    {
        _items.reserve(count);
        _spare.reserve(count);
    }

    /// Runs `subscribe` and keeps the subscription it returns, unless the bag was cleared meanwhile (see the
    /// top of this file). Returns whether it was kept.
    template <class F>
    bool Keep(F&& subscribe)
    {
        const std::uint64_t before = _clears;
        Subscription s = std::forward<F>(subscribe)();
        if (_clears != before)
            return false; // s ends here
        Add(std::move(s));
        return true;
    }
    /// How many times the bag has been cleared: read before subscribing, compare after, as Keep() does.
    std::uint64_t ClearCount() const noexcept { return _clears; }
    std::size_t Count() const noexcept { return _items.size(); }
    bool IsEmpty() const noexcept { return _items.empty(); }

private:
    std::vector<Subscription> _items;
    std::vector<Subscription> _spare; // capacity kept across clears, so steady use allocates nothing
    std::uint64_t _clears = 0;
};

} // namespace Engine
