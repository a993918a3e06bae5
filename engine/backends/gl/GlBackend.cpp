/*
 * Registers a factory that builds a GlRenderer with the requested sample count, and outside the
 * browser build also the function that opens an off-screen window; the web build leaves that entry
 * untouched.
 */
#include "engine/backends/gl/GlBackend.h"

#include "engine/backends/gl/GlRenderer.h"
#ifndef __EMSCRIPTEN__
#include "engine/backends/gl/OffscreenWindow.h"
#endif
#include "engine/platform/BackendRegistry.h"

namespace Engine::Gl {

void Install()
{
#ifndef __EMSCRIPTEN__ // a browser draws only into its page's canvas
    BackendRegistry::Installed().OpenOffscreenWindow = &Backends::OpenOffscreenWindow;
#endif
    BackendRegistry::Installed().MakeFrameRenderer = [](int samples) -> std::unique_ptr<FrameRenderer> {
        return std::make_unique<Backends::GlRenderer>(samples);
    };
}

} // namespace Engine::Gl
