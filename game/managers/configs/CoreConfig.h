// CoreConfig: the core look of a round: camera placement, the coil's flash when it pays for a collision, the
// materials of each link colour and the pick-up effects.
#pragma once

#include "engine/core/ConfigAsset.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/render/Material.h"
#include "game/gameplay/components/LinkColor.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>

namespace Twirlo::Configs {

/// The two materials of a link colour: for links in the coil and for links lying loose on the steps.
/// They are the shared asset materials, writable even through a const config: recolouring one recolours
/// every renderer that draws with it (the collision pulse flashes the in-coil ones this way).
struct LinkColorMaterials
{
    Engine::Material* InTwirloMaterial = nullptr;
    Engine::Material* NotInTwirloMaterial = nullptr;
};

class CoreConfig : public Engine::ConfigAsset
{
public:
    glm::vec3 CameraOffset{0.0f};         ///< the camera's position relative to the coil
    glm::quat CameraRotation{0, 0, 0, 0}; ///< all components zero until the asset sets a rotation
    glm::vec4 PulseColor1{0.0f};          ///< the in-coil links' "_Color" at the height of a collision flash
    glm::vec4 PulseColor2{0.0f};          ///< their "_EmissionColor" then
    float PulseDuration = 0.0f;           ///< seconds to the height of the flash, and again back
    std::map<LinkColor, LinkColorMaterials> LinkColorsMaterials;
    Engine::ObjectTemplate CollectFx; ///< spawned where a link is collected; none when empty
    Engine::ObjectTemplate RingFx;    ///< spawned where a ring is passed; none when empty
    glm::vec4 CoinPickupFxColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 RingPickupFxColor{0.0f, 1.0f, 0.0f, 1.0f};

    /// The materials of `color`, or nullptr when the config gives none.
    const LinkColorMaterials* MaterialsOf(LinkColor color) const;
};

} // namespace Twirlo::Configs
