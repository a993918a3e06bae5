/*
 * Registers the Bullet world factory as the backend registry's way to make physics worlds.
 */
#include "engine/backends/bullet/BulletBackend.h"

#include "engine/backends/bullet/BulletPhysicsWorld.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine::Bullet {

void Install()
{
    BackendRegistry::Installed().MakePhysicsWorld = &CreateBulletPhysicsWorld;
}

} // namespace Engine::Bullet
