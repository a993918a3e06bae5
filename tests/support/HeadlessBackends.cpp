// The backends of a headless test program, installed before main(): physics, the player's store, fonts
// and PNGs, the address launcher, web requests. None of them links SDL, OpenGL or ALSA.
#include "engine/backends/bullet/BulletBackend.h"
#include "engine/backends/curl/CurlBackend.h"
#include "engine/backends/launcher/LauncherBackend.h"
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
    Engine::Curl::Install();
    return true;
}();

} // namespace
