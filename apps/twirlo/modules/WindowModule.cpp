// twirlo-window.so: the window's backends (SDL2 with the OpenGL renderer and off-screen surface), loaded by
// the game only when it shows something (BackendModules.h), so a headless run maps none of their libraries.
#include "engine/backends/gl/GlBackend.h"
#include "engine/backends/sdl/SdlBackend.h"

/// Installs the window's backends into the game's registry (the executable's, whose symbols this module
/// uses).
extern "C" void TwirloInstallWindowBackends()
{
    Engine::Gl::Install();
    Engine::Sdl::Install();
}
