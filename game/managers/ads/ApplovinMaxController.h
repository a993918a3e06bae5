// ApplovinMaxController: the scene's place for an ad network's controller. No ad network is called: it has
// no fields and does nothing.
#pragma once

#include "engine/core/Behaviour.h"

namespace Twirlo::AppManagers::Ads {

class ApplovinMaxController final : public Engine::Behaviour
{
};

} // namespace Twirlo::AppManagers::Ads
