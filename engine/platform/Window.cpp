/*
 * Holds the part of a window that every backend shares: choosing who opens it, linking it to an
 * application's frame loop, and saving screenshots. Open delegates to an opener from the registry;
 * Attach then points the application's hooks at this object, so each frame runs the poll step and
 * later OnRender. `_app` joins the two sides: Attach sets it, Detach clears it, and quitting goes
 * through it.
 */
#include "engine/platform/Window.h"

#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/BackendRegistry.h"
#include "engine/platform/PointerInput.h"

#include <cstdlib>

namespace Engine {

glm::u8vec4 FramePixels::At(int x, int y) const
{
    // Widened before multiplying so a large image can't overflow int. At Width 540, pixel (2, 1)
    // starts at byte (540 + 2) * 4 = 2168. Callers keep x below Width, since at() checks only the
    // final index.
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 4;
    return {Rgba.at(i), Rgba.at(i + 1), Rgba.at(i + 2), Rgba.at(i + 3)};
}

std::unique_ptr<Window> Window::Open(const WindowSettings& settings)
{
    if (settings.Width <= 0 || settings.Height <= 0)
        throw std::invalid_argument("Window::Open: the size must be positive, got " +
                                    std::to_string(settings.Width) + " x " + std::to_string(settings.Height));
    if (settings.Offscreen)
    {
        if (const BackendRegistry::WindowOpener open = BackendRegistry::Installed().OpenOffscreenWindow)
            return open(settings);
        throw DisplayUnavailable(
            BackendRegistry::Missing("off-screen surface", "engine_gl", "Engine::Gl::Install()"));
    }
    if (const BackendRegistry::WindowOpener open = BackendRegistry::Installed().OpenWindow)
        return open(settings);
    throw DisplayUnavailable(BackendRegistry::Missing("window", "engine_sdl", "Engine::Sdl::Install()"));
}

bool Window::HasDisplay()
{
#ifdef __EMSCRIPTEN__
    return true; // the page's canvas
#else
    // A variable that is set but empty counts as no display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
#endif
}

Window::~Window()
{
    // The hooks capture `this`, so they must go before the window does; an attached application
    // must still exist here.
    Detach();
}

void Window::Attach(Application& app)
{
    Detach();
    _app = &app;
    app.Hooks().PollEvents = [this] {
        PollEvents();
        RoutePointerInput();
        PrepareFrame();
    };
    app.Hooks().Render = [this] { OnRender(); };
}

void Window::Detach()
{
    if (!_app)
        return;
    _app->Hooks().PollEvents = nullptr;
    _app->Hooks().Render = nullptr;
    _app = nullptr;
}

void Window::RequestQuit()
{
    // Recorded even when unattached, so QuitRequested() still reports it.
    _quitRequested = true;
    if (_app)
        _app->Quit(0);
}

void Window::NotePresented()
{
    if (!_firstPresentedAt)
        _firstPresentedAt = std::chrono::system_clock::now();
}

void Window::SaveScreenshot(const std::filesystem::path& path) const
{
    FramePixels pixels;
    ReadPixels(pixels);
    const BackendRegistry::PngWriter write = BackendRegistry::Installed().WritePng;
    if (!write)
        throw std::runtime_error("couldn't write the screenshot " + path.string() + ": " +
                                 BackendRegistry::Missing("PNG", "engine_stb", "Engine::Stb::Install()"));
    write(path, pixels);
}

void Window::CaptureFrame(std::uint64_t frame, std::filesystem::path path)
{
    // One capture is pending at a time: a new request replaces the last one and clears its result.
    _captureFrame = frame;
    _capturePath = std::move(path);
    _captureWritten = false;
    _captureError.clear();
}

void Window::OnRender()
{
    RenderFrame();
    if (!_captureFrame || Time::FrameCount() != *_captureFrame)
        return;
    // The request is used up before the save, whether that succeeds or throws.
    _captureFrame.reset();
    try
    {
        SaveScreenshot(_capturePath);
        _captureWritten = true;
    } catch (const std::exception& e)
    {
        _captureError = e.what();
        Log::Error(_captureError);
        if (_app)
            _app->Quit(1);
    }
}

} // namespace Engine
