/*
 * Points the registry's window and haptics entries at the SDL2 openers; storing the two functions
 * starts no SDL subsystem.
 */
#include "engine/backends/sdl/SdlBackend.h"

#include "engine/backends/sdl/SdlControllerHaptics.h"
#include "engine/backends/sdl/SdlWindow.h"
#include "engine/platform/BackendRegistry.h"

namespace Engine::Sdl {

void Install()
{
    BackendRegistry::Installed().OpenWindow = &Backends::OpenSdlWindow;
    BackendRegistry::Installed().OpenHapticsDevice = &OpenSdlControllerHaptics;
}

} // namespace Engine::Sdl
