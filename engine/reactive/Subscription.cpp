/*
 * Turns callbacks into subscriptions and lets a bag end many at once. A callback becomes a source
 * that runs at most once, however many shared handles are disposed. Clearing a bag swaps between
 * two buffers, so members may touch the bag while they end.
 */
#include "engine/reactive/Subscription.h"

#include "engine/core/Log.h"
#include "engine/reactive/SubscriptionBag.h"

namespace Engine {
namespace {

class CallbackSource final : public detail::SubscriptionSource
{
public:
    explicit CallbackSource(std::function<void()> f) : _onDispose(std::move(f)) {}
    void Unsubscribe(std::uint64_t) noexcept override
    {
        if (auto f = std::move(_onDispose))
        {
            // A moved-from std::function is unspecified, so only this reset guarantees that a
            // second disposal finds nothing.
            _onDispose = nullptr;
            // Disposal cannot fail (bags are cleared from destructors): what the callback throws is logged.
            try
            {
                f();
            } catch (...)
            {
                Log::Exception(std::current_exception(), "a disposal callback");
            }
        }
    }

private:
    std::function<void()> _onDispose;
};

} // namespace

void Subscription::AddTo(SubscriptionBag& bag) &&
{
    bag.Add(std::move(*this));
}

const SubscriptionRef& SubscriptionRef::AddTo(SubscriptionBag& bag) const
{
    if (_source)
        bag.Add(Share());
    return *this;
}

Subscription Subscription::FromCallback(std::function<void()> onDispose)
{
    return Subscription(detail::MakeRef<CallbackSource>(std::move(onDispose)), 0);
}

void SubscriptionBag::Add(Subscription subscription)
{
    if (subscription.IsActive())
        _items.push_back(std::move(subscription));
}

void SubscriptionBag::Clear() noexcept
{
    // Counted even when the bag is empty, since Keep() must notice a clear that happens before its
    // subscription is added.
    ++_clears;
    if (_items.empty())
        return;
    // Take the members out first: disposing one may re-enter this bag.
    std::vector<Subscription> clearing = std::move(_items);
    _items = std::move(_spare);
    _items.clear();
    for (auto& s : clearing)
        s.Dispose();
    // Destroys the members but keeps the buffer, which becomes the spare unless a nested Clear()
    // left one at least as large.
    clearing.clear();
    if (_spare.capacity() < clearing.capacity())
        _spare = std::move(clearing);
}

} // namespace Engine
