#include "engine/backends/bullet/BulletBackend.h"

#include "engine/backends/bullet/BulletPhysicsWorld.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine::Bullet {

void Install()
{
    BackendRegistry::InstallPhysics(&CreateBulletPhysicsWorld);
}

} // namespace Engine::Bullet
