/*
 * Makes the four development switches of this config asset known to the engine's type registry by
 * their field names.
 */
#include "game/managers/configs/DevConfig.h"

#include "engine/core/TypeRegistration.h"

using Twirlo::Configs::DevConfig;

ENGINE_REGISTER_TYPE(Twirlo::Configs::DevConfig, Engine::ConfigAsset,
                     ENGINE_FIELD(EnableDevPanel) ENGINE_FIELD(SkipTutorial) ENGINE_FIELD(DisableAds)
                         ENGINE_FIELD(FreeBurst))
