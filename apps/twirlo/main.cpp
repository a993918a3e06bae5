// twirlo: the game executable. Boots the first scene of the project and runs the main loop in a window
// (headless on the null backends with --headless), or plays a scripted round headless (--scenario,
// apps/twirlo/ScenarioRunner.h). --screenshot saves frame N as a PNG, off-screen when there is no display.
#include "apps/twirlo/AutoplayRounds.h"
#include "apps/twirlo/BackendModules.h"
#include "apps/twirlo/DataErrorScreen.h"
#include "apps/twirlo/GameOptions.h"
#include "apps/twirlo/ScenarioRunner.h"
#include "engine/app/Application.h"
#include "engine/backends/bullet/BulletBackend.h"
#include "engine/backends/imgui/ImguiBackend.h"
#include "engine/backends/launcher/LauncherBackend.h"
#include "engine/backends/sqlite/SqliteBackend.h"
#include "engine/backends/stb/StbBackend.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/AssetError.h"
#include "engine/core/ProjectSettings.h"
#include "engine/debug/DebugPanel.h"
#include "engine/platform/PointerInput.h"
#include "engine/platform/SoundAndHaptics.h"
#include "engine/platform/Window.h"
#include "framework/core/utilities/DontDestroyOnSceneLoad.h"
#include "game/app/LevelHotReload.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

/// The system's sound device and controller rumble while alive; recording only again afterwards. The
/// sound device opens in the background.
struct SystemSound
{
    SystemSound()
    {
        Engine::UseSoundAndHapticsBackend(Engine::SoundAndHapticsBackend::System,
                                          Engine::SoundOpening::InBackground);
    }
    ~SystemSound() { Engine::UseSoundAndHapticsBackend(Engine::SoundAndHapticsBackend::Null); }
    SystemSound(const SystemSound&) = delete;
    SystemSound& operator=(const SystemSound&) = delete;
};

/// The sound device opens (in the background) once the first frame is shown: loading its libraries then
/// no longer holds up the window's first frame, which loads libraries of its own.
void OpenSoundAfterTheFirstFrame(Engine::Application& app, std::optional<SystemSound>& sound)
{
    app.Hooks().Render = [render = std::move(app.Hooks().Render), &sound] {
        render();
        if (!sound)
            sound.emplace();
    };
}

Engine::WindowSettings GameWindowSettings(const Twirlo::GameOptions& options)
{
    Engine::WindowSettings settings;
    if (options.Screenshot)
    {
        settings.Offscreen = !Engine::Window::HasDisplay();
        settings.VSync = false;             // as fast as the frames can be drawn
        settings.PauseWhenInactive = false; // a window without focus still takes the picture
    }
    return settings;
}

int ReportScreenshot(const Engine::Window& window, const Twirlo::GameOptions& options)
{
    if (window.CaptureWritten())
    {
        std::printf("twirlo: frame %llu saved to %s\n", static_cast<unsigned long long>(*options.Frames),
                    options.Screenshot->c_str());
        return 0;
    }
    if (!window.CaptureError().empty())
        std::fprintf(stderr, "twirlo: %s\n", window.CaptureError().c_str());
    else
        std::fprintf(stderr, "twirlo: the game ended before frame %llu; no screenshot was saved\n",
                     static_cast<unsigned long long>(*options.Frames));
    return 1;
}

/// Reports the bad game data the game cannot start with: one line, and in a window the message screen too
/// (the player may have started the game from a desktop, with no terminal to read).
int ReportDataError(const Engine::AssetError& error, Engine::Application& app, Engine::Window* window,
                    const Twirlo::GameOptions& options)
{
    const std::string text = std::string("bad game data: ") + error.what();
    std::fprintf(stderr, "twirlo: %s\n", text.c_str());
    std::fflush(stderr);
    if (window)
        Twirlo::DataErrorScreen::Show(app, *window, text,
                                      options.Screenshot ? options.Frames : std::optional<std::uint64_t>());
    return 2;
}

/// Prints when the window presented its first frame (--report-first-frame), to the microsecond.
void ReportFirstFrame(const Engine::Window& window)
{
    const auto presented = window.FirstPresentedAt();
    if (!presented)
    {
        std::printf("twirlo: no frame was presented\n");
        return;
    }
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(presented->time_since_epoch()).count();
    std::printf("twirlo: first frame presented at %lld.%06lld\n", static_cast<long long>(us / 1'000'000),
                static_cast<long long>(us % 1'000'000));
}

/// Loads the first scene and runs the game as the options ask; returns the exit code.
int Play(Engine::Application& app, const Twirlo::GameOptions& options, Engine::Window* window)
{
    const auto firstScene =
        options.Scene ? std::optional<std::string>(*options.Scene) : app.Assets().Settings().FirstScene();
    if (!firstScene)
    {
        std::fprintf(stderr, "twirlo: %s lists no scenes; the first one is the scene the game boots.\n",
                     (options.AssetsDir / "project.json").c_str());
        return 2;
    }
    std::optional<Twirlo::AutoplayRounds> autoplay;
    if (options.Autoplay)
        autoplay.emplace(app, options.Rounds);
    if (options.Watch)
    {
        // Kept through the first scene's hand-over to the main scene.
        Engine::SceneObject& watch = app.GetWorld().CreateObject("LevelHotReload");
        watch.AddBehaviour<Vantor::Utilities::DontDestroyOnSceneLoad>();
        watch.AddBehaviour<Twirlo::App::LevelHotReload>();
    }
    app.LoadSceneNow(*firstScene);
    int exitCode = autoplay && options.Rounds ? autoplay->Play(app) : app.Run(options.Frames);
    // Whatever the mode, a run that stopped for bad data ends with it, and with nothing after it.
    if (const Engine::AssetError* error = app.DataError())
        return ReportDataError(*error, app, window, options);
    if (options.Screenshot && !(autoplay && options.Rounds))
        exitCode = ReportScreenshot(*window, options);
    return exitCode;
}

/// The backends every run uses. The window's come from their module when a run shows something
/// (LoadWindowBackends); the sound device's module loads as the device opens, in the background, and the
/// web's at the first request, on a thread of its own.
void InstallBackends()
{
    Engine::Bullet::Install();
    Engine::Sqlite::Install();
    Engine::Stb::Install();
    Engine::Launcher::Install();
    Twirlo::InstallSoundModule();
    Engine::Imgui::Install(); // the developer panel, made only when a run starts it
    Twirlo::InstallWebModule(); // web requests: the network check, the analytics upload
}

/// What a run that cannot be shown prints; exit code 3.
int ReportNoDisplay(const Engine::DisplayUnavailable& e)
{
    std::fprintf(stderr,
                 "twirlo: the game cannot be shown: %s.\n"
                 "Run `twirlo --headless` to play without a display.\n",
                 e.what());
    return 3;
}

/// Plays a scenario in a window, one frame of the virtual clock per 1/60 s of real time, so a person sees
/// the very round a headless run plays.
int WatchScenario(const Twirlo::GameOptions& options)
{
    std::unique_ptr<Engine::Window> window;
    Twirlo::Scenarios::ScenarioSettings settings;
    settings.BeforeBoot = [&window](Engine::Application& app) {
        Engine::WindowSettings windowSettings;
        windowSettings.VSync = false;             // the frames are paced below
        windowSettings.PauseWhenInactive = false; // the script runs on game time, focus or not
        window = Engine::Window::Open(windowSettings);
        window->Attach(app);
    };
    settings.BeforeShutdown = [&window] { window.reset(); };
    auto next = std::chrono::steady_clock::now();
    settings.AfterFrame = [&next] {
        next += std::chrono::microseconds(1'000'000 / 60);
        std::this_thread::sleep_until(next);
    };
    return Twirlo::Scenarios::RunScenario(options, std::move(settings));
}

} // namespace

int main(int argc, char** argv)
{
    InstallBackends();
    Twirlo::GameOptions options;
    if (const auto exit = Twirlo::ParseGameOptions(argc, argv, options))
        return *exit;
    if (!options.Headless)
        try
        {
            Twirlo::LoadWindowBackends();
        } catch (const Engine::DisplayUnavailable& e)
        {
            return ReportNoDisplay(e);
        }
    if (options.Scenario)
        return options.Headless ? Twirlo::Scenarios::RunScenario(options) : WatchScenario(options);

    try
    {
        Engine::ApplicationDef def;
        def.AssetsRoot = options.AssetsDir;
        def.DataDir = options.DataDir;
        def.Seed = options.Seed;
        def.Analytics = Engine::AnalyticsSettings::FromEnvironment();
        // A screenshot run steps the virtual clock too: frame N shows the same moment on every machine.
        def.VirtualClock = options.Headless || options.Screenshot;
        def.StopOnDataError = true; // the game cannot go on without its data
        Engine::Application app(def);
        Engine::DebugPanel::SetForcedOn(options.DevPanel);
        std::unique_ptr<Engine::Window> window;
        std::optional<SystemSound> sound; // after the window: closed before the window shuts SDL down
        if (options.Headless)
            app.Hooks().PollEvents =
                Engine::RoutePointerInput; // scripted and autoplayed input, as a window's
        else
        {
            // Before the scene loads: what it builds may read the screen's size.
            window = Engine::Window::Open(GameWindowSettings(options));
            window->Attach(app);
            if (!options.Screenshot)
                OpenSoundAfterTheFirstFrame(app, sound);
            if (options.Screenshot)
                window->CaptureFrame(*options.Frames, *options.Screenshot);
        }

        try
        {
            const int exitCode = Play(app, options, window.get());
            if (options.ReportFirstFrame)
                ReportFirstFrame(*window);
            return exitCode;
        } catch (const Engine::AssetError& e)
        {
            return ReportDataError(e, app, window.get(), options);
        }
    } catch (const Engine::DisplayUnavailable& e)
    {
        return ReportNoDisplay(e);
    } catch (const Engine::AssetError& e)
    {
        std::fprintf(stderr, "twirlo: bad game data: %s\n", e.what());
        return 2;
    } catch (const std::exception& e)
    {
        std::fprintf(stderr, "twirlo: %s\n", e.what());
        return 1;
    }
}
