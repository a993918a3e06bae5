/*
 * While enabled, passes clicks of the referenced button on as leave-to-menu reports; without a
 * button it binds nothing.
 */
#include "game/ui/LeaveToMenuTracking.h"

#include "engine/core/TypeRegistration.h"
#include "framework/core/managers/ManagersContainer.h"
#include "game/managers/MAnalytics.h"

namespace Twirlo::UI {

void LeaveToMenuTracking::OnEnable()
{
    Engine::Button* button = _button.Get();
    if (!button)
        return;
    // The manager is looked up at the click, not at binding, so a click while none resolves is
    // simply not reported.
    _binding = button->OnClick.Subscribe([] {
        if (auto* analytics = Vantor::Core::ManagersCore::Managers::Resolve<AppManagers::MAnalytics>())
            analytics->TrackLeaveToMenu();
    });
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::LeaveToMenuTracking, Engine::Behaviour, ENGINE_FIELD(_button))
