// SubscriptionSwitch: a flag that is on while a subscription to it lives, armed again and again without
// allocating.
//
//   _confirmArmed.Arm().AddTo(ButtonsBindingsDisposables); // on until the bag is cleared
//   if (_confirmArmed.IsOn()) ...
//
// Arm() turns the switch on and returns a subscription whose disposal turns it off, unless the switch has
// been armed again since: the newest arming owns it. The switch itself is the subscription's source, so a
// binding armed each time a window shows costs nothing once its bag has room.
#pragma once

#include "engine/reactive/Subscription.h"

#include <cstdint>

namespace Engine {

class SubscriptionSwitch
{
public:
    SubscriptionSwitch() : _source(detail::MakeRef<Source>()) {}

    /// Turns the switch on until the returned subscription is disposed (or the switch is armed again).
    Subscription Arm()
    {
        _source->On = true;
        return Subscription(_source, ++_source->Arming);
    }
    /// Turns the switch off now; the subscriptions handed out stay harmless.
    void TurnOff() noexcept { _source->On = false; }
    bool IsOn() const noexcept { return _source->On; }

private:
    struct Source final : detail::SubscriptionSource
    {
        std::uint64_t Arming = 0; ///< the token of the newest arming
        bool On = false;
        void Unsubscribe(std::uint64_t token) noexcept override
        {
            if (token == Arming)
                On = false;
        }
    };
    detail::RefPtr<Source> _source;
};

} // namespace Engine
