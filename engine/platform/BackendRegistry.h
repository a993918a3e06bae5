// BackendRegistry: the platform backends an executable installed at start-up.
//
// The engine library links no third-party engine library. Each backend is a library of its own
// (engine_sdl, engine_gl, engine_bullet, engine_mixer, engine_sqlite, engine_stb, engine_launcher,
// engine_imgui, engine_curl) with one Install() call; an executable calls the ones it links in main(), before
// it makes its Application:
//
//     Engine::Bullet::Install();   // physics
//     Engine::Sqlite::Install();   // the player's store
//     Engine::Stb::Install();      // fonts, PNG screenshots
//     Engine::Gl::Install();       // the OpenGL renderer, the off-screen surface
//     Engine::Sdl::Install();      // window, input, controller rumble (draws with the installed renderer)
//     Engine::Curl::Install();     // web requests
//
// The entries are configuration, set once at start, not state: installing again replaces an entry. What is
// not installed falls back where a fallback is sound (the null sound device, recorded-only haptics and
// addresses, a memory store, undrawn text, web requests refused: each with a log entry naming the library to
// link) and fails with an error naming it where there is none (a window, an off-screen surface, a screenshot,
// physics).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class AnalyticsQueue;
class AudioDevice;
class DebugPanel;
class FontFace;
class FrameRenderer;
class HapticsDevice;
class KeyValueStore;
class PhysicsWorld;
class URLOpener;
class WebTransport;
class Window;
struct FrameHooks;
struct FramePixels;
struct WindowSettings;

class BackendRegistry
{
public:
    /// Opens a window or surface; throws DisplayUnavailable.
    using WindowOpener = std::unique_ptr<Window> (*)(const WindowSettings& settings);
    /// Writes RGBA pixels as PNG; throws std::runtime_error naming the path.
    using PngWriter = void (*)(const std::filesystem::path& path, const FramePixels& pixels);
    /// Parses a TrueType file; nullptr when it is not one.
    using FontFaceLoader = std::unique_ptr<FontFace> (*)(std::vector<unsigned char> bytes);
    /// Opens the system's sound device; nullptr with `error` set when there is none.
    using AudioDeviceOpener = std::unique_ptr<AudioDevice> (*)(std::string& error);
    /// Opens the rumble device; nullptr with `error` set when there is none.
    using HapticsDeviceOpener = std::unique_ptr<HapticsDevice> (*)(std::string& error);
    /// Opens the durable store in `directory`; throws KeyValueStoreError.
    using StoreOpener = std::unique_ptr<KeyValueStore> (*)(const std::filesystem::path& directory);
    /// Makes the renderer of a window on its current graphics context (`samples`: multisampling, 0 off).
    using FrameRendererFactory = std::unique_ptr<FrameRenderer> (*)(int samples);
    /// Makes an application's physics world, stepping through `hooks.SimulatePhysics`.
    using PhysicsWorldFactory = std::unique_ptr<PhysicsWorld> (*)(FrameHooks& hooks);
    /// Makes the running application's developer panel (engine/debug/DebugPanel.h).
    using DebugPanelFactory = std::unique_ptr<DebugPanel> (*)();
    /// Opens the durable analytics queue in `file`; throws std::runtime_error naming it.
    using AnalyticsQueueOpener = std::unique_ptr<AnalyticsQueue> (*)(const std::filesystem::path& file);
    /// Makes a web transport with its own worker thread; callable from any thread.
    using WebTransportFactory = std::shared_ptr<WebTransport> (*)();

    /// What each backend library installs; nullptr for what is not installed.
    struct Entries
    {
        WindowOpener OpenWindow = nullptr;                 ///< engine_sdl
        WindowOpener OpenOffscreenWindow = nullptr;        ///< engine_gl
        FrameRendererFactory MakeFrameRenderer = nullptr;  ///< engine_gl
        PngWriter WritePng = nullptr;                      ///< engine_stb
        FontFaceLoader LoadFontFace = nullptr;             ///< engine_stb
        AudioDeviceOpener OpenAudioDevice = nullptr;       ///< engine_mixer
        HapticsDeviceOpener OpenHapticsDevice = nullptr;   ///< engine_sdl
        StoreOpener OpenPlayerStore = nullptr;             ///< engine_sqlite
        PhysicsWorldFactory MakePhysicsWorld = nullptr;    ///< engine_bullet
        DebugPanelFactory MakeDebugPanel = nullptr;        ///< engine_imgui
        WebTransportFactory MakeWebTransport = nullptr;    ///< engine_curl
        AnalyticsQueueOpener OpenAnalyticsQueue = nullptr; ///< engine_sqlite
        /// The opener a player's game shows addresses with (engine_launcher); it must outlive every use.
        URLOpener* SystemURLOpener = nullptr;
    };

    /// The installed entries: plain pointers, constant-initialised, so an Install() in a static initialiser
    /// is safe.
    static Entries& Installed() noexcept;

    /// "no <what> backend is installed: link <library> and call <install>": the text of every fallback and
    /// error about a missing backend.
    static std::string Missing(const char* what, const char* library, const char* install);
};

} // namespace Engine
