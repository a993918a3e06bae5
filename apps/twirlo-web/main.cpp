// twirlo_web: the game in a browser. The page's canvas is the window (SDL2 on WebGL 2); the browser's
// animation frames drive the main loop, one frame of real time each; the game data is packed in at /assets.
// The player's data lives in a folder the browser keeps (IndexedDB): the game starts once its saved files
// are loaded, and each frame that changed them saves them back.
#include "engine/app/Application.h"
#include "engine/backends/browser/BrowserBackend.h"
#include "engine/backends/bullet/BulletBackend.h"
#include "engine/backends/gl/GlBackend.h"
#include "engine/backends/sdl/SdlBackend.h"
#include "engine/backends/sqlite/SqliteBackend.h"
#include "engine/backends/stb/StbBackend.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/ProjectSettings.h"
#include "engine/platform/SoundAndHaptics.h"
#include "engine/platform/Window.h"

#include <cstdio>
#include <emscripten.h>
#include <exception>
#include <memory>

namespace {

constexpr const char* PlayerDataDir = "/data";

/// What the browser's frames run: kept for the page's lifetime (the main loop never returns).
struct WebGame
{
    std::unique_ptr<Engine::Application> App;
    std::unique_ptr<Engine::Window> Window;
    double LastFrameMs = 0.0;
    bool FirstFrameReported = false;
};

void InstallBackends()
{
    Engine::Bullet::Install();
    Engine::Sqlite::Install();
    Engine::Stb::Install();
    Engine::Gl::Install();
    Engine::Sdl::Install();
    Engine::Browser::Install(); // after Sdl: the page's vibration instead of controllers' rumble
}

/// Opens the canvas and the sound and boots the first scene; false (with the reason printed) when the game
/// cannot start.
bool StartGame(WebGame& game)
{
    try
    {
        Engine::ApplicationDef def;
        def.AssetsRoot = "/assets";
        def.DataDir = PlayerDataDir;
        def.VirtualClock = false;
        def.StopOnDataError = true;
        game.App = std::make_unique<Engine::Application>(def);
        game.Window = Engine::Window::Open(Engine::WindowSettings());
        game.Window->Attach(*game.App);
        Engine::UseSoundAndHapticsBackend(Engine::SoundAndHapticsBackend::System);
        const auto firstScene = game.App->Assets().Settings().FirstScene();
        if (!firstScene)
        {
            std::fprintf(stderr, "twirlo: the game data lists no scenes\n");
            return false;
        }
        game.App->LoadSceneNow(*firstScene);
    } catch (const Engine::AssetError& e)
    {
        std::fprintf(stderr, "twirlo: bad game data: %s\n", e.what());
        return false;
    } catch (const std::exception& e)
    {
        std::fprintf(stderr, "twirlo: %s\n", e.what());
        return false;
    }
    game.LastFrameMs = emscripten_get_now();
    return true;
}

void RunOneFrame(void* state)
{
    auto& game = *static_cast<WebGame*>(state);
    if (!game.App)
    {
        if (!Engine::Browser::PersistentFolderReady())
            return; // the saved data is still being read
        if (!StartGame(game))
        {
            emscripten_cancel_main_loop();
            return;
        }
    }
    const double now = emscripten_get_now();
    const float delta = static_cast<float>((now - game.LastFrameMs) / 1000.0);
    game.LastFrameMs = now;
    game.App->RunFrame(delta);
    Engine::Browser::SaveChangedFiles();
    if (!game.FirstFrameReported)
    {
        game.FirstFrameReported = true; // performance.now(): milliseconds since the page began to load
        std::printf("twirlo: first frame drawn %.0f ms after the page began to load\n", emscripten_get_now());
    }
    if (!game.App->IsQuitRequested())
        return;
    if (const Engine::AssetError* error = game.App->DataError())
        std::fprintf(stderr, "twirlo: bad game data: %s\n", error->what());
    emscripten_cancel_main_loop();
}

} // namespace

int main()
{
    InstallBackends();
    Engine::Browser::MountPersistentFolder(PlayerDataDir);
    static WebGame game; // outlives main(): the browser calls RunOneFrame after it returns
    emscripten_set_main_loop_arg(&RunOneFrame, &game, 0, true);
    return 0;
}
