#include "engine/backends/gl/GlBackend.h"

#include "engine/backends/gl/OffscreenWindow.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine::Gl {

void Install()
{
    BackendRegistry::InstallOffscreenWindow(&Backends::OpenOffscreenWindow);
}

} // namespace Engine::Gl
