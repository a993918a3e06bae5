// FlyingRings: the rings a link leaves behind when it leaves the coil (a collision, a burst, an explosion).
//
// A ring is an instance of CoreConfig.RingFx taken from the pool "MainPool": a body with a collider that
// falls and tumbles on the steps, drawn with the NotInTwirloMaterial of the link's colour. The coil systems
// throw it with forces of their own; the template's returner gives it back to the pool.
#pragma once

#include "game/gameplay/components/LinkColor.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {
class Behaviour;
class Rigidbody;
} // namespace Engine

namespace Vantor::Utilities {
class MBSystemWithLog;
}

namespace Twirlo::Configs {
class CoreConfig;
}

namespace Twirlo::Systems {

struct FlyingRings
{
    static constexpr const char* PoolName = "MainPool";

    /// Spawns a ring at the world pose with its body at rest (no velocity, no spin) and the loose material
    /// of `color`; returns the body to throw it with. Nothing is spawned without a pool or a template, and
    /// a ring without a body is not thrown: each such fault is logged by `system` about `entity`, and
    /// nullptr returned.
    static Engine::Rigidbody* Spawn(const Configs::CoreConfig& core, LinkColor color,
                                    const glm::vec3& position, const glm::quat& rotation,
                                    const Vantor::Utilities::MBSystemWithLog& system,
                                    const Engine::Behaviour& entity);
};

} // namespace Twirlo::Systems
