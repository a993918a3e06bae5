/*
 * Opens a window that has no screen behind it: an EGL display without surfaces, an OpenGL 3.3 core
 * context and a GlRenderer that does the drawing. The constructor builds these in that order and
 * Release takes them down in reverse, both on destruction and when construction fails halfway.
 * Frame calls are passed on to the renderer, at the size fixed in the settings.
 */
#include "engine/backends/gl/OffscreenWindow.h"

#include "engine/backends/gl/GlRenderer.h"
#include "engine/platform/Screen.h"

#include <cstdio>
#include <cstring>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <string>

namespace Engine::Backends {
namespace {

// Matches whole names in a space-separated list, so "EGL_KHR_image" is not found inside
// "EGL_KHR_image_base"; the search then goes on behind that hit. A null list, which EGL returns
// when a query fails, counts as having no extensions.
bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + length, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

// eglGetError reports the latest EGL call on this thread and resets the code, so build the message
// right after the call that failed.
std::string EglError(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " (EGL error " + code + ")";
}

class OffscreenWindow final : public Window
{
public:
    explicit OffscreenWindow(const WindowSettings& settings) : Window(settings)
    {
        // Without the client extensions there is no surfaceless platform to ask for.
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
            throw DisplayUnavailable("off-screen rendering needs EGL with Mesa's surfaceless platform, which "
                                     "this system lacks");
        _display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0;
        EGLint minor = 0;
        if (_display == EGL_NO_DISPLAY || !eglInitialize(_display, &major, &minor))
            throw DisplayUnavailable(EglError("EGL's surfaceless display does not start"));
        // The destructor does not run for an object whose constructor throws, so the display and
        // context have to be released here before the exception moves on.
        try
        {
            CreateContext();
            _renderer = std::make_unique<GlRenderer>(settings.Samples);
        } catch (...)
        {
            Release();
            throw;
        }
        // Reached only once the context and renderer exist, so a failed start never sets this
        // size.
        Screen::SetSize(settings.Width, settings.Height);
    }

    ~OffscreenWindow() override
    {
        Detach();
        Release();
    }

    void PollEvents() override {}

    void RenderFrame() override { _renderer->Render(_settings.Width, _settings.Height); }
    void PrepareFrame() override { _renderer->BeginFrame(); }
    void Finish() override { _renderer->Finish(); }
    void ReadPixels(FramePixels& out) const override { _renderer->ReadPixels(out); }
    std::string RendererName() const override { return _renderer->Name(); }

private:
    void CreateContext()
    {
        if (!eglBindAPI(EGL_OPENGL_API))
            throw DisplayUnavailable(EglError("EGL cannot render with desktop OpenGL"));
        // A context without a config is allowed only with the extension tested below; otherwise a
        // config able to do desktop OpenGL is chosen.
        EGLConfig config = EGL_NO_CONFIG_KHR;
        if (!HasExtension(eglQueryString(_display, EGL_EXTENSIONS), "EGL_KHR_no_config_context"))
        {
            const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
            EGLint count = 0;
            // eglChooseConfig can succeed and still match nothing, so the count is checked as
            // well.
            if (!eglChooseConfig(_display, wanted, &config, 1, &count) || count < 1)
                throw DisplayUnavailable(EglError("EGL offers no configuration for desktop OpenGL"));
        }
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
        _context = eglCreateContext(_display, config, EGL_NO_CONTEXT, attributes);
        if (_context == EGL_NO_CONTEXT)
            throw DisplayUnavailable(EglError("EGL cannot make an OpenGL 3.3 core context"));
        if (!eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context))
            throw DisplayUnavailable(EglError("EGL cannot use its OpenGL 3.3 context without a surface"));
    }

    // Works from any stage of construction: a missing renderer or context is skipped, and the
    // handles are reset at the end so that a second call stops at the display test.
    void Release()
    {
        _renderer.reset(); // while its context is current
        if (_display == EGL_NO_DISPLAY)
            return;
        // A context that is still current is only marked for deletion by eglDestroyContext, so it
        // is unbound first.
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (_context != EGL_NO_CONTEXT)
            eglDestroyContext(_display, _context);
        eglTerminate(_display);
        eglReleaseThread();
        _context = EGL_NO_CONTEXT;
        _display = EGL_NO_DISPLAY;
    }

    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLContext _context = EGL_NO_CONTEXT;
    std::unique_ptr<GlRenderer> _renderer;
};

} // namespace

std::unique_ptr<Window> OpenOffscreenWindow(const WindowSettings& settings)
{
    return std::make_unique<OffscreenWindow>(settings);
}

} // namespace Engine::Backends
