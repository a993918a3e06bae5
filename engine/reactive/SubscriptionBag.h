// SubscriptionBag: subscriptions, routines and timers disposed together.
//
// Clear() disposes every member in the order they were added and leaves the bag usable. It is re-entrant:
// a member's disposal (or a handler it ends) may add to the bag, clear it again, or clear other bags.
// Members added while a Clear() runs stay in the bag for the next Clear().
#pragma once

#include "engine/reactive/Subscription.h"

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
    std::size_t Count() const noexcept { return _items.size(); }
    bool IsEmpty() const noexcept { return _items.empty(); }

private:
    std::vector<Subscription> _items;
    std::vector<Subscription> _spare; // capacity kept across clears, so steady use allocates nothing
};

} // namespace Engine
