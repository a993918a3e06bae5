// DevConfig: switches for development builds. Debug options write them at run time (FreeBurst).
#pragma once

#include "engine/core/ConfigAsset.h"

namespace Twirlo::Configs {

class DevConfig : public Engine::ConfigAsset
{
public:
    bool EnableDevPanel = false; ///< show the developer panel
    bool SkipTutorial = false;   ///< start without the tutorial
    bool DisableAds = false;     ///< never show advertisements
    bool FreeBurst = false;      ///< bursting spends no links
};

} // namespace Twirlo::Configs
