// twirlo_web: the game in a browser. The page's canvas is the window (SDL2 on WebGL 2); the browser's
// animation frames drive the main loop, one frame of real time each; the game data is packed in at /assets.
#include "engine/app/Application.h"
#include "engine/backends/bullet/BulletBackend.h"
#include "engine/backends/gl/GlBackend.h"
#include "engine/backends/sdl/SdlBackend.h"
#include "engine/backends/sqlite/SqliteBackend.h"
#include "engine/backends/stb/StbBackend.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/ProjectSettings.h"
#include "engine/platform/Window.h"

#include <cstdio>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <exception>
#include <memory>

namespace {

/// What the browser's frames run: kept for the page's lifetime (the main loop never returns).
struct WebGame
{
    std::unique_ptr<Engine::Application> App;
    std::unique_ptr<Engine::Window> Window;
    double LastFrameMs = 0.0;
};

void RunOneFrame(void* state)
{
    auto& game = *static_cast<WebGame*>(state);
    const double now = emscripten_get_now();
    const float delta = static_cast<float>((now - game.LastFrameMs) / 1000.0);
    game.LastFrameMs = now;
    game.App->RunFrame(delta);
    if (game.App->IsQuitRequested())
        emscripten_cancel_main_loop();
}

void InstallBackends()
{
    Engine::Bullet::Install();
    Engine::Sqlite::Install();
    Engine::Stb::Install();
    Engine::Gl::Install();
    Engine::Sdl::Install();
}

} // namespace

int main()
{
    InstallBackends();
    static WebGame game; // outlives main(): the browser calls RunOneFrame after it returns
    try
    {
        Engine::ApplicationDef def;
        def.AssetsRoot = "/assets";
        def.VirtualClock = false;
        def.StopOnDataError = true;
        game.App = std::make_unique<Engine::Application>(def);
        Engine::WindowSettings settings;
        game.Window = Engine::Window::Open(settings);
        game.Window->Attach(*game.App);
        const auto firstScene = game.App->Assets().Settings().FirstScene();
        if (!firstScene)
        {
            std::fprintf(stderr, "twirlo: the game data lists no scenes\n");
            return 2;
        }
        game.App->LoadSceneNow(*firstScene);
    } catch (const std::exception& e)
    {
        std::fprintf(stderr, "twirlo: %s\n", e.what());
        return 1;
    }
    game.LastFrameMs = emscripten_get_now();
    emscripten_set_main_loop_arg(&RunOneFrame, &game, 0, true);
    return 0;
}
