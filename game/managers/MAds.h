// MAds: the ad manager's place in the registry. Ads are not shown yet: it registers like any manager and
// does nothing else (MAnalytics' ad reports are ready for when they are).
#pragma once

#include "framework/core/managers/Manager.h"

namespace Twirlo::AppManagers {

class MAds final : public Vantor::Core::ManagersCore::Manager<MAds>
{
};

} // namespace Twirlo::AppManagers
