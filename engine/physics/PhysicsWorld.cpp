/*
 * Creates the physics world through the installed backend's factory, handing it `hooks`, or throws
 * an error naming the library when no factory is set.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/platform/BackendRegistry.h"

#include <stdexcept>

namespace Engine {

std::unique_ptr<PhysicsWorld> CreatePhysicsWorld(FrameHooks& hooks)
{
    if (const BackendRegistry::PhysicsWorldFactory make = BackendRegistry::Installed().MakePhysicsWorld)
        return make(hooks);
    throw std::logic_error(BackendRegistry::Missing("physics", "engine_bullet", "Engine::Bullet::Install()"));
}

} // namespace Engine
