#include "engine/backends/sdl/SdlBackend.h"

#include "engine/backends/sdl/SdlControllerHaptics.h"
#include "engine/backends/sdl/SdlWindow.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine::Sdl {

void Install()
{
    BackendRegistry::InstallWindow(&Backends::OpenSdlWindow);
    BackendRegistry::InstallHapticsDevice(&OpenSdlControllerHaptics);
}

} // namespace Engine::Sdl
