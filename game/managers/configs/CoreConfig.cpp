#include "game/managers/configs/CoreConfig.h"

#include "engine/core/TypeRegistration.h"

namespace Twirlo::Configs {

const LinkColorMaterials* CoreConfig::MaterialsOf(LinkColor color) const
{
    const auto it = LinkColorsMaterials.find(color);
    return it == LinkColorsMaterials.end() ? nullptr : &it->second;
}

} // namespace Twirlo::Configs

using Twirlo::Configs::CoreConfig;
using Twirlo::Configs::LinkColorMaterials;

ENGINE_REGISTER_TYPE(Twirlo::Configs::LinkColorMaterials, void,
                     .Field("InTwirloMaterial", &LinkColorMaterials::InTwirloMaterial)
                         .Field("NotInTwirloMaterial", &LinkColorMaterials::NotInTwirloMaterial))

ENGINE_REGISTER_TYPE(Twirlo::Configs::CoreConfig, Engine::ConfigAsset,
                     .Field("CameraOffset", &CoreConfig::CameraOffset)
                         .Field("CameraRotation", &CoreConfig::CameraRotation)
                         .Field("PulseColor1", &CoreConfig::PulseColor1)
                         .Field("PulseColor2", &CoreConfig::PulseColor2)
                         .Field("PulseDuration", &CoreConfig::PulseDuration)
                         .Field("LinkColorsMaterials", &CoreConfig::LinkColorsMaterials)
                         .Field("CollectFx", &CoreConfig::CollectFx)
                         .Field("RingFx", &CoreConfig::RingFx)
                         .Field("CoinPickupFxColor", &CoreConfig::CoinPickupFxColor)
                         .Field("RingPickupFxColor", &CoreConfig::RingPickupFxColor))
