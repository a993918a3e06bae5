// Window: where the game is shown, and the platform events it brings.
//
// Open() makes one of two surfaces, both drawn by the OpenGL 3.3 renderer (docs/rendering.md):
//   a window   SDL2 with an OpenGL 3.3 core context: resizable, portrait (540 × 960 logical pixels unless
//              told otherwise), high-DPI aware, vsync; F11 toggles full screen, closing it quits. The keys
//              the game reads (Esc too: it pauses a round) go to Keyboard.h, focus changes to AppFocus.h.
//   off-screen an EGL surfaceless context (Mesa) rendering into a framebuffer of Width × Height pixels; no
//              window, no X server, no input. Screenshot runs and tests on machines without a display use it.
// Either way Screen::SetSize follows the drawable size in pixels. When neither can be made (no display, no
// OpenGL 3.3) Open throws DisplayUnavailable with the reason. The window comes from engine_sdl, the
// off-screen surface and the renderer from engine_gl, the PNG writer from engine_stb: whichever is not
// installed (BackendRegistry.h) fails with an error naming the library to link.
//
// Attach(app) installs the frame hooks: PollEvents polls the platform, queues pointer input (PointerInput.h),
// routes it and prepares the frame; Render draws and presents the frame, then saves a requested capture.
// While the window is minimised or out of focus it holds the game clock (Time::IsPaused) and waits for events
// instead of drawing (minimised) or draws at a slow idle rate (out of focus), so an idle game does not spin.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Engine {

class Application;

struct WindowSettings
{
    std::string Title = "Twirlo";
    int Width = 540;  ///< logical pixels of a window; pixels of an off-screen surface
    int Height = 960; ///< (a window shrinks, keeping its shape, to fit a smaller display)
    bool Offscreen = false;
    bool FullScreen = false;
    bool VSync = true;
    bool PauseWhenInactive = true; ///< hold the game clock while minimised or out of focus
    int Samples = 4;               ///< multisampling of the frame; 0 turns it off
};

/// No display to open a window on, or no OpenGL 3.3: what() says which and why.
class DisplayUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A frame's pixels: RGBA8, rows from the bottom up.
struct FramePixels
{
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba;

    /// The pixel at (x, y), origin bottom-left.
    glm::u8vec4 At(int x, int y) const;
};

class Window
{
public:
    /// Opens a window, or an off-screen surface when settings.Offscreen; throws DisplayUnavailable.
    static std::unique_ptr<Window> Open(const WindowSettings& settings);
    /// True when the environment names a display server (DISPLAY or WAYLAND_DISPLAY).
    static bool HasDisplay();

    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Installs the PollEvents and Render hooks on `app`; the destructor (or Detach) removes them.
    void Attach(Application& app);
    void Detach();

    /// Polls platform events, queues pointer input and routes it (the PollEvents hook, without routing).
    virtual void PollEvents() = 0;
    /// After the events, before the physics steps: the renderer notes what was placed since the last frame
    /// (RenderPose.h). The PollEvents hook calls it after routing the pointer input.
    virtual void PrepareFrame() = 0;
    /// Draws the world from Camera::Main() and the overlays, and presents the frame (the Render hook).
    virtual void RenderFrame() = 0;
    /// Waits until everything drawn so far is finished (benchmarks time whole frames with it).
    virtual void Finish() = 0;
    /// The last rendered frame.
    virtual void ReadPixels(FramePixels& out) const = 0;
    /// When the first frame was presented (the system clock as the present returned); nothing before it, and
    /// always nothing for an off-screen surface, which presents nothing.
    std::optional<std::chrono::system_clock::time_point> FirstPresentedAt() const noexcept
    {
        return _firstPresentedAt;
    }
    /// True once Quit was asked for through the window (closing it).
    bool QuitRequested() const noexcept { return _quitRequested; }
    bool IsOffscreen() const noexcept { return _settings.Offscreen; }
    const WindowSettings& Settings() const noexcept { return _settings; }
    /// The OpenGL renderer's name (for example "llvmpipe (LLVM 15.0.6, 256 bits)").
    virtual std::string RendererName() const = 0;

    /// Writes the last rendered frame to `path` as PNG; throws std::runtime_error naming the path.
    void SaveScreenshot(const std::filesystem::path& path) const;
    /// Saves frame `frame` (Time::FrameCount() while it renders) to `path` as PNG once it is drawn. A failure
    /// to write is logged, quits the application with exit code 1 and shows in CaptureError().
    void CaptureFrame(std::uint64_t frame, std::filesystem::path path);
    bool CaptureWritten() const noexcept { return _captureWritten; }
    const std::string& CaptureError() const noexcept { return _captureError; }

protected:
    explicit Window(WindowSettings settings) : _settings(std::move(settings)) {}
    void RequestQuit();
    /// A window calls this as each frame's present returns; the first call is kept.
    void NotePresented();

    WindowSettings _settings;

private:
    void OnRender();

    Application* _app = nullptr;
    bool _quitRequested = false;
    std::optional<std::chrono::system_clock::time_point> _firstPresentedAt;
    std::optional<std::uint64_t> _captureFrame;
    std::filesystem::path _capturePath;
    bool _captureWritten = false;
    std::string _captureError;
};

} // namespace Engine
