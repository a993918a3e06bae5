// SubscriptionSwitch: a flag that is on while a subscription to it lives, armed again and again without
// allocating.
//
//   _confirmArmed.Arm().AddTo(ButtonsBindingsDisposables); // on until the bag is cleared
//   if (_confirmArmed.IsOn()) ...
//
// Arm() turns the switch on and returns a subscription whose disposal turns it off, unless the switch has
// been armed again since: the newest arming owns it. A switch made with `whenDisarmed` runs it each time
// the newest arming is disposed (not on TurnOff). The switch itself is the subscription's source, so a
// binding armed each time a window shows costs nothing once its bag has room.
#pragma once

#include "engine/core/Log.h"
#include "engine/reactive/Subscription.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace Engine {

class SubscriptionSwitch
{
public:
    SubscriptionSwitch() : _source(detail::MakeRef<Source>()) {}
    explicit SubscriptionSwitch(std::function<void()> whenDisarmed) : SubscriptionSwitch()
    {
        _source->WhenDisarmed = std::move(whenDisarmed);
    }

    /// Turns the switch on until the returned subscription is disposed (or the switch is armed again).
    Subscription Arm()
    {
        _source->On = true;
        _source->Arming = ++_armings;
        return Subscription(_source, _armings);
    }
    /// Turns the switch off now; the subscriptions handed out stay harmless.
    void TurnOff() noexcept { _source->On = false; }
    bool IsOn() const noexcept { return _source->On; }

private:
    struct Source final : detail::SubscriptionSource
    {
        std::uint64_t Arming = 0; ///< the token of the newest arming
        bool On = false;
        std::function<void()> WhenDisarmed;
        void Unsubscribe(std::uint64_t token) noexcept override
        {
            if (token != Arming)
                return;
            On = false;
            Arming = 0; // disposing a second handle of the same arming does nothing
            if (!WhenDisarmed)
                return;
            try // disposal cannot fail (bags are cleared from destructors): what it throws is logged
            {
                WhenDisarmed();
            } catch (...)
            {
                Log::Exception(std::current_exception(), "a switch's disarming callback");
            }
        }
    };
    detail::RefPtr<Source> _source;
    std::uint64_t _armings = 0;
};

} // namespace Engine
