// Streams made from UI events.
#pragma once

#include "engine/reactive/Stream.h"
#include "engine/ui/Button.h"

namespace Vantor::Core::Extensions {

struct IObservableExtension
{
    /// The button's clicks, ending after the first: a subscriber hears at most one click, then its
    /// subscription ends itself. The stream stays safe to hold after the button is gone (it then never
    /// delivers).
    static Engine::Stream<Engine::Unit> OnFirstClickAsObservable(const Engine::Button& button)
    {
        return button.OnClick.AsStream().First();
    }
};

} // namespace Vantor::Core::Extensions
