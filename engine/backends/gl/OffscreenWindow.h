// The off-screen surface: an EGL surfaceless context (Mesa's EGL_PLATFORM_SURFACELESS_MESA) with the
// renderer's own framebuffer as its only target. It needs no display server at all.
#pragma once

#include "engine/platform/Window.h"

#include <memory>

namespace Engine::Backends {

/// Throws DisplayUnavailable when EGL, its surfaceless platform or an OpenGL 3.3 core context is missing.
std::unique_ptr<Window> OpenOffscreenWindow(const WindowSettings& settings);

} // namespace Engine::Backends
