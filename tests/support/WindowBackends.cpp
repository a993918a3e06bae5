// The backends of a test program that opens windows, off-screen surfaces or the sound device: the
// headless set and the SDL window (with the OpenGL renderer and off-screen surface), SDL2_mixer.
#include "engine/backends/bullet/BulletBackend.h"
#include "engine/backends/gl/GlBackend.h"
#include "engine/backends/launcher/LauncherBackend.h"
#include "engine/backends/mixer/MixerBackend.h"
#include "engine/backends/sdl/SdlBackend.h"
#include "engine/backends/sqlite/SqliteBackend.h"
#include "engine/backends/stb/StbBackend.h"

namespace {

// BackendRegistry::Install* only stores function pointers in constant-initialised entries: safe before
// main().
const bool installed = [] {
    Engine::Bullet::Install();
    Engine::Sqlite::Install();
    Engine::Stb::Install();
    Engine::Launcher::Install();
    Engine::Gl::Install();
    Engine::Sdl::Install();
    Engine::Mixer::Install();
    return true;
}();

} // namespace
