/*
 * Finds the material pair of a link colour and registers that pair and the settings for a round's
 * look, so that data can fill them by field name.
 */
#include "game/managers/configs/CoreConfig.h"

#include "engine/core/TypeRegistration.h"

namespace Twirlo::Configs {

const LinkColorMaterials* CoreConfig::MaterialsOf(LinkColor color) const
{
    const auto it = LinkColorsMaterials.find(color);
    // Points into the map, so it is valid only while that entry exists. A non-null result can
    // still hold null materials.
    return it == LinkColorsMaterials.end() ? nullptr : &it->second;
}

} // namespace Twirlo::Configs

using Twirlo::Configs::CoreConfig;
using Twirlo::Configs::LinkColorMaterials;

ENGINE_REGISTER_TYPE(Twirlo::Configs::LinkColorMaterials, void,
                     ENGINE_FIELD(InTwirloMaterial) ENGINE_FIELD(NotInTwirloMaterial))

ENGINE_REGISTER_TYPE(Twirlo::Configs::CoreConfig, Engine::ConfigAsset,
                     ENGINE_FIELD(CameraOffset) ENGINE_FIELD(CameraRotation) ENGINE_FIELD(PulseColor1)
                         ENGINE_FIELD(PulseColor2) ENGINE_FIELD(PulseDuration)
                             ENGINE_FIELD(LinkColorsMaterials) ENGINE_FIELD(CollectFx) ENGINE_FIELD(RingFx)
                                 ENGINE_FIELD(CoinPickupFxColor) ENGINE_FIELD(RingPickupFxColor))
