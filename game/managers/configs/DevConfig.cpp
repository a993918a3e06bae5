#include "game/managers/configs/DevConfig.h"

#include "engine/core/TypeRegistration.h"

using Twirlo::Configs::DevConfig;

ENGINE_REGISTER_TYPE(Twirlo::Configs::DevConfig, Engine::ConfigAsset,
                     .Field("EnableDevPanel", &DevConfig::EnableDevPanel)
                         .Field("SkipTutorial", &DevConfig::SkipTutorial)
                         .Field("DisableAds", &DevConfig::DisableAds)
                         .Field("FreeBurst", &DevConfig::FreeBurst))
