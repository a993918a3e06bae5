// LeaveToMenuTracking: binds a button to MAnalytics::TrackLeaveToMenu, so leaving a round for the menu is
// reported. The pause panel's template puts it beside the panel with its Main menu button:
//
//   {"type": "Twirlo::UI::LeaveToMenuTracking", "fields": {"_button": {"ref": "menu"}}}
//
// It binds while enabled; enabled before the panel binds its own controls, it reports before the round
// is given up, while the round's level is still the current one.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/reactive/Subscription.h"
#include "engine/ui/Button.h"

namespace Twirlo::UI {

class LeaveToMenuTracking final : public Engine::Behaviour
{
public:
    Engine::Handle<Engine::Button> _button;

protected:
    void OnEnable() override;
    void OnDisable() override { _binding.Dispose(); }

private:
    Engine::Subscription _binding;
};

} // namespace Twirlo::UI
